// Unit, path, log, cancelation and timer globals.

#include <QByteArray>
#include <QList>
#include <QPair>

#include "LuaCoreTestFixture.h"
#include "OvLuaEnvironment.h"
#include "log/OvLogCategory.h"
#include "model/OvSimulationData.h"

namespace
{
// The name is the stem of the logged categories: a message at warning level arrives as
// "luacoreEnv.warning".
OvLogCategory envLogger("luacoreEnv");
// At namespace scope because a Qt message handler is a plain function pointer and cannot carry any
// state of its own.
QList<QPair<QByteArray, QByteArray>> logged;  // category, UTF-8 text

// Stores a copy of the category name, so that the entry does not depend on the context after the
// handler returns. The text is kept as UTF-8 to be compared byte by byte.
void capture(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    logged.append({QByteArray(context.category), text.toUtf8()});
}

class EnvironmentTest : public LuaCoreTest
{
protected:
    // Path and cancelation functions are registered with a null last argument here; the
    // cancelation test works through the flag of env instead.
    void SetUp() override
    {
        OvLuaRegisterConvFunctions(&env);
        OvLuaRegisterLoggerFunctions(&env, envLogger);
        OvLuaRegisterPathFunctions(&env, nullptr);
        OvLuaRegisterCancelationFunctions(&env, nullptr);
        OvLuaRegisterTimeFunctions(&env);
    }
};

TEST_F(EnvironmentTest, Convert)
{
    struct Case { const char* expr; const char* expected; };
    // Incompatible or unknown units give nil and raise nothing. Temperature needs an offset and
    // not just a factor: 0 degrees Celsius is 273.15 K. The literal is split before "C" because C
    // is a hex digit and would otherwise be read as part of the \xb0 escape.
    const Case cases[] = {
        {"convert(1, 'km', 'm')", "1000"},  {"convert(1, 'h', 's')", "3600"},
        {"convert(5, 'm', 'm')", "5"},      {"convert(-1, 'm', 'm')", "-1"},
        {"convert(1, 'km', 'kg')", "nil"},  {"convert(1, 'noSuchUnit', 'm')", "nil"},
        {"convert(0, '\xc2\xb0" "C', 'K')", "273.15"},
        {"checkUnit('m')", "true"},         {"checkUnit('noSuchUnit')", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    // The script text itself serves as the chunk name, so it appears again in the prefix of the
    // message.
    EXPECT_EQ(run("convert('x', 'm', 'm')"), "[string \"convert('x', 'm', 'm')\"]:1: bad argument #1 to 'convert' (number expected, got string)");
}

TEST_F(EnvironmentTest, LogLevelsByExactName)
{
    // With a level switched off its message would not reach the handler, and the count check below
    // would fail.
    for (int i = 0; i < OvLogCategory::NumLevels; ++i)
        envLogger.setEnabled(static_cast<OvLogLevel>(i), true);
    // The handler is global to the process. Up to the line that puts the previous one back there
    // are just non-fatal checks, so a failure cannot leave capture() installed.
    const QtMessageHandler previous = qInstallMessageHandler(&capture);
    logged.clear();
    struct Case { const char* level; const char* category; };
    // Level names match in any letter case, and the category ends in lower case: "extInfo" gives
    // "luacoreEnv.extinfo". Names that are no level, such as "verbose" and "debug", log as info.
    const Case cases[] = {
        {"warning", "luacoreEnv.warning"}, {"WARNING", "luacoreEnv.warning"},
        {"Trace", "luacoreEnv.trace"},     {"extInfo", "luacoreEnv.extinfo"},
        {"info", "luacoreEnv.info"},       {"error", "luacoreEnv.error"},
        {"fatal", "luacoreEnv.fatal"},     {"Time", "luacoreEnv.time"},
        {"memory", "luacoreEnv.memory"},   {"verbose", "luacoreEnv.info"},
        {"debug", "luacoreEnv.info"},      {"", "luacoreEnv.info"},
    };
    for (const Case& c : cases) {
        const std::string code = std::string("logMsg('") + c.level + "', 'caf\xc3\xa9 \xc2\xb0" "C')";
        EXPECT_EQ(run(code.c_str()), "");
    }
    qInstallMessageHandler(previous);
    // Fatal, because the loop below reads logged and cases by the same index and must not run past
    // the shorter one.
    ASSERT_EQ(logged.size(), int(std::size(cases)));
    for (int i = 0; i < logged.size(); ++i) {
        EXPECT_EQ(logged[i].first.toStdString(), cases[i].category) << cases[i].level;
        EXPECT_EQ(logged[i].second.toStdString(), "caf\xc3\xa9 \xc2\xb0" "C");
    }
    EXPECT_EQ(run("logMsg('info')"), "[string \"logMsg('info')\"]:1: bad argument #2 to 'logMsg' (string expected, got no value)");
}

TEST_F(EnvironmentTest, PathsCancelAndTimers)
{
    // The double slash collapses to one and "b/.." cancels out, which leaves a/c.
    EXPECT_EQ(text("cleanPath('a//b/../c')"), "a/c");
    EXPECT_EQ(text("translatePath('x/\xc3\xa9')"), "x/\xc3\xa9");
    EXPECT_EQ(run("checkForCancelation()"), "");
    EXPECT_EQ(run("local t = startTimer() resetTimer(t) assert(elapsedTime(t) >= 0)"), "");
    // A wrong object and a missing one are both refused, with a message that has no chunk position
    // in front.
    EXPECT_EQ(run("resetTimer({})"), "Invalid timer object in call to resetTimer()");
    EXPECT_EQ(run("elapsedTime()"), "Invalid timer object in call to elapsedTime()");
    // Has to come last: once the flag is set, even a plain convert() call ends with the cancel
    // message.
    env.setCancelFlag(true);
    EXPECT_EQ(run("checkForCancelation()"), "Script canceled.");
    EXPECT_EQ(run("convert(1, 'km', 'm')"), "Script canceled.");
}
}  // namespace

namespace
{
class SimulationFunctionsTest : public LuaCoreTest
{
protected:
    void SetUp() override { OvLuaRegisterSimulationFunctions(&env, &simulation, envLogger); }
    // Declared before simulation, whose constructor takes both maps: members are initialised in
    // the order of their declaration.
    const QVariantMap configConstants, configOptions;
    OvSimulationData simulation{nullptr, nullptr, configConstants, configOptions};
};

TEST_F(SimulationFunctionsTest, Clock)
{
    // A negative time is accepted. currentTime() returns two values, the time and its unit, which
    // is why select() is used to count them and to pick the second.
    EXPECT_EQ(run("setCurrentTimeUnit('s') setCurrentTime(-1)"), "");
    EXPECT_EQ(text("select('#', currentTime())"), "2");
    EXPECT_EQ(text("currentTime()"), "-1");
    EXPECT_EQ(text("select(2, currentTime())"), "s");
    // Setting a new time moves the old one, -1, to the previous time. Asked for in hours, 7200 s
    // reads as 2.
    EXPECT_EQ(run("setCurrentTime(7200)"), "");
    EXPECT_EQ(text("currentTime('h')"), "2");
    EXPECT_EQ(text("select(2, currentTime('h'))"), "h");
    EXPECT_EQ(text("previousTime()"), "-1");
    // A unit that is not a time gives a single nil, without a unit behind it.
    EXPECT_EQ(text("select('#', currentTime('kg'))"), "1");
    EXPECT_EQ(text("currentTime('kg')"), "nil");

    struct Case { const char* code; double current, previous; };
    // The rows depend on their order, as each starts from the clock the row before left. Time 2
    // makes 1 the previous time. With false or an explicit nil as second argument the previous
    // time stays at 1. Setting 0 also puts the previous time to 0, not to 4.
    const Case cases[] = {
        {"setCurrentTime(1)", 1, 7200}, {"setCurrentTime(2)", 2, 1},   {"setCurrentTime(3, false)", 3, 1},
        {"setCurrentTime(4, nil)", 4, 1}, {"setCurrentTime(0)", 0, 0}, {"setPreviousTime(9)", 0, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.code), "") << c.code;
        EXPECT_EQ(number("currentTime()"), c.current) << c.code;
        EXPECT_EQ(number("previousTime()"), c.previous) << c.code;
    }
}

TEST_F(SimulationFunctionsTest, GhostFlags)
{
    struct Case { const char* expr; const char* expected; };
    // The flag is the top bit of a 32-bit index: 5 becomes 0x80000005, which is 2147483653
    // unsigned and -2147483643 signed. Both forms are recognised and cleared to 5. Setting the
    // flag twice changes nothing more.
    const Case cases[] = {
        {"setMeshGhostFlag(5)", "-2147483643"},
        {"isMeshGhostNode(-2147483643)", "true"},
        {"clearMeshGhostFlag(-2147483643)", "5"},
        {"isMeshGhostNode(5)", "false"},
        // the positive form of the same ghost index
        {"isMeshGhostNode(2147483653)", "true"},
        {"clearMeshGhostFlag(2147483653)", "5"},
        {"setMeshGhostFlag(setMeshGhostFlag(5))", "-2147483643"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
}
}  // namespace
