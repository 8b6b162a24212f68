#pragma once
// LuaFunction: a reference to a Lua function and its protected calls. On
// success the requested results (all with LUA_MULTRET) stay on the stack for
// the caller to read and pop; on failure the result is false with Lua's
// message in error and the error value popped.

#include "luakit/LuaEnv.h"
#include "luakit/LuaObjRef.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

class LuaFunction : public LuaObjRef
{
public:
    LuaFunction() = default;
    LuaFunction(LuaEnv* env, int index, bool makeReference = false)
        : LuaObjRef(env, index, makeReference)
    {
    }

    bool call(int nresults, QString& error) const;
    bool call(QVariant a1, int nresults, QString& error) const;
    bool call(QVariant a1, QVariant a2, int nresults, QString& error) const;
    bool call(QVariant a1, QVariant a2, QVariant a3, int nresults, QString& error) const;
    bool call(QVariant a1, QVariant a2, QVariant a3, QVariant a4, int nresults,
              QString& error) const;
    bool call(QVariant a1, QVariant a2, QVariant a3, QVariant a4, QVariant a5, int nresults,
              QString& error) const;
    bool call(QVariant a1, QVariant a2, QVariant a3, QVariant a4, QVariant a5, QVariant a6,
              int nresults, QString& error) const;

    // Calls the global function name. The looked-up global stays on the stack
    // below the results when it is a function or a table.
    static bool callFunction(LuaEnv* env, QString name, int nresults, QString& error);
    static bool callFunction(LuaEnv* env, QString name, QVariant a1, int nresults,
                             QString& error);
    static bool callFunction(LuaEnv* env, QString name, QVariant a1, QVariant a2, int nresults,
                             QString& error);
    static bool callFunction(LuaEnv* env, QString name, QVariant a1, QVariant a2, QVariant a3,
                             int nresults, QString& error);
    static bool callFunction(LuaEnv* env, QString name, QVariant a1, QVariant a2, QVariant a3,
                             QVariant a4, int nresults, QString& error);
    static bool callFunction(LuaEnv* env, QString name, QVariant a1, QVariant a2, QVariant a3,
                             QVariant a4, QVariant a5, int nresults, QString& error);
    static bool callFunction(LuaEnv* env, QString name, QVariant a1, QVariant a2, QVariant a3,
                             QVariant a4, QVariant a5, QVariant a6, int nresults,
                             QString& error);

    // Protected call of the function lying below its nargs arguments.
    static bool doCall(LuaEnv* env, int nargs, int nresults, QString& error);

private:
    // Pushes args with pushVariant after the function already on the stack, then doCall.
    static bool pushArgsAndCall(LuaEnv* env, const QVariant* args, int nargs, int nresults,
                                QString& error);
    bool callWith(const QVariant* args, int nargs, int nresults, QString& error) const;
    static bool callGlobal(LuaEnv* env, const QString& name, const QVariant* args, int nargs,
                           int nresults, QString& error);
};

Q_DECLARE_TYPEINFO(LuaFunction, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(LuaFunction)
