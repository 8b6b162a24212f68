#pragma once
// A fresh state per test and helpers that run Lua text and give back the
// exact error message.

#include <gtest/gtest.h>

#include <lauxlib.h>

#include <string>

#include "luakit/LuaEnv.h"

class LuaCoreTest : public ::testing::Test
{
protected:
    // Runs code; empty on success, else the error message as Lua holds it.
    std::string run(const char* code) { return runIn(env.state(), code); }

    static std::string runIn(lua_State* L, const char* code)
    {
        const int top = lua_gettop(L);
        std::string message;
        if (luaL_loadstring(L, code) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
            const char* s = lua_tostring(L, -1);
            message = s ? s : "(non-string error)";
        }
        lua_settop(L, top);
        return message;
    }

    // Value of the Lua expression as a number.
    double number(const std::string& expr)
    {
        lua_State* L = env.state();
        const std::string code = "return " + expr;
        EXPECT_EQ(luaL_loadstring(L, code.c_str()), LUA_OK) << code;
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
            ADD_FAILURE() << expr << ": " << lua_tostring(L, -1);
            lua_pop(L, 1);
            return 0;
        }
        const double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }

    // Value of the Lua expression as text ("nil" for nil).
    std::string text(const std::string& expr)
    {
        lua_State* L = env.state();
        const std::string code = "return tostring(" + expr + ")";
        luaL_loadstring(L, code.c_str());
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
            const std::string e = std::string("error: ") + lua_tostring(L, -1);
            lua_pop(L, 1);
            return e;
        }
        const std::string v = lua_tostring(L, -1);
        lua_pop(L, 1);
        return v;
    }

    AutoLuaEnv env;
};
