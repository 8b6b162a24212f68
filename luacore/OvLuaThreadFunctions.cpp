// parallelCall, lastParallelCallAffinity, threadGlobal, setThreadGlobal and
// the thread-limit globals of the main state.

#include <QCoreApplication>

#include <lauxlib.h>

#include <memory>

#include "OvLuaCellMesh.h"
#include "OvLuaDataSetTask.h"
#include "OvLuaEnvironment.h"
#include "OvLuaGlobal.h"
#include "OvLuaMeshParam.h"
#include "OvLuaObject.h"
#include "OvLuaParallelCallOptions.h"
#include "OvLuaTask.h"
#include "OvLuakit.h"
#include "luakit/LuaTable.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"
#include "model/OvSimulationData.h"
#include "thread/OvTaskManager.h"
#include "thread/OvThreadManager.h"

namespace
{
QString tr(const char* text)
{
    // Texts are looked up under this context name, so renaming it would detach them from their
    // translations.
    return QCoreApplication::translate("OvLuaThreadFunctions", text);
}

// Holds plain pointers only, so it can live in raw userdata memory with no destructor run. Both
// targets must outlive the Lua state.
struct Upvalues
{
    const OvLogCategory* logger;
    OvSimulationData* simulation;
};

OvThreadManager* threadManager(lua_State* L)
{
    // Works only inside functions that were defined with an Upvalues block, as those registered at
    // the end are.
    return OvLuaGlobal::upvalue<Upvalues>(L)->simulation->threadManager();
}

// The value at index as a plain variant that holds no reference into L;
// a cyclic or too deeply nested table is an error.
QVariant plainValue(lua_State* L, int index, const char* funcName)
{
    QVariant value;
    bool ok = true;
    {
        // Closed before raising: resetting the stack top during the unwind
        // would replace the error message.
        LuaEnv env(L);
        LuaStackBalancer balancer(&env);
        // The value stays on the stack, so the positions of the remaining arguments do not shift.
        value = env.toVariant(LuaEnv::KeepOnStack, index);
        LuaEnv::clearReferences(value, true, false, false, &ok);
    }
    if (!ok)
        OvLuakit::raise(L, tr("Error: cyclic or too deeply nested table in call to %1().").arg(funcName));
    return value;
}

// Queued tasks refer to the entry function's frame: whatever unwinds it
// between queueing and the end of the run drops them.
class QueueGuard
{
public:
    explicit QueueGuard(OvThreadManager* manager) : _manager(manager) {}
    ~QueueGuard()
    {
        // A null manager means the guard was dismissed.
        if (_manager)
            _manager->clearTaskQueues();
    }
    QueueGuard(const QueueGuard&) = delete;
    QueueGuard& operator=(const QueueGuard&) = delete;
    void dismiss() { _manager = nullptr; }

private:
    OvThreadManager* _manager;
};

// Arguments are the function name, the worker count, the tasks, the optional affinity table and,
// from the fifth on, extra parameters. All of them are checked and converted before anything is
// queued, so a bad argument never leaves tasks behind.
int parallelCallBody(lua_State* L)
{
    const auto* up = OvLuaGlobal::upvalue<Upvalues>(L);
    OvThreadManager* manager = up->simulation->threadManager();
    const QString fname = OvLuakit::checkText(L, 1);
    const int nworkers = OvLuakit::checkInt(L, 2);
    // Minus one is allowed and lifts the affinity limit below to the maximum number of worker
    // threads.
    if (nworkers < -1)
        OvLuakit::raise(L, tr("Invalid number of workers in call to parallelCall()."));
    // This looks only at the calling state. Each task looks the name up again in the state of its
    // own thread, where a missing function aborts the task.
    lua_getglobal(L, lua_tostring(L, 1));
    const bool isFunction = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (!isFunction)
        OvLuakit::raise(L, tr("Unknonwn function name '%1' in call to parallelCall().  The given name is not "
                              "a global function name")
                               .arg(fname));

    QVariantList tasks;
    // lua_isnumber also accepts numeric strings, so "4" takes this branch too. A count of 3 gives
    // the task values 1, 2 and 3.
    if (lua_isnumber(L, 3)) {
        const int n = OvLuakit::checkInt(L, 3);
        if (n < 1)
            OvLuakit::raise(L, tr("Invalid number of tasks in call to parallelCall()."));
        tasks.reserve(n);
        for (int i = 1; i <= n; ++i)
            tasks.append(double(i));
    } else if (lua_istable(L, 3)) {
        const QVariant list = plainValue(L, 3, "parallelCall");
        // A table that converts to something other than a list, such as a map, is refused in the
        // same way as an empty one.
        if (list.userType() != QMetaType::QVariantList || list.toList().isEmpty())
            OvLuakit::raise(L, tr("Invalid task table in call to parallelCall()."));
        tasks = list.toList();
    } else {
        OvLuakit::raise(L, tr("Invalid task parameter in call to parallelCall(). Expecting a table or the "
                              "number of tasks."));
    }

    // Without an affinity table each task keeps affinity 0.
    QVector<int> affinity(tasks.size(), 0);
    if (lua_istable(L, 4)) {
        // Entry i + 1 of the table belongs to tasks[i], hence the equal sizes. The raw length
        // ignores a __len metamethod.
        if (static_cast<int>(lua_rawlen(L, 4)) != tasks.size())
            OvLuakit::raise(L, tr("Invalid task affinity table size in call to parallelCall(). The size must be "
                                  "equal to the number of tasks."));
        // The limit itself is a valid id: with 4 workers the ids 0 to 4 pass and 5 is refused.
        const int limit = nworkers == -1 ? OvThreadManager::maxWorkerThreads() : nworkers;
        for (int i = 0; i < tasks.size(); ++i) {
            lua_rawgeti(L, 4, i + 1);
            // An entry that is no number becomes -1 and so fails the range check below with the
            // same message.
            const int id = lua_isnumber(L, -1) ? OvLuakit::checkInt(L, -1) : -1;
            lua_pop(L, 1);
            if (id < 0 || id > limit)
                OvLuakit::raise(L, tr("Invalid thread affinity id in call to parallelCall()."));
            affinity[i] = id;
        }
    } else if (!lua_isnoneornil(L, 4)) {
        OvLuakit::raise(L, tr("Invalid task affinity parameter in call to parallelCall(). It must be either nil "
                              "or a table."));
    }

    QVariantList args;
    // Each position up to the top gets an entry, an explicit nil included, so later parameters
    // keep their place.
    for (int i = 5, top = lua_gettop(L); i <= top; ++i)
        args.append(plainValue(L, i, "parallelCall"));

    OvThreadTaskResult result;
    {
        QueueGuard guard(manager);
        // The tasks keep references to fname, args and the elements of tasks, so none of these may
        // be changed or resized until runTasks has returned.
        for (int i = 0; i < tasks.size(); ++i)
            manager->addTask(new OvLuaTask(fname, tasks[i], args, *up->logger), affinity[i]);
        result = manager->runTasks(nworkers);
        // Reached only when runTasks returned normally; an exception leaves the guard armed and
        // the queues are cleared.
        guard.dismiss();
    }
    // A cancel raises, which ends the script's flow, whereas an aborted run only makes the
    // function return false.
    if (result == OvTaskCanceled)
        OvLuaObject::raiseCanceled(L);
    lua_pushboolean(L, result == OvTaskSuccess);
    return 1;
}
// Provides parallelCallGlobal, the entry point that the registration at the end passes to define.
// The other uses of the macro follow the same naming, which gives threadGlobalGlobal for
// threadGlobal.
OV_LUA_GLOBAL(parallelCall)

int lastParallelCallAffinityBody(lua_State* L)
{
    const QVector<int>& affinity = threadManager(L)->taskAffinity();
    lua_createtable(L, affinity.size(), 0);
    // The list is 0-based and the Lua table 1-based: an affinity of 2, 0, 1 is read by the script
    // as 2 at key 1, 0 at key 2 and 1 at key 3.
    for (int i = 0; i < affinity.size(); ++i) {
        lua_pushnumber(L, affinity[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}
OV_LUA_GLOBAL(lastParallelCallAffinity)

// The thread id argument when there are at least minArgs arguments, else -1
// (every state).
int threadIdArg(lua_State* L, int minArgs, const char* funcName)
{
    // The number of arguments decides whether an id was given. With minArgs 2, a call with only a
    // name yields -1, and a call with 3 and a name yields 3.
    if (lua_gettop(L) < minArgs)
        return -1;
    const int id = OvLuakit::checkInt(L, 1);
    // Id 0 is valid as well as the maximum, so there is one more state than there are worker
    // threads.
    if (id < 0 || id > OvThreadManager::maxWorkerThreads())
        OvLuakit::raise(L, tr("Invalid thread id in call to %1().").arg(funcName));
    return id;
}

// The global name of thread id's state as a plain value.
QVariant threadGlobalValue(OvThreadManager* manager, int id, const QByteArray& name, lua_State* caller)
{
    LuaEnv* env = manager->threadLuaEnv(id);
    lua_State* L = env->state();
    // The caller's own state is already running this function, so it is read directly and errors
    // simply pass up through the current call.
    if (L == caller) {
        lua_getglobal(caller, name.constData());
        const QVariant value = plainValue(caller, -1, "threadGlobal");
        lua_pop(caller, 1);
        return value;
    }
    // Another state, idle while the main thread runs: read it under its own protection.
    QVariant value;
    bool nested = true;
    QString error;
    env->protectedCall(
        [&] {
            lua_getglobal(L, name.constData());
            value = env->toVariant(LuaEnv::KeepOnStack, -1);
            LuaEnv::clearReferences(value, true, false, false, &nested);
        },
        error);
    // Both tests are needed: a Lua error can occur before clearReferences runs, leaving nested
    // true, while a cyclic table clears nested without any error text. The raise goes to the
    // caller's state, as that is the one whose function is being left.
    if (!error.isEmpty() || !nested)
        OvLuakit::raise(caller, tr("Error getting value from thread global variable '%1'.")
                                    .arg(QString::fromUtf8(name)));
    return value;
}

int threadGlobalBody(lua_State* L)
{
    OvThreadManager* manager = threadManager(L);
    const int id = threadIdArg(L, 2, "threadGlobal");
    // Without an id the name moves to the first position.
    const QByteArray name = OvLuakit::checkText(L, id < 0 ? 1 : 2).toUtf8();
    LuaEnv env(L);
    const QString failure = tr("Error getting value from thread global variable '%1'.").arg(QString::fromUtf8(name));
    if (id >= 0) {
        // The value goes through a variant even when the id is that of the calling state. The
        // script therefore gets a new table, and changes to it do not reach the global it came
        // from.
        if (!pushTaskValue(&env, threadGlobalValue(manager, id, name, L)))
            OvLuakit::raise(L, failure);
        return 1;
    }
    lua_newtable(L);
    // An absolute index, since the key and the value lie above the table when it is filled.
    const int table = lua_gettop(L);
    // The result is keyed by thread id and starts at 0: with a maximum of 2 the ids are 0, 1 and
    // 2. The Lua length operator does not count key 0.
    for (int i = 0; i <= OvThreadManager::maxWorkerThreads(); ++i) {
        const QVariant value = threadGlobalValue(manager, i, name, L);
        lua_pushnumber(L, i);
        if (!pushTaskValue(&env, value))
            OvLuakit::raise(L, failure);
        lua_rawset(L, table);
    }
    lua_settop(L, table);
    return 1;
}
OV_LUA_GLOBAL(threadGlobal)

int setThreadGlobalBody(lua_State* L)
{
    OvThreadManager* manager = threadManager(L);
    const int id = threadIdArg(L, 3, "setThreadGlobal");
    const int nameIndex = id < 0 ? 1 : 2;
    const QByteArray name = OvLuakit::checkText(L, nameIndex).toUtf8();
    // An explicit nil passes as the value; a missing argument raises.
    luaL_checkany(L, nameIndex + 1);
    // Converted once, before any state is touched, so a cyclic table is rejected with no global
    // changed.
    const QVariant value = plainValue(L, nameIndex + 1, "setThreadGlobal");
    const int first = id < 0 ? 0 : id;
    const int last = id < 0 ? OvThreadManager::maxWorkerThreads() : id;
    // A failure at one state ends the loop, and the states before it already hold the new value.
    for (int i = first; i <= last; ++i) {
        LuaEnv* env = manager->threadLuaEnv(i);
        bool pushed = false;
        QString error;
        env->protectedCall(
            [&] {
                pushed = pushTaskValue(env, value);
                if (pushed)
                    lua_setglobal(env->state(), name.constData());
            },
            error);
        // A refused value leaves pushed false with no error text, while an error raised by the
        // assignment leaves pushed true. Testing both covers either case, and the raise happens in
        // the calling state, outside the other state's protected call.
        if (!pushed || !error.isEmpty())
            OvLuakit::raise(L, tr("Error setting value for thread global variable '%1'.")
                                   .arg(QString::fromUtf8(name)));
    }
    return 0;
}
OV_LUA_GLOBAL(setThreadGlobal)

void setIntGlobal(lua_State* L, const char* name, int value)
{
    lua_pushnumber(L, value);
    lua_setglobal(L, name);
}

// The function name at argument 3 must be a global function of the state.
QString globalFunctionArg(lua_State* L, const char* message)
{
    const QString fname = OvLuakit::checkText(L, 3);
    lua_getglobal(L, lua_tostring(L, 3));
    const bool isFunction = lua_isfunction(L, -1);
    // The stack must be back at its old height here: extraArgs later counts up to the top, and a
    // leftover function would be passed on as an extra parameter.
    lua_pop(L, 1);
    if (!isFunction)
        OvLuakit::raise(L, tr(message).arg(fname));
    return fname;
}

// Queues through queue(ok) and runs; an empty partition succeeds without a
// run, an affinity list that does not fit the shares fails.
template <class Queue>
int runDataSetTasks(lua_State* L, OvThreadManager* manager, int nworkers, Queue queue)
{
    OvThreadTaskResult result = OvTaskSuccess;
    {
        QueueGuard guard(manager);
        bool ok = true;
        // queue returns false both for an empty partition and for a failure, and ok tells them
        // apart. It is called and the run finished inside this block, so the objects its lambda
        // captured by reference are still alive.
        if (queue(&ok))
            result = manager->runTasks(nworkers);
        else if (!ok)
            result = OvTaskAborted;
        guard.dismiss();
    }
    if (result == OvTaskCanceled)
        OvLuakit::raise(L, QStringLiteral("Script canceled."));
    lua_pushboolean(L, result == OvTaskSuccess);
    return 1;
}

QVariantList extraArgs(lua_State* L, const char* funcName)
{
    // The first four arguments of both data set calls are fixed: mesh, node kind or active flag,
    // function name and options. Extra parameters start at the fifth, so a script that has no
    // options must still fill the fourth position.
    QVariantList args;
    for (int i = 5, top = lua_gettop(L); i <= top; ++i)
        args.append(plainValue(L, i, funcName));
    return args;
}

int nodeParallelCallBody(lua_State* L)
{
    const auto* up = OvLuaGlobal::upvalue<Upvalues>(L);
    OvSimulationData* simulation = up->simulation;
    const OvMesh* mesh = luaMeshParam<OvMesh, OvLuaMesh>(L, 1, simulation->modelData(), QStringLiteral("nodeParallelCall"));
    // The position in this array is cast to OvAffectedNodes further down, so the order must match
    // that enumeration.
    const char* kinds[] = {"geometry", "ghost", "both"};
    const char* kindName = luaL_checkstring(L, 2);
    int kind = -1;
    // The loop stops at the first match: "ghost" sets kind to 1 and ends the search, while an
    // unknown name leaves -1.
    for (int k = 0; k < 3 && kind < 0; ++k)
        if (qstrcmp(kindName, kinds[k]) == 0)
            kind = k;
    if (kind < 0)
        OvLuakit::raise(L, tr("Invalid node type parameter in call to nodeParallelCall()."));
    const QString fname = globalFunctionArg(L, "Unknonwn function name '%1' in call to nodeParallelCall().  The given "
                                               "name is not a global function name");
    int ntasks = 0, nworkers = -1, strategy = -1;
    QVector<int> affinity;
    LuaEnv env(L);
    // The strategy travels as an int so that one reader can serve both node and cell strategies.
    // It is cast back to the enumeration when the tasks are added.
    readParallelCallOptions(
        &env, 4, [](const QString& s) { return int(OvTaskManager::str2NodePartitionStrategy(s)); }, -1,
        "nodeParallelCall", &ntasks, &nworkers, &strategy, &affinity);
    const QVariantList args = extraArgs(L, "nodeParallelCall");
    // The task, the name and the parameters stay in this frame until runDataSetTasks returns,
    // which covers both the queueing and the run.
    OvLuaNodeTask task(fname, args, *up->logger, mesh, kind);
    return runDataSetTasks(L, simulation->threadManager(), nworkers, [&](bool* ok) {
        return simulation->taskManager()->addNodeTasks(mesh, OvAffectedNodes(kind), task, ntasks,
                                                       OvTaskManager::NodePartitionStrategy(strategy), nworkers,
                                                       affinity, ok);
    });
}
OV_LUA_GLOBAL(nodeParallelCall)

// The cell container the task manager's shares read: the shares hold a
// const container, and the cells they hand out are pushed (non-const).
struct MeshCells
{
    OvCellMesh* mesh;
    int numCells() const { return mesh->numCells(); }
    OvCell* cell(int i) const { return mesh->cell(i); }
};

int cellParallelCallBody(lua_State* L)
{
    const auto* up = OvLuaGlobal::upvalue<Upvalues>(L);
    OvSimulationData* simulation = up->simulation;
    OvCellMesh* mesh =
        luaMeshParam<OvCellMesh, OvLuaCellMesh>(L, 1, simulation->modelData(), QStringLiteral("cellParallelCall"));
    // Other types are refused because lua_toboolean would take 0 or the string "false" as true. A
    // missing or nil flag reads as false, so the cells are not limited to active ones.
    if (!lua_isnoneornil(L, 2) && !lua_isboolean(L, 2))
        OvLuakit::raise(L, tr("Invalide active cell flag in call to cellParallelCall(). Epecting a boolean value."));
    const bool activeOnly = lua_toboolean(L, 2);
    const QString fname = globalFunctionArg(L, "Unknonwn function name '%1' in call to cellParallelCall().  The given "
                                               "name is not a global function name.");
    int ntasks = 0, nworkers = -1, strategy = -1;
    QVector<int> affinity;
    LuaEnv env(L);
    readParallelCallOptions(
        &env, 4, [](const QString& s) { return int(OvTaskManager::str2CellPartitionStrategy(s)); }, -1,
        "cellParallelCall", &ntasks, &nworkers, &strategy, &affinity);
    const QVariantList args = extraArgs(L, "cellParallelCall");
    OvLuaCellTask task(fname, args, *up->logger);
    // Passed on by address, so it has to live in this frame until the run is over.
    MeshCells cells{mesh};
    return runDataSetTasks(L, simulation->threadManager(), nworkers, [&](bool* ok) {
        return simulation->taskManager()->addCellTasks(&cells, activeOnly, task, ntasks,
                                                       OvTaskManager::CellPartitionStrategy(strategy), nworkers,
                                                       affinity, ok);
    });
}
OV_LUA_GLOBAL(cellParallelCall)
}  // namespace

void OvLuaRegisterThreadFunctions(LuaEnv* env, OvSimulationData* simulation, const OvLogCategory& logger)
{
    lua_State* L = env->state();
    // These globals are copies for scripts to read. The range checks above call OvThreadManager
    // instead, so a script that overwrites a global does not move the limits.
    setIntGlobal(L, "maxWorkerThreads", OvThreadManager::maxWorkerThreads());
    setIntGlobal(L, "maxProcThreads", OvThreadManager::maxProcThreads());
    setIntGlobal(L, "numProcCores", OvThreadManager::numProcCores());

    // One upvalue block per state, owned by the state's registry.
    auto* up = static_cast<Upvalues*>(lua_newuserdata(L, sizeof(Upvalues)));
    *up = Upvalues{&logger, simulation};
    // The functions defined below get only the raw pointer, so without this reference the garbage
    // collector could free the block under them. The reference number is not kept, which means the
    // block stays until the state is closed.
    luaL_ref(L, LUA_REGISTRYINDEX);
    OvLuaGlobal::define(L, "parallelCall", &parallelCallGlobal, up);
    OvLuaGlobal::define(L, "nodeParallelCall", &nodeParallelCallGlobal, up);
    OvLuaGlobal::define(L, "cellParallelCall", &cellParallelCallGlobal, up);
    OvLuaGlobal::define(L, "lastParallelCallAffinity", &lastParallelCallAffinityGlobal, up);
    OvLuaGlobal::define(L, "threadGlobal", &threadGlobalGlobal, up);
    OvLuaGlobal::define(L, "setThreadGlobal", &setThreadGlobalGlobal, up);
}
