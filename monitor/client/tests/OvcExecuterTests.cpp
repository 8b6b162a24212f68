// The executer against shell scripts standing in for the simulator.

#include "FakeSimulator.h"
#include "GuiTestSupport.h"
#include "OvcActionManager.h"
#include "OvcExecuter.h"

#include <QAction>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Holds what one asynchronous operation reported. The flag finished stays false until
// asyncOpFinished arrives, so it also serves as the condition that the waits poll.
struct Outcome {
    bool finished = false;
    OvcExecuter::AsyncOpType op = OvcExecuter::NoOp;
    bool ok = false;
    QString err;
    QString log;
};

// Both lambdas write to the caller's outcome by reference, so it has to live as long as the
// connections do, or these have to be cut first, as probe() does.
void watch(OvcExecuter& executer, Outcome& outcome)
{
    QObject::connect(&executer, &OvcExecuter::asyncOpFinished,
                     [&outcome](OvcExecuter::AsyncOpType op, bool ok, QString err) {
                         // The signal carries no log text, so the text gathered so far is handed
                         // through as the fifth value; without it this assignment would empty the
                         // log.
                         outcome = {true, op, ok, err, outcome.log};
                     });
    QObject::connect(&executer, &OvcExecuter::logMessage, [&outcome](int level, const QString& msg) {
        // Output relayed from the process is expected at level -1, the level that leaves the
        // current colour of the results page's log unchanged.
        EXPECT_EQ(level, -1);
        outcome.log += msg;
    });
}

Outcome probe(OvcExecuter& executer, const QString& exe)
{
    Outcome outcome;
    // Connected before the start, because a missing executable is reported before asyncInit
    // returns and the signal would otherwise be lost.
    watch(executer, outcome);
    executer.asyncInit(exe);
    EXPECT_TRUE(waitFor([&] { return outcome.finished; }));
    // The handlers refer to this frame's outcome.
    QObject::disconnect(&executer, nullptr, nullptr, nullptr);
    return outcome;
}

// Probes the fake first, then starts the run with a fresh Outcome, so that the probe's finished
// flag cannot end the second wait at once. The optional meanwhile is called between start and
// wait, which lets a test act on a live process; an empty function is skipped.
Outcome run(OvcExecuter& executer, const FakeSimulator& fake, const std::function<void()>& meanwhile = {})
{
    EXPECT_TRUE(probe(executer, fake.exe()).ok);
    Outcome outcome;
    watch(executer, outcome);
    executer.setModelFile("model.lua");
    EXPECT_TRUE(executer.asyncRun(true));
    EXPECT_TRUE(executer.hasProcess());
    if (meanwhile)
        meanwhile();
    EXPECT_TRUE(waitFor([&] { return outcome.finished; }));
    return outcome;
}

}  // namespace

