// Frames of all nine messages against bytes worked out by hand from the
// version-18 layout, their round trips, and the receiver's refusals.

#include "CommTestUtils.h"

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

#include <QBuffer>
#include <QDataStream>
#include <QTimeZone>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Sends msg as the frame of client 1 from a to b and returns the bytes b got.
QByteArray wireBytes(LoopbackPair& pair, const OvCommMessage& msg, QByteArray* buffer = nullptr)
{
    // A caller that wants to see the send buffer passes its own; otherwise this one serves for the
    // call.
    QByteArray own;
    QByteArray& buf = buffer ? *buffer : own;
    OvCommServerMessageTarget target(1, pair.a.get());
    QString error;
    EXPECT_TRUE(msg.send(target, buf, false, error)) << error.toStdString();
    // After send() the buffer holds the frame as written, so its size tells how many bytes to wait
    // for.
    EXPECT_TRUE(waitUntil([&] { return pair.b->bytesAvailable() >= buf.size(); }));
    return pair.b->readAll();
}

// Sends msg over a real socket pair, receives it and returns the decoded copy for the caller to
// compare field by field. What all messages share is checked here: the type, the client id and
// that the frame was used up exactly. The result is null when nothing was decoded, so callers
// assert it before use.
template <typename T>
std::unique_ptr<T> roundTrip(const T& msg)
{
    LoopbackPair pair;
    EXPECT_TRUE(pair.ok());
    QByteArray buffer;
    // An id other than the 0 that a fresh message carries, so that the check below proves it came
    // from the frame.
    OvCommServerMessageTarget target(7, pair.a.get());
    QString error;
    EXPECT_TRUE(msg.send(target, buffer, false, error));
    EXPECT_TRUE(waitUntil([&] { return pair.b->bytesAvailable() >= buffer.size(); }));
    std::unique_ptr<OvCommMessage> got(OvCommMessage::receive(pair.b.get(), error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_NE(got, nullptr);
    if (!got)
        return nullptr;
    EXPECT_EQ(got->type(), static_cast<const OvCommMessage&>(msg).type());  // RULEDATAINFO hides type()
    EXPECT_EQ(got->clientId(), 7u);
    EXPECT_EQ(pair.b->bytesAvailable(), 0);
    T* typed = dynamic_cast<T*>(got.get());
    EXPECT_NE(typed, nullptr);
    // Ownership passes to the typed pointer returned below, so the message is not deleted twice.
    got.release();
    return std::unique_ptr<T>(typed);
}

// A frame around payload; size -1 keeps the true size.
QByteArray makeFrame(int type, const QByteArray& payload, qint64 size = -1, quint32 clientId = 1)
{
    // The header is 9 bytes, all big-endian: the size in 4, the type in 1, the client id in 4. The
    // size counts the header too.
    QByteArray frame(9, '\0');
    // As -1 asks for the true size, a frame that should announce -1 is given 0xffffffff instead,
    // which the cast to qint32 turns into -1.
    qToBigEndian<qint32>(qint32(size < 0 ? 9 + payload.size() : size), frame.data());
    frame[4] = char(type);
    qToBigEndian<quint32>(clientId, frame.data() + 5);
    return frame + payload;
}

// Lets a test write any fields it likes, including ones that the message classes would not
// produce, and returns the bytes without a header.
template <typename F>
QByteArray payload(F write)
{
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    QDataStream stream(&device);
    // The stream version fixes how Qt writes types such as QDateTime, so it must agree with the
    // version 18 layout that the messages use.
    stream.setVersion(QDataStream::Qt_5_12);
    write(stream);
    return bytes;
}

OvResultTrackedIndexData gaussSetIndex()
{
    // 8 integration-point lines followed by 2 point lines.
    OvResultTrackedIndexData index(OvResultTrackedIndexData::GaussIndex, 3);
    for (int ip = 0; ip < 8; ip++)
        index.addLine(OvResultTrackedIndexData::CellIpLine, 4, ip);
    index.addLine(OvResultTrackedIndexData::CellPointLine, 4, arma::vec{0.5, 1.25, 0.0});
    index.addLine(OvResultTrackedIndexData::PointLine, 0, arma::vec{1.0, 2.0, 3.0});
    return index;
}

// One integration-point line (cell 4, ip 1) and one 2-d point line.
OvResultTrackedIndexData twoLineIndex()
{
    // Here firstIpLine is 0 and firstCoordLine is 1, the two values that follow the dimension in
    // the expected bytes.
    OvResultTrackedIndexData index(OvResultTrackedIndexData::GaussIndex, 2);
    index.addLine(OvResultTrackedIndexData::CellIpLine, 4, 1);
    index.addLine(OvResultTrackedIndexData::PointLine, 0, arma::vec{0.5, 2.0});
    return index;
}

}  // namespace

// Pins the wire format down independently of the code that reads it; a round trip alone would not
// notice a change made to saving and loading alike.
TEST(CommFrames, BytesMatchTheLayout)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.ok());
    // UTC keeps the bytes the same in any time zone. Noon is 43,200,000 ms, or 02 93 2e 00, and
    // the final 01 of a time marks UTC.
    const QDateTime noon(QDate(2024, 6, 10), QTime(12, 0), Qt::UTC);
    // The first 4 bytes can be checked by addition. TRACKEDVALUES has 9 of header, 12 for time and
    // count, 9 for the pair's id, flag and list count, and 16 for two doubles: 46, or 2e.
    // TRACKEDINDEX has 9 + 25 of fixed fields + 12 of lines + 6 of integration points + 20 of
    // coordinates: 72, or 48.
    const struct {
        std::unique_ptr<OvCommMessage> msg;
        const char* hex;
    } cases[] = {
        {std::make_unique<OvCommControlRequestMessage>(ControlCancel), "00 00 00 0d 08 00 00 00 01 00 00 00 02"},
        {std::make_unique<OvCommLogMessage>(InfoLevel, "hi"),
         "00 00 00 12 01 00 00 00 01 02 00 00 00 04 00 68 00 69"},
        {std::make_unique<OvCommSimStatusMessage>(SimRunning, noon),
         "00 00 00 17 02 00 00 00 01 02 00 00 00 00 00 25 8b 38 02 93 2e 00 01"},
        {std::make_unique<OvCommTrackedValuesMessage>(3, OvResultTrackedData(1.0, 2.5), 1500),
         "00 00 00 2e 07 00 00 00 01 00 00 00 00 00 00 05 dc 00 00 00 01 00 00 00 03 00 00 00 00 02"
         " 3f f0 00 00 00 00 00 00 40 04 00 00 00 00 00 00"},
        // Strings: byte count, then UTF-16BE; the protocol version "1.1" first.
        {std::make_unique<OvCommHelloMessage>("2.1", "7", 3),
         "00 00 00 27 00 00 00 00 01 00 00 00 06 00 31 00 2e 00 31 00 00 00 06 00 32 00 2e 00 31"
         " 00 00 00 02 00 37 00 00 00 03"},
        // A string list: its count, then the strings; times as Julian day, ms, spec.
        {std::make_unique<OvCommSimInfoMessage>("s", "d", QStringList{"a"}, noon, noon, 1, 2),
         "00 00 00 41 03 00 00 00 01 00 00 00 02 00 73 00 00 00 02 00 64 00 00 00 01 00 00 00 02 00 61"
         " 00 00 00 00 00 25 8b 38 02 93 2e 00 01 00 00 00 00 00 25 8b 38 02 93 2e 00 01"
         " 00 00 00 01 00 00 00 02"},
        {std::make_unique<OvCommRuleInfoMessage>(2, "r", "d", "m", 3),
         "00 00 00 23 04 00 00 00 01 00 00 00 02 00 00 00 02 00 72 00 00 00 02 00 64 00 00 00 02 00 6d"
         " 00 00 00 03"},
        {std::make_unique<OvCommRuleDataInfoMessage>(5, 2, "p", "d", 1, "m", 2, 3, "g"),
         "00 00 00 35 05 00 00 00 01 00 00 00 05 00 00 00 02 00 00 00 02 00 70 00 00 00 02 00 64"
         " 00 00 00 01 00 00 00 02 00 6d 00 00 00 02 00 00 00 03 00 00 00 02 00 67"},
        // Lines pack the kind in the top 3 bits: ip line (3) of cell 4, point line (5);
        // then the ip list (qint16) and the 2-d point.
        {std::make_unique<OvCommTrackedIndexMessage>(2, twoLineIndex(), 1500),
         "00 00 00 48 06 00 00 00 01 00 00 00 02 00 00 00 00 00 00 05 dc 02 00 00 00 02 00 00 00 00"
         " 00 00 00 01 00 00 00 02 60 00 00 04 a0 00 00 00 00 00 00 01 00 01"
         " 00 00 00 02 3f e0 00 00 00 00 00 00 40 00 00 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        QByteArray buffer;
        // Compared as spaced hex text, so that a failure prints bytes one can read against the
        // table.
        EXPECT_EQ(wireBytes(pair, *c.msg, &buffer).toHex(' '), hexBytes(c.hex).toHex(' ')) << c.msg->typeStr();
        EXPECT_EQ(buffer, hexBytes(c.hex)) << "the buffer keeps the frame of the last target";
    }
}

