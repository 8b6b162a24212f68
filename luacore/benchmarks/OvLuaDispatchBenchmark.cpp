// A wrapper method returning one number against a bare lua_CFunction doing
// the same: the cost of the cancel test, the checked down-cast and the
// exception guard on the success path.

#include <benchmark/benchmark.h>

#include <lauxlib.h>

#include "OvLuaObject.h"
#include "log/OvLogCategory.h"

namespace
{
OvLogCategory benchLogger("luacoreBench");

class BenchObject : public OvLuaObject
{
public:
    // The benchmark passes its own logger because the base class takes one from each wrapper; no
    // script here makes it log.
    BenchObject() : OvLuaObject(benchLogger) {}
    void* getClassMetatableID() const override
    {
        // The address identifies the class, not the value: every BenchObject returns the same one,
        // and no other static shares it.
        static int classID;
        return &classID;
    }
    const char* typeName() const override { return "bench"; }
    void fillMetatable(lua_State* L, int index) override { addMethods(L, index, methods); }
    int value(lua_State* L)
    {
        lua_pushnumber(L, 1);
        return 1;
    }

private:
    static const OvLuaMethodEntry<BenchObject> methods[];
};

// The array's bound is unknown where fillMetatable passes it on, so the null entry has to stay
// last to mark the end.
const OvLuaMethodEntry<BenchObject> BenchObject::methods[] = {{"value", &BenchObject::value},
                                                              {nullptr, nullptr}};

int bareValue(lua_State* L)
{
    lua_pushnumber(L, 1);
    return 1;
}

// Compiles the script once and times only the runs of the finished chunk.
void runLoop(benchmark::State& state, AutoLuaEnv& env, const char* code)
{
    lua_State* L = env.state();
    luaL_loadstring(L, code);
    // luaL_ref pops the chunk, so each pass must fetch it again by this key.
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(L, 0, 0, 0) != LUA_OK)
            state.SkipWithError(lua_tostring(L, -1));
        // A failed call leaves its message on the stack; clearing it starts each pass empty.
        lua_settop(L, 0);
    }
    // The factor must match the loop count in both scripts.
    state.SetItemsProcessed(state.iterations() * 1000);
}
}  // namespace

static void WrapperMethodCall(benchmark::State& state)
{
    AutoLuaEnv env;
    LuaProxy::pushObject(env.state(), new BenchObject);
    lua_setglobal(env.state(), "obj");
    runLoop(state, env, "local o, s = obj, 0 for i = 1, 1000 do s = s + o:value() end");
}
BENCHMARK(WrapperMethodCall);

static void BareFunctionCall(benchmark::State& state)
{
    AutoLuaEnv env;
    LuaProxy::pushObject(env.state(), new BenchObject);
    lua_setglobal(env.state(), "obj");
    lua_register(env.state(), "bare", &bareValue);
    // The object is passed here too, so both loops hand over one argument; only o:value() also
    // looks up a method name.
    runLoop(state, env, "local f, o, s = bare, obj, 0 for i = 1, 1000 do s = s + f(o) end");
}
BENCHMARK(BareFunctionCall);
