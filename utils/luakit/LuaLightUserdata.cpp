#include "luakit/LuaLightUserdata.h"

#include "luakit/LuaEnv.h"

LuaLightUserdata::LuaLightUserdata(LuaEnv* env, int index)
    : m_env(env),
      m_ptr(lua_type(env->state(), index) == LUA_TLIGHTUSERDATA ? lua_touserdata(env->state(), index)
                                                                 : nullptr)
{
}

void LuaLightUserdata::push() const { lua_pushlightuserdata(m_env->state(), m_ptr); }

QVariant LuaLightUserdata::toVariant() const { return QVariant::fromValue(*this); }