TEST(CommFrames, SendServesEveryTargetAndOnlyWhenAsked)
{
    LoopbackPair one, two;
    ASSERT_TRUE(one.ok() && two.ok());
    // Maps client ids to the sockets on which they are reached.
    OvCommClientMap clients{{3, one.a.get()}, {5, two.a.get()}};
    OvCommControlRequestMessage msg(ControlTerminate);
    QString error;

    // A recognisable content shows whether send() wrote to the buffer at all.
    QByteArray buffer("untouched");
    OvCommClientMap none;
    OvCommAllClientsMessageTarget empty(none);
    // With no target and no request for the bytes, the message is not even serialised, and that
    // still counts as success.
    EXPECT_TRUE(msg.send(empty, buffer, false, error));
    EXPECT_EQ(buffer, QByteArray("untouched"));
    // The flag asks for the frame although nobody receives it; its client id is then 0.
    EXPECT_TRUE(msg.send(empty, buffer, true, error));
    EXPECT_EQ(buffer, hexBytes("00 00 00 0d 08 00 00 00 00 00 00 00 04"));

    OvCommAllClientsMessageTarget all(clients);
    // Both clients get the same frame except for the id in bytes 5 to 8, which must be each one's
    // own.
    EXPECT_TRUE(msg.send(all, buffer, false, error));
    ASSERT_TRUE(waitUntil([&] { return one.b->bytesAvailable() == 13 && two.b->bytesAvailable() == 13; }));
    EXPECT_EQ(one.b->readAll(), hexBytes("00 00 00 0d 08 00 00 00 03 00 00 00 04"));
    EXPECT_EQ(two.b->readAll(), hexBytes("00 00 00 0d 08 00 00 00 05 00 00 00 04"));

    // The walk over a list stops at the first id the map lacks.
    const QVector<unsigned> ids{4, 5};
    OvCommClientMessageTarget listed(ids, clients);
    unsigned id = 0;
    // Id 5 is in the map, but the walk never gets to it because 4 is not.
    EXPECT_EQ(listed.nextTarget(&id), nullptr);
    const QVector<unsigned> ids2{5, 3};
    OvCommClientMessageTarget listed2(ids2, clients);
    // Targets come in the order of the list, 5 before 3, not in the order of the map.
    EXPECT_EQ(listed2.nextTarget(&id), two.a.get());
    EXPECT_EQ(id, 5u);
    EXPECT_EQ(listed2.nextTarget(&id), one.a.get());
    EXPECT_EQ(listed2.nextTarget(&id), nullptr);
    // After the end the walk stays at null until reset() takes it back to the first id.
    listed2.reset();
    EXPECT_EQ(listed2.nextTarget(&id), two.a.get());
}

