// Running scripts, resources, print and dofile, globals, locals and text helpers.

#include "LuaTestFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <lauxlib.h>

namespace
{

struct PrintSink
{
    QStringList texts;
    static void collect(void* self, QString text) { static_cast<PrintSink*>(self)->texts << text; }
};

QString renameChunk(void* prefix, QString name) { return *static_cast<QString*>(prefix) + name; }

}  // namespace

using LuaScriptTest = LuaTest;

TEST_F(LuaScriptTest, ReturnedValuesStayOnTheStack)
{
    QString error;
    ASSERT_TRUE(env.runScriptStr(QString("return 1, 2"), QString(), error));
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(env.top(), startTop + 2);
    EXPECT_EQ(lua_tonumber(L, -2), 1.0);
    EXPECT_EQ(lua_tonumber(L, -1), 2.0);
    env.pop(2);
    expectStackUnchanged();
}

TEST_F(LuaScriptTest, NamedTableReceivesAssignmentsAndFallsBackToGlobals)
{
    PrintSink sink;
    env.redirectOutput(&PrintSink::collect, &sink);
    QString error;
    ASSERT_TRUE(env.runScriptStr(QString("x = 5 print('seen')"), "T", error)) << str(error);
    expectStackUnchanged();
    EXPECT_EQ(sink.texts, QStringList{"seen\n"});
    EXPECT_FALSE(env.getGlobal("x").isValid());
    LuaTable t = env.getGlobal("T").value<LuaTable>();
    ASSERT_TRUE(t.isValid());
    EXPECT_EQ(t.getField("x").toDouble(), 5.0);

    // An existing table is used as it is, without a fallback onto the globals.
    ASSERT_TRUE(env.runScriptStr(QString("y = 1"), "T", error));
    EXPECT_EQ(t.getField("y").toDouble(), 1.0);
    expectStackUnchanged();
}

