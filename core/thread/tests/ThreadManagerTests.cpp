/*
 * Runs OvThreadManager for real and checks its pool size, run results, thread affinity,
 * cancelation, thread identity and Lua errors. A test queues FnTask objects with addTask, calls
 * runTasks, and then reads the result, the recorded affinity, its own atomic counters and the
 * lines held by LogCapture. Counters and flags are captured by reference, so they have to outlive
 * the run that uses them. The pool sizes are static state of the manager, so the sizing tests give
 * each manager a block of its own when they need a second one or the state after it.
 */
#include "ThreadTestSupport.h"

#include "thread/OvThreadManager.h"

#include <luakit/LuaEnv.h>
#include <qtaux/QtHardwareInfo.h>

#include <QThread>

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

// The default cache line of 64 equals the compiled setting, so the mismatch warning concerns only
// callers that pass another size.
QtHardwareInfo hardware(int logical, int physical = 0, quint64 cacheLine = 64)
{
    QtHardwareInfo hw;
    hw.numLogicalProcessors = logical;
    hw.numPhysicalProcessors = physical;
    hw.cacheLineSize = cacheLine;
    return hw;
}

// The hardware record is a local that ends with this call, so the manager may read it only while
// it is being constructed.
std::unique_ptr<OvThreadManager> fourByTwoCpuManager(int maxThreads)
{
    const QtHardwareInfo hw = hardware(4, 2);
    return std::make_unique<OvThreadManager>(&hw, QVariant(maxThreads));
}

// Makes a task with a fixed result. The run counter rises in run and the deletion counter in the
// destructor, so a task dropped unrun shows up as deleted but not as ran. The manager takes over
// the returned pointer; the deletion counts below rely on that.
FnTask* returning(OvThreadTaskResult r, std::atomic<int>* ran = nullptr, std::atomic<int>* deleted = nullptr)
{
    return new FnTask(
        [r, ran](const OvThread*) {
            if (ran)
                ++*ran;
            return r;
        },
        deleted);
}

}  // namespace

TEST(ThreadManagerSizing, PoolSizeFromHardwareAndOption)
{
    const QtHardwareInfo hw = hardware(4);
    const QtHardwareInfo silent = hardware(0);
    struct Case {
        const QtHardwareInfo* hw;
        QVariant maxThreads;
        int expected;
    };
    // An unset option gives one thread per logical processor, a negative one that many per
    // processor (-2 on 4 gives 8), and zero or more is taken as it is. A processor count of 0 or a
    // null record counts as one processor, so -3 gives 3.
    const Case cases[] = {
        {&hw, QVariant(), 4},       {&hw, QVariant(-2), 8},     {&hw, QVariant(0), 0},
        {&hw, QVariant(3), 3},      {&hw, QVariant(2.0), 2},    {&hw, QVariant(QStringLiteral("6")), 6},
        {&silent, QVariant(), 1},   {&silent, QVariant(-3), 3}, {nullptr, QVariant(), 1},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that never writes it fails the
        // test.
        bool ok = false;
        EXPECT_EQ(OvThreadManager::poolSize(c.hw, c.maxThreads, &ok), c.expected) << c.maxThreads.toString().toStdString();
        EXPECT_TRUE(ok);
    }
    // what is no integer within int keeps the processor count, with the warning
    for (const QVariant& bad : {QVariant(QStringLiteral("many")), QVariant(std::nan("")), QVariant(HUGE_VAL),
                                QVariant(4294967297.0), QVariant(2.5), QVariant(true)}) {
        bool ok = true;
        // 4294967297.0 is 2^32 + 1 and would become 1 if it were cut to 32 bits; the expected 4
        // shows that it is refused instead.
        EXPECT_EQ(OvThreadManager::poolSize(&hw, bad, &ok), 4) << bad.toString().toStdString();
        EXPECT_FALSE(ok) << bad.toString().toStdString();
    }
    // many per processor: clamped to int, not wrapped
    bool ok = false;
    // 2^30 threads for each of 4 processors make 2^32, which would wrap to 0 in 32 bits. The
    // option itself is a valid integer, so ok stays true.
    EXPECT_EQ(OvThreadManager::poolSize(&hw, QVariant(-(1 << 30)), &ok), std::numeric_limits<int>::max());
    EXPECT_TRUE(ok);
}

