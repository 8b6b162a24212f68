// The action manager with stand-in simulators and a stand-in monitor server
// on 127.0.0.1, at a free port each test sets as the port of automatic
// monitoring.

#include "FakeSimulator.h"
#include "FreeLocalPort.h"
#include "OvcActionManager.h"
#include "OvcResultsData.h"
#include "StandInServer.h"

#include "OvCommControlRequestMessage.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include "OrvaTestPaths.h"

#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace {

using Status = OvcActionManager::ExecutionStatus;

class ManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QSettings outlives a test, so it is emptied before the manager is built; otherwise
        // values stored by an earlier test could shape this one.
        QSettings().clear();
        manager.reset(new OvcActionManager(&run, &cancel, &terminate, &config, &monitor, &serverInfo, &disconnect));
        QObject::connect(manager.get(), &OvcActionManager::executionStatusChanged,
                         [this](Status s, QSharedPointer<OvcResultsData>& data) {
                             statuses << s;
                             // Appended together with the status, so withData[i] belongs to
                             // statuses[i]. A test that compares both lists must also clear both.
                             withData << !data.isNull();
                         });
        QObject::connect(manager.get(), &OvcActionManager::logDataReceived,
                         [this](int, const QString& msg) { log += msg; });
        // Has to follow the creation of the manager, because the port is set by triggering config
        // and answering the dialog that opens.
        port = useFreeLocalPort();
    }
    // Yields true only if the probe reported its end once within the wait and the manager then
    // accepts the simulator. A script with an unusable answer also finishes, but gives false.
    bool probe(const FakeSimulator& fake)
    {
        // The spy exists before the asynchronous call, so the finishing signal cannot be missed.
        QSignalSpy finished(manager.get(), &OvcActionManager::localOrvaInitFinished);
        manager->asyncLocalOrvaInit(fake.exe());
        return waitFor([&] { return finished.count() == 1; }) && manager->canExecLocalOrva();
    }
    // Through the run-options dialog, as the user would.
    void switchAutoMonitoringOff()
    {
        // The answers are prepared before the trigger, because the modal dialog holds up trigger()
        // until a handler has closed it.
        ModalAnswerer answers({[](QWidget* w) {
            w->findChild<QCheckBox*>("autoMonitorChk")->setChecked(false);
            w->findChild<QPushButton*>("okBtn")->click();
        }});
        config.trigger();
        ASSERT_EQ(answers.answered(), 1);
    }
    // A free port for automatic monitoring, set through the run-options
    // dialog: the well-known 6174 may be held by a run another program
    // started, and no test must depend on it being free.
    quint16 useFreeLocalPort()
    {
        const quint16 chosen = freeLocalPortForLater();
        // EXPECT is used since the fatal ASSERT form does not compile in a function that returns a
        // value.
        EXPECT_NE(chosen, 0);
        ModalAnswerer answers({[chosen](QWidget* w) {
            w->findChild<QLineEdit*>("localPortLed")->setText(QString::number(chosen));
            w->findChild<QPushButton*>("okBtn")->click();
        }});
        config.trigger();
        EXPECT_EQ(answers.answered(), 1);
        return chosen;
    }
    // n counts from the last clear of statuses, not from the call, and more than n may be there on
    // return.
    bool waitStatuses(int n, int timeoutMs = 15000)
    {
        return waitFor([&] { return statuses.size() >= n; }, timeoutMs);
    }
    // Looks at the process, not the connection: active() is expected to stay true after a
    // disconnect while the script still runs.
    bool processGone()
    {
        return waitFor([&] { return !manager->active(); });
    }

    // Declared before the manager, which is given their addresses: members are destroyed in
    // reverse order, so the actions outlive it.
    QAction run, cancel, terminate, config, monitor, serverInfo, disconnect;
    std::unique_ptr<OvcActionManager> manager;
    QList<Status> statuses;
    QList<bool> withData;
    QString log;
    quint16 port = 0;
};

}  // namespace

