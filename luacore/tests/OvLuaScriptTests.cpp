// The built-in scripts: the type() override and the tolerant comparisons.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "LuaCoreTestFixture.h"
#include "OvLuaBasicDefinitions.h"
#include "OvLuaEnvironment.h"
#include "OvLuaValueInfo.h"
#include "model/OvValueInfo.h"
#include "log/OvLogCategory.h"

namespace
{
// Checks two Lua scripts that are read from the Qt resources. One test runs the basic definitions
// while a file of the same name lies in the current directory, then looks at what type() returns;
// the other loads the comparison functions in SetUp and tries values on both sides of their
// tolerances.
OvLogCategory scriptLogger("luacoreScripts");

class BasicDefinitionsTest : public LuaCoreTest
{
};

TEST_F(BasicDefinitionsTest, ComeOnlyFromTheResource)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile decoy(dir.filePath("basicDefinitions.lua"));
    ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
    decoy.write("hijacked = true");
    decoy.close();
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    // The empty entry comes first and would lead to the bare file name, which is the decoy in the
    // current directory.
    env.setRsrcPath({"", ":/Orva/", ":/OrvaLuaCore/", ":/"});
    OvLuaRegisterTimeFunctions(&env);
    // The result is checked only after the directory is restored. The current directory belongs to
    // the whole process, and a failed ASSERT returns at once.
    const bool ok = OvLuaRunBasicDefinitions(&env, scriptLogger);
    QDir::setCurrent(previous);
    ASSERT_TRUE(ok);
    EXPECT_EQ(run("assert(hijacked == nil)"), "");
    LuaProxy::pushObject(env.state(), new OvLuaValueInfo(new OvValueInfo("u", "", Unit(), OV_VK_NODE_ATTRIBUTE,
                                                                         OV_DIM_SCALAR, 1, 1),
                                                         scriptLogger, true));
    lua_setglobal(env.state(), "info");
    EXPECT_EQ(text("type(info)"), "valueInfo");
    // Only the library's own wrappers get a name of their own; timers and Lua's file handles still
    // report userdata.
    EXPECT_EQ(run("assert(type(1) == 'number') assert(type(startTimer()) == 'userdata')"
                                  "assert(type(io.stdout) == 'userdata') assert(type({}) == 'table')"),
              "");
}

class CompareTest : public LuaCoreTest
{
protected:
    void SetUp() override
    {
        QFile file(":/OrvaLuaCore/compare.lua");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray script = file.readAll();
        QString error;
        ASSERT_TRUE(env.runScriptStr(script, QString(), "compare.lua", error)) << error.toStdString();
    }
};

TEST_F(CompareTest, Tolerances)
{
    struct Case { const char* expr; const char* expected; };
    // Near zero an absolute tolerance decides: 1e-13 passes and 1e-11 does not, until the fourth
    // argument raises the limit to 1e-10. The strict comparisons treat values within tolerance as
    // equal, so lt(1, 1 + 1e-10) is false while lte and gte both hold.
    const Case cases[] = {
        {"equal(1.0, 1.0 + 1e-9)", "true"}, {"equal(0, 1e-13)", "true"},  {"equal(0, 1e-11)", "false"},
        {"equal(1, 1.1, 0.2)", "true"},     {"equal(0, 1e-11, false, 1e-10)", "true"},
        {"nequal(1, 2)", "true"},           {"lt(1, 1 + 1e-10)", "false"}, {"lte(1, 1 + 1e-10)", "true"},
        {"lt(1, 2)", "true"},               {"lte(2, 1)", "false"},        {"gt(1 + 1e-10, 1)", "false"},
        {"gte(1, 1 + 1e-10)", "true"},      {"gt(2, 1)", "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
}
}  // namespace
