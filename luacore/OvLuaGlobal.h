#pragma once
// How every global function of the core is entered: the cancel test, then
// the body under the exception guard.

#include <lua.h>

namespace OvLuaGlobal
{
typedef int (*Body)(lua_State* L);

int enter(lua_State* L, const char* name, Body body);

// Sets global name to a closure of fn with the given light-userdata upvalue
// (none when upvalue is null).
void define(lua_State* L, const char* name, lua_CFunction fn, const void* upvalue = nullptr);

// The light-userdata upvalue of the running closure.
template <class T>
T* upvalue(lua_State* L)
{
    return static_cast<T*>(lua_touserdata(L, lua_upvalueindex(1)));
}
}  // namespace OvLuaGlobal

// Defines the lua_CFunction name##Global running name##Body through enter().
#define OV_LUA_GLOBAL(name)                                                                        \
    int name##Global(lua_State* L) { return OvLuaGlobal::enter(L, #name, &name##Body); }
