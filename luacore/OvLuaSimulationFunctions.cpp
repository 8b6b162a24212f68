// Simulation clock and ghost-flag globals.

#include <lauxlib.h>

#include <cstdint>

#include "OvLuaEnvironment.h"
#include "OvLuaEnvironmentParts.h"
#include "OvLuaGlobal.h"
#include "OvLuakit.h"
#include "luakit/LuaEnv.h"
#include "model/OvSimulationData.h"
#include "unit/Unit.h"

namespace
{
// The top bit of a 32-bit node index marks a ghost node and the low 31 bits keep the index:
// flagging 5 gives 0x80000005.
constexpr std::uint32_t ghostFlag = 0x80000000u;

// The simulation comes from the upvalue given to OvLuaGlobal::define(), so only globals registered
// with it may call this.
OvSimulationData* simulationOf(lua_State* L)
{
    return OvLuaGlobal::upvalue<OvSimulationData>(L);
}

// The time and its unit name; nil alone only when the time does not convert
// to the asked unit (a real -1 is a time like any other).
int pushTime(lua_State* L, bool current)
{
    const QString name = lua_isnoneornil(L, 1) ? QString() : OvLuakit::checkText(L, 1);
    const Unit unit(name, false);
    const OvSimulationData* simulation = simulationOf(L);
    bool ok = true;
    const double t = current ? simulation->currentTime(unit, &ok) : simulation->previousTime(unit, &ok);
    if (!ok) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, t);
    // With no unit asked for, name is empty and the second result names the simulation's own time
    // unit.
    OvLuakit::pushText(L, name.isEmpty() ? simulation->timeUnit().name() : name);
    return 2;
}

int currentTimeBody(lua_State* L)
{
    return pushTime(L, true);
}
OV_LUA_GLOBAL(currentTime)

int previousTimeBody(lua_State* L)
{
    return pushTime(L, false);
}
OV_LUA_GLOBAL(previousTime)

int setCurrentTimeBody(lua_State* L)
{
    const double t = luaL_checknumber(L, 1);
    // An argument left out means true, but an explicit nil counts as given and means false:
    // setCurrentTime(5) passes true, setCurrentTime(5, nil) passes false.
    const bool updatePrevious = lua_gettop(L) < 2 || lua_toboolean(L, 2);
    simulationOf(L)->setCurrentTime(t, updatePrevious);
    return 0;
}
OV_LUA_GLOBAL(setCurrentTime)

int setPreviousTimeBody(lua_State* L)
{
    simulationOf(L)->setPreviousTime(luaL_checknumber(L, 1));
    return 0;
}
OV_LUA_GLOBAL(setPreviousTime)

int setCurrentTimeUnitBody(lua_State* L)
{
    simulationOf(L)->setCurrentTimeUnit(Unit(OvLuakit::checkText(L, 1), false));
    return 0;
}
OV_LUA_GLOBAL(setCurrentTimeUnit)

std::uint32_t indexBits(lua_State* L)
{
    // A flagged index arrives as a negative int; the cast keeps its 32 bits, so -2147483643
    // becomes 0x80000005 and can be masked.
    return static_cast<std::uint32_t>(OvLuakit::checkInt(L, 1));
}

int isMeshGhostNodeBody(lua_State* L)
{
    lua_pushboolean(L, (indexBits(L) & ghostFlag) != 0);
    return 1;
}
OV_LUA_GLOBAL(isMeshGhostNode)

int setMeshGhostFlagBody(lua_State* L)
{
    // Pushed as a signed value so that it still fits an int when a script passes it back: 5
    // becomes -2147483643, while the unsigned 2147483653 would be out of range.
    lua_pushnumber(L, static_cast<std::int32_t>(indexBits(L) | ghostFlag));
    return 1;
}
OV_LUA_GLOBAL(setMeshGhostFlag)

int clearMeshGhostFlagBody(lua_State* L)
{
    // An index without the flag comes back unchanged; -2147483643 turns back into 5.
    lua_pushnumber(L, static_cast<std::int32_t>(indexBits(L) & ~ghostFlag));
    return 1;
}
OV_LUA_GLOBAL(clearMeshGhostFlag)
}  // namespace

void OvLuaRegisterSimulationFunctions(LuaEnv* env, OvSimulationData* simulation, const OvLogCategory& logger)
{
    OvLuaRegisterConstructorFunctions(env, simulation, logger);
    lua_State* L = env->state();
    OvLuaGlobal::define(L, "currentTime", &currentTimeGlobal, simulation);
    OvLuaGlobal::define(L, "previousTime", &previousTimeGlobal, simulation);
    OvLuaGlobal::define(L, "setCurrentTime", &setCurrentTimeGlobal, simulation);
    OvLuaGlobal::define(L, "setPreviousTime", &setPreviousTimeGlobal, simulation);
    OvLuaGlobal::define(L, "setCurrentTimeUnit", &setCurrentTimeUnitGlobal, simulation);
    // The ghost functions work on their argument alone, so they are registered without the
    // simulation.
    OvLuaGlobal::define(L, "isMeshGhostNode", &isMeshGhostNodeGlobal);
    OvLuaGlobal::define(L, "setMeshGhostFlag", &setMeshGhostFlagGlobal);
    OvLuaGlobal::define(L, "clearMeshGhostFlag", &clearMeshGhostFlagGlobal);
}
