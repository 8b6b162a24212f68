/*
 * Runs a global Lua function on a worker thread for one share of the nodes or cells. The functor
 * puts the data set and thread into a share struct, and runLuaDataSetTask() calls the function in
 * that thread's own Lua state with an iterator factory and the extra parameters. The script calls
 * the factory to get an iterator, and each step of it takes the next item from the data set.
 * Errors are logged and turned into a task result, and a pending cancel is noticed at the iterator
 * steps.
 */
#include "OvLuaDataSetTask.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include <type_traits>

#include "OvLuaTask.h"
#include "OvLuakit.h"
#include "log/OvLogCategory.h"
#include "luakit/LuaEnv.h"
#include "mesh/OvCell.h"
#include "mesh/OvMesh.h"
#include "thread/OvCellTaskDataSet.h"
#include "thread/OvNodeTaskDataSet.h"
#include "thread/OvThread.h"
#include "thread/OvThreadManager.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaTask", text);
}

// Upvalues of the node iterator: data set, thread, node numbering.
struct NodeShare
{
    OvNodeTaskDataSet* data;
    const OvThread* thread;
    int numNodes;
    int kind;
};

// The cell iterator needs the logger as well, since each cell is handed to the script as a proxy
// object.
struct CellShare
{
    OvCellTaskDataSet* data;
    const OvThread* thread;
    const OvLogCategory* logger;
};

void checkCanceled(lua_State* L, const OvThread* thread)
{
    // Polled once per iterator step, so a script that works long on one item stops only when it
    // asks for the next. The raised error unwinds the Lua function.
    if (thread->cancelPending())
        OvLuakit::raise(L, tr("Thread script canceled."));
}

int nodeIterator(lua_State* L)
{
    const auto* share = static_cast<const NodeShare*>(lua_touserdata(L, lua_upvalueindex(1)));
    checkCanceled(L, share->thread);
    const int k = share->data->nextNode();
    if (k < 0) {
        lua_pushnil(L);
        return 1;
    }
    // Ghost nodes in the flagged form, plus one: negative numbers.
    int node = k;
    // With 100 geometry nodes and kind 2, k = 99 goes to the script as 100, while k = 103 becomes
    // ghost node 3 in flagged form. With kind 1 every k is a ghost node already, and with kind 0
    // none is.
    if (share->kind == 1)
        node = OvMesh::setGhostFlag(k);
    else if (share->kind == 2 && k >= share->numNodes)
        node = OvMesh::setGhostFlag(k - share->numNodes);
    // Added as unsigned, where the sum is defined for every bit pattern; a signed addition could
    // overflow.
    lua_pushinteger(L, int(unsigned(node) + 1u));
    return 1;
}

int cellIterator(lua_State* L)
{
    const auto* share = static_cast<const CellShare*>(lua_touserdata(L, lua_upvalueindex(1)));
    checkCanceled(L, share->thread);
    OvCell* cell = share->data->nextCell();
    if (cell)
        cell->pushProxy(L, *share->logger);
    else
        lua_pushnil(L);
    return 1;
}

// iterator() -> the iterator function and the share, restarted each call.
template <class Share>
int iteratorFactory(lua_State* L)
{
    auto* share = static_cast<Share*>(lua_touserdata(L, lua_upvalueindex(1)));
    // Restarting here lets a script loop over the same share more than once.
    share->data->reset();
    lua_pushlightuserdata(L, share);
    lua_pushcclosure(L, std::is_same<Share, NodeShare>::value ? &nodeIterator : &cellIterator, 1);
    // Lua's generic for passes this second value to the iterator as its state. The iterators
    // ignore it and work from their upvalue.
    lua_pushlightuserdata(L, share->data);
    return 2;
}

template <class Share>
OvThreadTaskResult runLuaDataSetTask(Share& share, const QString& fname, const QList<QVariant>& args,
                                     const OvLogCategory& logger, const char* caller)
{
    const OvThread* thread = share.thread;
    LuaEnv* env = thread->threadManager()->threadLuaEnv(thread->id());
    LuaStackBalancer balancer(env);
    lua_State* L = env->state();
    const int id = thread->id();
    // Set inside the protected call and evaluated after it, so that logging and the choice of
    // result happen outside.
    enum { Called, NotFound, ArgRefused, CallFailed } outcome = Called;
    QString callError;
    QString error;
    const bool ok = env->protectedCall(
        [&] {
            const QByteArray name = fname.toUtf8();
            lua_getglobal(L, name.constData());
            if (!lua_isfunction(L, -1)) {
                outcome = NotFound;
                return;
            }
            lua_pushlightuserdata(L, &share);
            lua_pushcclosure(L, &iteratorFactory<Share>, 1);
            for (const QVariant& arg : args) {
                if (!pushTaskValue(env, arg)) {
                    outcome = ArgRefused;
                    return;
                }
            }
            // The argument count is the factory plus the extra parameters. No results are
            // requested, so whatever the Lua function returns is dropped.
            if (lua_pcall(L, 1 + args.size(), 0, 0) != LUA_OK) {
                callError = OvLuakit::toText(L, -1);
                outcome = CallFailed;
            }
        },
        error);
    // Errors raised outside the inner lua_pcall, for instance while the arguments are pushed, end
    // up here and override the outcome noted so far.
    if (!ok) {
        callError = error;
        outcome = CallFailed;
    }
    switch (outcome) {
    case Called:
        return OvTaskSuccess;
    case NotFound:
        OV_LOG(logger, ErrorLevel,
               tr("Function '%1', referenced by %2(), could not be found at thread %3.").arg(fname, caller).arg(id));
        return OvTaskAborted;
    case ArgRefused:
        OV_LOG(logger, ErrorLevel,
               tr("Error pushing function '%1' extra parameters in %2() at thread %3.").arg(fname, caller).arg(id));
        return OvTaskAborted;
    case CallFailed:
        break;
    }
    OV_LOG(logger, ErrorLevel,
           tr("Error calling function '%1' by %2() at thread %3: %4").arg(fname, caller).arg(id).arg(callError));
    // A cancel reaches this point as a failed call, because checkCanceled() stops the script with
    // an error. The thread's flag tells it apart from a real failure; the message is logged in
    // both cases.
    return thread->cancelPending() ? OvTaskCanceled : OvTaskAborted;
}
}  // namespace

// The node count is read once here and the mesh pointer is not kept, so mesh must not be null,
// whatever the kind.
OvLuaNodeTask::OvLuaNodeTask(const QString& fname, const QList<QVariant>& args, const OvLogCategory& logger,
                             const OvMesh* mesh, int kind)
    : _fname(fname), _args(args), _logger(logger), _numNodes(mesh->numNodes()), _kind(kind)
{
}

OvThreadTaskResult OvLuaNodeTask::operator()(OvNodeTaskDataSet* data, const OvThread* thread)
{
    // The share lives on this stack frame and Lua holds only its address. Factory and iterator are
    // therefore valid only until this call returns.
    NodeShare share{data, thread, _numNodes, _kind};
    return runLuaDataSetTask(share, _fname, _args, _logger, "nodeParallelCall");
}

OvLuaCellTask::OvLuaCellTask(const QString& fname, const QList<QVariant>& args, const OvLogCategory& logger)
    : _fname(fname), _args(args), _logger(logger)
{
}

OvThreadTaskResult OvLuaCellTask::operator()(OvCellTaskDataSet* data, const OvThread* thread)
{
    CellShare share{data, thread, &_logger};
    return runLuaDataSetTask(share, _fname, _args, _logger, "cellParallelCall");
}