TEST(CommFrames, AllNineMessagesRoundTrip)
{
    // Option value 6 is cancel (2) and terminate (4) together.
    auto hello = roundTrip(OvCommHelloMessage("2.1.0 (Jun-10-2024)", "4121 (stamp)", 6));
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->version(), "2.1.0 (Jun-10-2024)");
    EXPECT_EQ(hello->revision(), "4121 (stamp)");
    EXPECT_EQ(hello->controlOptions(), 6);

    // Characters outside ASCII, as the text must survive as UTF-16.
    auto log = roundTrip(OvCommLogMessage(ErrorLevel, QString::fromUtf8("stress σ ≥ 0")));
    ASSERT_TRUE(log);
    EXPECT_EQ(log->level(), ErrorLevel);
    EXPECT_EQ(log->logMessage(), QString::fromUtf8("stress σ ≥ 0"));

    // The 250 ms and the local time spec would both be lost if the time were cut to seconds or
    // converted to UTC.
    const QDateTime t(QDate(2024, 6, 10), QTime(8, 30, 1, 250), Qt::LocalTime);
    auto status = roundTrip(OvCommSimStatusMessage(SimAborted, t));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status(), SimAborted);
    EXPECT_EQ(status->time(), t);
    EXPECT_EQ(status->time().timeSpec(), Qt::LocalTime);

    // A null and an empty text stay apart; a null time stays null.
    auto info = roundTrip(OvCommSimInfoMessage(QString(), "", {"a.lua", "", "b.lua"}, t, QDateTime(), 2, 5));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->name().isNull());
    EXPECT_FALSE(info->description().isNull());
    EXPECT_TRUE(info->description().isEmpty());
    EXPECT_EQ(info->loadedFiles(), QStringList({"a.lua", "", "b.lua"}));
    EXPECT_EQ(info->loadingTime(), t);
    EXPECT_TRUE(info->runningTime().isNull());
    EXPECT_EQ(info->numResultRules(), 2);
    EXPECT_EQ(info->numResultDataSrcs(), 5);

    auto rule = roundTrip(OvCommRuleInfoMessage(1, "rule", "desc", "", 3));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->id(), 1);
    EXPECT_EQ(rule->name(), "rule");
    EXPECT_EQ(rule->description(), "desc");
    EXPECT_TRUE(rule->meshName().isEmpty());
    EXPECT_EQ(rule->numDataSrcs(), 3);

    auto data = roundTrip(OvCommRuleDataInfoMessage(4, 1, "sxx", "stress", 3, "kPa", 8, 6, "%g"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->id(), 4);
    EXPECT_EQ(data->ruleId(), 1);
    EXPECT_EQ(data->name(), "sxx");
    EXPECT_EQ(data->description(), "stress");
    EXPECT_EQ(data->type(), 3);
    EXPECT_EQ(data->unit(), "kPa");
    EXPECT_EQ(data->nlin(), 8);
    EXPECT_EQ(data->ncol(), 6);
    EXPECT_EQ(data->format(), "%g");

    // An index of nodes alone next to the mixed set from gaussSetIndex(), so the round trip covers
    // frames without and with the two optional vectors.
    OvResultTrackedIndexData nodes(OvResultTrackedIndexData::NodeIndex, 2);
    nodes.addLine(OvResultTrackedIndexData::NodeLine, 0);
    nodes.addLine(OvResultTrackedIndexData::GhostNodeLine, 11);
    for (const OvResultTrackedIndexData& index : {nodes, gaussSetIndex()}) {
        auto msg = roundTrip(OvCommTrackedIndexMessage(2, index, 99));
        ASSERT_TRUE(msg);
        EXPECT_EQ(msg->ruleId(), 2);
        EXPECT_EQ(msg->elapsedTime(), 99);
        const OvResultTrackedIndexData& got = msg->indexValue();
        EXPECT_EQ(got.type, index.type);
        EXPECT_EQ(got.dim, index.dim);
        EXPECT_EQ(got.lines, index.lines);
        EXPECT_EQ(got.ips, index.ips);
        EXPECT_EQ(got.coords, index.coords);
        // The receiver finds integration points and coordinates by these two offsets, so equal
        // vectors alone would not be enough.
        EXPECT_EQ(got.firstIpLine, index.firstIpLine);
        EXPECT_EQ(got.firstCoordLine, index.firstCoordLine);
    }

    // Covers the edges of a pair: an empty text, a very large number, a list without numbers and a
    // plain text. The elapsed time of -1 must come back unchanged too.
    OvCommTrackedValuesMessage values(0, OvResultTrackedData(QString("")), -1);
    values.addValue(1, OvResultTrackedData(QVector<double>{1e300, -0.0}));
    values.addValue(2, OvResultTrackedData(QVector<double>()));
    values.addValue(3, OvResultTrackedData(QString("ok")));
    auto batch = roundTrip(values);
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->numTrackedValues(), 4);
    EXPECT_EQ(batch->elapsedTime(), -1);
    EXPECT_TRUE(batch->trackedValue(0).isText());
    EXPECT_TRUE(batch->trackedValue(0).text.isEmpty());
    EXPECT_EQ(batch->trackedValue(1).values, QVector<double>({1e300, -0.0}));
    EXPECT_TRUE(batch->trackedValue(2).isText()) << "no numbers travel as a text";
    EXPECT_EQ(batch->trackedValue(3).text, "ok");
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(batch->trackedId(i), i);

    // Command 0 and each single option are valid commands; combinations are refused, as the
    // malformed cases show.
    for (auto command : {OvCommControlOptions(0), ControlLogForwarding, ControlCancel, ControlTerminate}) {
        auto control = roundTrip(OvCommControlRequestMessage(command));
        ASSERT_TRUE(control);
        EXPECT_EQ(control->command(), command);
    }
}

