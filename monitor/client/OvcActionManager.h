#pragma once
// The controller behind the monitor's execution commands: probes and runs
// the local simulator, connects to monitor servers (by itself after a local
// start, or through the connection dialog), reports one ExecutionStatus
// signal for everything that happens and keeps the actions enabled.

#include "OvcExecuter.h"
#include "OvcOptions.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QSharedPointer>

class OvCommClient;
class OvcResultsData;
class QAction;

class OvcActionManager : public QObject
{
    Q_OBJECT
public:
    enum ExecutionStatus {
        ExecLoading = 0,
        ExecRunning = 1,
        ExecDisconnected = 2,
        ExecFinished = 3,
        ExecCanceled = 4,
        ExecAborted = 5,
        ExecUnknown = 6
    };
    Q_ENUM(ExecutionStatus)

    // Only run is required.
    OvcActionManager(QAction* run, QAction* cancel, QAction* terminate, QAction* config, QAction* monitor,
                     QAction* serverInfo, QAction* disconnect);
    ~OvcActionManager() override;

    void asyncLocalOrvaInit(QString path);
    void setLocalOrvaModelFile(QString file);

    bool canExecLocalOrva() const;
    bool active() const;
    bool isRemote() const { return _client != nullptr; }
    QString localOrvaPath() const;
    QString localOrvaDefConfigFile() const;
    QString localOrvaVersionString() const;
    QString localOrvaRevisionString() const;
    QStringList localOrvaInfoString() const;
    QDateTime currentSimLoadingTime() const;
    QDateTime currentSimRunningTime() const;
    QString currentSimVersionString() const;
    QString currentSimRevisionString() const;

    static QString execStatusStr(ExecutionStatus status);

signals:
    void localOrvaInitFinished();
    void executionStatusChanged(OvcActionManager::ExecutionStatus status,
                                QSharedPointer<OvcResultsData>& remoteResultData);
    void logDataReceived(int level, const QString& msg);

private slots:
    void localOrvaOpFinished(OvcExecuter::AsyncOpType op, bool ok, QString err);
    void serverConnected(OvCommClient* client);
    void serverDisconnected();
    void serverError(QString err);
    void serverSimStatusChanged(int status, QDateTime time);
    void runRequested();
    void cancelRequested();
    void terminateRequested();
    void configRequested();
    void monitorRequested();
    void serverInfoRequested();
    void disconnectRequested();

private:
    void enableActions();
    QString projectPath() const;
    static ExecutionStatus translateStatus(int status);
    bool hasSimulatorProcess() const { return _executer && _executer->hasProcess(); }
    bool hasLocalRun() const { return hasSimulatorProcess() && _executer->isInitialized(); }
    void emitStatus(ExecutionStatus status) { emit executionStatusChanged(status, _resultData); }
    // The automatic connection after a local start; the simulator may not listen yet.
    void startAutoConnection();
    void autoConnectionFailed(OvCommClient* client, QString err);

    OvcExecuter* _executer = nullptr;
    QString _modelFile;
    OvcOptions _options;
    OvCommClient* _client = nullptr;
    int _disconnectStatus = -1;
    QSharedPointer<OvcResultsData> _resultData;
    QAction* _runAct;
    QAction* _cancelAct;
    QAction* _terminateAct;
    QAction* _configAct;
    QAction* _monitorAct;
    QAction* _serverInfoAct;
    QAction* _disconnectAct;
    // Owned until the greeting arrives; the monitor action stays off meanwhile.
    OvCommClient* _pendingClient = nullptr;
    QElapsedTimer _pendingTime;
};
