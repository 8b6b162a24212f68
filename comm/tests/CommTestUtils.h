#pragma once
// Loopback socket pairs and bounded waits for the protocol tests.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

// Runs the event loop until pred holds or timeoutMs passed; returns pred().
inline bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return pred();
}

// Two connected sockets on 127.0.0.1: bytes written to one arrive at the other.
class LoopbackPair
{
public:
    LoopbackPair()
    {
        _server.listen(QHostAddress::LocalHost, 0);
        a = std::make_unique<QTcpSocket>();
        a->connectToHost(QHostAddress::LocalHost, _server.serverPort());
        waitUntil([this] { return _server.hasPendingConnections() && a->state() == QAbstractSocket::ConnectedState; });
        b.reset(_server.nextPendingConnection());
        if (b)
            b->setParent(nullptr);
    }
    bool ok() const { return b && a->state() == QAbstractSocket::ConnectedState; }

    // Writes bytes at a and waits until b holds at least total bytes.
    bool deliver(const QByteArray& bytes, qint64 total = -1)
    {
        const qint64 expected = (total < 0 ? b->bytesAvailable() + bytes.size() : total);
        a->write(bytes);
        a->flush();
        return waitUntil([&] { return b->bytesAvailable() >= expected; });
    }

    std::unique_ptr<QTcpSocket> a;
    std::unique_ptr<QTcpSocket> b;

private:
    QTcpServer _server;
};

inline QByteArray hexBytes(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}
