// The client against a stand-in server that writes frames by hand.

#include "CommTestUtils.h"

#include "OvCommClient.h"
#include "OvCommControlRequestMessage.h"
#include "OvCommHelloMessage.h"
#include "OvCommLogMessage.h"
#include "OvCommMessageTarget.h"
#include "OvCommRuleDataInfoMessage.h"
#include "OvCommRuleInfoMessage.h"
#include "OvCommSimInfoMessage.h"
#include "OvCommSimStatusMessage.h"
#include "OvCommTrackedIndexMessage.h"
#include "OvCommTrackedValuesMessage.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Joins a real client to a listening socket in the same thread. Nothing moves between them by
// itself: the client handles what it was sent only while a test waits on a spy, runs waitUntil()
// or calls receiveArrived(). SetUp() stops at the bare connection, so a test that needs the
// client's cache must call hello() first.
class CommClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system choose a free port, which is then read back for the client.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        client.connectToServer("127.0.0.1", server.serverPort(), 0);
        ASSERT_TRUE(waitUntil([this] { return server.hasPendingConnections(); }));
        peer = server.nextPendingConnection();
    }

    void send(const OvCommMessage& msg, unsigned clientId = 3)
    {
        // The id given here goes into the frame header. Tests that look at the client's own frames
        // expect to find the same id, 3, in them.
        OvCommServerMessageTarget target(clientId, peer);
        QString error;
        ASSERT_TRUE(msg.send(target, buffer, false, error));
        // Hands the bytes to the system at once, so that a test can go on to close the socket or
        // block in the client without returning to an event loop.
        peer->flush();
    }

    void hello(int options = ControlTerminate)
    {
        // The spy exists before the frame is sent, so the signal cannot be missed.
        QSignalSpy greeted(&client, &OvCommClient::serverConnected);
        send(OvCommHelloMessage("2.1.0 (date)", "4121 (stamp)", options));
        ASSERT_TRUE(greeted.wait(10000));
        ASSERT_TRUE(client.clientData());
    }

    // Sends a LOG and waits for it: everything sent before has been handled.
    void sync()
    {
        QSignalSpy logged(&client, &OvCommClient::logDataReceived);
        send(OvCommLogMessage(InfoLevel, "sync"));
        ASSERT_TRUE(logged.wait(10000));
    }

    QTcpServer server;
    // Owned by the server, as its child object.
    QTcpSocket* peer = nullptr;
    QByteArray buffer;
    OvCommClient client;
};

}  // namespace

