/*
 * Runs the monitor server on its own thread: it listens, greets new clients, sends them the
 * current state and then passes on messages from other threads. Those threads emit
 * sendMessageSignal, whose queued connection runs sendMessage on the server thread, while the wait
 * calls and the status and source setters work under two mutexes. Log records can become LOG
 * messages that take the same path. At the end shutdown queues closeAndQuit, which empties the
 * queue and the sockets before it stops the thread, and the thread's finished signal then has the
 * object deleted.
 */
#include "OvCommInternalServer.h"

#include "OvCommControlRequestMessage.h"
#include "OvCommHelloMessage.h"
#include "OvCommLogMessage.h"
#include "OvCommRuleDataInfoMessage.h"
#include "OvCommRuleInfoMessage.h"
#include "OvCommSimInfoMessage.h"
#include "OvCommSimStatusMessage.h"
#include "OvCommSimulationInfoSource.h"
#include "OvCommTrackedIndexMessage.h"
#include "OvCommTrackedValuesMessage.h"

#include "log/OvLog.h"
#include "log/OvLogCategory.h"
#include "plugin/OvCoreLibVersion.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

// Set while this thread builds or sends a LOG message: the records made
// meanwhile are not forwarded, or each LOG sent would log another.
thread_local bool t_inLogMessage = false;

// Raises the flag for one block and puts the former value back at its end, so scopes can nest. An
// inner scope with on = false keeps a raised flag, since true || false is true.
struct LogMessageScope
{
    explicit LogMessageScope(bool on) : _previous(t_inLogMessage) { t_inLogMessage = t_inLogMessage || on; }
    ~LogMessageScope() { t_inLogMessage = _previous; }
    bool _previous;
};

}  // namespace

OvCommInternalServer::OvCommInternalServer(int controlOptions, const OvLogCategory& logger, QThread* thread)
    : _logger(logger), _controlOptions(controlOptions)
{
    // Queued signals store copies of their arguments in events, and for that Qt must know both
    // types before the first emit.
    qRegisterMetaType<QVector<unsigned>>();
    qRegisterMetaType<const OvCommMessage*>();
    _sendBuffer.reserve(4096);
    moveToThread(thread);
    connect(thread, &QThread::finished, this, &QObject::deleteLater);
    connect(this, &QTcpServer::newConnection, this, &OvCommInternalServer::acceptConnection);
    // Emitted from another thread, this signal is queued, so listen() runs on the server thread.
    connect(this, &OvCommInternalServer::initSignal, this, &OvCommInternalServer::init);
    // Queueing is forced because the signal can also come from the server thread itself, for
    // example for a record logged inside send(). That message then waits until the current slot is
    // done instead of overwriting _sendBuffer halfway.
    connect(this, qOverload<unsigned, const OvCommMessage*>(&OvCommInternalServer::sendMessageSignal), this,
            qOverload<unsigned, const OvCommMessage*>(&OvCommInternalServer::sendMessage), Qt::QueuedConnection);
    connect(this, qOverload<const QVector<unsigned>&, const OvCommMessage*>(&OvCommInternalServer::sendMessageSignal),
            this, qOverload<const QVector<unsigned>&, const OvCommMessage*>(&OvCommInternalServer::sendMessage),
            Qt::QueuedConnection);
}

OvCommInternalServer::~OvCommInternalServer()
{
    // Set first, so that records logged from here on, the closing line included, queue no more LOG
    // messages.
    _closing = true;
    if (_forwarding)
        setLogForwarding(false);
    // Messages queued after the shutdown would otherwise leak with their events.
    drainQueuedMessages();
    OV_LOG(_logger, InfoLevel, "Server closed.");
}

void OvCommInternalServer::shutdown(int msecs)
{
    // The sockets belong to the server thread, so the closing has to run there. This call returns
    // at once and does not wait for it.
    QMetaObject::invokeMethod(this, [this, msecs] { closeAndQuit(msecs); }, Qt::QueuedConnection);
}