TEST(CommFrames, PartialFramesWaitAndJoinedFramesSplit)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.ok());
    const QByteArray control = hexBytes("00 00 00 0d 08 00 00 00 01 00 00 00 02");
    QString error;
    // 2 bytes end inside the size field, 8 end one byte short of the full header. In both cases
    // receive() must return null without an error and leave the bytes where they are, so that a
    // later call can start again from the beginning.
    for (int cut : {2, 8}) {
        ASSERT_TRUE(pair.deliver(control.left(cut)));
        EXPECT_EQ(OvCommMessage::receive(pair.b.get(), error), nullptr);
        EXPECT_TRUE(error.isEmpty());
        // Had the call consumed the partial header, the rest delivered next would be read as the
        // start of a new frame.
        EXPECT_EQ(pair.b->bytesAvailable(), cut);
        ASSERT_TRUE(pair.deliver(control.mid(cut)));
        std::unique_ptr<OvCommMessage> msg(OvCommMessage::receive(pair.b.get(), error));
        ASSERT_NE(msg, nullptr);
        EXPECT_EQ(msg->type(), ControlRequestMessage);
    }
    // Two frames in one delivery: each call takes exactly one and leaves the next untouched, and a
    // third call finds nothing, which is no error.
    ASSERT_TRUE(pair.deliver(control + control));
    std::unique_ptr<OvCommMessage> first(OvCommMessage::receive(pair.b.get(), error));
    std::unique_ptr<OvCommMessage> second(OvCommMessage::receive(pair.b.get(), error));
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(OvCommMessage::receive(pair.b.get(), error), nullptr);
    EXPECT_TRUE(error.isEmpty());

    // A frame as large as the size field allows is awaited by a client.
    ASSERT_TRUE(pair.deliver(hexBytes("7f ff ff ff 07 00 00 00 01")));
    EXPECT_EQ(OvCommMessage::receive(pair.b.get(), error), nullptr);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(pair.b->state(), QAbstractSocket::ConnectedState);
}

