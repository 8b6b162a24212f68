// undocCallPluginDataFunction and undocGetPluginDataValue.
//
// A plugin data value that is a Lua function is stored as a void* variant
// holding an OvPerThreadLuaFunction (never a wrapper object), one copy per
// thread slot. These globals only ever use the copy of the calling thread,
// and only when it lives in the calling state.

#include <QCoreApplication>

#include <lauxlib.h>

#include "OvLuaEnvironmentParts.h"
#include "OvLuaGlobal.h"
#include "OvLuaTask.h"
#include "OvLuakit.h"
#include "luakit/LuaFunction.h"
#include "model/OvModelData.h"
#include "model/OvPluginData.h"
#include "model/OvSimulationData.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaEnvironment", text);
}

const OvPluginData* pluginDataArg(lua_State* L, const char* funcName)
{
    const QString id = OvLuakit::checkText(L, 1);
    const QString type = OvLuakit::checkText(L, 2);
    const OvPluginData* data =
        OvLuaGlobal::upvalue<OvSimulationData>(L)->modelData()->pluginData(type).value(id, nullptr);
    if (!data)
        OvLuakit::raise(L, tr("Invalid plugin data id / type in call to %1().").arg(funcName));
    return data;
}

bool sameState(lua_State* a, lua_State* b)
{
    const auto mainThread = [](lua_State* L) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
        lua_State* main = lua_tothread(L, -1);
        lua_pop(L, 1);
        return main;
    };
    return mainThread(a) == mainThread(b);
}

// The calling thread's copy of the function under key, when it is one of this state.
LuaFunction* ownFunction(lua_State* L, const OvPluginData* data, const QString& key)
{
    LuaFunction* f = data->luaFunction(key);
    return f && f->env() && sameState(f->env()->state(), L) ? f : nullptr;
}

int undocCallPluginDataFunctionBody(lua_State* L)
{
    const OvPluginData* data = pluginDataArg(L, "undocCallPluginDataFunction");
    LuaFunction* f = ownFunction(L, data, OvLuakit::checkText(L, 3));
    if (!f)
        OvLuakit::raise(L, tr("Invalid function name in call to undocCallPluginDataFunction()."));
    QString error;
    if (!f->call(0, error))
        OvLuakit::raise(L, tr("Error calling plugin data function: %1.").arg(error));
    return 0;
}
OV_LUA_GLOBAL(undocCallPluginDataFunction)

int undocGetPluginDataValueBody(lua_State* L)
{
    const OvPluginData* data = pluginDataArg(L, "undocGetPluginDataValue");
    const QString key = OvLuakit::checkText(L, 3);
    const QVariant value = data->value(key);
    const int top = lua_gettop(L);
    bool pushed = false;
    if (value.userType() == QMetaType::VoidStar) {
        if (LuaFunction* f = ownFunction(L, data, key)) {
            f->push();
            pushed = true;
        }
    } else {
        LuaEnv env(L);
        pushed = pushTaskValue(&env, value);
    }
    if (!pushed) {
        lua_settop(L, top);
        OvLuakit::raise(L, tr("Error pushing value in call to undocGetPluginDataValue()"));
    }
    return 1;
}
OV_LUA_GLOBAL(undocGetPluginDataValue)
}  // namespace

void OvLuaRegisterPluginDataFunctions(LuaEnv* env, OvSimulationData* simulation)
{
    OvLuaGlobal::define(*env, "undocCallPluginDataFunction", &undocCallPluginDataFunctionGlobal, simulation);
    OvLuaGlobal::define(*env, "undocGetPluginDataValue", &undocGetPluginDataValueGlobal, simulation);
}
