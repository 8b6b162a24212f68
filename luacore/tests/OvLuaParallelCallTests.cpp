// parallelCall and the thread globals on a thread manager with two workers,
// each with a Lua state of its own, as the driver sets them up.

#include <chrono>
#include <memory>
#include <thread>

#include "LuaCoreTestFixture.h"
#include "OvLuaEnvironment.h"
#include "OvLuaObject.h"
#include "OvLuaParallelCallOptions.h"
#include "thread/OvTaskManager.h"
#include "log/OvLogCategory.h"
#include "model/OvSimulationData.h"
#include "thread/OvThreadManager.h"

namespace
{
// These tests run Lua snippets in a main state and look into the states of two worker threads to
// see what crossed over. SetUp gives a thread manager limited to two workers one Lua state for
// each, and loads the same task functions into all three states, while the functions that start
// parallel calls go to the main state alone. Tasks are named by global function, so a call made in
// the main state leaves its results as globals of whichever state ran the task. Thread id 0 is the
// main state and ids 1 and 2 are workers[0] and workers[1].
OvLogCategory taskLogger("luacoreTasks");

// Defined in every state, as the model's shared code is.
const char* sharedCode = R"(
    function count(v, extra) hits = (hits or 0) + v; lastExtra = extra end
    function checkTable(v, t) tableOk = (t.x == 'a' and t[2] == 5 and t['2'] == nil) end
    function fail(v) error('task ' .. v .. ' failed') end
    function spin() while true do checkForCancelation() end end
    function keep(v, obj) kept = obj; keptValue = obj:value() end
)";

// Raised by the constructor and lowered by the destructor of SharedObject, so it shows when the
// last Lua state has let go of an object.
int liveSharedObjects = 0;

// options(t) -> "ntasks nworkers strategy affinity..." as read for cells.
int optionsGlobal(lua_State* L)
{
    // The nines occur in no expected text, so an output that the reader leaves unset shows up as a
    // mismatch. That includes the list, which has to come back empty when no affinity is given.
    int ntasks = 9, nworkers = 9, strategy = 9;
    QVector<int> affinity{9};
    LuaEnv env(L);
    readParallelCallOptions(
        &env, 1, [](const QString& s) { return int(OvTaskManager::str2CellPartitionStrategy(s)); }, -1,
        "cellParallelCall", &ntasks, &nworkers, &strategy, &affinity);
    QString text = QStringLiteral("%1 %2 %3").arg(ntasks).arg(nworkers).arg(strategy);
    // Ids follow the three numbers, so {0, 2, 1} with four tasks reads "4 -1 -1 0 2 1" and an
    // empty list adds nothing.
    for (int id : affinity)
        text += QStringLiteral(" %1").arg(id);
    // Lua copies the string, so the temporary byte array may die at the end of this statement.
    lua_pushstring(L, text.toUtf8().constData());
    return 1;
}

class SharedObject : public OvLuaObject
{
public:
    SharedObject() : OvLuaObject(taskLogger) { ++liveSharedObjects; }
    ~SharedObject() override { --liveSharedObjects; }
    void* getClassMetatableID() const override
    {
        // Only the address counts: it is unique to this class and the same in every Lua state,
        // whatever the value stored there.
        static int classID;
        return &classID;
    }
    const char* typeName() const override { return "matrix"; }
    void fillMetatable(lua_State* L, int index) override { addMethods(L, index, methods); }
    int value(lua_State* L)
    {
        lua_pushnumber(L, 7);
        return 1;
    }

private:
    static const OvLuaMethodEntry<SharedObject> methods[];
};

// The pair of null pointers ends the table, since addMethods() gets no count.
const OvLuaMethodEntry<SharedObject> SharedObject::methods[] = {{"value", &SharedObject::value},
                                                                {nullptr, nullptr}};

