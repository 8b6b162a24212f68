/*
 * Sizes a pool of workers from the processor count and the maxThreads option, queues tasks by
 * affinity and runs them as one batch. addTask fills the queues; runTasks checks the request and
 * hands it to the calling thread or to workers, and both paths end in finishRun, which empties the
 * batch. During a worker run the calling thread sleeps on _runCondition until no task is pending
 * or a cancel arrives, with _mutex guarding that handover. The queues are filled without a lock,
 * so adding tasks and running them must not overlap.
 */
#include "thread/OvThreadManager.h"

#include "thread/OvThread.h"

#include "model/OvDefValueValueSetData.h"

#include <luakit/LuaEnv.h>
#include <qtaux/QtHardwareInfo.h>

#include <QCoreApplication>
#include <QThread>

#include <lauxlib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <exception>

// Set by each constructor for the whole process, so they describe the manager created last.
int OvThreadManager::_maxWorkerThreads = -1;
int OvThreadManager::_maxProcThreads = 0;
int OvThreadManager::_numProcCores = 0;

namespace {

constexpr quint64 kCompiledCacheLine = 64;
// Workers per logical processor beyond which a maxThreads is clamped.
constexpr int kFarAbove = 4;

int procThreads(const QtHardwareInfo* hw)
{
    return hw && hw->numLogicalProcessors > 0 ? hw->numLogicalProcessors : 1;
}

} // namespace

// With 8 logical processors an unset option gives 8, -2 gives 16, 0 stays 0, and 2.5 or true gives
// 8 with ok false. Too large a result is cut by the constructor, not here.
int OvThreadManager::poolSize(const QtHardwareInfo* hwInfo, const QVariant& maxThreads, bool* ok)
{
    if (ok)
        *ok = true;
    const int threads = procThreads(hwInfo);
    if (!maxThreads.isValid() || maxThreads.isNull())
        return threads;
    // A variant reads NaN, infinities, 2^32 + 1 and true as some int.
    bool isInt = false;
    const double asked = maxThreads.toDouble(&isInt);
    isInt = isInt && maxThreads.userType() != QMetaType::Bool && asked == std::trunc(asked) &&
            std::fabs(asked) <= std::numeric_limits<int>::max();
    const int n = isInt ? int(asked) : 0;
    if (!isInt) {
        if (ok)
            *ok = false;
        return threads;
    }
    // So many per processor are clamped below anyway: no overflow on the way.
    return n < 0 ? int(std::min<qint64>(-qint64(n) * threads, std::numeric_limits<int>::max())) : n;
}

OvThreadManager::OvThreadManager(const QtHardwareInfo* hwInfo, const QVariant& maxThreads)
    : _logger(QStringLiteral("orva.thread"))
{
    bool ok = true;
    _maxProcThreads = procThreads(hwInfo);
    _numProcCores = hwInfo && hwInfo->numPhysicalProcessors > 0 ? hwInfo->numPhysicalProcessors : 1;
    const int asked = poolSize(hwInfo, maxThreads, &ok);
    if (!ok)
        OV_LOG(_logger, WarningLevel,
               QStringLiteral("The option maxThreads ('%1') is not an integer; using %2 worker threads.")
                   .arg(maxThreads.toString())
                   .arg(asked));
    // Each worker keeps a Lua state of its own and every per-thread table a
    // slot: more workers than the processors cost memory and gain nothing.
    // Far more (10,000 of them never finished loading) is a mistake, not a
    // plan: one worker per logical processor then.
    // Unknown processors (no hardware record) clamp nothing.
    const bool known = hwInfo && hwInfo->numLogicalProcessors > 0;
    // With 8 logical processors 32 workers are accepted with a warning, while 33 exceed 4 * 8 and
    // become 8.
    _maxWorkerThreads = known && asked > kFarAbove * _maxProcThreads ? _maxProcThreads : asked;
    if (asked > _maxWorkerThreads)
        OV_LOG(_logger, WarningLevel,
               QStringLiteral("%1 worker threads were asked for on a machine with %2 logical processors; %3 are "
                              "started.")
                   .arg(asked)
                   .arg(_maxProcThreads)
                   .arg(_maxWorkerThreads));
    else if (asked > _maxProcThreads)
        OV_LOG(_logger, WarningLevel,
               QStringLiteral("%1 worker threads were asked for on a machine with %2 logical processors.")
                   .arg(asked)
                   .arg(_maxProcThreads));
    if (hwInfo && hwInfo->cacheLineSize != 0 && hwInfo->cacheLineSize != kCompiledCacheLine)
        OV_LOG(_logger, WarningLevel,
               QStringLiteral("The reported cache line size (%1) is different from the compiled settings (%2). "
                              "This can cause performance problems.")
                   .arg(hwInfo->cacheLineSize)
                   .arg(kCompiledCacheLine));
    // Indexed by thread id, with slot 0 for the main state; every slot is null until
    // setWorkerThreadLuaEnv fills it.
    _luaEnvs.assign(size_t(_maxWorkerThreads) + 1, nullptr);
    _mainThread = new OvThread(this);
}

