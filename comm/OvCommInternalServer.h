#pragma once
// The network side of the monitor server: a QTcpServer on the "Server"
// thread that greets clients, brings them up to date, forwards messages
// handed over from other threads and carries out permitted control
// requests. Sockets, the client map and the kept frames are touched only on
// its own thread.

#include "OvCommMessageTarget.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QTcpServer>
#include <QVector>
#include <QWaitCondition>

#include <atomic>

class OvCommMessage;
class OvCommSimulationInfoSource;
class OvLogCategory;
class QThread;

class OvCommInternalServer : public QTcpServer
{
    Q_OBJECT
public:
    // A client whose unsent bytes pass this is not reading and is dropped.
    static constexpr qint64 MaxPendingBytes = 64 * 1024 * 1024;

    OvCommInternalServer(int controlOptions, const OvLogCategory& logger, QThread* thread);
    ~OvCommInternalServer() override;

    // Called by the facade on its own thread.
    bool waitForListening();
    bool waitForFirstConnection(int msecs);
    QDateTime setSimulationStatus(int status);
    void setSimulationInfo(const OvCommSimulationInfoSource* source);
    // Ends the server thread once every message queued so far is sent and
    // written to the clients, waiting at most msecs for slow readers.
    void shutdown(int msecs);

    // SIMINFO and the rule descriptions; the monitoring mutex is held while
    // reading each data-source description when lockMonitoring is set.
    static QList<OvCommMessage*> buildSimulationMessages(const OvCommSimulationInfoSource& source,
                                                         const QDateTime& loadingTime,
                                                         const QDateTime& runningTime, bool lockMonitoring);

signals:
    void cancelRequested();
    void initSignal(QString address, quint16 port, QString serverFileName);
    void sendMessageSignal(unsigned clientId, const OvCommMessage* msg);
    void sendMessageSignal(const QVector<unsigned>& clientIds, const OvCommMessage* msg);

private slots:
    void init(QString address, quint16 port, QString serverFileName);
    void sendMessage(unsigned clientId, const OvCommMessage* msg);
    void sendMessage(const QVector<unsigned>& clientIds, const OvCommMessage* msg);
    void sendLogMessageFromAnyThread(int level, QString msg);
    void acceptConnection();
    void receiveMessages();
    void disconnectClient();
    void reportError(QAbstractSocket::SocketError socketError);

private:
    void setServerState(int state);
    void send(OvCommMessageTarget& target, const OvCommMessage& msg);
    void dropStalledClients();
    void handleControlRequest(unsigned clientId, int command);
    void writeConnectionFile(const QString& fileName, const QStringList& localAddresses);
    void setLogForwarding(bool on);
    unsigned clientIdOf(QTcpSocket* socket) const;
    void removeClient(QTcpSocket* socket);
    void closeAndQuit(int msecs);
    // Sends (and so frees) the messages still queued for this object.
    void drainQueuedMessages();

    const OvLogCategory& _logger;
    OvCommClientMap _clients;
    unsigned _nextClientId = 1;
    const int _controlOptions;
    std::atomic<bool> _closing{false};
    int _simulationStatus = 0;
    QDateTime _statusTime;
    const OvCommSimulationInfoSource* _simulation = nullptr;
    QDateTime _loadingTime;
    QDateTime _runningTime;
    QMutex _infoMutex;
    int _serverState = 0;
    QMutex _stateMutex;
    QWaitCondition _stateCondition;
    QMap<int, QByteArray> _indexFrames;
    QByteArray _sendBuffer;
    bool _forwarding = false;
};