void OvCommInternalServer::drainQueuedMessages()
{
    // Runs the pending queued slots now instead of leaving them to the event loop. Qt demands that
    // this happens on the object's own thread.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void OvCommInternalServer::closeAndQuit(int msecs)
{
    // Queued events run in order, so everything sent before the shutdown
    // (the final status above all) has been handed to the sockets by now.
    _closing = true;
    if (_forwarding)
        setLogForwarding(false);
    drainQueuedMessages();
    // All clients share one deadline: with msecs = 3000 and a first client that takes 1000, the
    // others have 2000 left together.
    QDeadlineTimer deadline(msecs);
    for (QTcpSocket* socket : qAsConst(_clients)) {
        socket->flush();
        // The lower bound of 1 covers a deadline that runs out between the test and the wait.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() > 0 &&
               !deadline.hasExpired())
            if (!socket->waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
                break;
    }
    thread()->quit();
}

// State 0 means that init has not finished, -1 that it failed, 1 that the server listens and 2
// that a client has come. The change is made under the mutex, so a waiter that has just tested the
// state cannot miss the wake-up.
void OvCommInternalServer::setServerState(int state)
{
    QMutexLocker lock(&_stateMutex);
    // Once a client came, the state stays 2.
    if (_serverState != 2)
        _serverState = state;
    _stateCondition.wakeOne();
}

bool OvCommInternalServer::waitForListening()
{
    QMutexLocker lock(&_stateMutex);
    while (_serverState == 0)
        _stateCondition.wait(&_stateMutex);
    // A quick client may have raised the state to 2 before the waiter runs, so 2 counts as
    // listening too.
    return _serverState > 0;
}

// With msecs of 0 or less the wait has no limit. A server that is not listening yet gives false at
// once, so waitForListening belongs before this call.
bool OvCommInternalServer::waitForFirstConnection(int msecs)
{
    QMutexLocker lock(&_stateMutex);
    if (_serverState < 1)
        return false;
    while (_serverState == 1) {
        // After a timeout the state is read once more, as a client may have come just when the
        // time ran out.
        if (!_stateCondition.wait(&_stateMutex, msecs > 0 ? QDeadlineTimer(msecs) : QDeadlineTimer::Forever))
            return _serverState == 2;
    }
    return _serverState == 2;
}

// Stamps the status and keeps it for clients that connect later. The returned time is the stored
// one, so a caller can announce the same moment that late clients will be told.
QDateTime OvCommInternalServer::setSimulationStatus(int status)
{
    QMutexLocker lock(&_infoMutex);
    _simulationStatus = status;
    _statusTime = QDateTime::currentDateTime();
    if (status == SimLoading)
        _loadingTime = _statusTime;
    else if (status == SimRunning)
        _runningTime = _statusTime;
    return _statusTime;
}

// The source stays owned by the caller and must live until it is replaced or withdrawn with null.
// acceptConnection holds the same mutex while it reads the source, so once this call returns the
// server thread no longer uses the former one.
void OvCommInternalServer::setSimulationInfo(const OvCommSimulationInfoSource* source)
{
    QDateTime loading, running;
    {
        QMutexLocker lock(&_infoMutex);
        _simulation = source;
        loading = _loadingTime;
        running = _runningTime;
    }
    if (!source)
        return;
    // Id 0 addresses all clients. Each emit gives its message away, and sendMessage deletes it.
    for (OvCommMessage* msg : buildSimulationMessages(*source, loading, running, false))
        emit sendMessageSignal(0u, msg);
}

// Gives SIMINFO first, then each rule followed by its own data sources. Two rules with 3 and 1
// sources make 1 + 2 + 4 = 7 messages. The caller owns them all.
QList<OvCommMessage*> OvCommInternalServer::buildSimulationMessages(const OvCommSimulationInfoSource& source,
                                                                    const QDateTime& loadingTime,
                                                                    const QDateTime& runningTime,
                                                                    bool lockMonitoring)
{
    QList<OvCommMessage*> msgs;
    msgs.append(new OvCommSimInfoMessage(source.name(), source.description(), source.loadedFiles(), loadingTime,
                                         runningTime, source.numMonitorRules(), source.numMonitorDataSrcs()));
    QMutex* mutex = lockMonitoring ? source.monitoringMutex() : nullptr;
    for (int i = 0; i < source.numMonitorRules(); i++) {
        const OvCommRuleDescription rule = source.monitorRule(i);
        msgs.append(new OvCommRuleInfoMessage(rule.number, rule.id, rule.description, rule.meshName,
                                              rule.numDataSrcs));
        for (int j = 0; j < rule.numDataSrcs; j++) {
            // The type is known only once read, so every read is guarded.
            std::unique_ptr<QMutexLocker> lock(mutex ? new QMutexLocker(mutex) : nullptr);
            const OvCommDataSrcDescription src = source.dataSrcInfo(i, j);
            lock.reset();
            msgs.append(new OvCommRuleDataInfoMessage(src.trackId, rule.number, src.alias, src.description,
                                                      src.type, src.unit, src.nlin, src.ncol, src.format));
        }
    }
    return msgs;
}

void OvCommInternalServer::init(QString address, quint16 port, QString serverFileName)
{
    if (isListening())
        return;
    OV_LOG(_logger, InfoLevel, "Starting monitor server...");
    // The old file goes before anything can fail, so a failed start does not leave the address of
    // an earlier run behind.
    if (!serverFileName.isEmpty() && QFile::exists(serverFileName))
        QFile::remove(serverFileName);

    QHostAddress host;
    QStringList localAddresses;
    if (address.isEmpty() || address == "any") {
        host = QHostAddress::Any;
        // Listening on all interfaces yields no single address a client could use, so the
        // machine's own IPv4 addresses are collected, without the loopback and the all-zero one.
        // In the other cases the list stays empty.
        for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
            bool ok = false;
            const quint32 ipv4 = a.toIPv4Address(&ok);
            if (ok && ipv4 != 0 && a != QHostAddress(QHostAddress::LocalHost))
                localAddresses.append(a.toString());
        }
    } else if (address == "localhost") {
        host = QHostAddress::LocalHost;
    } else if (!host.setAddress(address)) {
        OV_LOG(_logger, ErrorLevel,
               QString("Invalid server address: [%1].  The monitor server could not be initialized.\n").arg(address));
        setServerState(-1);
        return;
    }

    OV_LOG(_logger, InfoLevel, "  Starting to listen for connections");
    if (!listen(host, port)) {
        OV_LOG(_logger, ErrorLevel,
               QString("The monitor server could not be started at [%1 : %2]: %3.\n")
                   .arg(host.toString())
                   .arg(port)
                   .arg(errorString()));
        setServerState(-1);
        return;
    }
    OV_LOG(_logger, InfoLevel,
           QString("Monitor server started at [%1 : %2]").arg(serverAddress().toString()).arg(serverPort()));
    if (!localAddresses.isEmpty())
        OV_LOG(_logger, InfoLevel, QString("    Local machine addresses are: [%1]").arg(localAddresses.join(", ")));
    OV_LOG(_logger, InfoLevel, "\n");
    if (!serverFileName.isEmpty())
        writeConnectionFile(serverFileName, localAddresses);
    // Set last, so when waitForListening returns true the attempt to write the connection file is
    // already over.
    setServerState(1);
}

