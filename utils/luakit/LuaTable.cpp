#include "luakit/LuaTable.h"

#include <QCoreApplication>

#include <lauxlib.h>

namespace
{

// Pushes the Lua value of a list or map element; false (nothing pushed) when
// no rule applies. Nested maps are filled with integerKeys.
bool pushElement(LuaEnv* env, const QVariant& value, bool integerKeys)
{
    lua_State* L = env->state();
    luaL_checkstack(L, 1, nullptr);
    if (value.isNull())
        lua_pushnil(L);
    else if (value.userType() == QMetaType::Bool)
        lua_pushboolean(L, value.toBool());
    else if (value.userType() == QMetaType::QString)
        lua_pushstring(L, value.toString().toUtf8().constData());
    else if (value.canConvert(QMetaType::Double))
        lua_pushnumber(L, value.toDouble());
    else if (value.canConvert(QMetaType::QVariantMap))
        LuaTable(env).fromVariantMap(value.toMap(), integerKeys);  // the new table stays on top
    else if (value.canConvert(QMetaType::QVariantList))
        LuaTable(env).fromVariantList(value.toList());
    else
        return false;
    return true;
}

}  // namespace

LuaTable::LuaTable(LuaEnv* env) : LuaObjRef(nullptr, 0)
{
    lua_State* L = env->state();
    luaL_checkstack(L, 1, nullptr);
    lua_newtable(L);
    m_env = env;
    m_index = lua_gettop(L);
}

QVariant LuaTable::getField(const char* name, LuaEnv::StackOption option)
{
    if (!m_env)
        return QVariant();
    lua_State* L = m_env->state();
    const int pos = objectPos();
    luaL_checkstack(L, 1, nullptr);
    lua_getfield(L, pos, name);
    releasePos(pos);
    return m_env->toVariant(option, -1);
}

QVariant LuaTable::getField(QString name, LuaEnv::StackOption option)
{
    return getField(name.toUtf8().constData(), option);
}

QVariant LuaTable::getIndex(int i, LuaEnv::StackOption option)
{
    if (!m_env)
        return QVariant();
    lua_State* L = m_env->state();
    const int pos = objectPos();
    luaL_checkstack(L, 1, nullptr);
    lua_pushinteger(L, i);
    lua_gettable(L, pos);
    releasePos(pos);
    return m_env->toVariant(option, -1);
}

void LuaTable::pushField(const char* name)
{
    if (!m_env)
        return;
    lua_State* L = m_env->state();
    const int pos = objectPos();
    luaL_checkstack(L, 1, nullptr);
    lua_getfield(L, pos, name);
    releasePos(pos);
}

void LuaTable::pushField(QString name) { pushField(name.toUtf8().constData()); }

void LuaTable::setField(const QVariant& key, const QVariant& value, bool raw)
{
    if (!m_env)
        return;
    lua_State* L = m_env->state();
    const int pos = objectPos();
    m_env->pushVariant(key);
    m_env->pushVariant(value);
    if (raw)
        lua_rawset(L, pos);
    else
        lua_settable(L, pos);
    releasePos(pos);
}

void LuaTable::setField(const char* name, const QVariant& value, bool raw)
{
    if (!m_env)
        return;
    lua_State* L = m_env->state();
    const int pos = objectPos();
    if (raw)
    {
        luaL_checkstack(L, 1, nullptr);
        lua_pushstring(L, name);
        m_env->pushVariant(value);
        lua_rawset(L, pos);
    }
    else
    {
        m_env->pushVariant(value);
        lua_setfield(L, pos, name);
    }
    releasePos(pos);
}

void LuaTable::setField(QString name, const QVariant& value, bool raw)
{
    setField(name.toUtf8().constData(), value, raw);
}

void LuaTable::setIndex(int i, const QVariant& value, bool raw)
{
    if (!m_env)
        return;
    lua_State* L = m_env->state();
    const int pos = objectPos();
    if (raw)
    {
        m_env->pushVariant(value);
        lua_rawseti(L, pos, i);
    }
    else
    {
        luaL_checkstack(L, 1, nullptr);
        lua_pushinteger(L, i);
        m_env->pushVariant(value);
        lua_settable(L, pos);
    }
    releasePos(pos);
}

