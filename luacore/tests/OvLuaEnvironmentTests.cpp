// Unit, path, log, cancelation and timer globals.

#include <QByteArray>
#include <QList>
#include <QPair>

#include "LuaCoreTestFixture.h"
#include "OvLuaEnvironment.h"
#include "log/OvLogCategory.h"

namespace
{
OvLogCategory envLogger("luacoreEnv");
QList<QPair<QByteArray, QByteArray>> logged;  // category, UTF-8 text

void capture(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    logged.append({QByteArray(context.category), text.toUtf8()});
}

class EnvironmentTest : public LuaCoreTest
{
protected:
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
    const Case cases[] = {
        {"convert(1, 'km', 'm')", "1000"},  {"convert(1, 'h', 's')", "3600"},
        {"convert(5, 'm', 'm')", "5"},      {"convert(-1, 'm', 'm')", "-1"},
        {"convert(1, 'km', 'kg')", "nil"},  {"convert(1, 'noSuchUnit', 'm')", "nil"},
        {"convert(0, '\xc2\xb0" "C', 'K')", "273.15"},
        {"checkUnit('m')", "true"},         {"checkUnit('noSuchUnit')", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    EXPECT_EQ(run("convert('x', 'm', 'm')"), "[string \"convert('x', 'm', 'm')\"]:1: bad argument #1 to 'convert' (number expected, got string)");
}

TEST_F(EnvironmentTest, LogLevelsByExactName)
{
    for (int i = 0; i < OvLogCategory::NumLevels; ++i)
        envLogger.setEnabled(static_cast<OvLogLevel>(i), true);
    const QtMessageHandler previous = qInstallMessageHandler(&capture);
    logged.clear();
    struct Case { const char* level; const char* category; };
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
    ASSERT_EQ(logged.size(), int(std::size(cases)));
    for (int i = 0; i < logged.size(); ++i) {
        EXPECT_EQ(logged[i].first.toStdString(), cases[i].category) << cases[i].level;
        EXPECT_EQ(logged[i].second.toStdString(), "caf\xc3\xa9 \xc2\xb0" "C");
    }
    EXPECT_EQ(run("logMsg('info')"), "[string \"logMsg('info')\"]:1: bad argument #2 to 'logMsg' (string expected, got no value)");
}

TEST_F(EnvironmentTest, PathsCancelAndTimers)
{
    EXPECT_EQ(text("cleanPath('a//b/../c')"), "a/c");
    EXPECT_EQ(text("translatePath('x/\xc3\xa9')"), "x/\xc3\xa9");
    EXPECT_EQ(run("checkForCancelation()"), "");
    EXPECT_EQ(run("local t = startTimer() resetTimer(t) assert(elapsedTime(t) >= 0)"), "");
    EXPECT_EQ(run("resetTimer({})"), "Invalid timer object in call to resetTimer()");
    EXPECT_EQ(run("elapsedTime()"), "Invalid timer object in call to elapsedTime()");
    env.setCancelFlag(true);
    EXPECT_EQ(run("checkForCancelation()"), "Script canceled.");
    EXPECT_EQ(run("convert(1, 'km', 'm')"), "Script canceled.");
}
}  // namespace