TEST(ThreadManagerSizing, StaticsLiveWithTheManager)
{
    LogCapture log;
    // -1 stands for no manager, so this holds only while no other manager is alive in the process.
    EXPECT_EQ(OvThreadManager::maxWorkerThreads(), -1);
    {
        const QtHardwareInfo hw = hardware(6, 3, 128);
        OvThreadManager tm(&hw, QVariant(-2));
        // Two per processor on 6 logical processors make 12.
        EXPECT_EQ(OvThreadManager::maxWorkerThreads(), 12);
        EXPECT_EQ(OvThreadManager::maxProcThreads(), 6);
        EXPECT_EQ(OvThreadManager::numProcCores(), 3);
    }
    EXPECT_EQ(OvThreadManager::maxWorkerThreads(), -1);
    EXPECT_EQ(log.count(QStringLiteral("The reported cache line size (128) is different from the compiled "
                                       "settings (64). This can cause performance problems.")),
              1);
    // 12 is above the 6 processors, which earns a message, but within four per processor, so the
    // number is kept.
    EXPECT_EQ(log.count(QStringLiteral("12 worker threads were asked for on a machine with 6 logical processors.")), 1);
}

TEST(ThreadManagerSizing, FarMoreThanTheProcessorsStartsOnePerProcessor)
{
    LogCapture log;
    const QtHardwareInfo hw = hardware(4, 2);
    {
        // Four per processor is still what was asked for.
        OvThreadManager most(&hw, QVariant(16));
        EXPECT_EQ(OvThreadManager::maxWorkerThreads(), 16);
    }
    // 10000 is beyond four per processor (16 here), so the pool falls back to one per processor,
    // 4. The block above has already destroyed the first manager, so the static size read next
    // belongs to this one.
    OvThreadManager tm(&hw, QVariant(10000));
    EXPECT_EQ(OvThreadManager::maxWorkerThreads(), 4);
    std::set<std::thread::id> ids;
    std::mutex m;
    for (int i = 0; i < 64; ++i)
        tm.addTask(new FnTask([&](const OvThread*) {
                       // Tasks in different workers insert at the same time, and std::set has no
                       // locking of its own.
                       const std::lock_guard<std::mutex> lock(m);
                       ids.insert(std::this_thread::get_id());
                       return OvTaskSuccess;
                   }),
                   0);
    EXPECT_EQ(tm.runTasks(-1), OvTaskSuccess);
    // Only an upper bound can be checked, since one quick worker may take many of the 64 tasks.
    EXPECT_LE(ids.size(), 4u);
    EXPECT_EQ(log.count(QStringLiteral(
                  "10000 worker threads were asked for on a machine with 4 logical processors; 4 are started.")),
              1);
}

TEST(ThreadManagerRun, NoTasksSucceedsAtOnce)
{
    auto tm = fourByTwoCpuManager(2);
    // An empty queue counts as success, not as an error.
    EXPECT_EQ(tm->runTasks(-1), OvTaskSuccess);
}

TEST(ThreadManagerRun, ZeroThreadsRunInTheCallingThread)
{
    auto tm = fourByTwoCpuManager(0);
    QThread* caller = QThread::currentThread();
    std::atomic<int> inCaller{0};
    for (int i = 0; i < 3; ++i)
        tm->addTask(new FnTask([&](const OvThread* t) {
                        // Id 0 is the calling thread, and the thread object passed to the task has
                        // to agree with the static lookup.
                        if (QThread::currentThread() == caller && t->id() == 0 && OvThreadManager::currentId() == 0)
                            ++inCaller;
                        return OvTaskSuccess;
                    }),
                    0);
    EXPECT_EQ(tm->numTasks(), 3);
    EXPECT_EQ(tm->runTasks(-1), OvTaskSuccess);
    EXPECT_EQ(inCaller.load(), 3);
    // The record holds, in the order of addTask, the id of the thread that ran each task. It
    // outlives the run, while the queue count below drops to 0.
    EXPECT_EQ(tm->taskAffinity(), QVector<int>({0, 0, 0}));
    EXPECT_EQ(tm->numTasks(), 0);
}

