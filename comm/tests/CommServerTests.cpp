// The server on its own thread, met by raw loopback sockets that decode the
// frames themselves, and by a child process for terminate requests.

#include "CommTestUtils.h"

#include "OvCommClient.h"
#include "OvCommControlRequestMessage.h"
#include "OvCommHelloMessage.h"
#include "OvCommLogMessage.h"
#include "OvCommMessageTarget.h"
#include "OvCommRuleDataInfoMessage.h"
#include "OvCommRuleInfoMessage.h"
#include "OvCommServer.h"
#include "OvCommSimInfoMessage.h"
#include "OvCommSimStatusMessage.h"
#include "OvCommSimulationInfoSource.h"
#include "OvCommTrackedIndexMessage.h"
#include "OvCommTrackedValuesMessage.h"

#include "log/OvLog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QNetworkInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Collects the texts of "orva.server" records from any thread; the log's
// own handler still runs behind it.
class ServerLog
{
public:
    ServerLog()
    {
        OvLogInit();
        OvSetConsoleLogging(false);
        QMutexLocker lock(&mutex());
        texts().clear();
        previous() = qInstallMessageHandler(&ServerLog::handler);
    }
    ~ServerLog() { qInstallMessageHandler(previous()); }

    bool contains(const QString& text) const
    {
        QMutexLocker lock(&mutex());
        return texts().contains(text);
    }
    bool waitFor(const QString& text) const
    {
        return waitUntil([&] { return contains(text); });
    }

private:
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& texts()
    {
        static QStringList t;
        return t;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler p = nullptr;
        return p;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (context.category && QByteArray(context.category).startsWith("orva.server")) {
            QMutexLocker lock(&mutex());
            texts().append(text);
        }
        if (previous())
            previous()(type, context, text);
    }
};

class FakeSimulation : public OvCommSimulationInfoSource
{
public:
    QString name() const override { return "dam"; }
    QString description() const override { return "a dam on soft soil"; }
    QStringList loadedFiles() const override { return {"dam.lua", "mesh.nf"}; }
    int numMonitorRules() const override { return 2; }
    int numMonitorDataSrcs() const override { return 3; }
    OvCommRuleDescription monitorRule(int i) const override
    {
        return {i, QString("rule%1").arg(i), "", i == 0 ? "soil" : "", i + 1};
    }
    OvCommDataSrcDescription dataSrcInfo(int rule, int j) const override
    {
        return {rule + j, QString("src%1.%2").arg(rule).arg(j), "", 0, "m", 1, 1, "%g"};
    }
    QMutex* monitoringMutex() const override { return &_mutex; }

private:
    mutable QMutex _mutex;
};

// A monitor stand-in that decodes every frame it gets.
class RawClient
{
public:
    explicit RawClient(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(10000);
    }
    // Waits until n messages arrived in total; returns them all.
    const std::vector<std::unique_ptr<OvCommMessage>>& collect(size_t n, int timeoutMs = 10000)
    {
        waitUntil(
            [&] {
                QString error;
                while (OvCommMessage* msg = OvCommMessage::receive(&socket, error))
                    messages.emplace_back(msg);
                return messages.size() >= n || !error.isEmpty();
            },
            timeoutMs);
        return messages;
    }
    std::vector<int> types() const
    {
        std::vector<int> out;
        for (const auto& m : messages)
            out.push_back(m->type());
        return out;
    }
    void send(const OvCommMessage& msg, unsigned clientId)
    {
        OvCommServerMessageTarget target(clientId, &socket);
        QByteArray buffer;
        QString error;
        msg.send(target, buffer, false, error);
        socket.flush();
    }

    QTcpSocket socket;
    std::vector<std::unique_ptr<OvCommMessage>> messages;
};

quint16 listeningPort(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("port = "))
            return quint16(line.mid(7).toUInt());
    return 0;
}