void OvCommInternalServer::writeConnectionFile(const QString& fileName, const QStringList& localAddresses)
{
    QFile file(fileName);
    // A failure here costs only a warning: init goes on and the server keeps listening.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        OV_LOG(_logger, WarningLevel,
               QString("The monitor server address could not be published in '%1'. The file could not be opened "
                       "for writing.")
                   .arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    file.write(QString("-- Orva monitor server connection information:\n").toLocal8Bit());
    file.write(QString("ip = '%1'\n").arg(serverAddress().toString()).toLocal8Bit());
    // The port is asked from the server, because a requested port of 0 lets the system choose one.
    file.write(QString("port = %1\n").arg(serverPort()).toLocal8Bit());
    if (!localAddresses.isEmpty()) {
        QString list;
        for (const QString& a : localAddresses)
            list += QString("'%1', ").arg(a);
        // Cuts the last separator: "'a', 'b', " becomes "'a', 'b'".
        list.chop(2);
        file.write(QString("addresses = { %1 }").arg(list).toLocal8Bit());
    }
}

void OvCommInternalServer::send(OvCommMessageTarget& target, const OvCommMessage& msg)
{
    const bool keep = msg.type() == TrackedIndexMessage;
    QString error;
    const bool ok = msg.send(target, _sendBuffer, keep, error);
    if (!ok)
        OV_LOG(_logger, ErrorLevel, error);
    // One frame is kept per rule, and a newer one replaces it, so a late client gets the latest
    // index of each rule without the message being built again.
    if (keep && ok)
        _indexFrames[static_cast<const OvCommTrackedIndexMessage&>(msg).ruleId()] = _sendBuffer;
}

