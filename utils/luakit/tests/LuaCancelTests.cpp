// Cancellation flags: per state, reached from coroutines, set from other threads.

#include "LuaTestFixture.h"

#include <atomic>
#include <thread>

namespace
{

std::atomic<bool> scriptRunning{false};

// What every Lua-callable function of the system does first.
int checkCancel(lua_State* L)
{
    scriptRunning.store(true);
    if (LuaEnv::cancelRequested(L))
        return luaL_error(L, "Script canceled.");
    return 0;
}

int canceled(lua_State* L)
{
    scriptRunning.store(true);
    lua_pushboolean(L, LuaEnv::cancelRequested(L));
    return 1;
}

// Runs text while another thread cancels the state once the script polls.
bool runCanceled(LuaEnv& env, const QString& text, QString& error)
{
    scriptRunning.store(false);
    std::thread canceler([&env] {
        while (!scriptRunning.load())
            std::this_thread::yield();
        env.setCancelFlag(true);
    });
    const bool ok = env.runScriptStr(text, QString(), error);
    canceler.join();
    return ok;
}

}  // namespace

using LuaCancelTest = LuaTest;

TEST_F(LuaCancelTest, DisablingSuspendsARequest)
{
    EXPECT_FALSE(env.cancelRequested());
    env.disableCancelation(true);
    env.setCancelFlag(true);
    EXPECT_FALSE(env.cancelRequested());
    env.disableCancelation(false);
    EXPECT_TRUE(env.cancelRequested());
    EXPECT_TRUE(LuaEnv::cancelRequested(L));
    env.setCancelFlag(false);
    EXPECT_FALSE(LuaEnv::cancelRequested(L));
}

TEST_F(LuaCancelTest, ForeignStateHasNoFlags)
{
    lua_State* foreign = luaL_newstate();
    LuaEnv::setCancelFlag(foreign, true);
    EXPECT_FALSE(LuaEnv::cancelRequested(foreign));
    lua_close(foreign);
    EXPECT_FALSE(LuaEnv::cancelRequested(nullptr));
}

TEST_F(LuaCancelTest, OtherThreadStopsAPollingLoop)
{
    env.registerFunction("canceled", &canceled);
    QString error;
    ASSERT_TRUE(runCanceled(env, "while not canceled() do end return 'stopped'", error)) << str(error);
    EXPECT_EQ(env.toVariant(-1).toString(), "stopped");
    expectStackUnchanged();
}

TEST_F(LuaCancelTest, CoroutinesSeeTheirStatesFlags)
{
    env.registerFunction("check", &checkCancel);
    QString error;
    EXPECT_FALSE(runCanceled(env,
                             "local co = coroutine.wrap(function() while true do check() end end) "
                             "co()",
                             error));
    EXPECT_TRUE(error.endsWith("Script canceled.")) << str(error);
    expectStackUnchanged();

    // A coroutine created before the request sees it too.
    env.setCancelFlag(false);
    lua_State* co = lua_newthread(L);
    EXPECT_FALSE(LuaEnv::cancelRequested(co));
    env.setCancelFlag(true);
    EXPECT_TRUE(LuaEnv::cancelRequested(co));
    env.pop(1);
    expectStackUnchanged();
}
