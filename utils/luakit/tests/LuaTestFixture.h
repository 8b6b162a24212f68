#pragma once
// Shared fixture of the luakit tests: a fresh state per test and helpers that
// run Lua text and check that the stack top is back where it started.

#include "luakit/LuaEnv.h"
#include "luakit/LuaTraverse.h"

#include <gtest/gtest.h>

#include <lauxlib.h>

class LuaTest : public ::testing::Test
{
protected:
    void SetUp() override { startTop = env.top(); }

    // Runs text that must succeed; its results stay on the stack.
    void run(const QString& text)
    {
        QString error;
        ASSERT_TRUE(env.runScriptStr(text, QString(), error)) << error.toStdString();
    }

    // Runs text and reads back the global name (popped).
    QVariant evalGlobal(const QString& text, const char* name)
    {
        QString error;
        EXPECT_TRUE(env.runScriptStr(text, QString(), error)) << error.toStdString();
        return env.getGlobal(name);
    }

    void expectStackUnchanged() { EXPECT_EQ(env.top(), startTop); }

    AutoLuaEnv env;
    lua_State* L = env.state();
    int startTop = 0;
};

inline std::string str(const QString& s) { return s.toStdString(); }
