// Command line, version list and user configuration.

#include "MainArgs.h"
#include "MonitorTestSupport.h"
#include "UserConfig.h"

#include <QSettings>
#include <QTemporaryDir>

TEST(MonitorCommandLine, ArgumentTable)
{
    // One command line and what it must give. The last four fields are compared only where ok is
    // true, because the loop skips them after a failed parse.
    struct Case {
        QStringList args;
        bool ok;
        QString error;
        QString model;
        QString monitorConfig;
        bool clear;
        bool noAutoLoad;
    };
    // Help flags fail with an empty error, which sets them apart from wrong usage, where the error
    // has a text. An option after -m is not taken as its file name, so "-m -noAutoLoad" lacks one.
    // Options are case sensitive. Of repeated values the last wins: b.lua over a.lua, and m2.lua
    // over m1.lua.
    const Case cases[] = {
        {{"orvaMonitor"}, true, "", "", "", false, false},
        {{}, true, "", "", "", false, false},
        {{"orvaMonitor", "-h"}, false, "", "", "", false, false},
        {{"orvaMonitor", "-?"}, false, "", "", "", false, false},
        {{"orvaMonitor", "/h"}, false, "", "", "", false, false},
        {{"orvaMonitor", "/?"}, false, "", "", "", false, false},
        {{"orvaMonitor", "-m"}, false, "Missing file name for parameter '-m'.\n", "", "", false, false},
        {{"orvaMonitor", "-m", "-noAutoLoad"}, false, "Missing file name for parameter '-m'.\n", "", "", false, false},
        {{"orvaMonitor", "-x"}, false, "Unknown parameter '-x'.\n", "", "", false, false},
        {{"orvaMonitor", "-CLEARSETTINGS"}, false, "Unknown parameter '-CLEARSETTINGS'.\n", "", "", false, false},
        {{"orvaMonitor", "a.lua", "b.lua"}, true, "", "b.lua", "", false, false},
        {{"orvaMonitor", "-m", "m1.lua", "-clearSettings", "x.lua", "-m", "m2.lua", "-noAutoLoad"}, true, "",
         "x.lua", "m2.lua", true, true},
        // Element 0 is the program under whatever name it was started, a link included.
        {{"/tmp/links/case.lua"}, true, "", "", "", false, false},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so that flags set by one command line cannot leak into the next.
        MainArgs args;
        // Starts with a text so that a parse which leaves error untouched is noticed; successful
        // cases must clear it too.
        QString error = "stale";
        EXPECT_EQ(parseArguments(args, c.args, error), c.ok) << c.args.join(' ').toStdString();
        EXPECT_EQ(error, c.error) << c.args.join(' ').toStdString();
        if (!c.ok)
            continue;
        EXPECT_EQ(args.inputModelFile, c.model);
        EXPECT_EQ(args.monitorConfigFile, c.monitorConfig);
        EXPECT_EQ(args.clearSettings, c.clear);
        EXPECT_EQ(args.noAutoLoad, c.noAutoLoad);
    }
}

TEST(MonitorCommandLine, DefaultsCutOnlyTheLowerCaseBuildFolders)
{
    // Only a last folder spelled exactly release or debug is cut; Release differs in case and bin
    // is an ordinary folder, so both paths come back whole.
    EXPECT_EQ(defaultConfigDir("/opt/build/release"), "/opt/build");
    EXPECT_EQ(defaultConfigDir("/opt/build/debug"), "/opt/build");
    EXPECT_EQ(defaultConfigDir("/opt/build/Release"), "/opt/build/Release");
    EXPECT_EQ(defaultConfigDir("/opt/build/bin"), "/opt/build/bin");

    // One file name is given and the other left unset, so a single call shows both outcomes: the
    // given name stays and the unset one is filled in.
    MainArgs args;
    args.monitorConfigFile = "given.lua";
    EXPECT_TRUE(applyDefaultConfigFiles(args));
    EXPECT_EQ(args.monitorConfigFile, "given.lua");
    EXPECT_EQ(args.orvaConfigFile, defaultConfigDir(QCoreApplication::applicationDirPath()) +
                                       "/config/defaultConfig.lua");
}

TEST(MonitorCommandLine, UsageTextAndVersions)
{
    // The whole text is compared, so a change of wording or column spacing in the usage must be
    // repeated here.
    EXPECT_EQ(monitorUsageText(),
              "Usage: orvaMonitor [-h|-?] [-c orvaConfigFile] [-m configFile] [-clearSettings]\n"
              "                   [-noAutoLoad] [inputModelFile]\n"
              "\n"
              "   -h or -?             Shows this usage message.\n"
              "   -c configFile        Optional file with global Orva configuration options.\n"
              "                        If not defined, the global config file in the\n"
              "                        executable directory will be used.\n"
              "   -m configFile        Optional file with global monitor configuration options.\n"
              "                        If not defined, the global monitor config file in the\n"
              "                        executable directory will be used.\n"
              "   -clearSettings       Resets user configuration values\n"
              "   -noAutoLoad          Disables loading of the last project\n"
              "   inputModelFile       Optional file with model definition.\n");
    // Lists compare by position, so the order of the entries is checked along with their values.
    EXPECT_EQ(MonitorVersionInfo(),
              QStringList({"1.0.0", "Jun-10-2024", "4044", "Jun-10-2024 19:18:11", "4121", "orvaMonitor"}));
}