// Feeds receive() one crafted frame per case, each over its own connection because a refusal
// closes it. The exact error text is compared, so every refusal must happen for the stated reason;
// a few valid frames near the limits are included to show that the checks do not reject too much.
TEST(CommFrames, MalformedFramesCloseTheConnection)
{
    const QString parse = "Unexpected error parsing '%1' message: %2. Connection closed.";
    const QString range = "Frame size (%1) out of range. Connection closed.";
    // A valid cancel command, so where this payload is used the fault lies in the header around
    // it.
    const QByteArray control2 = hexBytes("00 00 00 02");
    // The time is valid, which leaves the status as the only possible reason for refusal.
    auto status = [](int s) { return payload([s](QDataStream& d) { d << qint8(s) << QDateTime::currentDateTime(); }); };
    auto hello = [](const char* protocol) {
        return payload([protocol](QDataStream& d) { d << QString(protocol) << QString("v") << QString("r") << qint32(0); });
    };
    // Both counts size the tables of the client. -1 and 2^30 must be refused, 2^20 accepted.
    auto simInfo = [](qint32 rules, qint32 srcs) {
        return payload([=](QDataStream& d) {
            d << QString("n") << QString("d") << QStringList() << QDateTime() << QDateTime() << rules << srcs;
        });
    };
    // Saving does not check the index, so a broken one can be serialised here. The 9 header bytes
    // are cut off because makeFrame() puts its own in front.
    auto index = [](const OvResultTrackedIndexData& idx) {
        OvCommTrackedIndexMessage msg(0, idx, 0);
        QByteArray buffer;
        msg.serialise(buffer);
        return buffer.mid(9);
    };
    OvResultTrackedIndexData ipBeforeFirst(OvResultTrackedIndexData::GaussIndex, 3);
    ipBeforeFirst.lines = {3u << 29, 3u << 29};
    ipBeforeFirst.firstIpLine = 1;
    ipBeforeFirst.ips = {0, 1};
    OvResultTrackedIndexData pointPastCoords(OvResultTrackedIndexData::CellIndex, 3);
    pointPastCoords.addLine(OvResultTrackedIndexData::CellPointLine, 0, arma::vec{1, 2, 3});
    pointPastCoords.addLine(OvResultTrackedIndexData::CellPointLine, 1, arma::vec{1, 2, 3});
    pointPastCoords.coords.resize(5);
    // Dimensions from 0 to 3 are accepted, so 4 is the first one refused.
    OvResultTrackedIndexData dim4(OvResultTrackedIndexData::NodeIndex, 4);
    dim4.addLine(OvResultTrackedIndexData::NodeLine, 0);
    OvResultTrackedIndexData firstLineOut(OvResultTrackedIndexData::NodeIndex, 1);
    firstLineOut.addLine(OvResultTrackedIndexData::NodeLine, 0);
    // With a single line the only valid first line is 0. The coordinates are present so that
    // reading succeeds and the range check is what refuses the index.
    firstLineOut.firstCoordLine = 1;
    firstLineOut.coords = {1.0};

    const struct {
        const char* name;
        QByteArray bytes;
        // The largest frame size that receive() accepts; it decides whether a case plays the
        // client's or the server's part.
        qint32 cap;
        QString error;  // empty: accepted
    } cases[] = {
        {"type 9", makeFrame(9, control2), OvCommMessage::MaxClientFrameSize,
         "Unknown message type (9) received. Connection closed."},
        {"type 255", makeFrame(0xff, control2), OvCommMessage::MaxClientFrameSize,
         "Unknown message type (255) received. Connection closed."},
        {"hello 1.0", makeFrame(0, hello("1.0")), OvCommMessage::MaxClientFrameSize,
         parse.arg("HELLO", "Unexpected protocol version.  Expecting '1.1', got '1.0'.")},
        {"hello without revision", makeFrame(0, payload([](QDataStream& d) {
                                                 d << QString("1.1") << QString("v") << QString("") << qint32(0);
                                             })),
         OvCommMessage::MaxClientFrameSize, parse.arg("HELLO", "Unexpected version/revision data")},
        {"log level 8", makeFrame(1, payload([](QDataStream& d) { d << qint8(8) << QString("x"); })),
         OvCommMessage::MaxClientFrameSize, parse.arg("LOG", "Unexpected log message level")},
        {"status 0", makeFrame(2, status(0)), OvCommMessage::MaxClientFrameSize,
         parse.arg("SIMSTATUS", "Unexpected simulation status")},
        {"status 6", makeFrame(2, status(6)), OvCommMessage::MaxClientFrameSize,
         parse.arg("SIMSTATUS", "Unexpected simulation status")},
        {"empty batch", makeFrame(7, payload([](QDataStream& d) { d << qint64(0) << qint32(0); })),
         OvCommMessage::MaxClientFrameSize, parse.arg("TRACKEDVALUES", "Unexpected list size")},
        {"command 3", makeFrame(8, hexBytes("00 00 00 03")), OvCommMessage::MaxServerFrameSize,
         parse.arg("CONTROL", "Unexpected command option")},
        {"command 5", makeFrame(8, hexBytes("00 00 00 05")), OvCommMessage::MaxServerFrameSize,
         parse.arg("CONTROL", "Unexpected command option")},
        {"command 1", makeFrame(8, hexBytes("00 00 00 01")), OvCommMessage::MaxServerFrameSize, ""},
        {"size 8 at client", makeFrame(8, control2, 8), OvCommMessage::MaxClientFrameSize, range.arg(8)},
        {"size -1 at client", makeFrame(8, control2, -1 & 0xffffffffLL), OvCommMessage::MaxClientFrameSize,
         range.arg(-1)},
        {"size 8 at server", makeFrame(8, control2, 8), OvCommMessage::MaxServerFrameSize, range.arg(8)},
        {"size -1 at server", makeFrame(8, control2, 0xffffffffLL), OvCommMessage::MaxServerFrameSize,
         range.arg(-1)},
        {"size 2^31-1 at server", makeFrame(8, control2, 0x7fffffff), OvCommMessage::MaxServerFrameSize,
         range.arg(0x7fffffff)},
        {"size short of payload", makeFrame(8, control2, 12), OvCommMessage::MaxServerFrameSize,
         parse.arg("CONTROL", "Frame size does not match its payload")},
        {"size past payload", makeFrame(8, control2 + hexBytes("00"), 14), OvCommMessage::MaxServerFrameSize,
         parse.arg("CONTROL", "Frame size does not match its payload")},
        {"odd text byte count", makeFrame(1, hexBytes("02 00 00 00 03 00 68 00")), OvCommMessage::MaxClientFrameSize,
         parse.arg("LOG", "Unexpected list size")},
        {"text count past frame", makeFrame(1, hexBytes("02 7f ff ff fe 00 68")), OvCommMessage::MaxClientFrameSize,
         parse.arg("LOG", "Unexpected list size")},
        {"vector count 2^31-1 in 40 bytes",
         makeFrame(7, hexBytes("00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 03 00 7f ff ff ff") + QByteArray(10, 0)),
         OvCommMessage::MaxClientFrameSize, parse.arg("TRACKEDVALUES", "Unexpected list size")},
        {"ip line before the first", makeFrame(6, index(ipBeforeFirst)), OvCommMessage::MaxClientFrameSize,
         parse.arg("TRACKEDINDEX", "Unexpected list size")},
        {"point line past coords", makeFrame(6, index(pointPastCoords)), OvCommMessage::MaxClientFrameSize,
         parse.arg("TRACKEDINDEX", "Unexpected list size")},
        {"dimension 4", makeFrame(6, index(dim4)), OvCommMessage::MaxClientFrameSize,
         parse.arg("TRACKEDINDEX", "Unexpected list size")},
        {"first line past lines", makeFrame(6, index(firstLineOut)), OvCommMessage::MaxClientFrameSize,
         parse.arg("TRACKEDINDEX", "Unexpected list size")},
        {"gauss set with points", makeFrame(6, index(gaussSetIndex())), OvCommMessage::MaxClientFrameSize, ""},
        {"siminfo -1 rules", makeFrame(3, simInfo(-1, 0)), OvCommMessage::MaxClientFrameSize,
         parse.arg("SIMINFO", "Unexpected list size")},
        {"siminfo 2^30 sources", makeFrame(3, simInfo(0, 1 << 30)), OvCommMessage::MaxClientFrameSize,
         parse.arg("SIMINFO", "Unexpected list size")},
        {"siminfo 2^20", makeFrame(3, simInfo(1 << 20, 1 << 20)), OvCommMessage::MaxClientFrameSize, ""},
        {"siminfo truncated", makeFrame(3, simInfo(1, 1).left(20)), OvCommMessage::MaxClientFrameSize,
         parse.arg("SIMINFO", "Frame size does not match its payload")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pair each time, as the case before may have closed its connection.
        LoopbackPair pair;
        ASSERT_TRUE(pair.ok());
        // An announced size is refused before its bytes arrive.
        const qint64 size = qFromBigEndian<qint32>(c.bytes.constData());
        // A size out of range gets only its own 4 bytes delivered, so the refusal cannot depend on
        // the rest. Otherwise the announced number of bytes is sent, or fewer if there are not
        // that many: with size 12 on a 13-byte frame, 12 go out and the command is one byte short.
        const qint64 have = (size >= 9 && size <= c.cap) ? qMin<qint64>(size, c.bytes.size()) : 4;
        ASSERT_TRUE(pair.deliver(c.bytes, have));
        QString error;
        // One call must decide: either a message and an empty error, or null, an error and a
        // closed socket.
        std::unique_ptr<OvCommMessage> msg(OvCommMessage::receive(pair.b.get(), error, c.cap));
        EXPECT_EQ(error, c.error);
        if (c.error.isEmpty()) {
            EXPECT_NE(msg, nullptr);
        } else {
            EXPECT_EQ(msg, nullptr);
            EXPECT_EQ(pair.b->state(), QAbstractSocket::UnconnectedState);
        }
    }
}

// Follows one batch through splitToFit() with a limit at which one frame is filled to the last
// byte and one pair can never fit.
TEST(CommFrames, OversizedBatchesSplitBetweenPairs)
{
    OvCommTrackedValuesMessage batch(0, OvResultTrackedData(1.0), 42);
    batch.addValue(1, OvResultTrackedData(QVector<double>(100, 2.0)));
    batch.addValue(2, OvResultTrackedData(QString("abc")));
    batch.addValue(3, OvResultTrackedData(1.0, 2.0));
    QByteArray buffer;
    ASSERT_TRUE(batch.serialise(buffer));
    // The computed size must equal the real one: 21 + 17 + 809 + 15 + 25 = 887 bytes.
    EXPECT_EQ(batch.frameSize(), buffer.size());

    // 9 + 12 bytes of frame, then 9 + 8 per number or + 2 per character.
    int dropped = -1;
    // The limit is 53. Pair 0 opens a frame of 21 + 17 = 38, pair 1 would need 21 + 809 even alone
    // and is dropped, pair 2 brings the frame to exactly 53, and pair 3 with 25 starts a second
    // one of 46.
    const auto parts = batch.splitToFit(9 + 12 + 17 + 15, &dropped);
    EXPECT_EQ(dropped, 1);  // the 100 numbers fit no frame
    ASSERT_EQ(parts.size(), 2);
    ASSERT_EQ(parts[0].numTrackedValues(), 2);
    EXPECT_EQ(parts[0].trackedId(0), 0);
    // The dropped pair does not break the frame: pair 2 joins pair 0.
    EXPECT_EQ(parts[0].trackedId(1), 2);
    ASSERT_EQ(parts[1].numTrackedValues(), 1);
    EXPECT_EQ(parts[1].trackedId(0), 3);
    // Each part repeats the elapsed time of the whole batch.
    EXPECT_EQ(parts[1].elapsedTime(), 42);
    for (const auto& part : parts)
        EXPECT_LE(part.frameSize(), 9 + 12 + 17 + 15);
}

TEST(CommTrackedIndex, LinesPackKindAndIndexAndReadAsText)
{
    OvResultTrackedIndexData index = gaussSetIndex();
    // The kind takes the top 3 bits and leaves 29 for the index: kind 3 with cell 4 is 0x60000004.
    EXPECT_EQ(index.lines[0], (3u << 29) | 4u);
    EXPECT_EQ(index.lineType(0), 3);
    EXPECT_EQ(index.lineIndex(0), 4);
    EXPECT_EQ(index.lineIp(7), 7);
    // Cell 4 and integration point 7 count from 0, while the text counts from 1.
    EXPECT_EQ(index.lineStr(7), "Cell 5 @ ip 8");
    EXPECT_EQ(index.lineStr(8), "Cell 5 @ [0.5, 1.25, 0]");
    EXPECT_EQ(index.lineStr(9), "@ [1, 2, 3]");
    EXPECT_EQ(index.lineCoord(9)[2], 3.0);
    // Node lines may follow point lines; they carry no coordinates and leave the offsets of the
    // earlier lines alone.
    index.addLine(OvResultTrackedIndexData::NodeLine, 0);
    index.addLine(OvResultTrackedIndexData::GhostNodeLine, 0);
    // Kind 6 is appended directly as a packed value; a kind without a text of its own must read as
    // empty.
    index.lines.append(6u << 29);
    EXPECT_EQ(index.lineStr(10), "Node 1");
    EXPECT_EQ(index.lineStr(11), "Ghost node 1");
    EXPECT_EQ(index.lineStr(12), "");
}