void OvCommInternalServer::sendMessage(unsigned clientId, const OvCommMessage* msg)
{
    // Takes the message over, so it is freed on every way out. A caller must not touch it after
    // the call or the emit.
    std::unique_ptr<const OvCommMessage> owned(msg);
    const LogMessageScope scope(msg->type() == LogMessage);
    QVector<unsigned> one{clientId};
    OvCommClientMessageTarget single(one, _clients);
    OvCommAllClientsMessageTarget all(_clients);
    // Client ids count up from 1, which leaves 0 free to mean everyone.
    OvCommMessageTarget& target = clientId != 0 ? static_cast<OvCommMessageTarget&>(single) : all;
    if (clientId != 0)
        OV_LOG(_logger, TraceLevel, QString("Sending '%1' message for client %2").arg(msg->typeStr()).arg(clientId));
    else
        OV_LOG(_logger, TraceLevel, QString("Sending '%1' message for all clients").arg(msg->typeStr()));

    const auto* values = msg->type() == TrackedValuesMessage ? static_cast<const OvCommTrackedValuesMessage*>(msg)
                                                             : nullptr;
    // Only tracked values can be split. Each part goes out as a frame of its own, and what fits no
    // frame is counted in dropped and logged once per piece.
    if (values && values->frameSize() > OvCommMessage::MaxClientFrameSize) {
        int dropped = 0;
        for (const OvCommTrackedValuesMessage& part : values->splitToFit(OvCommMessage::MaxClientFrameSize, &dropped)) {
            // The same target serves every part, so it is reset before each one.
            target.reset();
            send(target, part);
        }
        for (int i = 0; i < dropped; i++)
            OV_LOG(_logger, ErrorLevel,
                   QString("Message '%1' is too large to be sent and was dropped.").arg(msg->typeStr()));
    } else {
        send(target, *msg);
    }
    dropStalledClients();
}

void OvCommInternalServer::sendMessage(const QVector<unsigned>& clientIds, const OvCommMessage* msg)
{
    std::unique_ptr<const OvCommMessage> owned(msg);
    const LogMessageScope scope(msg->type() == LogMessage);
    OV_LOG(_logger, TraceLevel,
           QString("Sending '%1' message for %2 of clients").arg(msg->typeStr()).arg(clientIds.size()));
    OvCommClientMessageTarget target(clientIds, _clients);
    send(target, *msg);
    dropStalledClients();
}