OvResultTrackedIndexData nodeIndex(int node)
{
    OvResultTrackedIndexData index(OvResultTrackedIndexData::NodeIndex, 0);
    index.addLine(OvResultTrackedIndexData::NodeLine, node);
    return index;
}

struct ServerFixture
{
    explicit ServerFixture(int options, const QString& address = "localhost")
    {
        file = dir.filePath("server.lua");
        started = server.initServerThread(options, address, 0, file, true);
        port = listeningPort(file);
    }
    ServerLog log;
    QTemporaryDir dir;
    QString file;
    OvCommServer server;
    bool started = false;
    quint16 port = 0;
};

}  // namespace

TEST(CommServer, NewClientsCatchUpInOrderWithFreshIds)
{
    ServerFixture f(0);
    ASSERT_TRUE(f.started);
    QFile file(f.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QString("-- Orva monitor server connection information:\nip = '127.0.0.1'\nport = %1\n")
                                  .arg(f.port)
                                  .toLocal8Bit());

    auto first = std::make_unique<RawClient>(f.port);
    ASSERT_EQ(first->collect(1).size(), 1u);
    EXPECT_EQ(first->messages[0]->type(), HelloMessage);
    EXPECT_EQ(first->messages[0]->clientId(), 1u);
    EXPECT_TRUE(f.server.waitForFirstConnection(0));

    FakeSimulation sim;
    f.server.setSimulationStatus(SimLoading);
    f.server.setSimulationInfo(&sim);
    f.server.setSimulationStatus(SimRunning);
    f.server.monitoredIndexChanged(1, nodeIndex(5));
    f.server.monitoredIndexChanged(0, nodeIndex(6));
    f.server.monitoredIndexChanged(1, nodeIndex(7));
    // HELLO, SIMSTATUS, SIMINFO, 2 RULEINFO + 3 RULEDATAINFO, SIMSTATUS, 3 TRACKEDINDEX.
    EXPECT_EQ(first->collect(12).size(), 12u);

    RawClient second(f.port);
    ASSERT_EQ(second.collect(10).size(), 10u);
    const std::vector<int> expected{HelloMessage,    SimStatusMessage,    SimInfoMessage,      RuleInfoMessage,
                                    RuleDataInfoMessage, RuleInfoMessage, RuleDataInfoMessage, RuleDataInfoMessage,
                                    TrackedIndexMessage, TrackedIndexMessage};
    EXPECT_EQ(second.types(), expected);
    for (const auto& msg : second.messages)
        EXPECT_EQ(msg->clientId(), 2u) << msg->typeStr();
    const auto& status = static_cast<const OvCommSimStatusMessage&>(*second.messages[1]);
    EXPECT_EQ(status.status(), SimRunning);
    EXPECT_EQ(status.time().timeSpec(), Qt::LocalTime);
    const auto& info = static_cast<const OvCommSimInfoMessage&>(*second.messages[2]);
    EXPECT_EQ(info.name(), "dam");
    EXPECT_EQ(info.loadedFiles(), QStringList({"dam.lua", "mesh.nf"}));
    EXPECT_FALSE(info.loadingTime().isNull());
    EXPECT_FALSE(info.runningTime().isNull());
    EXPECT_EQ(info.numResultRules(), 2);
    EXPECT_EQ(info.numResultDataSrcs(), 3);
    const auto& rule = static_cast<const OvCommRuleInfoMessage&>(*second.messages[3]);
    EXPECT_EQ(rule.name(), "rule0");
    EXPECT_EQ(rule.meshName(), "soil");
    const auto& src = static_cast<const OvCommRuleDataInfoMessage&>(*second.messages[7]);
    EXPECT_EQ(src.id(), 2);
    EXPECT_EQ(src.ruleId(), 1);
    EXPECT_EQ(src.name(), "src1.1");
    // The newest index frame of each rule, in rule order.
    const auto& index0 = static_cast<const OvCommTrackedIndexMessage&>(*second.messages[8]);
    const auto& index1 = static_cast<const OvCommTrackedIndexMessage&>(*second.messages[9]);
    EXPECT_EQ(index0.ruleId(), 0);
    EXPECT_EQ(index1.ruleId(), 1);
    EXPECT_EQ(index1.indexValue().lineIndex(0), 7);

    first.reset();
    ASSERT_TRUE(f.log.waitFor("Client 1 was disconnected from the server"));
    RawClient third(f.port);
    ASSERT_EQ(third.collect(10).size(), 10u);
    for (const auto& msg : third.messages)
        EXPECT_EQ(msg->clientId(), 3u);
    EXPECT_TRUE(f.server.waitForFirstConnection(0));
}

