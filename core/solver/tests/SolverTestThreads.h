#ifndef SOLVERTESTTHREADS_H
#define SOLVERTESTTHREADS_H

#include <QVariant>
#include <functional>

#include "thread/OvThread.h"
#include "thread/OvThreadManager.h"
#include "thread/OvThreadTask.h"

// Runs body(worker id) once on each of the manager's first n workers.
inline void runOnWorkers(OvThreadManager& manager, int n, const std::function<void(int)>& body)
{
    struct Task : OvThreadTask
    {
        explicit Task(const std::function<void(int)>& f) : body(f) {}
        OvThreadTaskResult run(const OvThread*) override
        {
            body(OvThreadManager::currentId());
            return OvTaskSuccess;
        }
        std::function<void(int)> body;
    };
    for (int worker = 1; worker <= n; ++worker)
        manager.addTask(new Task(body), worker);
    manager.runTasks(n);
}

#endif