void OvCommInternalServer::dropStalledClients()
{
    // Collected first, because removeClient changes the map that this loop walks through.
    QList<QTcpSocket*> stalled;
    for (auto it = _clients.cbegin(); it != _clients.cend(); ++it)
        if (it.value()->bytesToWrite() > MaxPendingBytes)
            stalled.append(it.value());
    for (QTcpSocket* socket : stalled) {
        OV_LOG(_logger, ErrorLevel, QString("Client %1 is not reading. Connection closed.").arg(clientIdOf(socket)));
        // Cut off before abort(), whose disconnected signal would otherwise call removeClient a
        // second time for this socket.
        socket->disconnect(this);
        socket->abort();
        removeClient(socket);
    }
}

// Runs on whichever thread logged, because of the direct connection made in setLogForwarding. It
// therefore leaves sockets and the client map alone and only queues a message.
void OvCommInternalServer::sendLogMessageFromAnyThread(int level, QString msg)
{
    if (t_inLogMessage || _closing)
        return;
    const LogMessageScope scope(true);
    emit sendMessageSignal(0u, new OvCommLogMessage(OvLogLevel(level), msg));
}

void OvCommInternalServer::setLogForwarding(bool on)
{
    const QObject* emitter = OvSetLoggingSignal(on);
    // The emitter is known here only as a QObject, so signal and slot are named by text. A change
    // to the slot's signature must be repeated here, as the compiler does not check it.
    if (on)
        connect(emitter, SIGNAL(logMessage(int, QString)), this, SLOT(sendLogMessageFromAnyThread(int, QString)),
                Qt::DirectConnection);
    else
        disconnect(emitter, nullptr, this, nullptr);
    _forwarding = on;
}

void OvCommInternalServer::acceptConnection()
{
    // Several sockets may be waiting, so all of them are taken in one go.
    while (QTcpSocket* socket = nextPendingConnection()) {
        const unsigned clientId = _nextClientId++;
        _clients.insert(clientId, socket);
        OV_LOG(_logger, InfoLevel,
               QString("Connection estabilished with client %1 at: %2:%3")
                   .arg(clientId)
                   .arg(socket->peerAddress().isLoopback() ? QString("localhost") : socket->peerAddress().toString())
                   .arg(socket->peerPort()));
        const QStringList& core = OvCoreLibVersionInfo();
        // Called directly and not through the signal: the whole catch-up runs inside this slot, so
        // a broadcast queued meanwhile reaches the client after it.
        sendMessage(clientId, new OvCommHelloMessage(QString("%1 (%2)").arg(core[0], core[1]),
                                                     QString("%1 (%2)").arg(core[4], core[3]), _controlOptions));
        {
            // Held for the whole catch-up, so that the source cannot be withdrawn while it is
            // read. The monitoring mutex is taken inside this one, so a thread that holds the
            // monitoring mutex must not call the status or source setters, or the two could
            // deadlock.
            QMutexLocker lock(&_infoMutex);
            if (_simulationStatus != 0)
                sendMessage(clientId, new OvCommSimStatusMessage(OvCommSimulationStatus(_simulationStatus),
                                                                 _statusTime));
            if (_simulation) {
                for (OvCommMessage* msg : buildSimulationMessages(*_simulation, _loadingTime, _runningTime, true))
                    sendMessage(clientId, msg);
                for (auto it = _indexFrames.begin(); it != _indexFrames.end(); ++it) {
                    OV_LOG(_logger, TraceLevel, QString("Sending buffered message for client %1").arg(clientId));
                    QString error;
                    // If an earlier message got the client dropped, its socket is only marked for
                    // later deletion, so the pointer is still valid here.
                    if (!OvCommMessage::sendBufferedMsg(clientId, socket, it.value(), error))
                        OV_LOG(_logger, ErrorLevel, error);
                }
            }
        }
        // The catch-up may already have dropped a client that does not read.
        if (!_clients.contains(clientId))
            continue;
        // Forwarding starts with the first client and ends in removeClient with the last.
        if ((_controlOptions & ControlLogForwarding) && _clients.size() == 1 && !_forwarding)
            setLogForwarding(true);
        connect(socket, &QTcpSocket::readyRead, this, &OvCommInternalServer::receiveMessages);
        connect(socket, &QTcpSocket::disconnected, this, &OvCommInternalServer::disconnectClient);
        connect(socket, &QTcpSocket::errorOccurred, this, &OvCommInternalServer::reportError);
        setServerState(2);
    }
}

