#include "luakit/LuaProxy.h"

#include <lauxlib.h>

namespace
{
// Its address marks the metatables built by pushMetatable, one marker per process.
const char proxyMarker = 0;

void* markerKey() { return const_cast<char*>(&proxyMarker); }
}  // namespace

LuaProxy::Base::~Base() = default;

void LuaProxy::pushObject(lua_State* L, Base* object)
{
    luaL_checkstack(L, 4, nullptr);
    auto** slot = static_cast<Base**>(lua_newuserdata(L, sizeof(Base*)));
    *slot = object;
    pushMetatable(L, object);
    lua_setmetatable(L, -2);
}

void LuaProxy::pushMetatable(lua_State* L, Base* object)
{
    luaL_checkstack(L, 4, nullptr);
    void* key = object->getClassMetatableID();
    lua_rawgetp(L, LUA_REGISTRYINDEX, key);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    const int mt = lua_gettop(L);
    lua_newtable(L);
    lua_setfield(L, mt, "__index");
    object->populateMetatable(L, mt);
    lua_settop(L, mt);
    lua_pushlightuserdata(L, markerKey());
    lua_pushboolean(L, 1);
    lua_rawset(L, mt);
    lua_pushvalue(L, mt);
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

bool LuaProxy::isObject(lua_State* L, int index)
{
    index = lua_absindex(L, index);
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return false;
    luaL_checkstack(L, 1, nullptr);
    lua_pushlightuserdata(L, markerKey());
    lua_rawget(L, -2);
    const bool marked = lua_type(L, -1) == LUA_TBOOLEAN && lua_toboolean(L, -1);
    lua_pop(L, 2);
    return marked;
}

LuaProxy::Base* LuaProxy::toObject(lua_State* L, int index)
{
    return isObject(L, index) ? *static_cast<Base**>(lua_touserdata(L, index)) : nullptr;
}
