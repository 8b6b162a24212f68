#include "luakit/LuaFunction.h"

#include <QCoreApplication>

#include <lauxlib.h>

namespace
{
QString notFound(const QString& name)
{
    return QCoreApplication::translate("LuaFunction", "Function %1 not found").arg(name);
}
}  // namespace

bool LuaFunction::doCall(LuaEnv* env, int nargs, int nresults, QString& error)
{
    error.clear();
    lua_State* L = env->state();
    if (lua_pcall(L, nargs, nresults, 0) == LUA_OK)
        return true;
    // Only strings and numbers have a text; any other error value gives an empty one.
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        error = QString::fromUtf8(lua_tostring(L, -1));
    lua_pop(L, 1);
    return false;
}

bool LuaFunction::pushArgsAndCall(LuaEnv* env, const QVariant* args, int nargs, int nresults,
                                  QString& error)
{
    for (int i = 0; i < nargs; ++i)
        env->pushVariant(args[i]);
    return doCall(env, nargs, nresults, error);
}

bool LuaFunction::callWith(const QVariant* args, int nargs, int nresults, QString& error) const
{
    if (!isValid())
    {
        error = notFound(QStringLiteral("(null reference)"));
        return false;
    }
    push();
    return pushArgsAndCall(m_env, args, nargs, nresults, error);
}

bool LuaFunction::callGlobal(LuaEnv* env, const QString& name, const QVariant* args, int nargs,
                             int nresults, QString& error)
{
    const QVariant global = env->getGlobal(name, LuaEnv::KeepReferencesOnStack);
    if (global.userType() != qMetaTypeId<LuaFunction>())
    {
        error = notFound(name);
        return false;
    }
    luaL_checkstack(env->state(), 1, nullptr);
    lua_pushvalue(env->state(), -1);
    return pushArgsAndCall(env, args, nargs, nresults, error);
}

bool LuaFunction::call(int nresults, QString& error) const
{
    return callWith(nullptr, 0, nresults, error);
}

bool LuaFunction::call(QVariant a1, int nresults, QString& error) const
{
    const QVariant args[] = {a1};
    return callWith(args, 1, nresults, error);
}

bool LuaFunction::call(QVariant a1, QVariant a2, int nresults, QString& error) const
{
    const QVariant args[] = {a1, a2};
    return callWith(args, 2, nresults, error);
}

bool LuaFunction::call(QVariant a1, QVariant a2, QVariant a3, int nresults, QString& error) const
{
    const QVariant args[] = {a1, a2, a3};
    return callWith(args, 3, nresults, error);
}

bool LuaFunction::call(QVariant a1, QVariant a2, QVariant a3, QVariant a4, int nresults,
                       QString& error) const
{
    const QVariant args[] = {a1, a2, a3, a4};
    return callWith(args, 4, nresults, error);
}

bool LuaFunction::call(QVariant a1, QVariant a2, QVariant a3, QVariant a4, QVariant a5,
                       int nresults, QString& error) const
{
    const QVariant args[] = {a1, a2, a3, a4, a5};
    return callWith(args, 5, nresults, error);
}

bool LuaFunction::call(QVariant a1, QVariant a2, QVariant a3, QVariant a4, QVariant a5,
                       QVariant a6, int nresults, QString& error) const
{
    const QVariant args[] = {a1, a2, a3, a4, a5, a6};
    return callWith(args, 6, nresults, error);
}

bool LuaFunction::callFunction(LuaEnv* env, QString name, int nresults, QString& error)
{
    return callGlobal(env, name, nullptr, 0, nresults, error);
}

bool LuaFunction::callFunction(LuaEnv* env, QString name, QVariant a1, int nresults,
                               QString& error)
{
    const QVariant args[] = {a1};
    return callGlobal(env, name, args, 1, nresults, error);
}

bool LuaFunction::callFunction(LuaEnv* env, QString name, QVariant a1, QVariant a2, int nresults,
                               QString& error)
{
    const QVariant args[] = {a1, a2};
    return callGlobal(env, name, args, 2, nresults, error);
}

bool LuaFunction::callFunction(LuaEnv* env, QString name, QVariant a1, QVariant a2, QVariant a3,
                               int nresults, QString& error)
{
    const QVariant args[] = {a1, a2, a3};
    return callGlobal(env, name, args, 3, nresults, error);
}

bool LuaFunction::callFunction(LuaEnv* env, QString name, QVariant a1, QVariant a2, QVariant a3,
                               QVariant a4, int nresults, QString& error)
{
    const QVariant args[] = {a1, a2, a3, a4};
    return callGlobal(env, name, args, 4, nresults, error);
}

bool LuaFunction::callFunction(LuaEnv* env, QString name, QVariant a1, QVariant a2, QVariant a3,
                               QVariant a4, QVariant a5, int nresults, QString& error)
{
    const QVariant args[] = {a1, a2, a3, a4, a5};
    return callGlobal(env, name, args, 5, nresults, error);
}

bool LuaFunction::callFunction(LuaEnv* env, QString name, QVariant a1, QVariant a2, QVariant a3,
                               QVariant a4, QVariant a5, QVariant a6, int nresults,
                               QString& error)
{
    const QVariant args[] = {a1, a2, a3, a4, a5, a6};
    return callGlobal(env, name, args, 6, nresults, error);
}