class ParallelCallTest : public LuaCoreTest
{
protected:
    void SetUp() override
    {
        simulation = std::make_unique<OvSimulationData>(nullptr, nullptr, configConstants, configOptions);
        simulation->setSimulationGlobalInfo("test", "", QVariantMap(), QVariantMap{{"maxThreads", 2}});
        simulation->init();
        manager.reset(simulation->threadManager());
        // The thread ids in the tests rest on this limit: 0 to 2 are accepted and 3 is refused.
        ASSERT_EQ(OvThreadManager::maxWorkerThreads(), 2);
        QList<LuaEnv*> workerEnvs;
        for (int i = 0; i < 2; ++i) {
            // Each environment has its own heap allocation, so the pointers collected in
            // workerEnvs stay valid when the vector grows.
            workers.emplace_back(std::make_unique<AutoLuaEnv>());
            workerEnvs << workers.back().get();
        }
        manager->setWorkerThreadLuaEnv(&env, workerEnvs);
        // A task is looked up by name in the state that runs it, so the shared functions must
        // exist in each one. The cancelation functions are needed there too, because spin() calls
        // checkForCancelation() from a worker.
        for (LuaEnv* e : QList<LuaEnv*>{&env} + workerEnvs) {
            OvLuaRegisterCancelationFunctions(e, simulation.get());
            ASSERT_EQ(runIn(e->state(), sharedCode), "");
        }
        OvLuaRegisterThreadFunctions(&env, simulation.get(), taskLogger);
        OvLuaRegisterTimeFunctions(&env);
    }
    // Left to the destructor, the members would go in reverse order of declaration, the worker
    // states first, while the manager's threads could still use them.
    void TearDown() override
    {
        simulation.reset();
        manager.reset();  // joins the workers before their states go
        workers.clear();
    }
    // Reads a number from a worker's state on the test's thread, so call it only when no task is
    // running there. A missing global reads as 0, which lets a worker that got no task still be
    // added to a sum.
    double workerGlobal(int i, const char* name)
    {
        lua_getglobal(workers[i]->state(), name);
        const double v = lua_tonumber(workers[i]->state(), -1);
        lua_pop(workers[i]->state(), 1);
        return v;
    }

    const QVariantMap configConstants, configOptions;  // outlive the simulation data
    std::unique_ptr<OvSimulationData> simulation;
    std::unique_ptr<OvThreadManager> manager;
    std::vector<std::unique_ptr<AutoLuaEnv>> workers;
};

TEST_F(ParallelCallTest, RunsEveryTaskOnce)
{
    EXPECT_EQ(text("parallelCall('count', 2, 3)"), "true");
    // Three tasks get the values 1, 2 and 3, which add up to 6 however the two workers share them.
    EXPECT_EQ(workerGlobal(0, "hits") + workerGlobal(1, "hits"), 6);
    EXPECT_EQ(text("#lastParallelCallAffinity()"), "3");

    // no workers: the main state runs them, thread 0
    EXPECT_EQ(text("parallelCall('count', 0, {4, 5}, nil, 'x')"), "true");
    // The previous call ran on the workers, so hits is still unset in the main state and 4 + 5
    // gives 9.
    EXPECT_EQ(number("hits"), 9);
    EXPECT_EQ(text("lastExtra"), "x");
    EXPECT_EQ(text("table.concat(lastParallelCallAffinity(), ',')"), "0,0");

    // tables cross as copies, integer-like map keys as integer keys
    EXPECT_EQ(text("parallelCall('checkTable', 1, {'a'}, {1}, {x = 'a', [2] = 5})"), "true");
    // Affinity {1} sends the task to thread 1, which is workers[0]. The flag is read directly
    // because workerGlobal() would turn a boolean into 0.
    lua_getglobal(workers[0]->state(), "tableOk");
    EXPECT_TRUE(lua_toboolean(workers[0]->state(), -1));
    lua_pop(workers[0]->state(), 1);
}

TEST_F(ParallelCallTest, FailingTasksGiveFalse)
{
    EXPECT_EQ(text("parallelCall('fail', 2, 4)"), "false");
    // The name check passes because the function exists in the main state, but the workers lack
    // it, so the tasks fail and the call returns false. A name unknown to the main state raises an
    // error instead, as ArgumentErrors shows.
    EXPECT_EQ(run("function mainOnly() end"), "");
    EXPECT_EQ(text("parallelCall('mainOnly', 2, 2)"), "false");
    // a function as extra parameter arrives as nil; a timer proxy cannot cross
    EXPECT_EQ(text("parallelCall('count', 2, 2, nil, print)"), "true");
    EXPECT_EQ(text("parallelCall('count', 2, 2, nil, startTimer())"), "false");
    // the state stays usable; only the new call's task runs
    EXPECT_EQ(text("parallelCall('count', 0, 1)"), "true");
    // Nothing has run in the main state before, so its one task gives 1. Tasks 1 and 2 of the
    // refused call, had they been left over and run here, would have made it 4.
    EXPECT_EQ(number("hits"), 1);
}