TEST_F(LuaScriptTest, LoadTableEnvironmentOverridesTheTableName)
{
    lua_newtable(L);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    env.setLoadTableEnv(ref);
    QString error;
    ASSERT_TRUE(env.runScriptStr(QString("y = 3"), "T", error)) << str(error);
    env.setLoadTableEnv(LUA_NOREF);
    expectStackUnchanged();
    EXPECT_FALSE(env.getGlobal("T").isValid());
    EXPECT_FALSE(env.getGlobal("y").isValid());
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    EXPECT_EQ(LuaTable(&env, -1).getField("y").toDouble(), 3.0);
    env.pop(1);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

TEST_F(LuaScriptTest, ErrorsGiveLuaMessageOrEmptyText)
{
    QString error;
    EXPECT_FALSE(env.runScriptStr(QString("error({})"), QString(), error));
    EXPECT_TRUE(error.isEmpty());
    expectStackUnchanged();
    EXPECT_FALSE(env.runScriptStr(QString("error('boom', 0)"), QString(), error));
    EXPECT_EQ(error, "boom");
    expectStackUnchanged();
    EXPECT_FALSE(env.runScriptStr(QString("x = = 1"), QString(), error));  // load error
    EXPECT_FALSE(error.isEmpty());
    expectStackUnchanged();
}

TEST_F(LuaScriptTest, ResourcePathGetsFinalSlashes)
{
    env.setRsrcPath({"", ":/r", "/d/"});
    EXPECT_EQ(env.rsrcPath(), (QStringList{"", ":/r/", "/d/"}));
}

TEST_F(LuaScriptTest, MissingResourceListsEveryTriedName)
{
    env.setRsrcPath({":/a", ":/b", "/nonexistent/c"});
    QString error;
    EXPECT_FALSE(env.runRsrcScript("x.lua", QString(), error));
    EXPECT_EQ(error, "Error loading resource [x.lua]. Tried options:\n:/a/x.lua\n:/b/x.lua\n"
                     "/nonexistent/c/x.lua");
    expectStackUnchanged();
}

TEST_F(LuaScriptTest, ResourceScriptRunsUnderItsName)
{
    env.setRsrcPath({":/nowhere", ":/luakit_tests/scripts"});
    QString error;
    ASSERT_TRUE(env.runRsrcScript("returns.lua", QString(), error)) << str(error);
    ASSERT_EQ(env.top(), startTop + 2);
    env.pop(2);
}

TEST_F(LuaScriptTest, DofileRunsResourceInItsTableAndReturnsResults)
{
    env.setRsrcPath({":/luakit_tests/scripts"});
    env.replaceDofile("D");
    // Overwriting the self pointer must not steer the native function.
    run("__selfDofile = nil  a, b = dofile('returns.lua')  c = dofile('sets.lua')");
    expectStackUnchanged();
    EXPECT_EQ(env.getGlobal("a").toDouble(), 1.0);
    EXPECT_EQ(env.getGlobal("b").toDouble(), 2.0);
    EXPECT_EQ(env.getGlobal("c").toDouble(), 7.0);
    EXPECT_FALSE(env.getGlobal("value").isValid());
    EXPECT_EQ(env.getGlobal("D").value<LuaTable>().getField("value").toDouble(), 7.0);

    QString error;
    EXPECT_FALSE(env.runScriptStr(QString("dofile('missing.lua')"), QString(), error));
    EXPECT_TRUE(error.endsWith("Error loading resource missing.lua data:\nError loading resource "
                               "[missing.lua]. Tried options:\n:/luakit_tests/scripts/missing.lua"))
        << str(error);
    expectStackUnchanged();
}

TEST_F(LuaScriptTest, ChunkNameCallbackRenamesMemoryChunks)
{
    QString prefix = "=model/";
    env.replaceDofile(QString(), &renameChunk, &prefix);
    QString error;
    EXPECT_FALSE(env.runScriptStr(QString("error('x')"), QString(), "part", error));
    EXPECT_EQ(error, "model/part:1: x");
    expectStackUnchanged();
}

TEST_F(LuaScriptTest, FilesWithNonAsciiNamesRunAndAreNamedInErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QString::fromUtf8("modèle °C.lua"));
    const QString bad = dir.filePath(QString::fromUtf8("modèle faux.lua"));
    for (const auto& [name, text] : {std::pair{good, "return 'ok'"}, std::pair{bad, "error('no')"}})
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString error;
    ASSERT_TRUE(env.runScript(good, QString(), error)) << str(error);
    EXPECT_EQ(env.toVariant(-1).toString(), "ok");
    expectStackUnchanged();
    EXPECT_FALSE(env.runScript(bad, QString(), error));
    EXPECT_TRUE(error.contains(QString::fromUtf8("modèle faux.lua"))) << str(error);
    EXPECT_FALSE(env.runScript(dir.filePath("absent.lua"), QString(), error));
    EXPECT_TRUE(error.contains("absent.lua"));
    expectStackUnchanged();
}

TEST(AutoLuaEnvTest, LibraryMaskOpensSelectedLibraries)
{
    AutoLuaEnv env(0x01 | 0x10);  // base and string
    QString error;
    ASSERT_TRUE(env.runScriptStr(QString("return type(string), type(os), type(io), type(print)"),
                                 QString(), error));
    EXPECT_EQ(env.toVariant(LuaEnv::KeepOnStack, -4).toString(), "table");
    EXPECT_EQ(env.toVariant(LuaEnv::KeepOnStack, -3).toString(), "nil");
    EXPECT_EQ(env.toVariant(LuaEnv::KeepOnStack, -2).toString(), "nil");
    EXPECT_EQ(env.toVariant(LuaEnv::KeepOnStack, -1).toString(), "function");
}

TEST(AutoLuaEnvTest, CloseStateTwiceIsHarmless)
{
    LuaEnv env;
    ASSERT_TRUE(env.newState());
    env.closeState();
    EXPECT_EQ(env.state(), nullptr);
    env.closeState();
}

using LuaGlobalsTest = LuaTest;

