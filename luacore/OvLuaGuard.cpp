#include "OvLuaGuard.h"

void OvLuaGuard::raiseCaught(lua_State* L, const char* funcName, bool outOfMemory,
                             const std::string& what)
{
    // Lua formats the message itself: no allocation of ours after a bad_alloc.
    if (outOfMemory)
        lua_pushfstring(L, "Out of memory in call to %s.", funcName);
    else
        lua_pushfstring(L, "Error in call to %s: %s", funcName, what.c_str());
    lua_error(L);
    __builtin_unreachable();  // lua_error does not return
}