TEST_F(CommClientTest, CachesSimulationInfoAndDescriptions)
{
    QSignalSpy status(&client, &OvCommClient::simulationStatusChanged);
    // Before HELLO there is no cache: ignored.
    send(OvCommSimStatusMessage(SimDone, QDateTime::currentDateTime()));
    EXPECT_EQ(client.simStatusStr(), "Idle");
    hello();
    // The status frame lies ahead of HELLO in the stream, so the client has passed it by now; a
    // count of 0 shows that it was dropped, not merely late.
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(client.version(), "2.1.0 (date)");
    EXPECT_EQ(client.revision(), "4121 (stamp)");
    // HELLO offered ControlTerminate alone, so the other two abilities must read as absent.
    EXPECT_TRUE(client.canTerminate());
    EXPECT_FALSE(client.canCancel());
    EXPECT_FALSE(client.logEnabled());
    auto data = client.clientData();
    EXPECT_TRUE(data->simRuleInfoAvailable()) << "0 received of 0";
    QSignalSpy info(data.data(), &OvCommClientData::simulationInfoAvailable);
    QSignalSpy ready(data.data(), &OvCommClientData::simulationRuleDataAvailable);
    QSignalSpy updated(data.data(), &OvCommClientData::simulationTrackedDataInfoUpdated);

    // Two different times, so that the check on simLoadingTime() can tell which message supplied
    // the value.
    const QDateTime loading(QDate(2024, 6, 10), QTime(9, 0), Qt::LocalTime);
    const QDateTime other(QDate(2020, 1, 1), QTime(9, 0), Qt::LocalTime);
    send(OvCommSimStatusMessage(SimLoading, loading));
    // Announces 2 rules and 3 tracked data, which makes 0 to 1 and 0 to 2 the valid ids. Rule 0 is
    // never described, and rule 2 as well as data 7 and -1 fall outside the tables.
    send(OvCommSimInfoMessage("sim", "desc", {"model.lua"}, other, QDateTime(), 2, 3));
    send(OvCommRuleInfoMessage(1, "r1", "second rule", "mesh", 2));
    send(OvCommRuleInfoMessage(2, "r2", "outside the table", "", 1));
    for (int id : {0, 1, 7, -1, 2})
        send(OvCommRuleDataInfoMessage(id, id == 0 ? 0 : 1, QString("s%1").arg(id), "", 1, "m", 1, 1, ""));
    sync();
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].value<OvCommSimulationStatus>(), SimLoading);
    EXPECT_EQ(info.count(), 1);
    EXPECT_EQ(data->simName(), "sim");
    EXPECT_EQ(data->simDescription(), "desc");
    EXPECT_EQ(data->simFiles(), QStringList{"model.lua"});
    EXPECT_EQ(data->simLoadingTime(), loading) << "the status time wins";
    EXPECT_TRUE(data->simRunningTime().isNull());
    EXPECT_TRUE(data->simInfoAvailable());
    ASSERT_EQ(data->simNumRules(), 2);
    // An entry that was never filled and one outside the table look alike to the caller: both have
    // id -1.
    EXPECT_EQ(data->simRuleInfo(0).id, -1);
    EXPECT_EQ(data->simRuleInfo(1).name, "r1");
    EXPECT_EQ(data->simRuleInfo(1).numDataSrcs, 2);
    EXPECT_EQ(data->simRuleInfo(2).id, -1);
    EXPECT_EQ(data->simRuleInfo(-1).id, -1);
    ASSERT_EQ(data->simNumTrackedData(), 3);
    EXPECT_EQ(data->simTrackedDataInfo(2).name, "s2");
    EXPECT_EQ(data->simTrackedDataInfo(3).id, -1);
    // One signal for the whole set, although ids outside the table arrived in between and rule 0
    // is still blank.
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(data->simRuleInfoAvailable());
    EXPECT_EQ(updated.count(), 0);

    // Data 1 is already known, so this second description counts as an update: it raises the
    // update signal with its id and does not announce the set again.
    send(OvCommRuleDataInfoMessage(1, 1, "renamed", "", 1, "kPa", 1, 1, ""));
    sync();
    ASSERT_EQ(updated.count(), 1);
    EXPECT_EQ(updated[0][0].toInt(), 1);
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(data->simTrackedDataInfo(1).unit, "kPa");
}

