/*
 * Enters global Lua functions and registers them. A pending cancel is raised before the body
 * starts, so a canceled script does no further work in that function.
 */
#include "OvLuaGlobal.h"

#include "OvLuaGuard.h"
#include "OvLuaObject.h"

int OvLuaGlobal::enter(lua_State* L, const char* name, Body body)
{
    if (LuaEnv::cancelRequested(L))
        OvLuaObject::raiseCanceled(L);
    return OvLuaGuard::run(L, name, [&] { return body(L); });
}

void OvLuaGlobal::define(lua_State* L, const char* name, lua_CFunction fn, const void* upvalue)
{
    if (upvalue) {
        lua_pushlightuserdata(L, const_cast<void*>(upvalue));
        lua_pushcclosure(L, fn, 1);
    } else {
        lua_pushcfunction(L, fn);
    }
    lua_setglobal(L, name);
}