TEST_F(ManagerTest, ProbeEnablesRunOnceAModelIsSet)
{
    FakeSimulator fake(FakeSimulator::probeThen("exit 0"));
    // With the model set first, the outstanding probe is what keeps run disabled in the next
    // check.
    manager->setLocalOrvaModelFile("/models/a.lua");
    EXPECT_FALSE(run.isEnabled()) << "before the probe ends";
    // The script ends its probe answer with exit code 1, so a nonzero code alone must not count as
    // a failed probe.
    ASSERT_TRUE(probe(fake));
    EXPECT_TRUE(run.isEnabled());
    EXPECT_TRUE(config.isEnabled());
    EXPECT_TRUE(monitor.isEnabled());
    EXPECT_FALSE(terminate.isEnabled() || cancel.isEnabled() || disconnect.isEnabled());
    // Cut from "Orva - Version: 2.1.0 (Jun-10-2024).  Revision: 4121 (stamp).": each part loses
    // its label and the full stop that ends it.
    EXPECT_EQ(manager->localOrvaVersionString(), "2.1.0 (Jun-10-2024)");
    EXPECT_EQ(manager->localOrvaRevisionString(), "4121 (stamp)");
    EXPECT_EQ(manager->currentSimVersionString(), "") << "no client, no process";
    EXPECT_EQ(OvcActionManager::execStatusStr(OvcActionManager::ExecFinished), "Finished");

    // Prints the same word whatever its arguments, so the probe gets no version line. The failure
    // must also take back the run permission that the first probe gave, though the model is still
    // set.
    FakeSimulator broken("echo nonsense");
    ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok)});
    EXPECT_FALSE(probe(broken));
    ASSERT_EQ(answers.answered(), 1);
    EXPECT_EQ(answers.texts()[0],
              "Error configuring Orva environment:\nUnexpected return string while initializing Orva environment.");
    EXPECT_FALSE(run.isEnabled());
}

TEST_F(ManagerTest, LocalRunsWithoutMonitoringReportTheirExitCode)
{
    struct Case {
        int exitCode;
        Status final;
    };
    // Both cases use the same manager, hence the clearing of the lists at the top. Exit code 0
    // must give Running, Finished and exit code 1 Running, Aborted.
    for (const Case& c : {Case{0, OvcActionManager::ExecFinished}, Case{1, OvcActionManager::ExecAborted}}) {
        statuses.clear();
        withData.clear();
        // The 0.3 s sleep keeps the process alive while the actions are checked after the trigger.
        FakeSimulator fake(FakeSimulator::probeThen(QString("echo running; sleep 0.3; exit %1").arg(c.exitCode)));
        ASSERT_TRUE(probe(fake));
        manager->setLocalOrvaModelFile("model.lua");
        switchAutoMonitoringOff();
        run.trigger();
        EXPECT_TRUE(manager->active());
        EXPECT_FALSE(run.isEnabled());
        EXPECT_TRUE(terminate.isEnabled());
        EXPECT_FALSE(cancel.isEnabled());
        ASSERT_TRUE(waitStatuses(2));
        EXPECT_EQ(statuses, (QList<Status>{OvcActionManager::ExecRunning, c.final}));
        // Without monitoring there is no client to supply results, so neither status carries data.
        EXPECT_EQ(withData, (QList<bool>{false, false}));
        EXPECT_EQ(log, "running\n");
        // Emptied so that the next case can again compare the whole log with one line.
        log.clear();
        EXPECT_TRUE(run.isEnabled());
    }
}

namespace {

// Starts an automatically monitored run of fake and connects the stand-in server to it.
class MonitoredRunTest : public ManagerTest
{
protected:
    // Leaves a greeted connection to a running script. The options go into the server's greeting
    // and say which requests it accepts, for example ControlCancel without ControlTerminate.
    void start(const QString& body, int options)
    {
        fake.reset();
        fake.reset(new FakeSimulator(FakeSimulator::probeThen(body)));
        ASSERT_TRUE(probe(*fake));
        manager->setLocalOrvaModelFile("model.lua");
        // The old server goes first to free the port. With the second reset alone, the new server
        // would be constructed, and try to listen, while the old one still held it.
        server.reset();
        server.reset(new StandInServer(port));
        ASSERT_TRUE(server->listening());
        run.trigger();
        ASSERT_TRUE(server->accept());
        server->hello(options);
        ASSERT_TRUE(waitFor([&] { return manager->isRemote(); }));
    }
    // Closes from the server's side and returns once the manager has noticed, so that callers can
    // go on to check the statuses.
    void closeConnection()
    {
        server->peer()->disconnectFromHost();
        ASSERT_TRUE(waitFor([&] { return !manager->isRemote(); }));
    }