TEST(OvcExecuter, ProbeReadsVersionAndConfiguration)
{
    // The expected err is compared as a prefix, so the crash case can leave open whatever follows
    // its colon.
    struct Case {
        const char* script;
        const char* subdir;
        bool config;
        const char* err;  // empty: success
        const char* configDir;
    };
    // The banner goes to standard error with CR LF line ends. The CR survives in infoLines(),
    // while version() and revision() come out without it and without the closing full stop.
    const char* windows = "printf 'Orva - Version: 2.1.0 (Jun-10-2024).  Revision: 4121 (stamp).\\r\\n\\r\\n' >&2";
    // The directory name is matched by case: from bin/release and bin/debug the file in bin/config
    // is found, from bin/Release it is not, although the banner is the same. The later rows break
    // the output itself: no version at all, a blank line ahead of the banner, and a script that
    // ends itself by a signal.
    const Case cases[] = {
        {windows, "", true, "", ""},
        {windows, "bin/release", true, "", ""},
        {windows, "bin/debug", true, "", ""},
        {windows, "bin/Release", true, "Error locating the default configuration file for the Orva executable.", ""},
        {windows, "", false, "Error locating the default configuration file for the Orva executable.", ""},
        {"echo Orva >&2", "", true, "Unexpected version string while initializing Orva environment.", ""},
        {"echo; echo 'Orva - Version: 1 (d).  Revision: 2 (t).'", "", true,
         "Unexpected return string while initializing Orva environment.", ""},
        {"kill -SEGV $$", "", true, "The Orva process finished unexpectedly: ", ""},
    };
    for (const Case& c : cases) {
        // Below bin/, the configuration lies in bin/config.
        const QString subdir = c.subdir;
        FakeSimulator fake(c.script, subdir, false);
        if (c.config) {
            const QString configDir = subdir.isEmpty() ? "config" : "bin/config";
            // QFile::open creates no directories, so the path has to exist first. The file stays
            // empty, which is enough for the probe to succeed.
            QDir(fake.root()).mkpath(configDir);
            QFile(QDir(fake.root()).filePath(configDir + "/defaultConfig.lua")).open(QIODevice::WriteOnly);
        }
        OvcExecuter executer;
        const Outcome outcome = probe(executer, fake.exe());
        EXPECT_EQ(outcome.op, OvcExecuter::InitOp);
        EXPECT_EQ(outcome.ok, QString(c.err).isEmpty()) << c.script << " " << c.subdir;
        EXPECT_TRUE(QString(c.err).isEmpty() ? outcome.err.isEmpty() : outcome.err.startsWith(c.err))
            << outcome.err.toStdString();
        // A failed probe leaves the executer uninitialized, and the process is released after
        // success and failure alike.
        EXPECT_EQ(executer.isInitialized(), outcome.ok);
        EXPECT_FALSE(executer.hasProcess());
        if (outcome.ok) {
            EXPECT_EQ(executer.version(), "2.1.0 (Jun-10-2024)");
            EXPECT_EQ(executer.revision(), "4121 (stamp)");
            EXPECT_EQ(executer.infoLines().value(0),
                      "Orva - Version: 2.1.0 (Jun-10-2024).  Revision: 4121 (stamp).\r");
            // For bin/release the path has to end in /bin/config/defaultConfig.lua, beside the
            // release directory and not inside it; with an empty subdir it ends in
            // /config/defaultConfig.lua.
            EXPECT_TRUE(executer.defConfigFile().endsWith(
                (subdir.endsWith("/release") || subdir.endsWith("/debug") ? "/bin" : "") +
                QString("/config/defaultConfig.lua")))
                << executer.defConfigFile().toStdString();
        }
    }
}

TEST(OvcExecuter, MissingOrUnstartableExecutableFailsAtOnce)
{
    OvcExecuter missing;
    Outcome outcome;
    watch(missing, outcome);
    // There is no wait here on purpose of the check: a report that came later through the event
    // loop would leave finished false.
    EXPECT_FALSE(missing.asyncInit("/nonexistent/orva"));
    EXPECT_TRUE(outcome.finished) << "reported before asyncInit returns";
    EXPECT_EQ(outcome.err, "The Orva executable [/nonexistent/orva] could not be found.");

    // A file that exists but cannot be executed.
    QTemporaryDir dir;
    // Opening for writing creates a file without execute permission. It passes the test for
    // existence and fails when the process is started, hence a different message from the one
    // above.
    QFile plain(dir.filePath("orva"));
    plain.open(QIODevice::WriteOnly);
    plain.close();
    OvcExecuter unstartable;
    Outcome failed;
    watch(unstartable, failed);
    EXPECT_FALSE(unstartable.asyncInit(plain.fileName()));
    EXPECT_TRUE(failed.finished);
    EXPECT_TRUE(failed.err.startsWith(QString("The Orva executable [%1] failed to start: ").arg(plain.fileName())));
}