TEST_F(LuaGlobalsTest, PrintJoinsArgumentsOnce)
{
    PrintSink sink;
    env.redirectOutput(&PrintSink::collect, &sink);
    run("__selfPrint = nil print(1, nil, 'a')");
    EXPECT_EQ(sink.texts, QStringList{"1\tnil\ta\n"});
    QString error;
    EXPECT_FALSE(env.runScriptStr(QString("tostring = function() return {} end print(1)"),
                                  QString(), error));
    EXPECT_TRUE(error.contains("`tostring' must return a string to `print'")) << str(error);
    expectStackUnchanged();

    env.redirectOutput(nullptr, nullptr);
    run("print('silent')");
    EXPECT_EQ(sink.texts.size(), 1);
    expectStackUnchanged();
}

namespace
{
int upvalueProbe(lua_State* L)
{
    lua_pushlightuserdata(L, lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushboolean(L, lua_type(L, lua_upvalueindex(2)) == LUA_TNONE);
    return 2;
}
}  // namespace

TEST_F(LuaGlobalsTest, RegisterFunctionSkipsNullUpvalues)
{
    int marker = 0;
    env.registerFunction("probe", &upvalueProbe, nullptr, &marker);
    run("return probe()");
    EXPECT_EQ(lua_touserdata(L, -2), &marker);
    EXPECT_TRUE(lua_toboolean(L, -1));
    env.pop(2);
    expectStackUnchanged();
}

TEST_F(LuaGlobalsTest, RegisterFunctionsIntoLibraryOrGlobals)
{
    const luaL_Reg list[] = {{"probe", &upvalueProbe}, {nullptr, nullptr}};
    env.registerFunctions(list, "lib");
    env.registerFunctions(list, nullptr);
    expectStackUnchanged();
    EXPECT_EQ(evalGlobal("r = type(lib.probe) .. type(probe)", "r").toString(), "functionfunction");
}

TEST_F(LuaGlobalsTest, RemoveSymbolsClearsGlobalsAndFields)
{
    env.removeSymbols({"os", "string.rep", "print.x", "nothing.x"});
    expectStackUnchanged();
    EXPECT_EQ(evalGlobal("r = type(os) .. type(string.rep) .. type(string.format) .. type(print)",
                         "r")
                  .toString(),
              "nilnilfunctionfunction");
}

namespace
{
int localProbe(lua_State* L)
{
    LuaEnv env(L);
    const QVariant v = env.getLocal(QString::fromUtf8(luaL_checkstring(L, 1)));
    env.pushVariant(v);
    return 1;
}
}  // namespace

TEST_F(LuaGlobalsTest, GetLocalReadsTheInnermostLuaFrame)
{
    env.registerFunction("probe", &localProbe);
    run("local x = 'outer' "
        "local function f() local x = 'inner' local r = probe('x') return r end "
        "inner, outer, none = f(), probe('x'), probe('nobody')");
    expectStackUnchanged();
    EXPECT_EQ(env.getGlobal("inner").toString(), "inner");
    EXPECT_EQ(env.getGlobal("outer").toString(), "outer");
    EXPECT_FALSE(env.getGlobal("none").isValid());
    EXPECT_FALSE(env.getLocal("x").isValid());  // no Lua frame is active
    expectStackUnchanged();
}

TEST_F(LuaGlobalsTest, SetAndGetGlobalsByUtf8Name)
{
    const QString name = QString::fromUtf8("température");
    env.setGlobal(name, 3);
    EXPECT_EQ(evalGlobal(QString::fromUtf8("r = _G['température']"), "r").toDouble(), 3.0);
    EXPECT_EQ(env.getGlobal(name).toDouble(), 3.0);
    env.setGlobal(name, QVariant());
    EXPECT_FALSE(env.getGlobal(name).isValid());
    expectStackUnchanged();
}

TEST(LuaTextTest, QuoteEscapesOnlyFourCharacters)
{
    EXPECT_EQ(LuaEnv::quote("it's\n"), "'it\\'s\\n'");
    EXPECT_EQ(LuaEnv::quote("it's\n").size(), 9);
    EXPECT_EQ(LuaEnv::quote(""), "''");
    EXPECT_EQ(LuaEnv::quote("a\\b\rc\"\t"), "'a\\\\b\\rc\"\t'");
}

TEST(LuaTextTest, IsIdentifier)
{
    const std::pair<const char*, bool> cases[] = {{"_a1", true}, {"end", true}, {"Z", true},
                                                  {"", false},   {"1a", false}, {"a-b", false},
                                                  {"é", false}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(LuaEnv::isIdentifier(QString::fromUtf8(text)), expected) << text;
}

using LuaUtf8Test = LuaTest;

TEST_F(LuaUtf8Test, ScriptTextRoundTrips)
{
    EXPECT_EQ(evalGlobal(QString::fromUtf8("x = '°C'"), "x").toString(), QString::fromUtf8("°C"));
    // Beyond Latin-1 too.
    EXPECT_EQ(evalGlobal(QString::fromUtf8("y = 'Ω≈'"), "y").toString(), QString::fromUtf8("Ω≈"));
    expectStackUnchanged();
}

TEST_F(LuaUtf8Test, MapKeysRoundTrip)
{
    LuaTable t(&env);
    t.fromVariantMap({{QString::fromUtf8("°C"), 1.0}}, false);
    QMap<QString, QVariant> back;
    t.traverse(LuaTraverseQVariantMap(back));
    env.pop(1);
    EXPECT_EQ(back.keys(), QStringList{QString::fromUtf8("°C")});
    expectStackUnchanged();
}

TEST_F(LuaUtf8Test, ChunkNameIsIntactInErrors)
{
    QString error;
    EXPECT_FALSE(env.runScriptStr(QString("error('x')"), QString(), QString::fromUtf8("=modèle.lua"),
                                  error));
    EXPECT_EQ(error, QString::fromUtf8("modèle.lua:1: x"));
    expectStackUnchanged();
}

TEST_F(LuaUtf8Test, QuotedTextRunsBackToItself)
{
    for (const char* text : {"é'°C", "a\\b\nc\rd", "''"})
    {
        const QString original = QString::fromUtf8(text);
        run("return " + LuaEnv::quote(original));
        EXPECT_EQ(env.toVariant(-1).toString(), original) << text;
        expectStackUnchanged();
    }
}

TEST(AutoLuaEnvTest, UnprotectedErrorReportsBeforeAborting)
{
    EXPECT_DEATH(
        {
            AutoLuaEnv env;
            lua_pushstring(env.state(), "unguarded failure");
            lua_error(env.state());
        },
        "PANIC: unprotected error in call to Lua API \\(unguarded failure\\)");
}

TEST(AutoLuaEnvTest, StackBalancerRestoresTheTop)
{
    AutoLuaEnv env;
    lua_pushnumber(env.state(), 1);
    {
        LuaStackBalancer balancer(&env);
        lua_pushnumber(env.state(), 2);
        lua_pushnumber(env.state(), 3);
    }
    EXPECT_EQ(env.top(), 1);
    LuaStackBalancer none(nullptr);
}

// An error raised inside a balanced scope keeps its message.
TEST(AutoLuaEnvTest, StackBalancerLeavesARaisedErrorAlone)
{
    AutoLuaEnv env;
    lua_pushcfunction(env.state(), [](lua_State* L) -> int {
        LuaEnv scoped(L);
        LuaStackBalancer balancer(&scoped);
        lua_newtable(L);
        return luaL_error(L, "raised inside");
    });
    lua_setglobal(env.state(), "fails");
    QString error;
    ASSERT_TRUE(env.runScriptStr("ok, message = pcall(fails)", QString(), error)) << error.toStdString();
    EXPECT_EQ(env.getGlobal("ok").toBool(), false);
    EXPECT_EQ(env.getGlobal("message").toString(), "raised inside");
}