    std::unique_ptr<FakeSimulator> fake;
    std::unique_ptr<StandInServer> server;
};

}  // namespace

TEST_F(ManagerTest, AutomaticMonitoringReachesAServerThatStartsLate)
{
    // The process ends when the test releases it (at most a minute later),
    // not after a fixed time that a loaded machine may not keep to.
    QTemporaryDir gate;
    const QString release = gate.filePath("release");
    FakeSimulator fake(FakeSimulator::probeThen(
        QString("for i in $(seq 1200); do [ -e '%1' ] && break; sleep 0.05; done; exit 1").arg(release)));
    ASSERT_TRUE(probe(fake));
    manager->setLocalOrvaModelFile("model.lua");
    std::unique_ptr<StandInServer> server;
    // Should an error box open, it is pressed away instead of blocking the test; the last check
    // then fails, as it expects no box.
    ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok)});
    run.trigger();
    EXPECT_FALSE(monitor.isEnabled()) << "while the automatic connection is pending";
    // The first attempts are refused; the server then comes well within the
    // manager's 5 s, with room for a loaded machine.
    QTimer::singleShot(300, [&] { server.reset(new StandInServer(port)); });
    // The server does not exist until the timer has fired, so the condition itself accepts, in
    // slices of 100 ms, and stops trying once there is a peer.
    ASSERT_TRUE(waitFor(
        [&] {
            if (server && server->listening() && !server->peer())
                server->accept(100);
            return server && server->peer();
        },
        10000))
        << (server ? server->server().errorString().toStdString() : "no server") << " | "
        << answers.texts().join("|").toStdString();
    server->hello(ControlCancel);
    ASSERT_TRUE(waitFor([&] { return manager->isRemote(); }));
    EXPECT_EQ(statuses, QList<Status>{OvcActionManager::ExecRunning}) << "no status while the server is Idle";
    // Unlike in a run without monitoring, the very first Running already comes with results data.
    EXPECT_EQ(withData, QList<bool>{true});
    EXPECT_TRUE(cancel.isEnabled());
    EXPECT_FALSE(monitor.isEnabled());
    // This makes the second Running, now reported by the server and not by the start of the
    // process.
    server->send(OvCommSimStatusMessage(SimRunning, QDateTime::currentDateTime()));
    ASSERT_TRUE(waitStatuses(2));
    EXPECT_EQ(statuses[1], OvcActionManager::ExecRunning);
    EXPECT_TRUE(withData[1]);

    // Cancel: the server's Canceled, the connection's end, then Aborted from the process (exit code 1).
    cancel.trigger();
    // The request is only seen to arrive, not decoded; the test itself then plays the server's
    // reaction.
    ASSERT_TRUE(waitFor([&] { return server->peer()->bytesAvailable() > 0; }, 5000)) << "the request arrives";
    server->send(OvCommSimStatusMessage(SimCanceled, QDateTime::currentDateTime()));
    // Each event is set off only after the one before it has been reported, which fixes the order:
    // status 3 from the message, 4 from the closed connection, 5 from the exit code.
    ASSERT_TRUE(waitStatuses(3));
    server->peer()->disconnectFromHost();
    ASSERT_TRUE(waitStatuses(4));
    // Creating the file is the signal: the script looks for it every 0.05 s, leaves its loop and
    // exits with 1.
    QFile(release).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitStatuses(5));
    // mid(2) skips the two Running entries, one from the process and one from the server.
    EXPECT_EQ(statuses.mid(2), (QList<Status>{OvcActionManager::ExecCanceled, OvcActionManager::ExecCanceled,
                                              OvcActionManager::ExecAborted}));
    EXPECT_EQ(answers.answered(), 0) << answers.texts().join("|").toStdString();
}

