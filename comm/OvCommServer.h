#pragma once
// The simulation's face of the monitor server. It lives on the main
// thread, which runs no event loop: it only builds messages and hands them
// to the internal server on the "Server" thread through queued signals.

#include "log/OvLogCategory.h"
#include "results/OvResultTrackedData.h"
#include "results/OvResultTrackedIndexData.h"

#include "OvCommMessage.h"

#include <QElapsedTimer>
#include <QObject>

class OvCommInternalServer;
class OvCommSimulationInfoSource;
class OvCommTrackedValuesMessage;
class QThread;

class OvCommServer : public QObject
{
    Q_OBJECT
public:
    OvCommServer();
    ~OvCommServer() override;

    // Address "any" or empty: every interface; "localhost": the IPv4
    // loopback; else an IP address. Port 0 lets the system choose. With
    // wait, returns whether listening started.
    bool initServerThread(int controlOptions, const QString& address, quint16 port, const QString& serverFileName,
                          bool wait);
    // The source must outlive the server or be replaced first.
    void setSimulationInfo(const OvCommSimulationInfoSource* simulation);
    void setSimulationStatus(OvCommSimulationStatus status);
    // msecs 0: no limit.
    bool waitForFirstConnection(int msecs);

signals:
    // Emitted on the "Server" thread.
    void cancelRequested();

public slots:
    void monitoredValueChanged(int trackId, const OvResultTrackedData& value, bool waitForMore);
    void monitoredValueChangedDone();
    void monitoredIndexChanged(int ruleId, const OvResultTrackedIndexData& value);
    void monitoredAttributeInfoChanged(int trackId, int ruleId, QString name, QString description, int type,
                                       QString unit, int nlin, int ncol, QString format);

private:
    // Milliseconds since Running; 0 before.
    qint64 elapsed() const { return _runTimer.isValid() ? _runTimer.elapsed() : 0; }
    void sendToAll(const OvCommMessage* msg);

    OvLogCategory _logger;
    // How long the closing server waits for clients to take the last frames.
    static constexpr int ShutdownFlushMsecs = 2000;
    QThread* _serverThread = nullptr;
    OvCommInternalServer* _server = nullptr;
    OvCommTrackedValuesMessage* _pendingBatch = nullptr;
    QElapsedTimer _runTimer;
};
