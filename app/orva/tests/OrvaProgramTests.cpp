// The built orva program run as a user runs it: texts on the standard error
// stream, the console log and the exit codes.

#include "OvCommClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "OrvaTestPaths.h"

namespace {

// Help and option error cases compare this text as a whole, so its double spaces and the closing
// blank line count as much as the words.
const QString versionLine =
    "Orva - Version: 2.1.0 (Jun-10-2024).  Revision: 4121 (Jun-10-2024 19:18:11).\n\n";

// What one finished run left behind. Both streams are decoded with the local 8-bit codec, and
// exitCode is -1000 when the process crashed instead of exiting.
struct Outcome {
    int exitCode;
    QString err;
    QString out;
    QString log() const { return err + out; }  // the console log goes to standard error
};

// QCoreApplication keeps references to argc and argv for its whole life, so they stand at
// namespace scope, where they outlive every fixture. arg0 is an array because argv needs writable
// characters.
int argc = 1;
char arg0[] = "orva_program_tests";
char* argv[] = {arg0, nullptr};

// GoogleTest builds a fresh fixture for each test, so every test has its own application object
// and its own temporary folder, which is deleted with the fixture. Files written by one test are
// not there for the next.
class ProgramTest : public ::testing::Test
{
protected:
    // Writes the base configuration before the test body starts. ASSERT_TRUE returns from its
    // function and cannot be used in a constructor, hence EXPECT_TRUE. The local QFile closes at
    // the end of the body, so the text is on disk before a program reads it.
    ProgramTest() : _app(argc, argv)
    {
        QFile config(_dir.filePath("config.lua"));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        // The ORVA_ macros must expand to string literals, because the compiler joins them with
        // their neighbours into one text. logToConsole = true is what brings the log into the
        // streams that the tests search.
        config.write("logToConsole = true\npluginDir = '" ORVA_PROBE_PLUGIN_DIR ";" ORVA_MESH_PLUGIN_DIR "'\nunitsDir = '" ORVA_UNITS_DIR
                     "'\n");
    }
    // Starts the program and blocks until it ends, so it suits runs that need nothing from the
    // test meanwhile. The monitor tests start their own QProcess instead.
    Outcome run(const QStringList& args, const QString& program = ORVA_EXE,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(env);
        // Relative arguments such as 'model.lua' or 'a/new/folder' resolve against the test folder
        // because the child starts there.
        process.setWorkingDirectory(_dir.path());
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(30000)) << args.join(' ').toStdString();
        // -1000 lies outside the 0 to 255 that a Unix exit code can take, so a crash cannot be
        // mistaken for an expected 0 or 255.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1000,
                QString::fromLocal8Bit(process.readAllStandardError()),
                QString::fromLocal8Bit(process.readAllStandardOutput())};
    }
    QString config() const { return _dir.filePath("config.lua"); }
    // The test configuration with a monitor server that lets clients cancel
    // and terminate, and writes its port to connection().
    QString monitoredConfig() const
    {
        // The dofile line runs first, so the base settings are in place before the monitor
        // settings are added to them.
        QFile file(_dir.filePath("monitored.lua"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("dofile('" + config().toUtf8() + "')\nenableMonitorServer = true\n"
                   "monitorServerAddressFile = '" + connection().toUtf8() + "'\n"
                   "monitorServerCanCancel = true\nmonitorServerCanTerminate = true\n");
        return file.fileName();
    }
    // The server writes this path and serverPort() polls it. Tests that start several servers
    // remove the file before each start, or they would read the port of the previous run.
    QString connection() const { return _dir.filePath("connection.lua"); }
    // The port of the connection file, once the server has written it; 0 after the time-out.
    quint16 serverPort(const QElapsedTimer& timer) const
    {
        // The limit counts from when the caller started the timer, not from this call. A file that
        // is missing or has no port line yet just leads to another round, and it is opened anew
        // each time to see fresh content.
        while (timer.elapsed() < 20000) {
            QFile file(connection());
            if (file.open(QIODevice::ReadOnly)) {
                const auto match = QRegularExpression("port = (\\d+)").match(QString::fromLatin1(file.readAll()));
                if (match.hasMatch())
                    return quint16(match.captured(1).toUInt());
            }
            // Keeps this process's own Qt events served between two looks at the file. The 20 ms
            // are an upper bound: the call returns as soon as no event is pending.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // No server can be reached on port 0, so callers can use it as the failure value and stop
        // with ASSERT_NE.
        return 0;
    }
    // A model file in the test folder: a Simulation section, one state
    // variable, a one-node mesh and the given ProcessScript body.
    QString model(const QByteArray& script, const QString& name = "model.lua") const
    {
        // WriteOnly truncates, so a second call with the same name replaces the first model.
        // Tables that build several models before the first run therefore pass different names;
        // loops that build and run one model at a time can keep the default.
        QFile file(_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Simulation{ name = 'm', options = { maxThreads = 0 } }\nStateVar{ id = 'T' }\n"
                   "Mesh{ id = 'mesh', typeName = 'OrvaMesh.nodes', coordinateDim = 1, nodeData = { { 0 } } }\n"
                   "function ProcessScript()\n" +
                   script + "\nend\n");
        return file.fileName();
    }
    // The expected help text is read from a data file, so a change to the program's help needs the
    // same change there.
    static QString usage()
    {
        QFile golden(ORVA_TEST_DATA_DIR "/usage.txt");
        EXPECT_TRUE(golden.open(QIODevice::ReadOnly));
        return QString::fromUtf8(golden.readAll());
    }

    // Members are built in this order and destroyed in reverse, so the application object exists
    // before the folder is made and until it has been removed.
    QCoreApplication _app;
    QTemporaryDir _dir;
};

TEST_F(ProgramTest, HelpVersionAndOptionErrorsGoToStandardError)
{
    // Each case ends with 255, even the plain requests for help or version. 70000 is refused
    // because a port has 16 bits and ends at 65535.
    const struct {
        QStringList args;
        QString err;
    } cases[] = {
        {{}, "No model file was given.\n\n\n" + versionLine + usage()},
        {{"-h", "model.lua"}, versionLine + usage()},
        {{"-version"}, versionLine},
        {{"-bogus", "model.lua"}, "Unknown parameter '-bogus'.\n\n" + versionLine + usage()},
        {{"-local", "70000", "model.lua"}, "Invalid port value for parameter '-local'.\n\n" + versionLine + usage()},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.exitCode, 255) << c.args.join(' ').toStdString();
        // The whole stream is compared, so one additional line, such as a log message, fails the
        // case. The conversion to std::string lets GoogleTest print a readable difference.
        EXPECT_EQ(r.err.toStdString(), c.err.toStdString()) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

TEST_F(ProgramTest, PrintVersionsStartsWithTheVersionLineAndFails)
{
    QProcess process;
    // With merged channels the two streams arrive in the order in which they were written, which
    // the startsWith check needs. run() keeps them apart and would lose that order.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ORVA_EXE, {"-c", config(), "-pversion"});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(process.readAll());
    EXPECT_EQ(process.exitCode(), 255);
    EXPECT_TRUE(output.startsWith(versionLine)) << output.toStdString();
    // The line break before and the space after each name tie the match to the start of a line and
    // to the full name, so 'Unit ' is not found inside a longer word.
    for (const char* name : {"OrvaLib ", "OrvaCoreLib ", "OrvaLuaCoreLib ", "OrvaCommLib ", "Luakit ", "Qtaux ", "Unit ", "driverProbe "})
        EXPECT_TRUE(output.contains(QString("\n") + name)) << name << output.toStdString();
    EXPECT_FALSE(output.contains("Loading configuration file")) << output.toStdString();
}

TEST_F(ProgramTest, RunOutcomesAndExitCodes)
{
    // Filling this table already writes the model files, all before the first run, which is why
    // they have separate names. Only 'empty.lua' is written twice, with the same content.
    const struct {
        const char* name;
        QStringList args;
        int exitCode;
        const char* message;
    } cases[] = {
        {"completed", {model("logMsg('info', 'step done')", "done.lua")}, 0, "The simulation was completed successfully."},
        {"run time error", {model("error('bad step')", "error.lua")}, 255, "The simulation was aborted due to a run time error."},
        {"no Simulation", {_dir.filePath("none.lua")}, 255,
         "Missing 'Simulation' section while loading model file. Bailing out."},
        {"bad -u", {"-u", "{", model("", "empty.lua")}, 255, "Could not parse supplied value for global variable 'userParams'."},
        {"-u ending the long bracket", {"-u", "'a]==]b'", model("", "empty.lua")}, 255,
         "Could not parse supplied value for global variable 'userParamsStr'."},
    };
    QFile none(_dir.filePath("none.lua"));
    ASSERT_TRUE(none.open(QIODevice::WriteOnly));
    none.write("StateVar{ id = 'T' }\n");
    // The QFile object lives until the end of the test, so without this close the text could still
    // sit in its buffer when the program reads the file.
    none.close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(QStringList{"-c", config()} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.log().toStdString();
        EXPECT_TRUE(r.log().contains(c.message)) << r.log().toStdString();
    }
}

// What a model sees of the command line, checked by the model itself.
TEST_F(ProgramTest, UserGlobalsReachTheModel)
{
    // The checks are Lua asserts inside the model. A failed one raises a run time error and the
    // program exits with 255, so exit code 0 proves the check held. For the degree sign, two UTF-8
    // bytes plus 'C' give the length 3. That literal is split before the C because C is a hex
    // digit and would be taken into the \xb0 escape.
    const struct {
        QStringList args;
        QByteArray check;
    } cases[] = {
        {{"-u", "{a = 1}"}, "assert(userParamsStr == '{a = 1}' and userParams.a == 1)"},
        {{"-u", "'x]=] [['"}, "assert(userParamsStr == \"'x]=] [['\" and userParams == 'x]=] [[')"},
        {{"-u", QString::fromUtf8("'\xc2\xb0" "C'")}, "assert(userParamsStr == \"'\xc2\xb0" "C'\" and #userParams == 3)"},
        {{"-restoretag", "t1"},
         "local r = userRestoreParameters\n"
         "assert(r.state == 0 and r.tag == 't1' and r.list == false and r.file == '' and r.noParRestore == false)"},
        {{"-restore", "-restorefile", QString::fromUtf8("/tmp/d\xc3\xa9.dmp")},
         "assert(userRestoreParameters.file == '/tmp/d\xc3\xa9.dmp')"},
        {{"-nodump"}, "assert(userNoDumpRequested == true)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The model is written anew under the default name in each round, just before the run that
        // reads it, and its path goes last, after the options.
        const Outcome r = run(QStringList{"-c", config()} + c.args + QStringList{model(c.check)});
        EXPECT_EQ(r.exitCode, 0) << r.log().toStdString();
    }
}

TEST_F(ProgramTest, ConfigurationErrorEndsWithFailure)
{
    QFile broken(_dir.filePath("broken.lua"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // An assignment without a value is a Lua syntax error, so none of the file's settings can take
    // effect. The fatal message must appear all the same.
    broken.write("logToConsole = \n");
    broken.close();
    const Outcome r = run({"-c", broken.fileName(), "model.lua"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_TRUE(r.log().contains("[Fatal] Could not load configuration file. Bailing out.")) << r.log().toStdString();
}

// -o and -l make their folders before the run, so its results are not lost
// at the first save; a path that cannot be a folder is refused before loading.
TEST_F(ProgramTest, OutputAndLogFoldersAreMadeAtStart)
{
    // io.open does not create folders, so the assert fails, and with it the run, unless the output
    // folder exists by the time the script is executed.
    const QString script = "local f = assert(io.open(translatePath('$OUTPUT/r.txt'), 'w'))\nf:write('1')\nf:close()";
    const Outcome made = run({"-c", config(), "-o", "a/new/folder", "-l", "logs/run", model(script.toUtf8())});
    EXPECT_EQ(made.exitCode, 0) << made.log().toStdString();
    EXPECT_TRUE(QFileInfo(_dir.filePath("logs/run")).isDir());
    EXPECT_TRUE(QFile::exists(_dir.filePath("a/new/folder/r.txt"))) << made.log().toStdString();

    // A plain file under this name blocks both refused cases: 'taken' itself is no folder, and
    // nothing can be created below it for 'taken/logs'.
    QFile file(_dir.filePath("taken"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        QStringList args;
        const char* err;
    } refused[] = {
        {{"-o", "taken"}, "The path 'taken' of parameter '-o' is not a folder.\n"},
        {{"-l", "taken/logs"}, "Unable to create or write to the folder 'taken/logs' of parameter '-l'.\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // This model would also end with 255 if it ran, so the exit code alone proves little. The
        // exact comparison of the error stream shows that the program stopped earlier.
        const Outcome r = run(QStringList{"-c", config()} + c.args + QStringList{model("error('ran')")});
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(r.err.toStdString(), c.err);  // nothing loaded, nothing logged
    }
}

// Started through a link with another name, the program still takes only the model file.
TEST_F(ProgramTest, StartedThroughALink)
{
    // The process is started by the link's path, so its own name differs from that of ORVA_EXE and
    // must not be counted as a second model file.
    const QString link = _dir.filePath("mysim");
    ASSERT_TRUE(QFile::link(ORVA_EXE, link));
    const Outcome r = run({"-c", config(), model("")}, link);
    EXPECT_EQ(r.exitCode, 0) << r.log().toStdString();
    EXPECT_FALSE(r.err.contains("given twice")) << r.err.toStdString();
}

TEST_F(ProgramTest, ShippedConfigurationIsTheDefault)
{
    const QString shipped = QFileInfo(ORVA_EXE).absolutePath() + "/config/defaultConfig.lua";
    ASSERT_TRUE(QFile::exists(shipped));
    // No -c is given, and this test writes no model.lua, so the run has to fail. What matters is
    // the log line naming the configuration file beside the executable.
    const Outcome r = run({"model.lua"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_TRUE(r.log().contains("Loading configuration file: " + shipped)) << r.log().toStdString();
}

TEST_F(ProgramTest, MimallocServesTheProgram)
{
#ifdef ORVA_SANITIZED
    // GTEST_SKIP returns from the test, so the rest is compiled in sanitizer builds but not
    // executed.
    GTEST_SKIP() << "sanitizer builds use the sanitizer's allocator";
#endif
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // MIMALLOC_VERBOSE makes mimalloc print messages of its own, which shows that it is active in
    // the process. The variable is added to a copy of the system environment so that the child
    // keeps all other settings.
    env.insert("MIMALLOC_VERBOSE", "1");
    const Outcome r = run({"-version"}, ORVA_EXE, env);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_TRUE((r.err + r.out).contains("mimalloc")) << r.err.toStdString();
}

// A monitor client on loopback cancels or terminates a model that loops.
TEST_F(ProgramTest, MonitorClientEndsALoopingRun)
{
    const struct {
        OvCommControlOptions command;
        const char* message;  // expected in the log; null for none
    } cases[] = {
        {ControlCancel, "The simulation was canceled by the user."},
        {ControlTerminate, nullptr},
    };
    const QString monitored = monitoredConfig();
    // The loop has no exit of its own, so the run can end only from outside, through the control
    // request or the kill below.
    const QString looping = model("while true do checkForCancelation() end", "looping.lua");
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.command));
        QFile::remove(connection());
        QProcess process;
        process.setWorkingDirectory(_dir.path());
        process.start(ORVA_EXE, {"-c", monitored, looping});
        ASSERT_TRUE(process.waitForStarted());

        QElapsedTimer timer;
        // One timer serves both the search for the port and the wait for the end, so the 10
        // seconds below include the time spent in serverPort().
        timer.start();
        const quint16 port = serverPort(timer);
        ASSERT_NE(port, 0) << "no connection file";

        OvCommClient client;
        // Limits the test to one request. It records that the request was handed to the client,
        // while the exit code and the log show its effect.
        bool sent = false;
        // Sent once the script runs: a cancel before loading has no effect.
        QObject::connect(&client, &OvCommClient::simulationStatusChanged, [&](OvCommSimulationStatus status) {
            if (status == SimRunning && !sent) {
                client.sendControlRequest(c.command);
                sent = true;
            }
        });
        client.connectToServer("127.0.0.1", port, 5000);
        // Each round serves the client's socket through the event loop, then gives the child up to
        // 10 ms to finish and updates its state. Without the first half no status would arrive and
        // nothing would be sent.
        while (process.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            process.waitForFinished(10);
        }
        EXPECT_TRUE(sent);
        // Noted before the kill, because afterwards the process is not running in either case and
        // a hung run would look like one that ended.
        const bool ended = process.state() == QProcess::NotRunning;
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        const QString log = QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput());
        ASSERT_TRUE(ended) << "the run did not end\n" << log.toStdString();
        EXPECT_EQ(process.exitCode(), 255);
        if (c.message)
            EXPECT_TRUE(log.contains(c.message)) << log.toStdString();
        else
            EXPECT_FALSE(log.contains("The simulation was completed successfully.")) << log.toStdString();
    }
}

// With -wait the model loads once a client is connected, which then sees
// the statuses of the run, the final one included: the closing server
// sends what it queued before the process exits.
TEST_F(ProgramTest, MonitorClientSeesTheStatuses)
{
    // os.clock counts processor time, so the script stays busy for about one second of it and the
    // running state lasts long enough to be observed.
    const QByteArray spin = "local t = os.clock() while os.clock() - t < 1 do end";
    const struct {
        QString model;
        QList<OvCommSimulationStatus> statuses;
    } cases[] = {
        {model(spin, "slow.lua"), {SimLoading, SimRunning, SimDone}},
        {model(spin + "\nerror('bad step')", "slowError.lua"), {SimLoading, SimRunning, SimAborted}},
    };
    const QString monitored = monitoredConfig();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        QFile::remove(connection());
        QProcess process;
        process.setWorkingDirectory(_dir.path());
        process.start(ORVA_EXE, {"-c", monitored, "-wait", "20000", c.model});
        ASSERT_TRUE(process.waitForStarted());
        QElapsedTimer timer;
        timer.start();
        const quint16 port = serverPort(timer);
        ASSERT_NE(port, 0) << "no connection file";

        OvCommClient client;
        QList<OvCommSimulationStatus> seen;
        // Every signal is appended, repeats included, so the comparison below checks number and
        // order as well as the values.
        QObject::connect(&client, &OvCommClient::simulationStatusChanged,
                         [&](OvCommSimulationStatus status) { seen << status; });
        client.connectToServer("127.0.0.1", port, 5000);
        while (process.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            process.waitForFinished(10);
        }
        // The process may be gone while its last messages still wait in the client's socket. Up to
        // 50 more rounds pick them up, and the loop stops early once the expected number is
        // reached.
        for (int i = 0; i < 50 && seen.size() < c.statuses.size(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(seen, c.statuses) << QString::fromLocal8Bit(process.readAllStandardError()).toStdString();
    }
}

}  // namespace
