/*
 * Turns the bytes arriving on one TCP socket into message objects, stores their content in a data
 * cache and reports them as signals, while control requests leave through the same socket. A
 * connection is set up in two steps: connected() marks the link as open, then HELLO brings the
 * client id, the granted options and a new cache. Until then the id is 0 and the cache pointer is
 * null, and messages other than HELLO and log lines are dropped. The state is held in plain
 * members without locks, so calls belong on the object's own thread.
 */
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

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <memory>

OvCommClient::OvCommClient(QObject* parent) : QObject(parent), _socket(new QTcpSocket(this))
{
    // Qt needs these types registered to carry them in queued signals, as between threads.
    qRegisterMetaType<OvCommSimulationStatus>();
    qRegisterMetaType<OvCommClientTrackedIndexData>();
    qRegisterMetaType<QList<OvCommClientTrackedData>>();
    _sendBuffer.reserve(1024);
    _connectionTimer.setSingleShot(true);
    connect(&_connectionTimer, &QTimer::timeout, this, &OvCommClient::connectionTimeout);
    connect(_socket, &QTcpSocket::readyRead, this, &OvCommClient::receiveMessages);
    connect(_socket, &QTcpSocket::connected, this, &OvCommClient::connected);
    connect(_socket, &QTcpSocket::disconnected, this, &OvCommClient::disconnected);
    connect(_socket, &QTcpSocket::errorOccurred, this, &OvCommClient::error);
}

OvCommClient::~OvCommClient()
{
    // Gives up only the client's share: a caller that kept the pointer from clientData() still has
    // a valid cache.
    _clientData.reset();
}

void OvCommClient::connectToServer(const QString& host, quint16 port, unsigned timeoutMs)
{
    // Returns at once. The outcome arrives later through the socket's signals, so the caller needs
    // a running event loop.
    _socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    if (timeoutMs != 0)
        _connectionTimer.start(int(timeoutMs));
}

void OvCommClient::disconnectFromServer()
{
    if (_connected)
        _socket->disconnectFromHost();
}

void OvCommClient::receiveArrived(int timeoutMs)
{
    // Each wait hands what arrives to receiveMessages; the server's close
    // ends the connection. A wait that finds nothing is a time-out, which
    // error() leaves unreported.
    QElapsedTimer held;
    held.start();
    // Tells error() that a socket time-out now stems from the wait below. It must be cleared at
    // the end, or later time-outs would go unreported too.
    _pollingArrived = true;
    while (_socket->state() == QAbstractSocket::ConnectedState) {
        // Each wait gets only what is left of the total: with timeoutMs 500 and 120 ms gone, it
        // lasts at most 380 ms. A steady flow of messages thus cannot prolong the call without
        // end.
        const qint64 left = timeoutMs - held.elapsed();
        if (left <= 0)
            break;
        _socket->waitForReadyRead(int(left));
    }
    _pollingArrived = false;
}

void OvCommClient::sendControlRequest(OvCommControlOptions command)
{
    // A command that the server did not grant in HELLO is dropped without an error. The test of
    // _connected is needed as well, because the options keep their last value after a disconnect.
    if (!_connected || (_controlOptions & command) == 0)
        return;
    OvCommControlRequestMessage msg(command);
    OvCommServerMessageTarget target(_clientId, _socket);
    QString errorText;
    if (!msg.send(target, _sendBuffer, false, errorText))
        emit serverError(errorText);
}

QString OvCommClient::version() const
{
    return _clientData ? _clientData->version() : QString();
}

QString OvCommClient::revision() const
{
    return _clientData ? _clientData->revision() : QString();
}

QString OvCommClient::simStatusStr(OvCommSimulationStatus status)
{
    // The status value is the index, so the order must follow the enumeration from SimIdle to
    // SimAborted. The macro only marks the texts for translation; the lookup happens at each call
    // and follows the current language.
    static const char* const names[] = {QT_TRANSLATE_NOOP("OvCommClient", "Idle"),
                                        QT_TRANSLATE_NOOP("OvCommClient", "Loading"),
                                        QT_TRANSLATE_NOOP("OvCommClient", "Running"),
                                        QT_TRANSLATE_NOOP("OvCommClient", "Done"),
                                        QT_TRANSLATE_NOOP("OvCommClient", "Canceled"),
                                        QT_TRANSLATE_NOOP("OvCommClient", "Aborted")};
    if (status < SimIdle || status > SimAborted)
        return QString();
    return QCoreApplication::translate("OvCommClient", names[status]);
}

void OvCommClient::connected()
{
    _connectionTimer.stop();
    _connected = true;
}