TEST(CommServer, BatchesValuesUntilDone)
{
    ServerFixture f(0);
    ASSERT_TRUE(f.started);
    RawClient client(f.port);
    ASSERT_EQ(client.collect(1).size(), 1u);
    f.server.monitoredValueChanged(3, OvResultTrackedData(1.0), true);
    f.server.monitoredValueChanged(4, OvResultTrackedData(QString("x")), true);
    f.server.monitoredValueChangedDone();
    f.server.monitoredValueChangedDone();  // nothing pending
    f.server.monitoredValueChanged(5, OvResultTrackedData(2.0, 3.0), false);
    f.server.monitoredAttributeInfoChanged(5, 0, "n", "d", 0, "kPa", 1, 2, "%g");
    ASSERT_EQ(client.collect(4).size(), 4u);
    EXPECT_FALSE(waitUntil([&] { return client.collect(5, 0).size() > 4; }, 200));
    const auto& batch = static_cast<const OvCommTrackedValuesMessage&>(*client.messages[1]);
    ASSERT_EQ(batch.numTrackedValues(), 2);
    EXPECT_EQ(batch.trackedId(0), 3);
    EXPECT_EQ(batch.trackedValue(1).text, "x");
    EXPECT_EQ(batch.elapsedTime(), 0) << "no run timer before Running";
    const auto& single = static_cast<const OvCommTrackedValuesMessage&>(*client.messages[2]);
    ASSERT_EQ(single.numTrackedValues(), 1);
    EXPECT_EQ(single.trackedId(0), 5);
    const auto& data = static_cast<const OvCommRuleDataInfoMessage&>(*client.messages[3]);
    EXPECT_EQ(data.unit(), "kPa");
    EXPECT_EQ(data.ncol(), 2);
}

TEST(CommServer, ControlRequestsNeedTheirOption)
{
    for (int options : {ControlTerminate, ControlCancel}) {
        SCOPED_TRACE(options);
        ServerFixture f(options);
        ASSERT_TRUE(f.started);
        std::atomic<int> cancels{0};
        QObject::connect(&f.server, &OvCommServer::cancelRequested, [&cancels] { cancels++; });
        RawClient client(f.port);
        ASSERT_EQ(client.collect(1).size(), 1u);
        client.send(OvCommControlRequestMessage(ControlCancel), 1);
        client.send(OvCommControlRequestMessage(ControlLogForwarding), 1);
        client.send(OvCommLogMessage(InfoLevel, "from a client"), 1);
        ASSERT_TRUE(f.log.waitFor("Unexpected message 'LOG' received from client 1."));
        EXPECT_TRUE(f.log.contains("Unexpected control request '1' received from client 1."));
        EXPECT_EQ(cancels.load(), options == ControlCancel ? 1 : 0);
        EXPECT_EQ(f.log.contains("Server received a CANCELATION request from client 1."), options == ControlCancel);
        EXPECT_EQ(client.socket.state(), QAbstractSocket::ConnectedState);
    }
}

