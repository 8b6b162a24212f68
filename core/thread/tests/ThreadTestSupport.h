#pragma once
// Helpers of the thread tests: a task made of a function, counted deletion,
// and the collection of log lines.

#include "log/OvLog.h"
#include "thread/OvThread.h"
#include "thread/OvThreadTask.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

class FnTask : public OvThreadTask
{
public:
    using Fn = std::function<OvThreadTaskResult(const OvThread*)>;
    FnTask(Fn fn, std::atomic<int>* deleted = nullptr) : _fn(std::move(fn)), _deleted(deleted) {}
    ~FnTask() override
    {
        if (_deleted)
            ++*_deleted;
    }
    OvThreadTaskResult run(const OvThread* thread) override { return _fn(thread); }

private:
    Fn _fn;
    std::atomic<int>* _deleted;
};

// Every level of every logger on, lines collected instead of printed.
class LogCapture
{
public:
    LogCapture()
    {
        OvLogInit();
        OvSetLogLevels(OvLogRuleList{{QStringLiteral("orva.*"), true}});
        _console = OvSetConsoleLogging(false);
        OvSetStringListLogging(true, &_lines);
    }
    ~LogCapture()
    {
        OvSetStringListLogging(false, nullptr);
        OvSetConsoleLogging(_console);
    }
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& line : _lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    QStringList lines() const { return _lines; }

private:
    QStringList _lines;
    bool _console;
};

// Spins until the flag is set or a cancel or abort is pending.
inline void spinUntil(const std::atomic<bool>& flag, const OvThread* thread)
{
    while (!flag.load() && !thread->cancelPending())
        std::this_thread::yield();
}