TEST_F(CommClientTest, HandsOnValuesAndIndices)
{
    hello();
    auto data = client.clientData();
    QSignalSpy values(data.data(), &OvCommClientData::trackedDataReceived);
    QSignalSpy index(data.data(), &OvCommClientData::trackedIndexDataAvailable);
    // Two pairs of different kinds in one frame, to show that the client hands on a single list,
    // in the order sent, with one elapsed time.
    OvCommTrackedValuesMessage batch(4, OvResultTrackedData(1.5, 2.5), 1200);
    batch.addValue(0, OvResultTrackedData(QString("phase 2")));
    send(batch);
    OvResultTrackedIndexData idx(OvResultTrackedIndexData::NodeIndex, 0);
    idx.addLine(OvResultTrackedIndexData::NodeLine, 41);
    send(OvCommTrackedIndexMessage(6, idx, 800));
    ASSERT_TRUE(waitUntil([&] { return values.count() == 1 && index.count() == 1; }));

    const auto list = values[0][0].value<QList<OvCommClientTrackedData>>();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, 4);
    EXPECT_EQ(list[0].values, QVector<double>({1.5, 2.5}));
    EXPECT_EQ(list[1].id, 0);
    EXPECT_EQ(list[1].text, "phase 2");
    EXPECT_TRUE(list[1].values.isEmpty());
    EXPECT_EQ(values[0][1].toLongLong(), 1200);

    EXPECT_EQ(index[0][0].toInt(), 6);
    const auto record = index[0][1].value<OvCommClientTrackedIndexData>();
    ASSERT_TRUE(record.isValid());
    EXPECT_EQ(record.numLines(), 1);
    // Indices count from 0 and texts from 1, so index 41 reads as node 42.
    EXPECT_EQ(record.lineStr(0), "Node 42");
    EXPECT_EQ(index[0][2].toLongLong(), 800);

    // Deep copies; an empty holder answers zeros.
    OvCommClientTrackedIndexData copy(record), empty;
    copy = empty;
    EXPECT_FALSE(copy.isValid());
    EXPECT_EQ(copy.numLines(), 0);
    EXPECT_EQ(copy.lineCoord(0), nullptr);
    EXPECT_TRUE(copy.lineStr(0).isEmpty());
    // The record must still hold its line after the copy made from it was overwritten with an
    // empty one; shared storage would show here.
    copy = record;
    EXPECT_EQ(copy.lineIndex(0), 41);
    // Data types and index types are numbered differently: data type 3 maps to 2, the value of
    // GaussIndex.
    EXPECT_EQ(OvCommClientTrackedIndexData::indexTypeFromDataType(3), 2);
}

TEST_F(CommClientTest, SendsOnlyPermittedControlRequests)
{
    client.sendControlRequest(ControlTerminate);  // before HELLO: options 0
    hello(ControlTerminate);
    // HELLO permitted terminate only, so this request must not reach the wire.
    client.sendControlRequest(ControlCancel);
    client.sendControlRequest(ControlTerminate);
    ASSERT_TRUE(waitUntil([this] { return peer->bytesAvailable() >= 13; }));
    // Waits a little for surplus bytes. A frame is 13 bytes long, so one refused request slipping
    // through would raise the total to 26.
    EXPECT_FALSE(waitUntil([this] { return peer->bytesAvailable() > 13; }, 100));
    // Size 13, type 8, client id 3 as learned from HELLO, command 4.
    EXPECT_EQ(peer->readAll(), hexBytes("00 00 00 0d 08 00 00 00 03 00 00 00 04"));
}

// Within the call, without the event loop: what the server sent up to its
// close, which ends the call at once; a server that stays open and silent
// holds it for the time-out, reported as nothing.
TEST_F(CommClientTest, ReceiveArrivedReadsUntilTheServerCloses)
{
    hello();
    QSignalSpy status(&client, &OvCommClient::simulationStatusChanged);
    QSignalSpy errors(&client, &OvCommClient::serverError);
    QSignalSpy gone(&client, &OvCommClient::serverDisconnected);
    QElapsedTimer held;
    held.start();
    client.receiveArrived(300);
    EXPECT_GE(held.elapsed(), 300);
    EXPECT_EQ(status.count() + errors.count() + gone.count(), 0);

    // Both frames and the close are under way before the client looks, so the single call below
    // has to deal with all of them.
    send(OvCommSimStatusMessage(SimCanceled, QDateTime::currentDateTime()));
    send(OvCommLogMessage(InfoLevel, "last"));
    peer->disconnectFromHost();
    // Not too late, since the client reads nothing before receiveArrived() runs.
    QSignalSpy logged(&client, &OvCommClient::logDataReceived);
    held.restart();
    client.receiveArrived(10000);
    EXPECT_LT(held.elapsed(), 5000) << "the close ends the wait";
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(client.simStatus(), SimCanceled);
    EXPECT_EQ(logged.count(), 1);
    EXPECT_EQ(gone.count(), 1);
    EXPECT_EQ(errors.count(), 0);
    client.receiveArrived(10000);  // closed: returns at once
    // The timer has run since before the first of the two calls, so the 5 seconds cover both.
    EXPECT_LT(held.elapsed(), 5000);
}