TEST_F(ParallelCallTest, ArgumentErrors)
{
    struct Case { const char* code; const char* message; };
    // A table such as {x = 1} has length 0 and is refused like an empty one. A table that contains
    // itself is tried as an extra parameter, as a task value and as a thread global, since each of
    // these is copied between states.
    const Case cases[] = {
        {"parallelCall('count', -2, 3)", "Invalid number of workers in call to parallelCall()."},
        {"parallelCall('count', 2, 0)", "Invalid number of tasks in call to parallelCall()."},
        {"parallelCall('count', 2, {})", "Invalid task table in call to parallelCall()."},
        {"parallelCall('count', 2, {x = 1})", "Invalid task table in call to parallelCall()."},
        {"parallelCall('count', 2, true)",
         "Invalid task parameter in call to parallelCall(). Expecting a table or the number of tasks."},
        {"parallelCall('nothing', 2, 3)", "Unknonwn function name 'nothing' in call to parallelCall().  The given "
                                          "name is not a global function name"},
        {"parallelCall('count', 2, {'a', 'b'}, {1})", "Invalid task affinity table size in call to "
                                                      "parallelCall(). The size must be equal to the number of "
                                                      "tasks."},
        {"parallelCall('count', 2, {'a', 'b'}, {0, 3})", "Invalid thread affinity id in call to parallelCall()."},
        {"parallelCall('count', 2, 1, 'x')",
         "Invalid task affinity parameter in call to parallelCall(). It must be either nil or a table."},
        {"local t = {} t.t = t parallelCall('count', 2, 1, nil, t)",
         "Error: cyclic or too deeply nested table in call to parallelCall()."},
        {"local t = {} t[1] = t parallelCall('count', 2, t)",
         "Error: cyclic or too deeply nested table in call to parallelCall()."},
        {"threadGlobal(3, 'x')", "Invalid thread id in call to threadGlobal()."},
        {"setThreadGlobal(-1, 'x', 1)", "Invalid thread id in call to setThreadGlobal()."},
        {"local t = {} t.t = t setThreadGlobal('x', t)",
         "Error: cyclic or too deeply nested table in call to setThreadGlobal()."},
        {"setThreadGlobal('x', startTimer())",
         "Error setting value for thread global variable 'x'."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.code), c.message) << c.code;
    // A refused call must not leave tasks queued, or a later call would run them.
    EXPECT_EQ(manager->numTasks(), 0);
}

TEST_F(ParallelCallTest, WrappersCrossAsTheSameObject)
{
    liveSharedObjects = 0;
    auto* object = new SharedObject;
    // From here the userdata's reference keeps the object alive, and the test deletes nothing
    // itself.
    LuaProxy::pushObject(env.state(), object);
    lua_setglobal(env.state(), "obj");
    EXPECT_EQ(text("parallelCall('keep', 1, 1, nil, obj)"), "true");
    EXPECT_EQ(workerGlobal(0, "keptValue"), 7);
    // One reference belongs to the main state's userdata and one to the worker's, so both point at
    // this object and not at a copy.
    EXPECT_EQ(object->refCount(), 2);
    EXPECT_EQ(run("obj = nil collectgarbage()"), "");
    EXPECT_EQ(liveSharedObjects, 1);  // the worker's userdata still holds it
    // Clearing the global only makes the userdata unreachable; the collection is what releases the
    // reference and, as it is the last one, deletes the object.
    EXPECT_EQ(runIn(workers[0]->state(), "kept = nil collectgarbage()"), "");
    EXPECT_EQ(liveSharedObjects, 0);
}

