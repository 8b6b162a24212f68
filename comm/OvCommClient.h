#pragma once
// The monitor's end of the protocol: connects to a simulation's server,
// caches what it reports in an OvCommClientData and turns every message
// into a signal. Lives on a thread with an event loop and never blocks.

#include "OvCommClientData.h"
#include "OvCommMessage.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>

class QTcpSocket;

Q_DECLARE_METATYPE(OvCommSimulationStatus)

class OvCommClient : public QObject
{
    Q_OBJECT
public:
    explicit OvCommClient(QObject* parent = nullptr);
    ~OvCommClient() override;

    // timeoutMs 0: no time-out.
    void connectToServer(const QString& host, quint16 port, unsigned timeoutMs);
    void disconnectFromServer();
    void sendControlRequest(OvCommControlOptions command);
    // Handles, without the event loop, what the server sends until it closes
    // its end or timeoutMs have passed: a caller that knows the server has
    // ended (its process is gone) reads its last messages, still in delivery
    // on a loaded machine, before acting on that end. Blocks the caller.
    void receiveArrived(int timeoutMs);

    QSharedPointer<OvCommClientData> clientData() const { return _clientData; }
    QString version() const;
    QString revision() const;
    bool canCancel() const { return (_controlOptions & ControlCancel) != 0; }
    bool canTerminate() const { return (_controlOptions & ControlTerminate) != 0; }
    bool logEnabled() const { return (_controlOptions & ControlLogForwarding) != 0; }
    OvCommSimulationStatus simStatus() const { return _simStatus; }
    QString simStatusStr() const { return simStatusStr(_simStatus); }
    static QString simStatusStr(OvCommSimulationStatus status);

signals:
    void serverConnected();
    void serverDisconnected();
    void serverError(QString msg);
    void logDataReceived(int level, const QString& msg);
    void simulationStatusChanged(OvCommSimulationStatus status, QDateTime time);

private slots:
    void connected();
    void disconnected();
    void error(QAbstractSocket::SocketError socketError);
    void connectionTimeout();
    void receiveMessages();

private:
    void handleMessage(const OvCommMessage& msg);

    QTcpSocket* _socket;
    QByteArray _sendBuffer;
    bool _connected = false;
    bool _pollingArrived = false;  // within receiveArrived
    unsigned _clientId = 0;
    QTimer _connectionTimer;
    OvCommSimulationStatus _simStatus = SimIdle;
    QSharedPointer<OvCommClientData> _clientData;
    int _controlOptions = 0;
};