TEST_F(ManagerTest, NoServerGivesTheBoxAfterTheTimeOut)
{
    // The script must outlast the manager's 5 s of attempts, or the run would be over before the
    // box appears.
    FakeSimulator fake(FakeSimulator::probeThen("sleep 7"));
    ASSERT_TRUE(probe(fake));
    manager->setLocalOrvaModelFile("model.lua");
    ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok)});
    QElapsedTimer timer;
    timer.start();
    run.trigger();
    ASSERT_TRUE(waitFor([&] { return answers.answered() == 1; }, 8000));
    // The bounds enclose the 5 s limit: under 4.5 s the manager gave up early, over 7 s the script
    // would have ended as well.
    EXPECT_GE(timer.elapsed(), 4500);
    EXPECT_LE(timer.elapsed(), 7000);
    EXPECT_EQ(answers.titles()[0], "Error...");
    // Once the automatic attempts are over, connecting by hand must be possible again.
    EXPECT_TRUE(monitor.isEnabled());
    EXPECT_TRUE(manager->active()) << "the run goes on unmonitored";
    manager->asyncLocalOrvaInit(fake.exe());  // the old process is left running
}

// The simulator's last status may be delivered after its process's end has
// reached the event loop: it is sent here from another thread once the
// process is gone, then the server closes. The manager reads up to that close
// before it reports the exit code, so the cancel is reported Canceled first.
TEST_F(MonitoredRunTest, CancelWhoseLastStatusComesAfterTheExitEndsCanceled)
{
    QTemporaryDir gate;
    // Two files carry signals in opposite directions: the test creates release to let the script
    // go, and the script creates exited just before it ends.
    const QString release = gate.filePath("release"), exited = gate.filePath("exited");
    start(QString("for i in $(seq 1200); do [ -e '%1' ] && break; sleep 0.05; done; touch '%2'; exit 1")
              .arg(release, exited),
          ControlCancel);
    server->send(OvCommSimStatusMessage(SimRunning, QDateTime::currentDateTime()));
    ASSERT_TRUE(waitStatuses(2));
    cancel.trigger();
    ASSERT_TRUE(waitFor([&] { return server->peer()->bytesAvailable() > 0; }, 5000)) << "the request arrives";

    QByteArray last;
    // The bytes and the descriptor are made ready on this thread, so the other thread needs only
    // plain socket calls; a QTcpSocket must not be used outside its own thread.
    ASSERT_TRUE(OvCommSimStatusMessage(SimCanceled, QDateTime::currentDateTime()).serialise(last));
    const qintptr fd = server->peer()->socketDescriptor();
    std::thread lateServer([&] {
        // Waits up to 1200 x 10 ms = 12 s for the file. The further 300 ms are needed because the
        // script writes it shortly before its process is really gone.
        for (int i = 0; i < 1200 && !QFile::exists(exited); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // MSG_NOSIGNAL turns a connection closed by the peer into an error result instead of a
        // SIGPIPE that would end the test program. The shutdown after it lets the reader see the
        // end of the stream behind the last status.
        EXPECT_EQ(::send(int(fd), last.constData(), size_t(last.size()), MSG_NOSIGNAL), last.size());
        ::shutdown(int(fd), SHUT_WR);
    });
    QFile(release).open(QIODevice::WriteOnly);
    // The result is kept and asserted only after join(): returning from the test with the thread
    // still joinable would call std::terminate.
    const bool ended = waitStatuses(5);
    lateServer.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(statuses.mid(2), (QList<Status>{OvcActionManager::ExecCanceled, OvcActionManager::ExecCanceled,
                                              OvcActionManager::ExecAborted}));
}

TEST_F(MonitoredRunTest, TerminateRefusedByTheServerKillsTheProcess)
{
    // The greeting offers cancel but not terminate, so the manager has to end the process itself.
    start("sleep 10", ControlCancel);
    EXPECT_TRUE(terminate.isEnabled()) << "a local run";
    ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok)});
    terminate.trigger();
    ASSERT_TRUE(waitStatuses(2));
    EXPECT_EQ(statuses.last(), OvcActionManager::ExecAborted);
    ASSERT_EQ(answers.answered(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith("Error executing Orva simulation:\nThe Orva process finished unexpectedly"));
    // The connection outlives the killed process, and its end is reported too: Running, Aborted
    // from the process, Aborted from the connection.
    closeConnection();
    EXPECT_EQ(statuses, (QList<Status>{OvcActionManager::ExecRunning, OvcActionManager::ExecAborted,
                                       OvcActionManager::ExecAborted}));
}

