// Start-up of the driver: configuration file, logging, monitor-server
// decision, plugin folders, units, configuration tables and the version
// printout, with the log collected as text.

#include "OvDriverTestSupport.h"
#include "OvServerConnectionInfo.h"
#include "OvSimulation.h"
#include "OvSimulationLoader.h"

#include "log/OvLog.h"
#include "plugin/OvPluginLoader.h"
#include "utils/OvPath.h"

#include "luakit/LuaEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "OrvaTestPaths.h"

namespace {

// Starts the library on small Lua configurations written to a temporary folder and judges the
// outcome by the return value, the collected log and the state left behind. A test's own lines go
// through config() and write() into config.lua, start() hands that file to initLibrary(), and the
// checks read _lines through log(), count() and logged(). Tests that need several starts build
// local OvSimulation objects while the fixture keeps collecting their log. Log levels belong to
// the process rather than to the fixture, so a test that depends on them sets them through its
// flags or its table.
class StartupTest : public ::testing::Test
{
protected:
    // The body runs after the members are built, so _lines exists when the log is pointed at it.
    // The destructor detaches it before _lines is destroyed, so the log keeps no pointer into a
    // finished fixture.
    StartupTest() : _app(testArgc, testArgv) { OvSetStringListLogging(true, &_lines); }
    ~StartupTest() override { OvSetStringListLogging(false, nullptr); }

