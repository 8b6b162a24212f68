#include "luakit/LuaObjRef.h"

#include "luakit/LuaEnv.h"

#include <lauxlib.h>

LuaObjRef::LuaObjRef(LuaEnv* env, int index, bool makeReference)
    : m_env(env), m_index(0), m_ref(LUA_NOREF)
{
    if (!env)
        return;
    lua_State* L = env->state();
    if (makeReference)
    {
        luaL_checkstack(L, 1, nullptr);
        lua_pushvalue(L, index);
        m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    else
    {
        m_index = lua_absindex(L, index);
    }
}

LuaObjRef::LuaObjRef(const LuaObjRef& other)
    : m_env(other.m_env), m_index(other.m_index), m_ref(LUA_NOREF)
{
    if (m_env && other.isRegistryRef())
    {
        other.push();
        m_ref = luaL_ref(m_env->state(), LUA_REGISTRYINDEX);
    }
}

LuaObjRef& LuaObjRef::operator=(const LuaObjRef& other)
{
    if (this == &other)
        return *this;
    LuaObjRef copy(other);  // copy first: other may hold the last reference to our value
    if (m_env && isRegistryRef() && m_env->state())
        luaL_unref(m_env->state(), LUA_REGISTRYINDEX, m_ref);
    m_env = copy.m_env;
    m_index = copy.m_index;
    m_ref = copy.m_ref;
    copy.m_ref = LUA_NOREF;
    return *this;
}

LuaObjRef::~LuaObjRef()
{
    // A closed state (closeState clears the pointer) has nothing left to release.
    if (m_env && isRegistryRef() && m_env->state())
        luaL_unref(m_env->state(), LUA_REGISTRYINDEX, m_ref);
}

void LuaObjRef::makeRef()
{
    if (!m_env || isRegistryRef())
        return;
    lua_State* L = m_env->state();
    luaL_checkstack(L, 1, nullptr);
    lua_pushvalue(L, m_index);
    m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    m_index = 0;
}

void LuaObjRef::push() const
{
    lua_State* L = m_env->state();
    luaL_checkstack(L, 1, nullptr);
    if (isRegistryRef())
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    else
        lua_pushvalue(L, m_index);
}

int LuaObjRef::objectPos() const
{
    if (!isRegistryRef())
        return m_index;
    push();
    return lua_gettop(m_env->state());
}

void LuaObjRef::releasePos(int pos) const
{
    if (isRegistryRef())
        lua_remove(m_env->state(), pos);
}