TEST_F(ParallelCallTest, OptionsOfNodeAndCellCalls)
{
    lua_register(env.state(), "options", &optionsGlobal);
    struct Case { const char* expr; const char* expected; };
    // The defaults are 0 tasks, -1 workers and strategy -1. A numeric string is accepted as a
    // count, and both ends of the 32-bit range pass. An affinity that is no table and an empty
    // strategy name leave the defaults in place.
    const Case cases[] = {
        {"options()", "0 -1 -1"},
        {"options(nil)", "0 -1 -1"},
        {"options({})", "0 -1 -1"},
        {"options({ntasks = -3, nworkers = 1, strategy = 'sequential'})", "-3 1 0"},
        {"options({ntasks = -2^31, nworkers = 2147483647})", "-2147483648 2147483647 -1"},
        {"options({ntasks = '4', strategy = 'default', affinity = {0, 2, 1}})", "4 -1 -1 0 2 1"},
        {"options({nworkers = 1, affinity = {1, 0}})", "0 1 -1 1 0"},
        {"options({affinity = 'x', strategy = ''})", "0 -1 -1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;

    // Here the second field holds the error message. The large values would look valid if wrapped
    // to 32 bits: 2^32 + 1 would become 1, and 2^32 - 1 would become -1, the default number of
    // workers. The highest affinity id follows nworkers when that is given, so 2 is refused with
    // one worker though {0, 2, 1} passes without the option.
    const Case errors[] = {
        {"options(3)", "Invalid parameter in call to cellParallelCall(). The options parameter should be either nil "
                       "or a table."},
        {"options({ntasks = 'x'})", "Invalid number of tasks option in call to cellParallelCall()."},
        {"options({ntasks = 2^40})", "Invalid number of tasks option in call to cellParallelCall()."},
        // no count is read modulo 2^32 or truncated
        {"options({ntasks = 2^31})", "Invalid number of tasks option in call to cellParallelCall()."},
        {"options({ntasks = 2^32 + 1})", "Invalid number of tasks option in call to cellParallelCall()."},
        {"options({ntasks = 2.5})", "Invalid number of tasks option in call to cellParallelCall()."},
        {"options({ntasks = 0/0})", "Invalid number of tasks option in call to cellParallelCall()."},
        {"options({ntasks = -1/0})", "Invalid number of tasks option in call to cellParallelCall()."},
        {"options({ntasks = true})", "Invalid number of tasks option in call to cellParallelCall()."},
        {"options({nworkers = 2^32 - 1})", "Invalid number of workers option in call to cellParallelCall()."},
        {"options({nworkers = 0/0})", "Invalid number of workers option in call to cellParallelCall()."},
        {"options({nworkers = -2})", "Invalid number of workers option in call to cellParallelCall()."},
        {"options({nworkers = {}})", "Invalid number of workers option in call to cellParallelCall()."},
        {"options({strategy = 'Sequential'})", "Invalid strategy option in call to cellParallelCall()."},
        {"options({strategy = 1})", "Invalid strategy option in call to cellParallelCall()."},
        {"options({affinity = {0, 3}})", "Invalid thread affinity id in call to cellParallelCall()."},
        {"options({nworkers = 1, affinity = {2}})", "Invalid thread affinity id in call to cellParallelCall()."},
        {"options({affinity = {-1}})", "Invalid thread affinity id in call to cellParallelCall()."},
    };
    for (const Case& c : errors)
        EXPECT_EQ(run(c.expr), c.expected) << c.expr;
}

TEST_F(ParallelCallTest, ThreadGlobals)
{
    EXPECT_EQ(run("setThreadGlobal('x', 5)"), "");
    // Without an id the value is set in all three states, and the table read back is indexed by
    // thread id, hence the range from 0 to 2.
    EXPECT_EQ(text("table.concat(threadGlobal('x'), ',', 0, 2)"), "5,5,5");
    // With an id only that thread's state is written, so thread 1 still has no y.
    EXPECT_EQ(run("setThreadGlobal(2, 'y', {a = {1, 2}})"), "");
    EXPECT_EQ(text("threadGlobal(2, 'y').a[2]"), "2");
    EXPECT_EQ(text("threadGlobal(1, 'y')"), "nil");
    EXPECT_EQ(text("maxWorkerThreads"), "2");
}

TEST_F(ParallelCallTest, CancelFromAnotherThreadDuringARun)
{
    OvThreadManager* m = manager.get();
    // spin() never ends by itself and parallelCall blocks this thread, so the flag has to come
    // from another one. The pause gives the call time to start its tasks.
    std::thread canceler([m] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m->setCancelFlag(true);
    });
    // This must stay an EXPECT: an ASSERT would return before the join, and destroying a thread
    // that is still joinable ends the process.
    EXPECT_EQ(run("parallelCall('spin', 2, 2)"), "Script canceled.");
    canceler.join();
}
}  // namespace
