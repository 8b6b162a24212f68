/*
 * Runs a named global function of a worker thread's Lua state as a task, after copying plain
 * variants into that state. The recursive pushValue does the copying, pushTaskValue starts it at
 * depth 0, and setTaskTableField uses it to fill one table field. OvLuaTask::run does the lookup,
 * the pushes and the call inside one protected call and notes how far it got in an outcome.
 * Logging and the choice of task result follow only after the protected call has ended.
 */
#include "OvLuaTask.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include "OvLuaObject.h"
#include "OvLuakit.h"
#include "log/OvLogCategory.h"
#include "luakit/LuaFunction.h"
#include "luakit/LuaLightUserdata.h"
#include "luakit/LuaTable.h"
#include "thread/OvThread.h"
#include "thread/OvThreadManager.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaTask", text);
}

// As deep as LuaEnv::clearReferences nests before it gives up.
constexpr int maxNesting = 200;

bool pushValue(LuaEnv* env, const QVariant& value, int depth)
{
    lua_State* L = env->state();
    // The outermost value has depth 0, so a value inside 200 containers still passes and one
    // inside 201 is refused. The three slots hold a table, a key and the value being built at this
    // level; lua_checkstack reports a full stack instead of raising.
    if (depth > maxNesting || !lua_checkstack(L, 3))
        return false;
    const int type = value.userType();
    // Tested before the fallback at the end, which would otherwise hand these types to
    // pushVariant.
    if (type == qMetaTypeId<LuaLightUserdata>() || type == qMetaTypeId<LuaTable>() ||
        type == qMetaTypeId<LuaFunction>())
        return false;
    if (type == QMetaType::VoidStar) {
        // The pointer must have been stored as a LuaProxy::Base address, as the cast back from
        // void* is unchecked. A null pointer or another kind of proxy comes out of dynamic_cast as
        // null and is refused.
        auto* object = dynamic_cast<OvLuaObject*>(static_cast<LuaProxy::Base*>(value.value<void*>()));
        if (!object)
            return false;
        object->ref();
        LuaProxy::pushObject(L, object);
        return true;
    }
    if (type == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        lua_createtable(L, list.size(), 0);
        for (int i = 0; i < list.size(); ++i) {
            if (!pushValue(env, list[i], depth + 1))
                return false;
            lua_rawseti(L, -2, i + 1);
        }
        return true;
    }
    if (type == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        lua_createtable(L, 0, map.size());
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            bool isInt = false;
            // Key "12" becomes the number 12, while "1.5" and "x" stay text. "007" and "7" both
            // become 7; the map iterates in key order, so the value of "7" is stored last and
            // stays.
            const int k = it.key().toInt(&isInt, 10);
            if (isInt)
                lua_pushnumber(L, k);
            else
                OvLuakit::pushText(L, it.key());
            if (!pushValue(env, it.value(), depth + 1))
                return false;
            lua_rawset(L, -3);
        }
        return true;
    }
    env->pushVariant(value);
    return true;
}
}  // namespace

bool pushTaskValue(LuaEnv* env, const QVariant& value)
{
    return pushValue(env, value, 0);
}

bool setTaskTableField(LuaTable& table, const QVariant& key, const QVariant& value)
{
    LuaEnv* env = table.env();
    lua_State* L = env->state();
    // Room for table, key and value. Unlike lua_checkstack this raises when the stack cannot grow,
    // so callers need a protected context.
    luaL_checkstack(L, 3, nullptr);
    table.push();
    env->pushVariant(key);
    // On refusal the table and the key are still on the stack, and the caller has to restore the
    // top.
    if (!pushTaskValue(env, value))
        return false;
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return true;
}

OvLuaTask::OvLuaTask(const QString& fname, const QVariant& taskValue, const QList<QVariant>& args,
                     const OvLogCategory& logger)
    : _fname(fname), _taskValue(taskValue), _args(args), _logger(logger)
{
}

OvLuaTask::~OvLuaTask() = default;

OvThreadTaskResult OvLuaTask::run(const OvThread* thread)
{
    LuaEnv* env = thread->threadManager()->threadLuaEnv(thread->id());
    // Restores the stack top on leaving, so the early returns below need not pop what they pushed.
    LuaStackBalancer balancer(env);
    lua_State* L = env->state();
    const int id = thread->id();

    // Pushing may raise (memory) and this runs outside any Lua call of the
    // worker: everything goes through a protected call.
    enum { Called, NotFound, TaskValueRefused, ArgRefused, CallFailed } outcome = Called;
    QString callError;
    QString error;
    const bool ok = env->protectedCall(
        [&] {
            const QByteArray name = _fname.toUtf8();
            lua_getglobal(L, name.constData());
            if (!lua_isfunction(L, -1)) {
                outcome = NotFound;
                return;
            }
            if (!pushTaskValue(env, _taskValue)) {
                outcome = TaskValueRefused;
                return;
            }
            for (const QVariant& arg : _args) {
                if (!pushTaskValue(env, arg)) {
                    outcome = ArgRefused;
                    return;
                }
            }
            // The task value comes first, then the extra parameters: two extras make three
            // arguments. Results of the function are dropped.
            if (lua_pcall(L, 1 + _args.size(), 0, 0) != LUA_OK) {
                callError = OvLuakit::toText(L, -1);
                outcome = CallFailed;
            }
        },
        error);
    // An error raised while pushing leaves outcome at its initial Called, so it has to be
    // overwritten here or the task would count as a success.
    if (!ok) {
        callError = error;
        outcome = CallFailed;
    }

    switch (outcome) {
    case Called:
        return OvTaskSuccess;
    case NotFound:
        OV_LOG(_logger, ErrorLevel,
               tr("Function '%1', referenced by parallelCall(), could not be found at thread %2.").arg(_fname).arg(id));
        return OvTaskAborted;
    case TaskValueRefused:
        OV_LOG(_logger, ErrorLevel,
               tr("Error pushing function '%1' task parameters in parallelCall() at thread %2.").arg(_fname).arg(id));
        return OvTaskAborted;
    case ArgRefused:
        OV_LOG(_logger, ErrorLevel,
               tr("Error pushing function '%1' extra parameters in parallelCall() at thread %2.").arg(_fname).arg(id));
        return OvTaskAborted;
    case CallFailed:
        break;
    }
    OV_LOG(_logger, ErrorLevel,
           tr("Error calling function '%1' by parallelCall() at thread %2: %3.").arg(_fname).arg(id).arg(callError));
    // Cancellation is looked at only after a failed call. A function that returns normally counts
    // as a success even if a cancel is pending.
    return thread->cancelPending() ? OvTaskCanceled : OvTaskAborted;
}