TEST(OvcExecuter, RunsReportSuccessWhateverTheExitCode)
{
    // The script echoes its arguments, so the log shows what it was given: the automatic options,
    // with 6174 and 2000 as words of their own, then the model file set by run(). It then exits
    // with 1, which exitCode() reports while ok stays true.
    FakeSimulator fake(FakeSimulator::probeThen("echo \"args: $*\"; exit 1"));
    OvcExecuter executer;
    OvcOptions options;
    options.enableAutoMonitorOptions();
    executer.setOptions(options);
    const Outcome outcome = run(executer, fake);
    EXPECT_EQ(outcome.op, OvcExecuter::RunOp);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(executer.exitCode(), 1);
    EXPECT_EQ(outcome.log, "args: -local 6174 -wait 2000 -noserver model.lua\n");
    EXPECT_TRUE(executer.startTime().isValid());
}

TEST(OvcExecuter, CharacterSplitBetweenWritesArrivesWhole)
{
    // "é" is C3 A9 in UTF-8: the two bytes go out half a second apart.
    FakeSimulator fake(FakeSimulator::probeThen("printf 'caf\\303'; sleep 0.5; printf '\\251!\\n'"));
    OvcExecuter executer;
    const Outcome outcome = run(executer, fake);
    // Decoding the chunks separately would turn the lone C3 into a replacement character, so the
    // decoder has to keep its state from one read to the next.
    EXPECT_EQ(outcome.log, QString::fromUtf8("caf\xc3\xa9!\n"));
}

TEST(OvcExecuter, KilledRunEndsUnexpectedly)
{
    FakeSimulator fake(FakeSimulator::probeThen("echo started; sleep 30"));
    OvcExecuter executer;
    const Outcome outcome = run(executer, fake, [&] {
        // A condition that never holds turns waitFor into a pause of 200 ms, time for the script
        // to start before it is killed.
        waitFor([] { return false; }, 200);
        executer.kill();
    });
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.err.startsWith("The Orva process finished unexpectedly: ")) << outcome.err.toStdString();
    EXPECT_FALSE(executer.hasProcess());
}

TEST(OvcExecuter, SimulatorOutlivesTheMonitorThatStartedIt)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath("survived");
    // Writes for two seconds, then leaves a file: only a simulator that survived its closed pipe gets there.
    FakeSimulator fake(FakeSimulator::probeThen(
        QString("i=0; while [ $i -lt 20 ]; do echo line $i; i=$((i+1)); sleep 0.1; done; touch '%1'").arg(marker)));
    QProcess monitor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test program is started a second time to act as the monitor, and this variable tells it
    // which simulator to use. It is set in the child's environment alone, so this process is not
    // affected.
    env.insert("ORVA_CHILD_SIMULATOR", fake.exe());
    monitor.setProcessEnvironment(env);
    monitor.start(QCoreApplication::applicationFilePath(), QStringList());
    // The monitor has to be gone before the marker means anything, so a timeout here ends the
    // test.
    ASSERT_TRUE(monitor.waitForFinished(15000));
    EXPECT_EQ(monitor.exitCode(), 0) << monitor.readAll().toStdString();
    // The script needs about 20 x 0.1 s = 2 s, so 10 s leaves ample room on a slow machine.
    EXPECT_TRUE(waitFor([&] { return QFile::exists(marker); }, 10000));
}

TEST(OvcActionManager, EmptyProbePathLooksBesideTheApplication)
{
    QAction run(nullptr);
    OvcActionManager manager(&run, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    QSignalSpy finished(&manager, &OvcActionManager::localOrvaInitFinished);
    // Set up before the call, because the modal error box would otherwise hold the test with
    // nobody to press Ok.
    ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok)});
    // An empty path is resolved to orva in the application's own directory, as the expected
    // message shows; the test relies on no such file being there.
    manager.asyncLocalOrvaInit(QString());
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    ASSERT_EQ(answers.answered(), 1);
    EXPECT_EQ(answers.titles()[0], "Error...");
    EXPECT_EQ(answers.texts()[0],
              QString("Error configuring Orva environment:\nThe Orva executable [%1] could not be found.")
                  .arg(QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/orva")));
    EXPECT_FALSE(manager.canExecLocalOrva());
    EXPECT_FALSE(run.isEnabled());
}
