/*
 * Checks what the base classes for processes and for physics user functions supply by themselves:
 * category, type name, private data loading and the printed summary. The two stubs override little
 * more than names and function lists, so the expected text comes from the bases. Log output is
 * read through an OvLogCapture that is created after the object, right before printing.
 */
#include "model/OvNumSolver.h"
#include "model/OvPhysicsUserFunctions.h"
#include "model/OvProcess.h"
#include "model/OvSpatialIndex.h"

#include "log/OvLogCategory.h"

#include "luakit/LuaTable.h"

#include "OvLogCapture.h"

#include <gtest/gtest.h>

namespace {

class TestProcess : public OvProcess
{
public:
    // The list is passed in so that one class serves both the empty and the filled summary.
    TestProcess(const OvLogCategory& logger, QStringList functions)
        : OvProcess(nullptr, QStringLiteral("proc"), QStringLiteral("a process"), logger),
          _functions(std::move(functions))
    {
    }
    const char* pluginName() const override { return "P"; }
    const char* pluginType() const override { return "t"; }
    void loadFunctions(LuaTable&) override {}
    QStringList functionList() override { return _functions; }

private:
    QStringList _functions;
};

class TestUserFunctions : public OvPhysicsUserFunctions
{
public:
    explicit TestUserFunctions(const OvLogCategory& logger)
        : OvPhysicsUserFunctions(nullptr, QStringLiteral("User Functions"), QString(), logger)
    {
    }
    const char* pluginName() const override { return "myPlugin"; }
    QStringList functionList() override { return {QStringLiteral("f1"), QStringLiteral("f2")}; }
    OvUserFunctionCall findFunction(const QString&) override { return {}; }
};

// The lines common to both process summaries; function names, if there are any, follow them.
const QStringList baseLines = {"Object id          : proc", "Object description : a process",
                               "Plugin type name   : P.t"};

}  // namespace

TEST(OvPluginBases, CategoriesAndTypeName)
{
    OvLogCategory logger(QStringLiteral("test.bases"));
    TestProcess process(logger, {});
    TestUserFunctions functions(logger);
    EXPECT_EQ(process.pluginTypeName(), "P.t");
    EXPECT_STREQ(process.pluginCategory(), "Process");
    EXPECT_STREQ(functions.pluginCategory(), "Physics");
    // The stub gives no pluginType, so `userFunctions` comes from the base class.
    EXPECT_EQ(functions.pluginTypeName(), "myPlugin.userFunctions");
    // A default-constructed table is enough here: neither stub overrides loadPrivateData, and the
    // inherited versions report success.
    LuaTable table;
    EXPECT_TRUE(process.loadPrivateData(table));
    EXPECT_TRUE(functions.loadPrivateData(table));
}

TEST(OvPluginBases, ProcessSummary)
{
    OvLogCategory logger(QStringLiteral("test.bases"));
    {
        TestProcess process(logger, {});
        OvLogCapture capture("test.bases.info");
        process.printParameters(logger);
        // Without functions the summary ends after the common lines, with no heading for an empty
        // list.
        EXPECT_EQ(capture.texts(), baseLines);
    }
    {
        TestProcess process(logger, {QStringLiteral("solve"), QStringLiteral("step")});
        OvLogCapture capture("test.bases.info");
        process.printParameters(logger);
        // One indentation level adds two spaces in the log format, not to
        // the message; the names come alone.
        EXPECT_EQ(capture.texts(), baseLines + QStringList({"solve", "step"}));
    }
}

TEST(OvPluginBases, UserFunctionsSummary)
{
    OvLogCategory logger(QStringLiteral("test.bases"));
    TestUserFunctions functions(logger);
    OvLogCapture capture("test.bases.info");
    functions.printParameters(logger);
    // Here the two blanks before each name are part of the message, unlike in the process summary.
    // An empty description still prints its label.
    EXPECT_EQ(capture.texts(), QStringList({"Object id          : User Functions", "Object description : ",
                                            "Plugin type name   : myPlugin.userFunctions", "  f1", "  f2"}));
}