int LuaTable::size()
{
    if (!m_env)
        return 0;
    const int pos = objectPos();
    const int n = int(luaL_len(m_env->state(), pos));
    releasePos(pos);
    return n;
}

QVariant LuaTable::toVariant() const { return QVariant::fromValue(*this); }

QList<bool> LuaTable::toBoolList()
{
    QList<bool> list;
    const int n = size();
    for (int i = 1; i <= n; ++i)
        list.append(getIndex(i, LuaEnv::KeepReferencesOnStack).toBool());
    return list;
}

QList<double> LuaTable::toDoubleList()
{
    QList<double> list;
    const int n = size();
    for (int i = 1; i <= n; ++i)
        list.append(getIndex(i, LuaEnv::KeepReferencesOnStack).toDouble());
    return list;
}

QStringList LuaTable::toStringList()
{
    QStringList list;
    const int n = size();
    for (int i = 1; i <= n; ++i)
        list.append(getIndex(i, LuaEnv::KeepReferencesOnStack).toString());
    return list;
}

QList<QVariant> LuaTable::toVariantList()
{
    QList<QVariant> list;
    const int n = size();
    for (int i = 1; i <= n; ++i)
        list.append(getIndex(i, LuaEnv::KeepReferencesOnStack));
    return list;
}

void LuaTable::fromStringList(const QStringList& list)
{
    if (!m_env)
        return;
    lua_State* L = m_env->state();
    const int pos = objectPos();
    luaL_checkstack(L, 2, nullptr);
    for (int i = 0; i < list.size(); ++i)
    {
        lua_pushinteger(L, i + 1);
        lua_pushstring(L, list.at(i).toUtf8().constData());
        lua_settable(L, pos);
    }
    releasePos(pos);
}

void LuaTable::fromVariantList(const QList<QVariant>& list)
{
    if (!m_env)
        return;
    lua_State* L = m_env->state();
    const int pos = objectPos();
    luaL_checkstack(L, 1, nullptr);
    for (int i = 0; i < list.size(); ++i)
    {
        lua_pushinteger(L, i + 1);
        if (pushElement(m_env, list.at(i), false))
            lua_settable(L, pos);
        else
            lua_pop(L, 1);  // unsupported type: leaves a hole
    }
    releasePos(pos);
}

void LuaTable::fromVariantMap(const QMap<QString, QVariant>& map, bool integerKeys)
{
    if (!m_env)
        return;
    lua_State* L = m_env->state();
    const int pos = objectPos();
    luaL_checkstack(L, 1, nullptr);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
    {
        bool isInt = false;
        const int key = integerKeys ? it.key().toInt(&isInt, 10) : 0;
        if (isInt)
            lua_pushinteger(L, key);
        else
            lua_pushstring(L, it.key().toUtf8().constData());
        if (pushElement(m_env, it.value(), integerKeys))
            lua_settable(L, pos);
        else
            lua_pop(L, 1);
    }
    releasePos(pos);
}

bool LuaTable::callMethodPrepare(const char* name, bool method, QString& error)
{
    if (!m_env)
    {
        error = QCoreApplication::translate("LuaFunction", "Function %1 not found")
                    .arg(QString::fromUtf8(name));
        return false;
    }
    lua_State* L = m_env->state();
    const int pos = objectPos();
    luaL_checkstack(L, 2, nullptr);
    lua_getfield(L, pos, name);
    if (!lua_isfunction(L, -1))
    {
        lua_pop(L, 1);
        releasePos(pos);
        error = QCoreApplication::translate("LuaFunction", "Function %1 not found")
                    .arg(QString::fromUtf8(name));
        return false;
    }
    if (method)
        lua_pushvalue(L, pos);
    releasePos(pos);
    return true;
}

bool LuaTable::callWith(const char* name, bool method, const QVariant* args, int nargs,
                        int nresults, QString& error)
{
    if (!callMethodPrepare(name, method, error))
        return false;
    for (int i = 0; i < nargs; ++i)
        m_env->pushVariant(args[i]);
    return LuaFunction::doCall(m_env, nargs + (method ? 1 : 0), nresults, error);
}

