// Random and mutated frames: each must end in messages, a closed connection
// or a wait for bytes that are still missing; never in a crash or a read
// past the frame. COMM_FUZZ_ROUNDS sets the number of frames.

#include "../CommTestUtils.h"

#include "OvCommControlRequestMessage.h"
#include "OvCommHelloMessage.h"
#include "OvCommLogMessage.h"
#include "OvCommRuleDataInfoMessage.h"
#include "OvCommRuleInfoMessage.h"
#include "OvCommSimInfoMessage.h"
#include "OvCommSimStatusMessage.h"
#include "OvCommTrackedIndexMessage.h"
#include "OvCommTrackedValuesMessage.h"

#include <QDateTime>
#include <QtEndian>

#include <gtest/gtest.h>

#include <random>

#include <sys/socket.h>

namespace {

QVector<QByteArray> seedFrames()
{
    OvResultTrackedIndexData index(OvResultTrackedIndexData::GaussIndex, 2);
    index.addLine(OvResultTrackedIndexData::CellIpLine, 1, 0);
    index.addLine(OvResultTrackedIndexData::CellIpLine, 1, 1);
    index.addLine(OvResultTrackedIndexData::CellPointLine, 1, arma::vec{0.5, 0.5});
    OvCommTrackedValuesMessage values(1, OvResultTrackedData(1.0, 2.0, 3.0), 10);
    values.addValue(2, OvResultTrackedData(QString("text")));
    const QDateTime t(QDate(2024, 6, 10), QTime(12, 0), Qt::UTC);
    std::vector<std::unique_ptr<OvCommMessage>> msgs;
    msgs.emplace_back(new OvCommHelloMessage("2.1.0", "4121", 7));
    msgs.emplace_back(new OvCommLogMessage(WarningLevel, "a log line"));
    msgs.emplace_back(new OvCommSimStatusMessage(SimRunning, t));
    msgs.emplace_back(new OvCommSimInfoMessage("sim", "desc", {"f1", "f2"}, t, t, 2, 3));
    msgs.emplace_back(new OvCommRuleInfoMessage(0, "r", "d", "mesh", 2));
    msgs.emplace_back(new OvCommRuleDataInfoMessage(0, 0, "n", "d", 1, "m", 1, 3, "%g"));
    msgs.emplace_back(new OvCommTrackedIndexMessage(0, index, 5));
    msgs.emplace_back(new OvCommTrackedValuesMessage(values));
    msgs.emplace_back(new OvCommControlRequestMessage(ControlCancel));
    QVector<QByteArray> frames;
    for (const auto& msg : msgs) {
        QByteArray frame;
        msg->serialise(frame);
        frames.append(frame);
    }
    return frames;
}

QByteArray mutate(const QVector<QByteArray>& seeds, std::mt19937& rng)
{
    auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    QByteArray frame = seeds[pick(seeds.size())];
    switch (pick(5)) {
    case 0:  // flipped bytes
        for (int i = 0, n = 1 + pick(4); i < n; i++)
            frame[pick(frame.size())] = char(pick(256));
        break;
    case 1:  // shortened payload, size field kept or fixed
        frame.truncate(4 + pick(frame.size() - 4));
        if (pick(2))
            qToBigEndian<qint32>(frame.size(), frame.data());
        break;
    case 2:  // another size
        qToBigEndian<qint32>(qint32(rng()) >> pick(32), frame.data());
        break;
    case 3:  // bytes after the payload
        frame += QByteArray(1 + pick(16), char(pick(256)));
        if (pick(2))
            qToBigEndian<qint32>(frame.size(), frame.data());
        break;
    default:  // noise behind a plausible size
        frame = QByteArray(9 + pick(64), '\0');
        for (char& c : frame)
            c = char(pick(256));
        qToBigEndian<qint32>(frame.size(), frame.data());
        break;
    }
    return frame;
}

// The frames' thousands of connections would otherwise each hold a port in
// TIME_WAIT for a minute, and runs side by side on one machine exhaust the
// ephemeral ports: a reset on close leaves none.
void resetOnClose(QTcpSocket& socket)
{
    const linger reset{1, 0};
    ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

}  // namespace

TEST(CommFrameFuzz, EveryFrameEndsInMessagesOrAClosedConnection)
{
    std::mt19937 rng(20240610);
    const QVector<QByteArray> seeds = seedFrames();
    std::unique_ptr<LoopbackPair> pair;
    int messages = 0, closed = 0, waiting = 0;
    for (int round = 0; round < COMM_FUZZ_ROUNDS; round++) {
        if (!pair) {
            pair = std::make_unique<LoopbackPair>();
            if (pair->b)
                resetOnClose(*pair->b);
        }
        ASSERT_TRUE(pair->ok());
        const QByteArray frame = mutate(seeds, rng);
        const qint32 cap = (round % 2) ? OvCommMessage::MaxServerFrameSize : OvCommMessage::MaxClientFrameSize;
        ASSERT_TRUE(pair->deliver(frame));
        QString error;
        while (std::unique_ptr<OvCommMessage> msg{OvCommMessage::receive(pair->b.get(), error, cap)})
            messages++;
        if (!error.isEmpty()) {
            ASSERT_EQ(pair->b->state(), QAbstractSocket::UnconnectedState) << error.toStdString();
            closed++;
            pair.reset();
        } else if (pair->b->bytesAvailable() > 0) {
            waiting++;  // an incomplete frame: nothing was consumed
            pair.reset();
        }
    }
    EXPECT_GT(messages, 0);
    EXPECT_GT(closed, 0);
    EXPECT_GT(waiting, 0);
}