TEST(ThreadManagerRun, CallingThreadStopsAtTheFirstFailure)
{
    // Declared before the manager and so destroyed after it, which keeps the list of lines alive
    // while the manager shuts down.
    LogCapture log;
    auto tm = fourByTwoCpuManager(0);
    std::atomic<int> ran{0}, deleted{0};
    tm->addTask(returning(OvTaskSuccess, &ran, &deleted), 0);
    // The exception must not leave runTasks; it is turned into an aborted result and a log line.
    tm->addTask(new FnTask([](const OvThread*) -> OvThreadTaskResult { throw std::runtime_error("boom"); }, &deleted), 0);
    tm->addTask(returning(OvTaskSuccess, &ran, &deleted), 0);
    EXPECT_EQ(tm->runTasks(0), OvTaskAborted);
    // Only the first task counts: the second throws and the third is never started. All three are
    // still deleted.
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(deleted.load(), 3);
    // The throwing task did start and keeps id 0; -1 marks a task that no thread took.
    EXPECT_EQ(tm->taskAffinity(), QVector<int>({0, 0, -1}));
    EXPECT_EQ(log.count(QStringLiteral("Main thread task aborted due to exception: boom")), 1);
}

TEST(ThreadManagerRun, UsesNoMoreWorkersThanTasks)
{
    LogCapture log;
    std::set<int> ids;
    {
        auto tm = fourByTwoCpuManager(8);
        // Each task waits until all three run, so three workers take one each.
        std::atomic<int> arrived{0};
        std::atomic<bool> all{false};
        for (int i = 0; i < 3; ++i)
            tm->addTask(new FnTask([&](const OvThread* t) {
                            // The third arrival releases all three. If one worker took two tasks,
                            // the count could not reach 3 while the first one waits. spinUntil
                            // also gives up on a pending cancel or abort.
                            if (++arrived == 3)
                                all = true;
                            spinUntil(all, t);
                            // A wrong id becomes an aborted run, so the check in the worker shows
                            // in the result tested below.
                            return OvThreadManager::currentId() == t->id() ? OvTaskSuccess : OvTaskAborted;
                        }),
                        0);
        EXPECT_EQ(tm->runTasks(-1), OvTaskSuccess);
        ids.insert(tm->taskAffinity().begin(), tm->taskAffinity().end());
    }
    // The pool allows 8, but 3 tasks need only workers 1 to 3. The log is read after the manager
    // is gone.
    EXPECT_EQ(ids, std::set<int>({1, 2, 3}));
    EXPECT_EQ(log.count(QStringLiteral("Thread 3 created")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Thread 4 created")), 0);
    EXPECT_EQ(log.count(QStringLiteral("Execution started for 3 tasks in 3 worker threads")), 1);
}

TEST(ThreadManagerRun, WorkersAreReusedAndAffinityIsHonoured)
{
    auto tm = fourByTwoCpuManager(4);
    for (int round = 0; round < 3; ++round) {
        // Affinity 0 leaves the choice of worker open, while a positive number binds the task to
        // that worker; two tasks may share one.
        for (int a : {3, 1, 0, 3})
            tm->addTask(returning(OvTaskSuccess), a);
        ASSERT_EQ(tm->runTasks(4), OvTaskSuccess);
        // Has to be read before the next addTask, which empties the record.
        const QVector<int>& aff = tm->taskAffinity();
        ASSERT_EQ(aff.size(), 4);
        EXPECT_EQ(aff[0], 3);
        EXPECT_EQ(aff[1], 1);
        // The free task may land in any worker, but not in the calling thread, whose id is 0.
        EXPECT_GE(aff[2], 1);
        EXPECT_EQ(aff[3], 3);
    }
    // The first addTask after a run forgets the last run's record.
    tm->addTask(returning(OvTaskSuccess), 0);
    EXPECT_TRUE(tm->taskAffinity().isEmpty());
    EXPECT_EQ(tm->runTasks(1), OvTaskSuccess);
}

TEST(ThreadManagerRun, TooFewThreadsForAnAffinityAbortUnrun)
{
    LogCapture log;
    auto tm = fourByTwoCpuManager(8);
    std::atomic<int> ran{0}, deleted{0};
    tm->addTask(returning(OvTaskSuccess, &ran, &deleted), 2);
    // Worker 2 cannot exist in a run of one thread, so the whole batch is refused before any task
    // starts. The task is deleted and the queue emptied, which lets the next batch run normally.
    EXPECT_EQ(tm->runTasks(1), OvTaskAborted);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(deleted.load(), 1);
    EXPECT_EQ(log.count(QStringLiteral(
                  "Execution aborted. Requested number of threads (1) is smaller than specified thread affinity.")),
              1);
    EXPECT_EQ(tm->numTasks(), 0);
    tm->addTask(returning(OvTaskSuccess, &ran), 0);
    EXPECT_EQ(tm->runTasks(1), OvTaskSuccess);
}

TEST(ThreadManagerRun, AffinityAboveTheTaskCountIsValid)
{
    auto tm = fourByTwoCpuManager(8);
    tm->addTask(returning(OvTaskSuccess), 0);
    tm->addTask(returning(OvTaskSuccess), 5);
    // Two tasks alone would need two workers, yet the second is bound to worker 5. The limit by
    // task count must not take that worker away, or the task would never be picked up.
    EXPECT_EQ(tm->runTasks(8), OvTaskSuccess);
    EXPECT_EQ(tm->taskAffinity()[1], 5);
}

TEST(ThreadManagerRun, InvalidAffinityDropsTheTaskAndFailsTheNextRun)
{
    LogCapture log;
    auto tm = fourByTwoCpuManager(8);
    std::atomic<int> ran{0}, deleted{0};
    // 9 is above the pool of 8, so addTask deletes the task at once and remembers the error until
    // the next run.
    tm->addTask(returning(OvTaskSuccess, &ran, &deleted), 9);
    EXPECT_EQ(deleted.load(), 1);
    EXPECT_EQ(log.count(QStringLiteral(
                  "Invalid thread affinity 9 for a task; valid values are 0 to 8. The task was dropped.")),
              1);
    tm->addTask(returning(OvTaskSuccess, &ran, &deleted), 0);
    // The remembered error aborts the run, and the valid task queued after it is deleted unrun as
    // well.
    EXPECT_EQ(tm->runTasks(-1), OvTaskAborted);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(deleted.load(), 2);
    tm->addTask(returning(OvTaskSuccess, &ran), -1);
    // Nothing is queued here, yet the run aborts, unlike a plain empty run. That run uses up the
    // error, so the next batch succeeds.
    EXPECT_EQ(tm->runTasks(-1), OvTaskAborted);
    tm->addTask(returning(OvTaskSuccess, &ran), 0);
    EXPECT_EQ(tm->runTasks(-1), OvTaskSuccess);
    EXPECT_EQ(ran.load(), 1);
}

TEST(ThreadManagerRun, ClearTaskQueuesForgetsTheBatch)
{
    auto tm = fourByTwoCpuManager(8);
    std::atomic<int> ran{0}, deleted{0};
    tm->addTask(returning(OvTaskSuccess, &ran, &deleted), 0);
    tm->addTask(returning(OvTaskSuccess, &ran, &deleted), 7);
    tm->addTask(returning(OvTaskSuccess, &ran, &deleted), 3);
    // The count covers free and bound tasks alike.
    EXPECT_EQ(tm->clearTaskQueues(), 3);
    EXPECT_EQ(deleted.load(), 3);
    EXPECT_EQ(tm->numTasks(), 0);
    tm->addTask(returning(OvTaskSuccess, &ran), 0);
    EXPECT_EQ(tm->runTasks(1), OvTaskSuccess);
    EXPECT_EQ(ran.load(), 1);
    // A size of 1 shows that the three cleared tasks left no entries in the record.
    EXPECT_EQ(tm->taskAffinity().size(), 1);
}

TEST(ThreadManagerRun, ThrowingTaskAbortsAndTheNextRunIsClean)
{
    LogCapture log;
    {
        auto tm = fourByTwoCpuManager(2);
        std::atomic<int> deleted{0};
        tm->addTask(new FnTask([](const OvThread*) -> OvThreadTaskResult { throw std::runtime_error("boom"); },
                               &deleted),
                    1);
        // Bound to the same worker as the throwing task, these wait behind it; the deletion count
        // of 6 shows that none of them leaks.
        for (int i = 0; i < 5; ++i)
            tm->addTask(returning(OvTaskSuccess, nullptr, &deleted), 1);
        EXPECT_EQ(tm->runTasks(1), OvTaskAborted);
        EXPECT_EQ(deleted.load(), 6);
        // An abort clears its own request when the run ends, while a user's cancel stays set until
        // setCancelFlag(false).
        EXPECT_FALSE(tm->cancelPending());
        tm->addTask(returning(OvTaskSuccess), 0);
        tm->addTask(returning(OvTaskSuccess), 0);
        EXPECT_EQ(tm->runTasks(2), OvTaskSuccess);
    }
    EXPECT_EQ(log.count(QStringLiteral("Thread 1 aborted due to exception: boom")), 1);
}

TEST(ThreadManagerRun, CanceledResultWithoutRequestIsIgnored)
{
    LogCapture log;
    {
        auto tm = fourByTwoCpuManager(2);
        tm->addTask(returning(OvTaskCanceled), 2);
        tm->addTask(returning(OvTaskSuccess), 1);
        // Without a cancel request the canceled result counts as success and only leaves a
        // warning.
        EXPECT_EQ(tm->runTasks(2), OvTaskSuccess);
    }
    EXPECT_EQ(log.count(QStringLiteral("Thread 2 returned CANCELED but there is no active cancelation/abort "
                                       "request. The returned value will be IGNORED.")),
              1);
}

TEST(ThreadManagerCancel, ForeignCancelEndsTheRunAndItsWorkers)
{
    LogCapture log;
    {
        auto tm = fourByTwoCpuManager(3);
        // never stays false, so the first task can end only through the pending cancel.
        std::atomic<bool> started{false}, never{false};
        std::atomic<int> deleted{0};
        tm->addTask(new FnTask(
                        [&](const OvThread* t) {
                            started = true;
                            spinUntil(never, t);
                            return OvTaskCanceled;
                        },
                        &deleted),
                    1);
        for (int i = 0; i < 4; ++i)
            tm->addTask(returning(OvTaskSuccess, nullptr, &deleted), 1);
        // Waits for the task to start, so the cancel arrives in the middle of the run and not
        // before it.
        std::thread server([&] {
            while (!started.load())
                std::this_thread::yield();
            tm->setCancelFlag(true);
        });
        EXPECT_EQ(tm->runTasks(3), OvTaskCanceled);
        server.join();
        // One running task and the four queued behind it are all deleted.
        EXPECT_EQ(deleted.load(), 5);
        EXPECT_EQ(log.count(QStringLiteral("Thread 1 canceled")), 1);

        // A canceled run leaves the flag set: the next run ends at once.
        tm->addTask(returning(OvTaskSuccess), 0);
        EXPECT_EQ(tm->runTasks(1), OvTaskCanceled);

        // The manager does not reset a user's cancel by itself, so later runs need this call.
        tm->setCancelFlag(false);
        tm->addTask(returning(OvTaskSuccess), 1);
        EXPECT_EQ(tm->runTasks(1), OvTaskSuccess);
    }
    // Worker 1 was created three times: the first run and both after a cancel.
    EXPECT_EQ(log.count(QStringLiteral("Thread 1 created")), 3);
}

TEST(ThreadManagerCancel, ManyCancelsNeverHang)
{
    auto tm = fourByTwoCpuManager(2);
    auto cycles = std::async(std::launch::async, [&] {
        int canceled = 0;
        for (int i = 0; i < 1000; ++i) {
            tm->setCancelFlag(false);
            // In even rounds the tasks spin until the cancel, so the run must end canceled. In odd
            // rounds they return at once and race with the cancel, so either result is valid.
            const bool keepOn = i % 2 == 0;
            for (int k = 0; k < 3; ++k)
                tm->addTask(new FnTask([keepOn](const OvThread* t) {
                                while (keepOn && !t->cancelPending())
                                    std::this_thread::yield();
                                return OvTaskSuccess;
                            }),
                            k % 3);
            // Started before runTasks, so the flag may be set before, during or after the run,
            // which varies the moment of the wake-up.
            std::thread server([&] { tm->setCancelFlag(true); });
            const OvThreadTaskResult r = tm->runTasks(2);
            server.join();
            canceled += r == OvTaskCanceled ? 1 : 0;
            // A negative total fails the final check.
            if (keepOn && r != OvTaskCanceled)
                return -1;
        }
        return canceled;
    });
    // A watchdog only: a lost wake-up would hang here forever.
    if (cycles.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "cancel and run cycles hang";
        // The future of std::async waits for its thread when destroyed, so returning from the test
        // would hang as well; the process has to end here.
        std::_Exit(1);
    }
    // The 500 even rounds are certain to be canceled; odd ones may add to that.
    EXPECT_GE(cycles.get(), 500);
    tm->setCancelFlag(false);
}

TEST(ThreadIdentity, ForeignThreadsAndWorkers)
{
    int foreignId = -1;
    std::thread([&] { foreignId = OvThreadManager::currentId(); }).join();
    // Id 0 therefore means any thread that is no worker, not the main thread alone; inMainThread
    // tells them apart.
    EXPECT_EQ(foreignId, 0);
    EXPECT_TRUE(OvThreadManager::inMainThread());

    auto tm = fourByTwoCpuManager(4);
    std::atomic<int> seen{-1};
    std::atomic<bool> main{true};
    // A plain QString needs no lock here: the one task writes it, and it is read only after
    // runTasks has returned.
    QString name;
    tm->addTask(new FnTask([&](const OvThread* t) {
                    seen = OvThreadManager::currentId();
                    main = OvThreadManager::inMainThread();
                    name = t->thread()->objectName();
                    return OvTaskSuccess;
                }),
                3);
    EXPECT_EQ(tm->runTasks(3), OvTaskSuccess);
    EXPECT_EQ(seen.load(), 3);
    EXPECT_FALSE(main.load());
    EXPECT_EQ(name, QStringLiteral("Worker 3"));
    EXPECT_EQ(OvThreadManager::currentId(), 0);
}

namespace {

// Tells whether the stack of runBatch was unwound. A Lua error that left by longjmp would skip the
// destructor and the flag would stay false.
struct StackGuard {
    bool* destroyed;
    ~StackGuard() { *destroyed = true; }
};

bool guardDestroyed = false;

// A Lua-callable function that runs a batch through execTasks.
int runBatch(lua_State* L)
{
    // The manager travels as a light userdata in the closure's first upvalue, so Lua does not own
    // it.
    auto* tm = static_cast<OvThreadManager*>(lua_touserdata(L, lua_upvalueindex(1)));
    StackGuard guard{&guardDestroyed};
    // On a failed batch this raises a Lua error instead of returning, so true is pushed only after
    // success.
    tm->execTasks(static_cast<int>(luaL_checkinteger(L, 1)));
    lua_pushboolean(L, 1);
    return 1;
}

}  // namespace

TEST(ThreadManagerLua, ExecTasksRaisesInTheMainState)
{
    auto tm = fourByTwoCpuManager(2);
    LuaEnv mainEnv, w1, w2;
    ASSERT_TRUE(mainEnv.newState());
    ASSERT_TRUE(w1.newState());
    ASSERT_TRUE(w2.newState());
    // The list starts at worker 1, so its second entry belongs to id 2; id 0 gets the main
    // environment.
    tm->setWorkerThreadLuaEnv(&mainEnv, {&w1, &w2});
    EXPECT_EQ(tm->threadLuaEnv(0), &mainEnv);
    EXPECT_EQ(tm->threadLuaEnv(2), &w2);
    lua_State* L = mainEnv.state();

    struct Case {
        OvThreadTaskResult result;
        int threads;
        const char* message;
    };
    const Case cases[] = {{OvTaskAborted, 0, "Task execution aborted."},
                          {OvTaskAborted, 2, "Task execution aborted."},
                          {OvTaskCanceled, 0, "Task execution canceled by the user."},
                          {OvTaskCanceled, 2, "Task execution canceled by the user."}};
    for (const Case& c : cases) {
        // A canceled case leaves the flag set, which would cancel the next case before its task
        // ran.
        tm->setCancelFlag(false);
        guardDestroyed = false;
        const OvThreadTaskResult r = c.result;
        tm->addTask(new FnTask([&tm, r](const OvThread* t) {
                        if (t->luaEnv() != t->threadManager()->threadLuaEnv(t->id()))
                            return OvTaskAborted;
                        // The request has to come before the result, since a canceled result
                        // without one is ignored.
                        if (r == OvTaskCanceled)
                            tm->setCancelFlag(true);
                        return r;
                    }),
                    0);
        lua_pushlightuserdata(L, tm.get());
        lua_pushcclosure(L, runBatch, 1);
        lua_pushinteger(L, c.threads);
        // On failure lua_pcall replaces the function and its argument with the error message,
        // which is compared before the pop because Lua may free the string afterwards.
        ASSERT_NE(lua_pcall(L, 1, 1, 0), LUA_OK);
        EXPECT_STREQ(lua_tostring(L, -1), c.message);
        EXPECT_TRUE(guardDestroyed);
        lua_pop(L, 1);
    }

    tm->setCancelFlag(false);
    // The same state has to remain usable after four raised errors.
    tm->addTask(returning(OvTaskSuccess), 0);
    lua_pushlightuserdata(L, tm.get());
    lua_pushcclosure(L, runBatch, 1);
    lua_pushinteger(L, 1);
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), LUA_OK);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    for (LuaEnv* env : {&mainEnv, &w1, &w2})
        env->closeState();
}