TEST_F(MonitoredRunTest, TerminateAcceptedReportsAbortedFromTheConnection)
{
    start("sleep 10", ControlTerminate);
    terminate.trigger();
    ASSERT_TRUE(waitFor([&] { return server->peer()->bytesAvailable() > 0; }, 5000));
    // The script is still in its 10 s sleep at this point, so the Aborted checked next stems from
    // the connection's end.
    closeConnection();
    EXPECT_EQ(statuses.last(), OvcActionManager::ExecAborted);
}

TEST_F(MonitoredRunTest, DisconnectWithAndWithoutAProcess)
{
    // The script prints only after its first second, to leave time for the disconnect; its output
    // must not turn up in the log even then.
    start("sleep 1; echo after; sleep 1", ControlLogForwarding);
    EXPECT_TRUE(disconnect.isEnabled());
    {
        ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Yes)});
        disconnect.trigger();
        ASSERT_EQ(answers.answered(), 1);
        EXPECT_EQ(answers.titles()[0], "Disconnect requested");
    }
    ASSERT_TRUE(waitFor([&] { return !manager->isRemote(); }));
    // Disconnecting adds no status of its own as long as the process runs; the end of the process
    // supplies the last one.
    EXPECT_EQ(statuses, QList<Status>{OvcActionManager::ExecRunning}) << "the process still runs";
    EXPECT_TRUE(manager->active());
    ASSERT_TRUE(processGone());
    EXPECT_FALSE(log.contains("after")) << "the log came from the server only";
    EXPECT_EQ(statuses.last(), OvcActionManager::ExecFinished);

    // Without a process: Disconnected.
    statuses.clear();
    // The process ends at once while the connection stays open, the reverse of the first half; now
    // disconnecting has to report a status itself.
    start("exit 0", 0);
    ASSERT_TRUE(waitFor([&] { return statuses.contains(OvcActionManager::ExecFinished); }));
    EXPECT_TRUE(manager->isRemote());
    disconnect.trigger();
    ASSERT_TRUE(waitFor([&] { return !manager->isRemote(); }));
    EXPECT_EQ(statuses.last(), OvcActionManager::ExecDisconnected);
}

TEST_F(ManagerTest, TerminatingTheRealSimulatorNeverReportsFinished)
{
    const QString orva = QString(ORVA_BIN_DIR) + "/orva";
    ASSERT_TRUE(QFile::exists(orva));
    QTemporaryDir dir;
    QFile model(dir.filePath("long.lua"));
    model.open(QIODevice::WriteOnly);
    // The script spins for 30 s, long enough to be terminated midway. The mesh is a single hex8
    // cell whose list refers to the eight nodes by numbers from 1.
    model.write("Simulation{ name = 'long', description = 'runs until stopped' }\n"
                "StateVar{ id = 'T', description = 'Temperature', unit = 'degC' }\n"
                "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm',\n"
                "      stateVars = { 'T' }, nodeData = { {0,0,0}, {1,0,0}, {1,1,0}, {0,1,0}, {0,0,1}, {1,0,1}, {1,1,1}, {0,1,1} },\n"
                "      cellData = { { cellType = 'hex8', cellGroup = 'all', cellList = { {1,2,3,4,5,6,7,8} } } } }\n"
                "function ProcessScript()\n"
                "  local t0 = os.time()\n"
                "  while os.time() - t0 < 30 do end\n"
                "end\n");
    model.close();
    QSignalSpy finished(manager.get(), &OvcActionManager::localOrvaInitFinished);
    manager->asyncLocalOrvaInit(orva);
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    ASSERT_TRUE(manager->canExecLocalOrva());
    manager->setLocalOrvaModelFile(model.fileName());
    run.trigger();
    ASSERT_TRUE(waitFor([&] { return manager->isRemote(); }, 10000)) << log.toStdString();
    // Running again, now from the server: the model loaded and its script runs.
    ASSERT_TRUE(waitFor([&] { return statuses.size() >= 3 && statuses.last() == OvcActionManager::ExecRunning; }, 10000))
        << log.toStdString();
    // Covers a box that may open on termination; whether one did is not checked.
    ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok)});
    terminate.trigger();
    // Process and connection may end in either order, so both are awaited before the statuses are
    // judged.
    ASSERT_TRUE(processGone());
    ASSERT_TRUE(waitFor([&] { return !manager->isRemote(); }));
    EXPECT_FALSE(statuses.contains(OvcActionManager::ExecFinished));
    EXPECT_EQ(statuses.last(), OvcActionManager::ExecAborted);
}