TEST(CommServer, MisbehavingClientsAreDroppedAndOthersServed)
{
    ServerFixture f(ControlCancel);
    ASSERT_TRUE(f.started);
    std::atomic<int> cancels{0};
    QObject::connect(&f.server, &OvCommServer::cancelRequested, [&cancels] { cancels++; });
    {
        RawClient partial(f.port);
        ASSERT_EQ(partial.collect(1).size(), 1u);
        partial.socket.write(hexBytes("00 00 00 0d 08 00"));
        partial.socket.flush();
    }
    ASSERT_TRUE(f.log.waitFor("Client 1 was disconnected from the server"));
    EXPECT_EQ(cancels.load(), 0);

    RawClient oversized(f.port);
    ASSERT_EQ(oversized.collect(1).size(), 1u);
    EXPECT_EQ(oversized.messages[0]->clientId(), 2u);
    oversized.socket.write(hexBytes("7f ff ff ff 08 00 00 00 02"));
    ASSERT_TRUE(waitUntil([&] { return oversized.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(f.log.waitFor("Frame size (2147483647) out of range. Connection closed."));

    RawClient next(f.port);
    ASSERT_EQ(next.collect(1).size(), 1u);
    next.send(OvCommControlRequestMessage(ControlCancel), 3);
    ASSERT_TRUE(waitUntil([&] { return cancels.load() == 1; }));
}

TEST(CommServer, AddressesAndStartFailures)
{
    {
        ServerFixture f(0, "");
        ASSERT_TRUE(f.started);
        bool haveIpv4 = false;
        for (const QHostAddress& a : QNetworkInterface::allAddresses())
            haveIpv4 = haveIpv4 || (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback());
        QFile file(f.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().contains("addresses = { '"), haveIpv4);
        RawClient client(f.port);  // every interface includes the loopback
        EXPECT_EQ(client.collect(1).size(), 1u);
    }
    ServerFixture bad(0, "not-an-address");
    EXPECT_FALSE(bad.started);
    EXPECT_TRUE(bad.log.contains(
        "Invalid server address: [not-an-address].  The monitor server could not be initialized.\n"));
    EXPECT_FALSE(QFile::exists(bad.file));
    EXPECT_FALSE(bad.server.waitForFirstConnection(0));
}

TEST(CommServer, ForwardedLogsDoNotFeedThemselves)
{
    ServerFixture f(ControlLogForwarding);
    ASSERT_TRUE(f.started);
    OvSetLogLevels(OvLogRuleList{{"*", true}});
    RawClient client(f.port);
    ASSERT_EQ(client.collect(1).size(), 1u);
    ASSERT_TRUE(f.log.waitFor(QString("Connection estabilished with client 1 at: localhost:%1")
                                  .arg(client.socket.localPort())));
    const auto lastLogHas = [&client](const QString& text) {
        const OvCommMessage& last = *client.messages.back();
        return last.type() == LogMessage && static_cast<const OvCommLogMessage&>(last).logMessage().contains(text);
    };
    // Forwarding is on once the greeting is done; the wait for the LOG below
    // shows it.
    OvLogCategory logger("test.forward");
    int probes = 0;
    waitUntil([&] {
        logger.log(InfoLevel, QString("probe <%1>").arg(++probes));
        return client.collect(2, 50).size() >= 2;
    });
    ASSERT_GE(client.messages.size(), 2u);
    // Records arrive in the order they were made: once the last probe is in,
    // none is on the way.
    const QString lastProbe = QString("probe <%1>").arg(probes);
    ASSERT_TRUE(waitUntil([&] {
        client.collect(client.messages.size() + 1, 0);
        return lastLogHas(lastProbe);
    })) << probes << " probes";
    const size_t logs = client.messages.size();
    logger.log(InfoLevel, "the record");
    ASSERT_EQ(client.collect(logs + 1).size(), logs + 1);
    EXPECT_FALSE(waitUntil([&] { return client.collect(logs + 2, 0).size() > logs + 1; }, 500));
    EXPECT_TRUE(lastLogHas("the record"));
    OvSetLogLevels(OvLogRuleList{});
}

TEST(CommServer, ClientThatDoesNotReadIsDisconnected)
{
    ServerFixture f(ControlLogForwarding);
    ASSERT_TRUE(f.started);
    OvSetLogLevels(OvLogRuleList{{"test.*", true}, {"orva.server.*", true}});
    QTcpSocket idle;
    idle.setReadBufferSize(1);
    idle.connectToHost(QHostAddress::LocalHost, f.port);
    ASSERT_TRUE(idle.waitForConnected(10000));
    ASSERT_TRUE(f.server.waitForFirstConnection(10000));
    ASSERT_TRUE(f.log.waitFor(QString("Connection estabilished with client 1 at: localhost:%1").arg(idle.localPort())));
    OvLogCategory logger("test.flood");
    const QString text(5000, QChar('x'));  // 10 KB on the wire
    for (int i = 0; i < 10000 && !f.log.contains("Client 1 is not reading. Connection closed."); i++)
        logger.log(InfoLevel, text);
    EXPECT_TRUE(f.log.waitFor("Client 1 is not reading. Connection closed."));
    OvSetLogLevels(OvLogRuleList{});
}

// The status sent last, just before the simulator ends, reaches a reading
// client every time; a client that never reads does not hold the exit.
TEST(CommServer, FinalStatusReachesClientsBeforeTheServerEnds)
{
    for (int run = 0; run < 20; run++) {
        auto f = std::make_unique<ServerFixture>(ControlLogForwarding);
        ASSERT_TRUE(f->started);
        RawClient client(f->port);
        ASSERT_EQ(client.collect(1).size(), 1u);
        f->server.setSimulationStatus(SimRunning);
        f->server.setSimulationStatus(SimDone);
        f.reset();
        bool done = false;
        for (int wait = 0; wait < 50 && !done; wait++) {
            client.collect(client.messages.size() + 1, 100);
            for (const auto& m : client.messages)
                if (m->type() == SimStatusMessage)
                    done = static_cast<const OvCommSimStatusMessage&>(*m).status() == SimDone;
        }
        ASSERT_TRUE(done) << "run " << run;
    }

    auto f = std::make_unique<ServerFixture>(0);
    ASSERT_TRUE(f->started);
    QTcpSocket idle;
    idle.setReadBufferSize(1);
    idle.connectToHost(QHostAddress::LocalHost, f->port);
    ASSERT_TRUE(idle.waitForConnected(10000));
    ASSERT_TRUE(f->server.waitForFirstConnection(10000));
    for (int i = 0; i < 40; i++)
        f->server.setSimulationStatus(SimRunning);
    QElapsedTimer clock;
    clock.start();
    f.reset();
    EXPECT_LT(clock.elapsed(), 10000);
}

// The monitor's client against the server, as the driver and the monitor
// program use them.
TEST(CommServer, ClientAndServerEndToEnd)
{
    ServerFixture f(ControlLogForwarding | ControlCancel);
    ASSERT_TRUE(f.started);
    std::atomic<int> cancels{0};
    QObject::connect(&f.server, &OvCommServer::cancelRequested, [&cancels] { cancels++; });
    FakeSimulation sim;
    f.server.setSimulationStatus(SimLoading);
    f.server.setSimulationInfo(&sim);

    OvCommClient client;
    QSignalSpy greeted(&client, &OvCommClient::serverConnected);
    QSignalSpy status(&client, &OvCommClient::simulationStatusChanged);
    QSignalSpy logs(&client, &OvCommClient::logDataReceived);
    QSignalSpy errors(&client, &OvCommClient::serverError);
    client.connectToServer("127.0.0.1", f.port, 5000);
    ASSERT_TRUE(greeted.wait(10000));
    EXPECT_TRUE(client.canCancel());
    EXPECT_FALSE(client.canTerminate());
    EXPECT_TRUE(client.logEnabled());
    EXPECT_TRUE(client.version().endsWith(")"));
    auto data = client.clientData();
    ASSERT_TRUE(data);
    QSignalSpy values(data.data(), &OvCommClientData::trackedDataReceived);
    QSignalSpy index(data.data(), &OvCommClientData::trackedIndexDataAvailable);
    ASSERT_TRUE(waitUntil([&] { return data->simNumTrackedData() == 3 && data->simRuleInfoAvailable(); }));
    EXPECT_EQ(data->simName(), "dam");
    EXPECT_EQ(data->simRuleInfo(1).name, "rule1");
    EXPECT_EQ(data->simTrackedDataInfo(2).name, "src1.1");
    EXPECT_EQ(client.simStatus(), SimLoading);

    f.server.setSimulationStatus(SimRunning);
    f.server.monitoredIndexChanged(0, nodeIndex(2));
    f.server.monitoredValueChanged(0, OvResultTrackedData(4.0), false);
    ASSERT_TRUE(waitUntil([&] { return values.count() == 1 && index.count() == 1; }));
    EXPECT_EQ(client.simStatus(), SimRunning);
    EXPECT_FALSE(data->simRunningTime().isNull());
    EXPECT_EQ(values[0][0].value<QList<OvCommClientTrackedData>>()[0].values, QVector<double>{4.0});

    OvSetLogLevels(OvLogRuleList{{"test.*", true}});
    OvLogCategory logger("test.monitor");
    logger.log(WarningLevel, "settlement above limit");
    auto warned = [&logs] {
        for (const auto& args : logs)
            if (args[1].toString().contains("settlement above limit"))
                return args[0].toInt() == int(WarningLevel);
        return false;
    };
    EXPECT_TRUE(waitUntil(warned));
    OvSetLogLevels(OvLogRuleList{});

    client.sendControlRequest(ControlCancel);
    ASSERT_TRUE(waitUntil([&] { return cancels.load() == 1; }));
    QSignalSpy gone(&client, &OvCommClient::serverDisconnected);
    client.disconnectFromServer();
    ASSERT_TRUE(waitUntil([&] { return gone.count() == 1; }));
    EXPECT_TRUE(f.log.waitFor("Client 1 was disconnected from the server"));
    EXPECT_EQ(errors.count(), 0);
}

// Run in a child process by the test below: sends itself a terminate
// request and returns normally when the process survives it.
TEST(CommServerTerminate, Child)
{
    const QByteArray logFile = qgetenv("ORVA_COMM_TERMINATE_LOG");
    if (logFile.isEmpty())
        GTEST_SKIP() << "runs as a child of TerminateEndsTheProcessAsFailed";
    const int options = qEnvironmentVariableIntValue("ORVA_COMM_TERMINATE_OPTIONS");
    OvLogInit();
    OvSetConsoleLogging(false);
    OvSetLogLevels(OvLogRuleList{{"orva.server.*", true}});
    OvSetLogFile(QString::fromLocal8Bit(logFile), false, OvPanicLogger());
    const QString serverFile = QString::fromLocal8Bit(logFile) + ".server.lua";
    OvCommServer server;
    ASSERT_TRUE(server.initServerThread(options, "localhost", 0, serverFile, true));
    RawClient client(listeningPort(serverFile));
    ASSERT_EQ(client.collect(1).size(), 1u);
    client.send(OvCommControlRequestMessage(ControlTerminate), 1);
    waitUntil([&] { return client.socket.state() != QAbstractSocket::ConnectedState; }, 1000);
}

TEST(CommServerTerminate, TerminateEndsTheProcessAsFailed)
{
    for (int options : {ControlTerminate, ControlCancel}) {
        SCOPED_TRACE(options);
        QTemporaryDir dir;
        const QString logFile = dir.filePath("run.log");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVA_COMM_TERMINATE_LOG", logFile);
        env.insert("ORVA_COMM_TERMINATE_OPTIONS", QString::number(options));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CommServerTerminate.Child"});
        ASSERT_TRUE(child.waitForFinished(30000));
        QFile log(logFile);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const bool terminated = log.readAll().contains("Server received a TERMINATION request from client 1.");
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        if (options == ControlTerminate) {
            EXPECT_EQ(child.exitCode(), 255);
            EXPECT_TRUE(terminated);
        } else {
            EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
            EXPECT_FALSE(terminated);
        }
    }
}
