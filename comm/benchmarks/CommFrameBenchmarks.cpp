// Decoding a 10 MB TRACKEDINDEX frame against copying its bytes: the
// decode should cost at most a few copies.

#include "OvCommMessageTarget.h"
#include "OvCommTrackedIndexMessage.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// QCoreApplication refers to argc and argv for as long as it lives, so all of them are static; the
// first call creates the instance.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "comm_benchmarks";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

QByteArray indexFrame()
{
    // Each line packs into 4 bytes, so 2,500,000 of them make the 10 MB; node lines need no
    // integration points or coordinates.
    OvResultTrackedIndexData index(OvResultTrackedIndexData::NodeIndex, 0);
    for (int i = 0; i < 2500000; i++)
        index.addLine(OvResultTrackedIndexData::NodeLine, i);
    QByteArray frame;
    OvCommTrackedIndexMessage(0, index, 0).serialise(frame);
    return frame;
}

void BM_CopyIndexFrame(benchmark::State& state)
{
    const QByteArray frame = indexFrame();
    for (auto _ : state) {
        // Built from pointer and size to force a real copy; copying the QByteArray itself would
        // only share its data.
        QByteArray copy(frame.constData(), frame.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(BM_CopyIndexFrame)->Unit(benchmark::kMillisecond);

void BM_ReceiveIndexFrame(benchmark::State& state)
{
    app();
    const QByteArray frame = indexFrame();
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QTcpSocket writer;
    writer.connectToHost(QHostAddress::LocalHost, server.serverPort());
    writer.waitForConnected(10000);
    server.waitForNewConnection(10000);
    // Declared after the server, its parent, so it is deleted first and leaves the parent's child
    // list.
    std::unique_ptr<QTcpSocket> reader(server.nextPendingConnection());
    for (auto _ : state) {
        state.PauseTiming();
        writer.write(frame);
        // Both ends live in one thread with no event loop, so the two waits take turns to move the
        // data. The whole frame must have arrived before timing resumes, as receive() returns null
        // for a partial one.
        while (reader->bytesAvailable() < frame.size()) {
            writer.waitForBytesWritten(10);
            reader->waitForReadyRead(10);
        }
        state.ResumeTiming();
        QString error;
        std::unique_ptr<OvCommMessage> msg(OvCommMessage::receive(reader.get(), error));
        benchmark::DoNotOptimize(msg.get());
    }
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(BM_ReceiveIndexFrame)->Unit(benchmark::kMillisecond);

}  // namespace