OvThreadManager::~OvThreadManager()
{
    // Raised before the join, because the cancel is what ends the workers; the queues are emptied
    // after it, when no worker is left to take a task.
    _cancel.store(true);
    joinWorkers();
    deleteQueuedTasks();
    delete _mainThread;
    _maxWorkerThreads = -1;
}

void OvThreadManager::addTask(OvThreadTask* task, int affinity)
{
    if (affinity < 0 || affinity > _maxWorkerThreads) {
        OV_LOG(_logger, ErrorLevel,
               QStringLiteral("Invalid thread affinity %1 for a task; valid values are 0 to %2. The task was dropped.")
                   .arg(affinity)
                   .arg(_maxWorkerThreads));
        // The task is owned from the call on, even when rejected, so the caller must not touch it
        // afterwards.
        delete task;
        _droppedTask = true;
        return;
    }
    // Queue 0 holds the tasks open to any thread, queue i those of worker i. The vector is sized
    // once and kept between batches.
    if (_taskQueues.empty())
        _taskQueues.resize(size_t(_maxWorkerThreads) + 1);
    if (!_taskAffinity.isEmpty())
        _taskAffinity.clear();
    _taskQueues[affinity].append(task);
    task->setTaskIndex(_numTasks++);
    _maxAffinity = std::max(_maxAffinity, affinity);
}

OvThreadTaskResult OvThreadManager::runTasks(int numThreads)
{
    // Comes before the test for an empty batch: if the only task was rejected, _numTasks is 0 and
    // the run would otherwise count as a success.
    if (_droppedTask)
        return finishRun(OvTaskAborted);
    if (_numTasks == 0)
        return OvTaskSuccess;

    int n = numThreads < 0 || numThreads > _maxWorkerThreads ? _maxWorkerThreads : numThreads;
    // The request is checked before it is cut to the number of tasks: two
    // tasks bound to worker 5 are a valid batch for five threads.
    if (n < _maxAffinity) {
        OV_LOG(_logger, ErrorLevel,
               QStringLiteral("Execution aborted. Requested number of threads (%1) is smaller than specified "
                              "thread affinity.")
                   .arg(n));
        return finishRun(OvTaskAborted);
    }
    Q_ASSERT(numTasksInQueues() == _numTasks);
    // A small batch needs fewer workers, but a bound task needs its own: two tasks for worker 5
    // with five threads asked for give max(min(5, 2), 5) = 5.
    n = std::max(std::min(n, _numTasks), _maxAffinity);
    _taskAffinity.fill(-1, _numTasks);
    // No affinity can exceed n at this point, so with n = 0 the whole batch lies in queue 0.
    if (n == 0)
        return runInCallingThread();
    const OvThreadTaskResult result = runOnWorkers(n);
    // Default-value storages retired by workers: no worker reads them now.
    OvDefValueValueSetData::cleanupDetachedData();
    return result;
}

// Stops at the first task that does not succeed and leaves the rest for finishRun to delete. The
// cancel flag is read after each task and outranks that task's own result.
OvThreadTaskResult OvThreadManager::runInCallingThread()
{
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("Execution started for %1 tasks in the main thread").arg(_numTasks));
    OvThreadTaskResult result = OvTaskSuccess;
    QList<OvThreadTask*>& queue = _taskQueues[0];
    while (!queue.isEmpty()) {
        OvThreadTask* task = queue.takeFirst();
        _taskAffinity[task->taskIndex()] = 0;
        OvThreadTaskResult r;
        try {
            r = task->run(_mainThread);
        } catch (const std::exception& e) {
            r = OvTaskAborted;
            OV_LOG(_logger, ErrorLevel,
                   QStringLiteral("Main thread task aborted due to exception: %1").arg(QString::fromUtf8(e.what())));
        }
        delete task;
        if (_cancel.load()) {
            result = OvTaskCanceled;
            break;
        }
        if (r != OvTaskSuccess) {
            result = r;
            break;
        }
    }
    return finishRun(result);
}

