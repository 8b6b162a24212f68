#pragma once
// The one guard around every Lua-callable entry: a std::exception leaving
// C++ code becomes a Lua error. Lua's own errors are C++ exceptions of
// another type in this build of Lua and pass through untouched, so there is
// no catch (...) here.

#include <exception>
#include <new>
#include <string>

#include <lua.h>

namespace OvLuaGuard
{
// Errors of the core carry no position prefix: the message is pushed and
// raised with lua_error, not luaL_error.
// Raises "Out of memory in call to %1." (outOfMemory) or
// "Error in call to %1: %2". Never returns.
[[noreturn]] void raiseCaught(lua_State* L, const char* funcName, bool outOfMemory,
                              const std::string& what);

// Runs fn() and returns its result. The error is raised after the catch
// block, once the exception object is gone.
template <class F>
int run(lua_State* L, const char* funcName, F&& fn)
{
    bool outOfMemory = false;
    std::string what;
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    } catch (const std::exception& e) {
        what = e.what();
    }
    raiseCaught(L, funcName, outOfMemory, what);
}
}  // namespace OvLuaGuard