void OvCommInternalServer::receiveMessages()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    QString error;
    // One readyRead may cover several messages, so reading goes on until receive() gives null.
    // Only the error text tells a failure from a plain end of input.
    while (std::unique_ptr<OvCommMessage> msg{OvCommMessage::receive(socket, error, OvCommMessage::MaxServerFrameSize)}) {
        OV_LOG(_logger, ExtInfoLevel,
               QString("Message '%1' received from client %2.").arg(msg->typeStr()).arg(msg->clientId()));
        if (msg->type() == ControlRequestMessage)
            handleControlRequest(msg->clientId(), static_cast<OvCommControlRequestMessage&>(*msg).command());
        else
            OV_LOG(_logger, ErrorLevel,
                   QString("Unexpected message '%1' received from client %2.").arg(msg->typeStr()).arg(msg->clientId()));
    }
    if (!error.isEmpty())
        OV_LOG(_logger, ErrorLevel, error);
}

void OvCommInternalServer::handleControlRequest(unsigned clientId, int command)
{
    if (command == ControlCancel || command == ControlTerminate) {
        // Each command is one bit of the options. A request whose bit is not set is ignored
        // without a log line.
        if ((_controlOptions & command) == 0)
            return;
        if (command == ControlCancel) {
            OV_LOG(_logger, InfoLevel, QString("Server received a CANCELATION request from client %1.").arg(clientId));
            emit cancelRequested();
            return;
        }
        OV_LOG(_logger, InfoLevel, QString("Server received a TERMINATION request from client %1.").arg(clientId));
        // _exit does not flush the stdio buffers, so everything is written out first.
        OvFlushLogFile();
        std::fflush(stdout);
        std::fflush(stderr);
        // A terminated run has not succeeded; _exit leaves the main thread's
        // objects alone instead of destroying them under it.
        _exit(-1);
    }
    OV_LOG(_logger, ErrorLevel,
           QString("Unexpected control request '%1' received from client %2.").arg(command).arg(clientId));
}

unsigned OvCommInternalServer::clientIdOf(QTcpSocket* socket) const
{
    for (auto it = _clients.cbegin(); it != _clients.cend(); ++it)
        if (it.value() == socket)
            return it.key();
    // 0 says that the socket is not, or no longer, in the map.
    return 0;
}

void OvCommInternalServer::disconnectClient()
{
    if (auto* socket = qobject_cast<QTcpSocket*>(sender()))
        removeClient(socket);
}

void OvCommInternalServer::removeClient(QTcpSocket* socket)
{
    // Looked up before the removal, since afterwards the search would give 0.
    const unsigned clientId = clientIdOf(socket);
    _clients.remove(clientId);
    if ((_controlOptions & ControlLogForwarding) && _clients.isEmpty() && _forwarding)
        setLogForwarding(false);
    OV_LOG(_logger, InfoLevel, QString("Client %1 was disconnected from the server").arg(clientId));
    // Deletion is deferred because this can run inside a signal of the same socket.
    socket->deleteLater();
}

void OvCommInternalServer::reportError(QAbstractSocket::SocketError socketError)
{
    // A close by the peer is the normal end, and disconnectClient deals with it.
    if (socketError == QAbstractSocket::RemoteHostClosedError)
        return;
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    OV_LOG(_logger, ErrorLevel,
           QString("Error reported in connection with client %1: %2 - %3")
               .arg(clientIdOf(socket))
               .arg(int(socketError))
               .arg(socket->errorString()));
}