TEST_F(CommClientTest, ServerClosingMidFrameEndsTheConnection)
{
    hello();
    // Gives the client a status other than its initial one, to see below whether it survives the
    // disconnect.
    send(OvCommSimStatusMessage(SimRunning, QDateTime::currentDateTime()));
    QSignalSpy status(&client, &OvCommClient::simulationStatusChanged);
    ASSERT_TRUE(status.wait(10000));
    QSignalSpy gone(&client, &OvCommClient::serverDisconnected);
    QSignalSpy errors(&client, &OvCommClient::serverError);
    auto data = client.clientData();
    QSignalSpy values(data.data(), &OvCommClientData::trackedDataReceived);
    QByteArray frame;
    OvCommTrackedValuesMessage(1, OvResultTrackedData(1.0), 0).serialise(frame);
    // The full frame has 9 + 12 + 17 = 38 bytes. With 35 of them the client goes on waiting for
    // the last 3 until the close arrives, so the batch must be neither delivered nor reported as
    // an error.
    peer->write(frame.left(frame.size() - 3));
    peer->flush();
    peer->disconnectFromHost();
    ASSERT_TRUE(gone.wait(10000));
    EXPECT_EQ(values.count(), 0);
    EXPECT_EQ(errors.count(), 0);
    // The cached data and the version go with the connection, but the last status stays readable.
    EXPECT_FALSE(client.clientData());
    EXPECT_TRUE(client.version().isEmpty());
    EXPECT_EQ(client.simStatus(), SimRunning);
}

TEST_F(CommClientTest, MalformedFrameIsReportedAndCloses)
{
    hello();
    QSignalSpy errors(&client, &OvCommClient::serverError);
    // Size 14 is true to the bytes sent. The 4 bytes after the status are too few for a time, yet
    // the message must name the status, not the missing data.
    peer->write(hexBytes("00 00 00 0e 02 00 00 00 03 00 00 00 00 00"));  // status 0
    ASSERT_TRUE(errors.wait(10000));
    EXPECT_EQ(errors[0][0].toString(),
              "Unexpected error parsing 'SIMSTATUS' message: Unexpected simulation status. Connection closed.");
    // Polled, because the cache may go only after the error signal has been raised.
    EXPECT_TRUE(waitUntil([this] { return !client.clientData(); }));
}

TEST(CommClient, RefusedConnectionReportsRefusalThenTimeOut)
{
    quint16 port = 0;
    {
        // Borrows a free port and gives it up at the end of the block, which leaves a number on
        // which nothing is expected to listen.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    OvCommClient client;
    QSignalSpy errors(&client, &OvCommClient::serverError);
    client.connectToServer("127.0.0.1", port, 300);
    // Two reports are due: the refusal itself, then the time-out after 300 ms, which repeats the
    // last socket error.
    ASSERT_TRUE(waitUntil([&] { return errors.count() >= 2; }));
    EXPECT_EQ(errors[0][0].toString(), "Connection refused");
    EXPECT_EQ(errors[1][0].toString(), "Connection to server timed out. Last error: Connection refused");
    EXPECT_EQ(OvCommClient::simStatusStr(SimCanceled), "Canceled");
}

TEST(CommClient, SilentServerAfterConnectingIsAwaitedWithoutLimit)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    OvCommClient client;
    QSignalSpy errors(&client, &OvCommClient::serverError);
    client.connectToServer("127.0.0.1", silent.serverPort(), 200);
    ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }));
    // The connection stopped the timer: no time-out once 200 ms have passed.
    EXPECT_FALSE(errors.wait(500));
    EXPECT_FALSE(client.clientData());
    client.sendControlRequest(ControlCancel);  // no HELLO, no options: nothing sent
    // Declared after its parent, the server, and therefore deleted before it.
    std::unique_ptr<QTcpSocket> peer(silent.nextPendingConnection());
    EXPECT_FALSE(waitUntil([&] { return peer->bytesAvailable() > 0; }, 100));
}
