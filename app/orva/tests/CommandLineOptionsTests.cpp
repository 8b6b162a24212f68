// The scan and the consistency checks, argument lists against the options
// and messages they give; the texts shown on the standard error stream.

#include "CommandLineOptions.h"

#include <QCoreApplication>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>
#include "OrvaTestPaths.h"

namespace {

// One command line with its expected outcome. ok is the joint result of scan and checks; message
// is the exact text, empty on success and also for a help request.
struct Case {
    QStringList args;  // after the program name
    bool ok;
    QString message;
    // Called for failing rows too, so each row has to set it: calling an empty std::function
    // throws.
    std::function<bool(const CommandLineOptions&)> check;
};

// Used where the result and the message say enough, above all in failing rows, whose options may
// be only partly filled.
bool any(const CommandLineOptions&)
{
    return true;
}

// Scan and checks as the program runs them.
bool scanAndCheck(const QStringList& args, CommandLineOptions& o, QString& message)
{
    // The program name is put in front because the scan starts at index 1. The checks run only
    // after a successful scan, as in processCommandLine, so a message from the scan is not cleared
    // by checkOptions.
    return parseCommandLine(QStringList{"orva"} + args, o, message) && checkOptions(o, message);
}

// Goes through the table row by row, covering help, missing values, number limits, optional values
// and the rules on combinations. A new option or rule gets its row here.
TEST(CommandLineTest, ArgumentListsGiveOptionsOrMessages)
{
    // The -wait rows stand on both sides of the limit: 2147483647 passes, 3000000000 exceeds a
    // signed 32-bit value, 4294967296 would become 0 if cut to 32 bits, and the 23-digit number
    // exceeds even 64 bits. For -local, 65535 passes and 70000 fails. The -restore rows show that
    // a following m.lua is left as the model file, while -2 is consumed.
    const Case cases[] = {
        {{}, false, "No model file was given.\n\n", any},
        {{"-h", "model.lua"}, false, "", any},
        {{"model.lua", "/?", "-bogus"}, false, "", any},
        {{"-version"}, true, "", [](auto& o) { return o.version && o.modelFile.isEmpty(); }},
        {{"-pversion"}, true, "", [](auto& o) { return o.pversion; }},
        {{"-c", "-quiet", "x.lua"}, false, "Missing file name for parameter '-c'.\n", any},
        {{"x.lua", "-r"}, false, "Missing file name for parameter '-r'.\n", any},
        {{"-o", "-x"}, false, "Missing path for parameter '-o'.\n", any},
        {{"-u"}, false, "Missing user data for parameter '-u'.\n", any},
        {{"-restoretag"}, false, "Missing tag name for parameter '-restoretag'.\n", any},
        {{"-dumpabort", "-3"}, false, "Missing step name/number for parameter '-dumpabort'.\n", any},
        {{"-wait", "-1", "m.lua"}, false, "Missing timeout value for parameter '-wait'.\n", any},
        {{"-wait", "abc", "m.lua"}, true, "", [](auto& o) { return o.waitTimeout == 0; }},
        {{"-wait", "2500", "m.lua"}, true, "", [](auto& o) { return o.waitTimeout == 2500; }},
        {{"m.lua"}, true, "", [](auto& o) { return o.waitTimeout == -1 && o.modelFile == "m.lua"; }},
        {{"-wait", "2147483647", "m.lua"}, true, "", [](auto& o) { return o.waitTimeout == 2147483647; }},
        {{"-wait", "3000000000", "m.lua"}, false, "Invalid timeout value for parameter '-wait'.\n", any},
        {{"-wait", "4294967296", "m.lua"}, false, "Invalid timeout value for parameter '-wait'.\n", any},
        {{"-wait", "99999999999999999999999", "m.lua"}, false, "Invalid timeout value for parameter '-wait'.\n",
         any},
        {{"-local", "7000", "m.lua"}, true, "",
         [](auto& o) { return serverMode(o) == OvSimulation::LocalServer && o.localPort == 7000; }},
        {{"-local", "-quiet", "m.lua"}, true, "", [](auto& o) { return o.local && o.localPort == 0 && o.quiet; }},
        {{"-local", "abc", "model.lua"}, false, "Model file name can not be given twice.\n", any},
        {{"-local", "70000", "m.lua"}, false, "Invalid port value for parameter '-local'.\n", any},
        {{"-local", "65535", "m.lua"}, true, "", [](auto& o) { return o.localPort == 65535; }},
        {{"-restore", "m.lua"}, true, "", [](auto& o) { return o.restoreRequested && o.restoreState == -1; }},
        {{"-restore", "-2", "m.lua"}, true, "", [](auto& o) { return o.restoreState == -2; }},
        {{"-restore", "0", "m.lua"}, false, "Invalid state value for parameter '-restore'.\n", any},
        {{"-restore", "x.lua"}, true, "", [](auto& o) { return o.modelFile == "x.lua" && o.restoreState == -1; }},
        {{"-restorelist", "-noparrestore", "m.lua"}, false,
         "-noparrestore can not be used without -restore or -restoretag.\n\n", any},
        {{"-restore", "3", "-restoretag", "t", "m.lua"}, false,
         "-restore and -restoretag can not be used together.\n\n", any},
        {{"-restoretag", "t", "-nodump", "m.lua"}, false, "-restore and -nodump options can not be used together.\n\n",
         any},
        {{"-dumpabort", "3", "-nodump", "m.lua"}, false, "-dumpabort and -nodump options can not be used together.\n\n",
         any},
        {{"-restorefile", "f.ldmp", "m.lua"}, false,
         "-restorefile can not be used without -restore, -restoretag or -restorelist.\n\n", any},
        {{"-quiet", "-verbose", "m.lua"}, false, "-quiet and -verbose options can not be used together.\n\n", any},
        {{"-memory", "-nomemory", "m.lua"}, false, "-memory and -nomemory options can not be used together.\n\n", any},
        {{"-time", "-notime", "m.lua"}, false, "-time and -notime options can not be used together.\n\n", any},
        {{"-quiet", "-memory", "m.lua"}, false,
         "-memory, -nomemory, -time and -notime options can not be used together with -verbose or -quiet.\n\n", any},
        {{"-server", "-noserver", "m.lua"}, false, "-server and -noserver options can not be used together.\n\n",
         any},
        {{"-monitor", "-local", "m.lua"}, false,
         "-monitor, -nomonitor and -local options can not be used together.\n\n", any},
        {{"m.lua", "m.lua"}, false, "Model file name can not be given twice.\n", any},
        {{"-Quiet", "m.lua"}, false, "Unknown parameter '-Quiet'.\n", any},
        {{"-quiet", "-bogus", "-version"}, false, "Unknown parameter '-bogus'.\n", any},
        {{"-version", "-quiet", "-verbose"}, true, "", any},  // no checks with -version
    };
    for (const Case& c : cases) {
        // A fresh record for each row, since the scan does not reset fields and a flag from one
        // row would otherwise break the next.
        CommandLineOptions o;
        QString message;
        const QString args = c.args.join(' ');
        // EXPECT rather than ASSERT, so that one failing row does not hide the rest; the joined
        // arguments tell which row it was.
        EXPECT_EQ(scanAndCheck(c.args, o, message), c.ok) << args.toStdString();
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(message.toStdString(), c.message.toStdString()) << args.toStdString();
        EXPECT_TRUE(c.check(o)) << args.toStdString();
    }
}

TEST(CommandLineTest, EmptyArgumentListFailsSilently)
{
    CommandLineOptions o;
    // Filled beforehand to show that the scan clears the message even when it returns at once.
    QString message = "x";
    EXPECT_FALSE(parseCommandLine({}, o, message));
    EXPECT_TRUE(message.isEmpty());
}

// A link or renamed copy names the program differently: argument 0 is still no model file.
TEST(CommandLineTest, ArgumentZeroIsAlwaysTheProgram)
{
    CommandLineOptions o;
    QString message;
    // The path has no leading dash, so if it were scanned it would become the model file, and
    // model.lua would then fail as a second one.
    EXPECT_TRUE(parseCommandLine({"/usr/local/bin/mysim", "model.lua"}, o, message)) << message.toStdString();
    EXPECT_EQ(o.modelFile, "model.lua");
}

// Checks what a valid command line turns into for the log and the server. The flags are written as
// numbers, not as enumerator names, so a changed value in OvSimulation shows up here.
TEST(CommandLineTest, FlagsAndServerModes)
{
    // Together the rows set each of the twelve log bits once and give each of the four server
    // modes. Opposites are kept in different rows because checkOptions would refuse them together.
    // The second row expects 0x1 | 0x4 | 0x8 = 0xd. "-pversion" can stand without a model file
    // because it skips the rules.
    const struct {
        QStringList args;
        int flags;
        OvSimulation::ServerMode mode;
    } cases[] = {
        {{"m.lua"}, 0, OvSimulation::ConfiguredServer},
        {{"-quiet", "-noconsole", "-regression", "-monitor", "m.lua"}, 0x1 | 0x4 | 0x8, OvSimulation::StartServer},
        {{"-verbose", "-server", "-timestats", "-nomonitor", "m.lua"}, 0x2 | 0x100 | 0x800, OvSimulation::NoServer},
        {{"-memory", "-notime", "-noserver", "m.lua"}, 0x10 | 0x80 | 0x200, OvSimulation::ConfiguredServer},
        {{"-nomemory", "-time", "-local", "m.lua"}, 0x20 | 0x40, OvSimulation::LocalServer},
        {{"-pversion"}, 0x400, OvSimulation::ConfiguredServer},
    };
    for (const auto& c : cases) {
        CommandLineOptions o;
        QString message;
        // ASSERT ends the test here, since flags and mode from a failed scan would say nothing.
        ASSERT_TRUE(scanAndCheck(c.args, o, message)) << message.toStdString();
        EXPECT_EQ(logFlags(o), c.flags) << c.args.join(' ').toStdString();
        EXPECT_EQ(serverMode(o), c.mode) << c.args.join(' ').toStdString();
    }
}

// Pins the Lua text down to blanks and quotes. Whole maps are compared, so an entry too many fails
// just as a missing one does.
TEST(CommandLineTest, UserGlobals)
{
    // -restoretag and -restorelist leave state at 0, while -restore passes its number. The file
    // name with é and an apostrophe shows that the quoting keeps the first and escapes the second.
    // In the value 'x]=] [[' the bracket has one equals sign, so it does not close the string
    // opened by [==[. An empty -u still gives both of its entries.
    const struct {
        QStringList args;
        QMap<QString, QString> globals;
    } cases[] = {
        {{"m.lua"}, {}},
        {{"-restoretag", "t1", "m.lua"},
         {{"userRestoreParameters", "{ state = 0, tag = 't1', list = false, file = '', noParRestore = false }"}}},
        {{"-restore", "-2", "-restorefile", "/d/é's.dmp", "-noparrestore", "m.lua"},
         {{"userRestoreParameters",
           "{ state = -2, tag = '', list = false, file = '/d/é\\'s.dmp', noParRestore = true }"}}},
        {{"-restorelist", "m.lua"},
         {{"userRestoreParameters", "{ state = 0, tag = '', list = true, file = '', noParRestore = false }"}}},
        {{"-u", "{a = 1}", "m.lua"}, {{"userParams", "{a = 1}"}, {"userParamsStr", "[==[{a = 1}]==]"}}},
        {{"-u", "'x]=] [['", "m.lua"}, {{"userParams", "'x]=] [['"}, {"userParamsStr", "[==['x]=] [[']==]"}}},
        {{"-u", "", "m.lua"}, {{"userParams", ""}, {"userParamsStr", "[==[]==]"}}},
        {{"-dumpabort", "step 3", "m.lua"}, {{"userDumpAbortRequested", "'step 3'"}}},
        {{"-nodump", "m.lua"}, {{"userNoDumpRequested", "true"}}},
    };
    for (const auto& c : cases) {
        CommandLineOptions o;
        QString message;
        ASSERT_TRUE(scanAndCheck(c.args, o, message)) << message.toStdString();
        EXPECT_EQ(userGlobals(o), c.globals) << c.args.join(' ').toStdString();
    }
}

TEST(CommandLineTest, DefaultConfigurationBesideTheExecutable)
{
    EXPECT_EQ(defaultConfigFile("/opt/orva/bin"), "/opt/orva/bin/config/defaultConfig.lua");
    // The last folder is dropped, so builds in debug and release share the config folder beside
    // them.
    EXPECT_EQ(defaultConfigFile("/opt/orva/debug"), "/opt/orva/config/defaultConfig.lua");
    EXPECT_EQ(defaultConfigFile("/opt/orva/release"), "/opt/orva/config/defaultConfig.lua");
    // The comparison is case-sensitive, so a capital letter keeps the folder.
    EXPECT_EQ(defaultConfigFile("/opt/orva/Release"), "/opt/orva/Release/config/defaultConfig.lua");
    // Ends in "debug" but not in "/debug", so nothing is cut.
    EXPECT_EQ(defaultConfigFile("/opt/orva/nodebug"), "/opt/orva/nodebug/config/defaultConfig.lua");
}

TEST(CommandLineTest, GoldenTexts)
{
    // Contains the literal version data, so this line has to change together with the list in
    // OrvaVersionInfo.
    EXPECT_EQ(versionLine().toStdString(), "Orva - Version: 2.1.0 (Jun-10-2024).  Revision: 4121 (Jun-10-2024 19:18:11).\n\n");
    // Opened without the Text flag, so line ends are compared as they are stored.
    QFile golden(ORVA_TEST_DATA_DIR "/usage.txt");
    // Stops here if the file can't be opened, as comparing with nothing would only print the whole
    // usage text.
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(usageText().toStdString(), golden.readAll().toStdString());
}

// Covers the complete text for the standard error stream and whether the program goes on, which
// are separate matters: -version and -pversion print the same line, but only -pversion continues.
TEST(CommandLineTest, ProcessCommandLineOutput)
{
    // Here args includes the program name, because the list goes to processCommandLine as it is.
    // The first row expects three line breaks, two from the message and one added after it; the -x
    // row has one of each. A plain run prints nothing.
    const struct {
        QStringList args;
        bool goOn;
        QString output;
    } cases[] = {
        {{"orva"}, false, "No model file was given.\n\n\n" + versionLine() + usageText()},
        {{"orva", "-h", "model.lua"}, false, versionLine() + usageText()},
        {{"orva", "-x"}, false, "Unknown parameter '-x'.\n\n" + versionLine() + usageText()},
        {{"orva", "-version"}, false, versionLine()},
        {{"orva", "-pversion"}, true, versionLine()},
        {{"orva", "m.lua"}, true, ""},
    };
    for (const auto& c : cases) {
        CommandLineOptions o;
        QString output;
        EXPECT_EQ(processCommandLine(c.args, o, output), c.goOn) << c.args.join(' ').toStdString();
        EXPECT_EQ(output.toStdString(), c.output.toStdString()) << c.args.join(' ').toStdString();
    }
}

}  // namespace