OvThreadTaskResult OvThreadManager::runOnWorkers(int n)
{
    // Workers of earlier runs are reused: with 2 existing and n = 4, workers 1 and 2 are woken, 3
    // and 4 created and started. Workers beyond n are not woken.
    const int existing = _workers.size();
    for (int id = existing + 1; id <= n; ++id)
        _workers.append(new OvThread(this, id));
    OV_LOG(_logger, ExtInfoLevel,
           QStringLiteral("Execution started for %1 tasks in %2 worker threads").arg(_numTasks).arg(n));

    {
        // The counts are set and the workers woken under the mutex, so a worker that takes it
        // finds the counts of this run. The wait below releases it while sleeping.
        std::unique_lock<std::mutex> lock(_mutex);
        _activeThreads = n;
        _pendingTasks = _numTasks;
        for (int i = 0; i < n; ++i) {
            if (i < existing)
                _workers[i]->_wakeCondition.notify_one();
            else
                _workers[i]->start();
        }
        while (_pendingTasks > 0 && !_cancel.load())
            _runCondition.wait(lock);
    }

    if (_cancel.load()) {
        // A canceled run ends its workers; the next run creates new ones.
        joinWorkers();
        return finishRun(_cancel.load() ? OvTaskCanceled : _abort.load() ? OvTaskAborted : OvTaskSuccess);
    }
    return finishRun(_abort.load() ? OvTaskAborted : OvTaskSuccess);
}

// Deletes what a stopped run left in the queues and resets the batch. _cancel is kept, so a cancel
// that is not taken back also stops the next run; _taskAffinity is kept for the caller to read.
OvThreadTaskResult OvThreadManager::finishRun(OvThreadTaskResult result)
{
    std::unique_lock<std::mutex> lock(_mutex);
    deleteQueuedTasks();
    _numTasks = 0;
    _pendingTasks = 0;
    _maxAffinity = 0;
    _droppedTask = false;
    _activeThreads = 0;
    _abort.store(false);
    return result;
}

// Needs _cancel to be set beforehand, as it is in both callers, since a wakeup alone does not tell
// a worker to end.
void OvThreadManager::joinWorkers()
{
    {
        std::unique_lock<std::mutex> lock(_mutex);
        for (OvThread* w : qAsConst(_workers))
            w->_wakeCondition.notify_one();
    }
    for (OvThread* w : qAsConst(_workers))
        w->wait();
    // A worker's last writes were made under the mutex. The join orders them
    // before the deletes too, but out of sight of race checkers; taking the
    // mutex once states the order where they can see it.
    { std::lock_guard<std::mutex> lock(_mutex); }
    qDeleteAll(_workers);
    _workers.clear();
}

void OvThreadManager::execTasks(int numThreads)
{
    const OvThreadTaskResult result = runTasks(numThreads);
    if (result == OvTaskSuccess)
        return;
    const QString text = result == OvTaskCanceled
                             ? QCoreApplication::translate("OvThreadManager", "Task execution canceled by the user.")
                             : QCoreApplication::translate("OvThreadManager", "Task execution aborted.");
    LuaEnv* env = threadLuaEnv(0);
    Q_ASSERT_X(env && env->state(), "OvThreadManager::execTasks", "no main Lua state");
    // Where assertions are compiled out, a missing state leaves nowhere to raise the error, so it
    // is logged and the call returns normally.
    if (!env || !env->state()) {
        OV_LOG(_logger, ErrorLevel, text);
        return;
    }
    luaL_error(env->state(), "%s", text.toUtf8().constData());
}

// Forgets a rejected task as well, so that it does not abort the next run.
int OvThreadManager::clearTaskQueues()
{
    const int n = deleteQueuedTasks();
    _numTasks = 0;
    _maxAffinity = 0;
    _droppedTask = false;
    return n;
}

// Leaves _numTasks and _maxAffinity to the caller, which has to reset them to match the empty
// queues.
int OvThreadManager::deleteQueuedTasks()
{
    int n = 0;
    for (QList<OvThreadTask*>& queue : _taskQueues) {
        n += queue.size();
        qDeleteAll(queue);
        queue.clear();
    }
    return n;
}

int OvThreadManager::numTasksInQueues() const
{
    int n = 0;
    for (const QList<OvThreadTask*>& queue : _taskQueues)
        n += queue.size();
    return n;
}

void OvThreadManager::setCancelFlag(bool cancel)
{
    _cancel.store(cancel);
    if (cancel) {
        // The waiting thread holds the mutex from its check of the flag until it sleeps. Taking it
        // here keeps the notification from falling between the two and being lost.
        std::unique_lock<std::mutex> lock(_mutex);
        _runCondition.notify_all();
    }
}

void OvThreadManager::setWorkerThreadLuaEnv(LuaEnv* mainEnv, const QList<LuaEnv*>& workerEnvs)
{
    Q_ASSERT(workerEnvs.size() >= _maxWorkerThreads);
    _luaEnvs[0] = mainEnv;
    // The list counts from 0 and worker ids from 1, so workerEnvs[0] goes to worker 1.
    for (int i = 0; i < _maxWorkerThreads && i < workerEnvs.size(); ++i)
        _luaEnvs[size_t(i) + 1] = workerEnvs.at(i);
}

LuaEnv* OvThreadManager::threadLuaEnv(int threadId) const
{
    return threadId >= 0 && size_t(threadId) < _luaEnvs.size() ? _luaEnvs[size_t(threadId)] : nullptr;
}