bool LuaTable::callFunction(const char* name, int nresults, QString& error)
{
    return callWith(name, false, nullptr, 0, nresults, error);
}

bool LuaTable::callFunction(const char* name, QVariant a1, int nresults, QString& error)
{
    const QVariant args[] = {a1};
    return callWith(name, false, args, 1, nresults, error);
}

bool LuaTable::callFunction(const char* name, QVariant a1, QVariant a2, int nresults, QString& error)
{
    const QVariant args[] = {a1, a2};
    return callWith(name, false, args, 2, nresults, error);
}

bool LuaTable::callFunction(const char* name, QVariant a1, QVariant a2, QVariant a3, int nresults, QString& error)
{
    const QVariant args[] = {a1, a2, a3};
    return callWith(name, false, args, 3, nresults, error);
}

bool LuaTable::callFunction(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4, int nresults, QString& error)
{
    const QVariant args[] = {a1, a2, a3, a4};
    return callWith(name, false, args, 4, nresults, error);
}

bool LuaTable::callFunction(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4, QVariant a5, int nresults, QString& error)
{
    const QVariant args[] = {a1, a2, a3, a4, a5};
    return callWith(name, false, args, 5, nresults, error);
}

bool LuaTable::callFunction(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4, QVariant a5, QVariant a6, int nresults, QString& error)
{
    const QVariant args[] = {a1, a2, a3, a4, a5, a6};
    return callWith(name, false, args, 6, nresults, error);
}

bool LuaTable::callFunction(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4, QVariant a5, QVariant a6, QVariant a7, int nresults, QString& error)
{
    const QVariant args[] = {a1, a2, a3, a4, a5, a6, a7};
    return callWith(name, false, args, 7, nresults, error);
}

bool LuaTable::callMethod(const char* name, int nresults, QString& error)
{
    return callWith(name, true, nullptr, 0, nresults, error);
}

bool LuaTable::callMethod(const char* name, QVariant a1, int nresults, QString& error)
{
    const QVariant args[] = {a1};
    return callWith(name, true, args, 1, nresults, error);
}

bool LuaTable::callMethod(const char* name, QVariant a1, QVariant a2, int nresults, QString& error)
{
    const QVariant args[] = {a1, a2};
    return callWith(name, true, args, 2, nresults, error);
}

bool LuaTable::callMethod(const char* name, QVariant a1, QVariant a2, QVariant a3, int nresults, QString& error)
{
    const QVariant args[] = {a1, a2, a3};
    return callWith(name, true, args, 3, nresults, error);
}

bool LuaTable::callMethod(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4, int nresults, QString& error)
{
    const QVariant args[] = {a1, a2, a3, a4};
    return callWith(name, true, args, 4, nresults, error);
}

bool LuaTable::callMethod(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4, QVariant a5, int nresults, QString& error)
{
    const QVariant args[] = {a1, a2, a3, a4, a5};
    return callWith(name, true, args, 5, nresults, error);
}

bool LuaTable::callMethod(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4, QVariant a5, QVariant a6, int nresults, QString& error)
{
    const QVariant args[] = {a1, a2, a3, a4, a5, a6};
    return callWith(name, true, args, 6, nresults, error);
}

bool LuaTable::callMethod(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4, QVariant a5, QVariant a6, QVariant a7, int nresults, QString& error)
{
    const QVariant args[] = {a1, a2, a3, a4, a5, a6, a7};
    return callWith(name, true, args, 7, nresults, error);
}

void LuaTable::traverseEntries(const std::function<bool(const QVariant&, const QVariant&)>& f)
{
    if (!m_env)
        return;
    lua_State* L = m_env->state();
    const int pos = objectPos();
    luaL_checkstack(L, 3, nullptr);
    lua_pushnil(L);
    while (lua_next(L, pos))
    {
        const QVariant value = m_env->toVariant(LuaEnv::PopAndReference, -1);
        const QVariant key = m_env->toVariant(LuaEnv::KeepOnStack, -1);
        if (!f(key, value))
        {
            lua_pop(L, 1);
            break;
        }
    }
    releasePos(pos);
}
