#pragma once
// The pool of worker threads of a simulation: one task queue per thread
// affinity, workers created by the first run that needs them and sleeping
// between runs, and the turning of cancel and abort requests into a run
// result.

#include "log/OvLogCategory.h"
#include "thread/OvThreadTask.h"

#include <QList>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

class LuaEnv;
class OvSimulationData;
class OvThread;
struct QtHardwareInfo;

class OvThreadManager
{
public:
    // hwInfo may be null (nothing reported); maxThreads is the option value,
    // invalid when the option is not defined.
    OvThreadManager(const QtHardwareInfo* hwInfo, const QVariant& maxThreads);
    // From the simulation's hardware record and its maxThreads option.
    explicit OvThreadManager(const OvSimulationData* simulationData);
    ~OvThreadManager();
    OvThreadManager(const OvThreadManager&) = delete;
    OvThreadManager& operator=(const OvThreadManager&) = delete;

    // The number of worker threads a hardware record and a maxThreads value
    // ask for: missing gives the logical processors, -n gives n times them,
    // otherwise the value itself (0: every run in the calling thread). The
    // manager takes one per logical processor instead when that is more
    // than four per processor (processors the record reports).
    // ok is false when the value is not a number; the default is used then.
    static int poolSize(const QtHardwareInfo* hwInfo, const QVariant& maxThreads, bool* ok = nullptr);

    // Takes ownership. Affinity 0 lets any thread run the task, i binds it
    // to worker i. Not to be called while a run is in progress.
    void addTask(OvThreadTask* task, int affinity);
    // Runs every queued task on up to numThreads workers (-1: the maximum;
    // 0: in the calling thread) and waits for them.
    OvThreadTaskResult runTasks(int numThreads);
    // runTasks, raising a Lua error on the main Lua state when the run was
    // canceled or aborted; call it from a Lua-callable function running there.
    void execTasks(int numThreads);
    // Deletes the queued tasks and forgets the batch; returns how many were
    // deleted. Only between runs.
    int clearTaskQueues();

    int numTasks() const { return _numTasks; }
    // Per task index of the last run, the id of the thread that ran it (-1:
    // not run); valid until the next addTask.
    const QVector<int>& taskAffinity() const { return _taskAffinity; }

    // Any thread may set it; a running batch reacts at once, idle workers at
    // the next run. The manager never resets it.
    void setCancelFlag(bool cancel);
    bool cancelRequested() const { return _cancel.load(); }
    bool cancelPending() const { return _cancel.load() || _abort.load(); }

    void setWorkerThreadLuaEnv(LuaEnv* mainEnv, const QList<LuaEnv*>& workerEnvs);
    LuaEnv* threadLuaEnv(int threadId) const;

    const OvLogCategory& logger() const { return _logger; }

    // -1 while no manager exists.
    static int maxWorkerThreads() { return _maxWorkerThreads; }
    static int maxProcThreads() { return _maxProcThreads; }
    static int numProcCores() { return _numProcCores; }

    // The calling thread's id: 0 outside the workers, 1 to n in them.
    static int currentId();
    static bool inMainThread();

private:
    friend class OvThread;

    OvThreadTaskResult runInCallingThread();
    OvThreadTaskResult runOnWorkers(int n);
    OvThreadTaskResult finishRun(OvThreadTaskResult result);
    void joinWorkers();
    int deleteQueuedTasks();
    int numTasksInQueues() const;

    OvThread* _mainThread;
    QList<OvThread*> _workers;
    std::vector<QList<OvThreadTask*>> _taskQueues;
    int _numTasks = 0;
    int _pendingTasks = 0;
    QVector<int> _taskAffinity;
    int _maxAffinity = 0;
    bool _droppedTask = false;  // an addTask with an invalid affinity fails the next run
    int _activeThreads = 0;
    std::atomic<bool> _cancel{false};
    std::atomic<bool> _abort{false};
    // Standard primitives rather than Qt's: race checkers see through them.
    std::mutex _mutex;
    std::condition_variable _runCondition;
    OvLogCategory _logger;
    std::vector<LuaEnv*> _luaEnvs;

    static int _maxWorkerThreads;
    static int _maxProcThreads;
    static int _numProcCores;
    static thread_local int _currentId;
};