    QString path(const QString& name) const { return _dir.filePath(name); }
    void write(const QString& name, const QByteArray& text) const
    {
        QFile file(path(name));
        // A fatal assertion returns from write() only; the calling test still goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A working configuration followed by the test's own lines.
    static QByteArray config(const QByteArray& extra)
    {
        return QByteArray("logToConsole = true\npluginDir = '" ORVA_PROBE_PLUGIN_DIR "'\nunitsDir = '" ORVA_UNITS_DIR
                          "'\n") +
               extra;
    }
    // With the default mode the configuration decides about the monitor server, and port 0 leaves
    // the port to monitorServerPort.
    bool start(const QByteArray& configText, int flags = 0,
               OvSimulation::ServerMode mode = OvSimulation::ConfiguredServer, unsigned int port = 0,
               const QString& resultFile = QString())
    {
        write("config.lua", configText);
        return _sim.initLibrary(path("config.lua"), resultFile, flags, QString(), QString(), QString(), mode, port,
                                QString(), false);
    }
    // The collected lines without their line ends.
    QStringList log() const
    {
        QStringList lines = _lines;
        for (QString& line : lines)
            if (line.endsWith('\n'))
                line.chop(1);
        return lines;
    }
    // Compares whole lines, where logged() is content with a part of one.
    int count(const QString& line) const { return log().count(line); }
    bool logged(const QString& part) const
    {
        for (const QString& line : log())
            if (line.contains(part))
                return true;
        return false;
    }
    std::string dump() const { return log().join('\n').toStdString(); }

    // Members are destroyed in reverse order: the simulation goes first, while the list, the
    // folder and the application object still exist. _app therefore has to stay in front.
    QCoreApplication _app;
    QTemporaryDir _dir;
    QStringList _lines;
    OvSimulation _sim;
};

// The scripts path shows that $APPCONFIG stands for the folder of the configuration file. Lua
// numbers arrive as doubles, hence 1.0 and 2.0 for a list written as {1, 2}. Without
// enableMonitorServer the default mode must not even mention a server.
TEST_F(StartupTest, WorkingConfigurationStartsAndKeepsItsTables)
{
    ASSERT_TRUE(start(config("modelConstants = {g = 9.81, list = {1, 2}}\nmodelOptions = {solver = 'direct'}\n"
                             "scriptsDir = '$APPCONFIG/lib'\n")))
        << dump();
    EXPECT_EQ(_sim.configConstants().value("g").toDouble(), 9.81);
    EXPECT_EQ(_sim.configConstants().value("list").toList(), QVariantList({1.0, 2.0}));
    EXPECT_EQ(_sim.configOptions().value("solver").toString(), "direct");
    EXPECT_EQ(_sim.paths()->scriptsPath(), QDir::cleanPath(_dir.path() + "/lib"));
    ASSERT_NE(_sim.pluginLoader(), nullptr);
    EXPECT_NE(_sim.pluginLoader()->pluginInfo("driverProbe"), nullptr);
    // The banner line is exactly 80 characters wide.
    const QString banner = "* This log was generated with the Orva framework, version 2.1.0                *";
    EXPECT_EQ(banner.size(), 80);
    EXPECT_EQ(count(banner), 1) << dump();
    EXPECT_EQ(count("Loading configuration file: " + path("config.lua")), 1);
    EXPECT_FALSE(logged("monitor server")) << dump();
}

TEST_F(StartupTest, SyntaxErrorReportsLuaTextThenBailsOut)
{
    EXPECT_FALSE(start(config("logToFile = = true\n")));
    // Guards the index size() - 2 below, which would be negative for a shorter log.
    ASSERT_GE(log().size(), 2);
    EXPECT_TRUE(log()[log().size() - 2].startsWith("[Error] ")) << dump();
    EXPECT_TRUE(log()[log().size() - 2].contains("config.lua:4:")) << dump();
    EXPECT_EQ(log().last(), "[Fatal] Could not load configuration file. Bailing out.");
}

TEST_F(StartupTest, RaisingGlobalsFailStartUpInsteadOfTheProcess)
{
    // From here on a plain read of an undefined global raises a Lua error, so looking up an option
    // the file leaves out fails after the file itself has run. Start-up must report that as an
    // ordinary load failure.
    EXPECT_FALSE(start(config("setmetatable(_G, {__index = function(_, k) error('no key ' .. k) end})\n")));
    EXPECT_TRUE(logged("no key ")) << dump();
    EXPECT_EQ(log().last(), "[Fatal] Could not load configuration file. Bailing out.");
}

TEST_F(StartupTest, MissingLogToConsoleTurnsConsoleOff)
{
    // config() cannot be used here because it sets logToConsole itself.
    ASSERT_TRUE(start(QByteArray("pluginDir = '" ORVA_PROBE_PLUGIN_DIR "'\nunitsDir = '" ORVA_UNITS_DIR "'\n")));
    // The return value is read as the state before the call. The call also asks for console output
    // to be on, so the check works only once.
    EXPECT_FALSE(OvSetConsoleLogging(true));
}

TEST_F(StartupTest, QuietIgnoresTheLevelTable)
{
    // The table asks for everything under 'probe.*', but the flag wins: information stays off
    // while warnings and fatal messages pass.
    ASSERT_TRUE(start(config("logLevels = {{'probe.*', true}}\n"), OvSimulation::LogQuiet));
    OvLogCategory probe("probe.quiet");
    EXPECT_FALSE(probe.isEnabled(InfoLevel));
    EXPECT_TRUE(probe.isEnabled(WarningLevel));
    EXPECT_TRUE(probe.isEnabled(FatalLevel));
}

TEST_F(StartupTest, MemoryFlagOverridesTheLevelTable)
{
    // The flag has the last word over the entry that sets '*.memory' to false.
    ASSERT_TRUE(start(config("logLevels = {{'*.memory', false}, {'probe.*', true}}\n"), OvSimulation::LogMemoryOn));
    OvLogCategory probe("probe.memory");
    EXPECT_TRUE(probe.isEnabled(MemoryLevel));
    EXPECT_TRUE(probe.isEnabled(TraceLevel));  // the table itself was applied
}

TEST_F(StartupTest, EmptyPluginDirPartsAreDropped)
{
    // Split at ';' this value has four parts, three of them empty. An empty part taken for a
    // folder would add another search line to the one expected.
    ASSERT_TRUE(start(config("pluginDir = ';;" ORVA_PROBE_PLUGIN_DIR ";'\n")));
    int searches = 0;
    for (const QString& line : log())
        searches += line.startsWith("Looking for plugins in [");
    EXPECT_EQ(searches, 1) << dump();
}

TEST_F(StartupTest, NoPluginsBailsOut)
{
    // The temporary folder exists but holds just config.lua, so this is the case of a folder
    // without plugins, not of a missing folder.
    EXPECT_FALSE(start(config("pluginDir = '$APPCONFIG'\n")));
    EXPECT_EQ(log().last(), "[Fatal] There are no plugins available. Bailing out.");
}

TEST_F(StartupTest, MissingUnitDatabaseGivesBothMessages)
{
    EXPECT_FALSE(start(config("unitsDir = '$APPCONFIG'\n")));
    ASSERT_GE(log().size(), 2);
    EXPECT_EQ(log()[log().size() - 2], "[Fatal] Error loading unit conversion Database. Bailing out.") << dump();
    // The prefix "[Fatal] " has 8 characters, so a size above 8 means that some text follows it.
    EXPECT_TRUE(log().last().startsWith("[Fatal] ") && log().last().size() > 8) << dump();
}

// Ports are checked before anything could listen: a truncated port would be another one.
TEST_F(StartupTest, MonitorServerPortIsChecked)
{
    // Cut to 16 bits, 70000 would become 70000 - 65536 = 4464, a usable port. The messages show -1
    // and 80.5 as written, so the check has to see the value before it is made an unsigned
    // integer.
    const struct {
        const char* config;
        OvSimulation::ServerMode mode;
        unsigned int port;
        const char* message;
    } cases[] = {
        {"enableMonitorServer = true\nmonitorServerPort = 70000\n", OvSimulation::ConfiguredServer, 0,
         "[Error] Invalid monitor server port 70000."},
        {"monitorServerPort = -1\n", OvSimulation::StartServer, 0, "[Error] Invalid monitor server port -1."},
        {"monitorServerPort = 80.5\n", OvSimulation::StartServer, 0, "[Error] Invalid monitor server port 80.5."},
        {"", OvSimulation::LocalServer, 70000, "[Error] Invalid monitor server port 70000."},
    };
    for (const auto& c : cases) {
        // The first and the last row expect the same message, so a count of 1 is meaningful only
        // if the list starts empty for each row.
        _lines.clear();
        OvSimulation sim;
        write("config.lua", config(c.config));
        // An invalid port is reported as an error but does not fail start-up.
        EXPECT_TRUE(sim.initLibrary(path("config.lua"), QString(), 0, QString(), QString(), QString(), c.mode,
                                    c.port, QString(), false));
        EXPECT_EQ(count(c.message), 1) << c.config << dump();
    }
}

TEST_F(StartupTest, MonitorServerListensOnLoopback)
{
    // A server is requested by the mode, by the configuration, and by LocalServer, which keeps to
    // loopback even though the address is 'any'. No row sets a port, so the one in use is learnt
    // from the connection file.
    const struct {
        const char* config;
        OvSimulation::ServerMode mode;
    } cases[] = {
        {"monitorServerAddress = 'localhost'\nmonitorServerAddressFile = '$APPCONFIG/server.lua'\n",
         OvSimulation::StartServer},
        {"enableMonitorServer = true\nmonitorServerAddress = 'localhost'\n"
         "monitorServerAddressFile = '$APPCONFIG/server.lua'\n",
         OvSimulation::ConfiguredServer},
        {"monitorServerAddress = 'any'\nmonitorServerAddressFile = '$APPCONFIG/server.lua'\n",
         OvSimulation::LocalServer},
    };
    for (const auto& c : cases) {
        // A file left by the previous row could otherwise be read in place of the new one.
        QFile::remove(path("server.lua"));
        {
            OvSimulation sim;
            write("config.lua", config(c.config));
            ASSERT_TRUE(sim.initLibrary(path("config.lua"), QString(), 0, QString(), QString(), QString(), c.mode, 0,
                                        QString(), false))
                << dump();
            const QPair<QString, int> info = connectionInfo(path("server.lua"));
            EXPECT_EQ(info.first, "127.0.0.1") << c.config << dump();
            EXPECT_GT(info.second, 0);
            // Declared after sim, so the socket is gone before the simulation it is connected to.
            QTcpSocket client;
            client.connectToHost(QHostAddress::LocalHost, quint16(info.second));
            EXPECT_TRUE(client.waitForConnected(5000)) << c.config;
        }
    }
}

TEST_F(StartupTest, CommandLineConnectionFileAndNoServer)
{
    write("config.lua", config("enableMonitorServer = true\nmonitorServerAddress = 'localhost'\n"
                               "monitorServerAddressFile = '$APPCONFIG/configured.lua'\n"));
    {
        // A connection file given as an argument replaces monitorServerAddressFile; it is not
        // written in addition to it.
        OvSimulation sim;
        ASSERT_TRUE(sim.initLibrary(path("config.lua"), QString(), 0, QString(), QString(), QString(),
                                    OvSimulation::ConfiguredServer, 0, path("given.lua"), false));
        EXPECT_TRUE(QFile::exists(path("given.lua")));
        EXPECT_FALSE(QFile::exists(path("configured.lua")));
    }
    QFile::remove(path("given.lua"));
    OvSimulation sim;
    // NoServer wins over enableMonitorServer, and naming a connection file does not start a server
    // by itself.
    ASSERT_TRUE(sim.initLibrary(path("config.lua"), QString(), 0, QString(), QString(), QString(),
                                OvSimulation::NoServer, 0, path("given.lua"), false));
    EXPECT_FALSE(QFile::exists(path("given.lua")));
    EXPECT_FALSE(QFile::exists(path("configured.lua")));
}

TEST_F(StartupTest, PrintVersionsIsQuietAndStops)
{
    // Printing versions ends start-up with false although the configuration is valid. The plugins
    // are loaded by then, as driverProbe appears in the printout, but modelConstants are not taken
    // over and StartServer has no effect.
    EXPECT_FALSE(start(config("enableMonitorServer = true\nmodelConstants = {a = 1}\n"),
                       OvSimulation::LogPrintVersions, OvSimulation::StartServer));
    EXPECT_FALSE(logged("This log was generated")) << dump();
    EXPECT_FALSE(logged("monitor server")) << dump();
    EXPECT_TRUE(_sim.configConstants().isEmpty());
    const QStringList names{"OrvaLib", "OrvaCoreLib", "OrvaLuaCoreLib", "OrvaCommLib", "Luakit", "Qtaux", "Unit", "driverProbe"};
    QStringList printed;
    for (const QString& line : log())
        printed << line.section(' ', 0, 0);
    // Comparing the first word of each line checks the order and also that nothing else was
    // logged.
    EXPECT_EQ(printed, names) << dump();
    EXPECT_EQ(count("OrvaLib                   - Version: 2.1.0    (Jun-10-2024).  Revision: 3997-4121 "
                    "(Jun-10-2024 19:18:11)."),
              1)
        << dump();
    EXPECT_TRUE(logged("driverProbe               - Version: 1.0      (Jan-02-2025).  Revision: 17-18")) << dump();
    // The quiet levels stay in force after the printout.
    OvLogCategory probe("probe.version");
    EXPECT_FALSE(probe.isEnabled(InfoLevel));
}

TEST_F(StartupTest, ResultFileReceivesTheLog)
{
    // Verbose: levels left by earlier tests of this process do not matter.
    ASSERT_TRUE(start(config(""), OvSimulation::LogVerbose, OvSimulation::ConfiguredServer, 0, "$APPCONFIG/run.log"));
    // Closed before reading, so that no line is still waiting in a buffer. The file is then found
    // through path(), which shows that $APPCONFIG is translated in the result file name too.
    OvCloseLogFile();
    QFile log(path("run.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Configuration options read from: "));
}

// dofile in the configuration: macros translated, UTF-8 names, the file system first.
TEST_F(StartupTest, DofileTranslatesPathsInUtf8)
{
    // Sets a global and returns a value: the two options then show that the file ran in the
    // configuration's own globals and that dofile passes its result on.
    write("réglages.lua", "extraOptions = {fromFile = true}\nreturn 7\n");
    ASSERT_TRUE(start(config("local r = dofile('$APPCONFIG/réglages.lua')\n"
                             "modelOptions = {fromFile = extraOptions.fromFile, result = r}\n")))
        << dump();
    EXPECT_EQ(_sim.configOptions().value("fromFile").toBool(), true);
    EXPECT_EQ(_sim.configOptions().value("result").toDouble(), 7.0);
}

TEST(OvSimulationLoaderTest, ScriptChunkNamesUnderTheScriptsFolder)
{
    QCoreApplication app(testArgc, testArgv);
    OvPath paths;
    OvSimulationLoader loader(&paths);
    EXPECT_EQ(OvSimulationLoader::scriptChunkName(&loader, "/opt/lib/dump.lua"), "/opt/lib/dump.lua");
    // The loader already exists, so the next result shows that it looks at the scripts path on
    // each call. The folder is matched with regard to case, and a name outside it comes back
    // unchanged.
    paths.setScriptsPath("/opt/lib");
    EXPECT_EQ(OvSimulationLoader::scriptChunkName(&loader, "/opt/lib/dump.lua"), "scriptsLib/dump.lua");
    EXPECT_EQ(OvSimulationLoader::scriptChunkName(&loader, "/opt/Lib/dump.lua"), "/opt/Lib/dump.lua");
    EXPECT_EQ(OvSimulationLoader::scriptChunkName(&loader, "model.lua"), "model.lua");
}

TEST_F(StartupTest, TrackingDofileRecordsNestedFiles)
{
    // The nil in the middle checks that dofile passes on all three results and does not stop at
    // the first nil.
    write("inner.lua", "return 1, nil, 3\n");
    OvPath paths;
    paths.setConfigPath(_dir.path());
    OvSimulationLoader loader(&paths);
    AutoLuaEnv env;
    loader.setupDofile(env, true);
    QString error;
    // The script sets up the two globals that tracking works with. The nested file must be entered
    // in OrvaLoadedFiles once, and OrvaCurrentFile must be back at 'model.lua' when dofile
    // returns.
    ASSERT_TRUE(env.runScriptStr(QString("OrvaLoadedFiles = {}\nOrvaCurrentFile = 'model.lua'\n"
                                         "local a, b, c = dofile('$APPCONFIG/inner.lua')\n"
                                         "assert(a == 1 and b == nil and c == 3)\n"
                                         "assert(OrvaCurrentFile == 'model.lua')\n"
                                         "return OrvaLoadedFiles[1], #OrvaLoadedFiles"),
                                 QString(), "test", error))
        << error.toStdString();
    // Both results stay on the stack, the path at -2 and the count at -1; popping one would shift
    // the index of the other.
    EXPECT_EQ(env.toVariant(LuaEnv::KeepOnStack, -2).toString(), path("inner.lua"));
    EXPECT_EQ(env.toVariant(LuaEnv::KeepOnStack, -1).toInt(), 1);
}

}  // namespace