TEST(MonitorCommandLine, HelpShowsTheUsageBoxAloneAndAnErrorFirst)
{
    // Set up before the call, because parseCommandLine shows its box itself and the test cannot
    // press a button until it returns.
    ModalAnswerer answers{ModalAnswerer::press(QMessageBox::Ok)};
    MainArgs args;
    EXPECT_FALSE(parseCommandLine(args, {"orvaMonitor", "-h"}));
    // An ASSERT, since the first text is read next and would be out of range in an empty list.
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].contains("Usage: orvaMonitor [-h|-?]"));
    EXPECT_EQ(answers.titles()[0], "Orva Monitor");

    // A wrong option brings up two boxes where help brings one, so two answers are prepared.
    ModalAnswerer two{ModalAnswerer::press(QMessageBox::Ok), ModalAnswerer::press(QMessageBox::Ok)};
    EXPECT_FALSE(parseCommandLine(args, {"orvaMonitor", "-<img src=x>"}));
    ASSERT_EQ(two.texts().size(), 2);
    // The element is shown as typed, not as markup.
    EXPECT_TRUE(two.texts()[0].contains("Unknown parameter '-&lt;img src=x&gt;'."));
}

// UserConfig is one instance for the whole process, so keys loaded by one test are still there in
// the next. The prefixes cfgA and cfgB keep the tests apart.
class UserConfigTest : public ::testing::Test
{
protected:
    // Every text goes to the same file name, so a test loads one configuration before it writes
    // the next.
    QString config(const QByteArray& text) { return writeFile(_dir.path(), "config.lua", text); }
    QTemporaryDir _dir;
};

TEST_F(UserConfigTest, StoredSettingWinsUntilClearSettings)
{
    // Stored before the load, to show that a load without clearSettings leaves this value in front
    // of the file's '/file'.
    QSettings().setValue("cfgA/load", "/stored");
    const QString file = config("configValues = { ['cfgA/load'] = '/file', ['cfgA/n'] = 3, ['cfgA/f'] = print }");
    QString message;
    ASSERT_TRUE(UserConfig::instance().load(file, false, message)) << message.toStdString();
    EXPECT_EQ(message, "");
    EXPECT_EQ(UserConfig::instance().value("cfgA/load", ".").toString(), "/stored");
    EXPECT_EQ(UserConfig::instance().value("cfgA/n").toInt(), 3);
    // A function is no value: the default answers.
    EXPECT_EQ(UserConfig::instance().value("cfgA/f", "d").toString(), "d");
    EXPECT_EQ(UserConfig::instance().value("cfgA/absent", ".").toString(), ".");

    ASSERT_TRUE(UserConfig::instance().load(file, true, message));
    // The second load meets the keys of the first. cfgA/f is among them: the function's key is
    // kept without a valid value, so it counts as a duplicate although value() answers with the
    // default. The order f, load, n is that of the sorted map, not of the file.
    EXPECT_EQ(message, "Duplicate configuration key 'cfgA/f' found. Previous value will be overwritten.\n"
                       "Duplicate configuration key 'cfgA/load' found. Previous value will be overwritten.\n"
                       "Duplicate configuration key 'cfgA/n' found. Previous value will be overwritten.\n");
    EXPECT_FALSE(QSettings().contains("cfgA/load"));
    // With the stored entry removed, the same lookup that gave '/stored' now falls through to the
    // value from the file.
    EXPECT_EQ(UserConfig::instance().value("cfgA/load", ".").toString(), "/file");
}

TEST_F(UserConfigTest, FailuresGiveTheirMessages)
{
    QString message;
    // The script runs without error but defines no configValues, so the message comes from load
    // itself and can be compared in full.
    const QString missing = config("other = {}");
    EXPECT_FALSE(UserConfig::instance().load(missing, false, message));
    EXPECT_EQ(message, QString("Missing table configValues in file %1.").arg(QDir::toNativeSeparators(missing)));

    // An unclosed table is a syntax error, so the script already fails to run. Only the file name
    // is looked for, as the rest of the text comes from Lua.
    EXPECT_FALSE(UserConfig::instance().load(config("configValues = {"), false, message));
    EXPECT_TRUE(message.contains("config.lua")) << message.toStdString();

    // A raising metamethod fails the load with its message instead of aborting.
    const QString raising = config("configValues = setmetatable({}, { __pairs = function() error('no pairs') end,"
                                   " __index = function() error('bad index') end, __len = function() error('bad len') end })"
                                   "\nsetmetatable(_G, { __index = function(t, k) if k == 'configValues' then"
                                   " error('raised by the table') end end })\n_G.configValues = nil");
    // The script ends by setting the global to nil, so reading it goes to the __index function of
    // _G, which raises. The metamethods of the table assigned before are not reached.
    EXPECT_FALSE(UserConfig::instance().load(raising, false, message));
    EXPECT_TRUE(message.contains("raised by the table")) << message.toStdString();

    QSettings().setValue("cfgB/keep", 1);
    // clearSettings removes only the keys that the file names. An empty table names none, so the
    // stored cfgB/keep survives.
    EXPECT_TRUE(UserConfig::instance().load(config("configValues = {}"), true, message));
    // Each load empties message first, so the error of the failed load above is gone.
    EXPECT_EQ(message, "");
    EXPECT_TRUE(QSettings().contains("cfgB/keep"));
}
