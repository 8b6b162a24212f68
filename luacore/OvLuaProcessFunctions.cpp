/*
 * Publishes the functions of a process plugin in a Lua table and runs their calls. registerOne
 * stores three raw pointers in a closure, and the accessors read them back inside the dispatch
 * function, which can then pass its work to run.
 */
#include "OvLuaProcessFunctions.h"

#include "OvLuaGuard.h"
#include "OvLuaObject.h"

#include "log/OvLog.h"
#include "log/OvTimeMsg.h"
#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include <lua.h>

namespace OvLuaProcessFunctions {

void registerOne(LuaTable& table, const char* name, const void* entry, void* process, const OvLogCategory& logger,
                 int (*dispatch)(lua_State*))
{
    lua_State* L = table.env()->state();
    table.push();
    // The push order fixes the upvalue numbers 1, 2 and 3 used by the accessors. Light userdata
    // keep nothing alive, so all three targets must outlive the closure.
    lua_pushlightuserdata(L, const_cast<void*>(entry));
    lua_pushlightuserdata(L, process);
    lua_pushlightuserdata(L, const_cast<OvLogCategory*>(&logger));
    lua_pushcclosure(L, dispatch, 3);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

const void* entry(lua_State* L) { return lua_touserdata(L, lua_upvalueindex(1)); }
void* process(lua_State* L) { return lua_touserdata(L, lua_upvalueindex(2)); }
const OvLogCategory& logger(lua_State* L)
{
    return *static_cast<const OvLogCategory*>(lua_touserdata(L, lua_upvalueindex(3)));
}

int run(lua_State* L, const QString& name, const char* guardName, const std::function<int()>& body)
{
    if (LuaEnv::cancelRequested(L))
        OvLuaObject::raiseCanceled(L);
    const OvLogCategory& log = logger(L);
    // The inner block destroys the timer before the memory line is logged.
    int results = 0;
    {
        OvTimeMsg timer(log, QStringLiteral("Process %1()").arg(name));
        results = OvLuaGuard::run(L, guardName, body);
    }
    OvLogMemoryUsage(log, QStringLiteral("after running process %1()").arg(name));
    return results;
}

}  // namespace OvLuaProcessFunctions