void OvCommClient::disconnected()
{
    if (!_connected)
        return;
    // Emitted before the state is cleared, so that directly connected slots can still read the
    // cache and the versions. A connection that ended before HELLO gives no signal, as
    // serverConnected was not emitted for it either.
    if (_clientId != 0)
        emit serverDisconnected();
    _connected = false;
    _clientId = 0;
    _clientData.reset();
}

void OvCommClient::error(QAbstractSocket::SocketError socketError)
{
    const bool nothingArrived = _pollingArrived && socketError == QAbstractSocket::SocketTimeoutError;
    // A close by the server is no error here, since disconnected() handles it.
    if (socketError != QAbstractSocket::RemoteHostClosedError && !nothingArrived)
        emit serverError(_socket->errorString());
}

void OvCommClient::connectionTimeout()
{
    if (_clientId != 0)
        return;
    // Read first, since abort() or a slot of the signal may change the socket's error text.
    const QString last = _socket->errorString();
    emit serverError(_connected ? tr("Connected to server but failed to receive HELLO message. Last error: %1").arg(last)
                                : tr("Connection to server timed out. Last error: %1").arg(last));
    // Cleared before abort(), so that disconnected(), if the abort triggers it, returns at its
    // first test.
    _connected = false;
    _clientData.reset();
    _socket->abort();
}

void OvCommClient::receiveMessages()
{
    QString errorText;
    // One readyRead can stand for several messages, so the loop runs until receive() returns null.
    // errorText then tells a failure from a plain end. Each message is freed after its round, so
    // handlers must not keep references to it.
    while (std::unique_ptr<OvCommMessage> msg{OvCommMessage::receive(_socket, errorText)}) {
        handleMessage(*msg);
        // A handler may have closed the connection.
        if (_socket->state() != QAbstractSocket::ConnectedState)
            break;
    }
    if (!errorText.isEmpty())
        emit serverError(errorText);
}

void OvCommClient::handleMessage(const OvCommMessage& msg)
{
    if (msg.type() == HelloMessage) {
        const auto& hello = static_cast<const OvCommHelloMessage&>(msg);
        _clientId = msg.clientId();
        _controlOptions = hello.controlOptions();
        // A new cache for each HELLO keeps the data of two connections apart. It is set before
        // serverConnected, so slots find id, options and cache ready.
        _clientData.reset(new OvCommClientData(hello.version(), hello.revision()));
        emit serverConnected();
        return;
    }
    if (msg.type() == LogMessage) {
        const auto& log = static_cast<const OvCommLogMessage&>(msg);
        emit logDataReceived(log.level(), log.logMessage());
        return;
    }
    // Data before HELLO has no cache to go to.
    if (!_clientData)
        return;
    // Holds the cache alive while its signals run.
    const QSharedPointer<OvCommClientData> data = _clientData;
    switch (msg.type()) {
    case SimStatusMessage: {
        const auto& status = static_cast<const OvCommSimStatusMessage&>(msg);
        _simStatus = status.status();
        if (_simStatus == SimLoading)
            data->setLoadingTime(status.time());
        else if (_simStatus == SimRunning)
            data->setRunningTime(status.time());
        emit simulationStatusChanged(status.status(), status.time());
        break;
    }
    case SimInfoMessage:
        data->setSimInfo(static_cast<const OvCommSimInfoMessage&>(msg));
        break;
    case RuleInfoMessage:
        data->setRuleInfo(static_cast<const OvCommRuleInfoMessage&>(msg));
        break;
    case RuleDataInfoMessage:
        data->setRuleDataInfo(static_cast<const OvCommRuleDataInfoMessage&>(msg));
        break;
    case TrackedIndexMessage: {
        const auto& index = static_cast<const OvCommTrackedIndexMessage&>(msg);
        OvCommClientTrackedIndexData record;
        record.setData(index.indexValue());
        // Tracked data is passed on through the cache object's signals but not stored in it, so a
        // listener that connects late misses earlier values.
        emit data->trackedIndexDataAvailable(index.ruleId(), record, index.elapsedTime());
        break;
    }
    case TrackedValuesMessage: {
        const auto& values = static_cast<const OvCommTrackedValuesMessage&>(msg);
        QList<OvCommClientTrackedData> list;
        list.reserve(values.numTrackedValues());
        for (int i = 0; i < values.numTrackedValues(); i++) {
            const OvResultTrackedData& value = values.trackedValue(i);
            // Each entry carries either the text or the values and leaves the other one empty.
            if (value.isText())
                list.append({values.trackedId(i), value.text, {}});
            else
                list.append({values.trackedId(i), QString(), value.values});
        }
        emit data->trackedDataReceived(list, values.elapsedTime());
        break;
    }
    default:
        break;
    }
}
