/*
 * Turns clicks on the actions, and signals from the simulator process and the server connection,
 * into one stream of executionStatusChanged signals. A run goes from runRequested through
 * OvcExecuter and, with autoMonitor on, to startAutoConnection, which hands the connected client
 * to serverConnected, as the monitor dialog does. The end arrives by two roads:
 * localOrvaOpFinished for the process, serverDisconnected for the connection. _client,
 * _pendingClient and the executer's process are the shared state, and enableActions has to run
 * after they change. Code that closes a connection on purpose sets _disconnectStatus first, so
 * that serverDisconnected reports that reason.
 */
#include "OvcActionManager.h"

#include "OvCommClient.h"
#include "OvcCriticalBox.h"
#include "OvcMonitorDlg.h"
#include "OvcOptionsDlg.h"
#include "OvcResultsData.h"
#include "OvcServerInfoDlg.h"
#include "QtOptionalMessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

namespace {

constexpr int kAutoConnectTimeout = 5000;
constexpr int kAutoConnectRetry = 100;
// How long the end of a local run waits for its server's last messages and
// close: the process is gone, so the close follows at once on any machine
// that still runs; a socket some other process holds open waits no longer.
constexpr int kFinalMessagesTimeout = 1500;

void enable(QAction* action, bool on)
{
    if (action)
        action->setEnabled(on);
}

}  // namespace

OvcActionManager::OvcActionManager(QAction* run, QAction* cancel, QAction* terminate, QAction* config,
                                   QAction* monitor, QAction* serverInfo, QAction* disconnect)
    : _runAct(run), _cancelAct(cancel), _terminateAct(terminate), _configAct(config), _monitorAct(monitor),
      _serverInfoAct(serverInfo), _disconnectAct(disconnect)
{
    _options.enableAutoMonitorOptions();
    enableActions();
    connect(run, &QAction::triggered, this, &OvcActionManager::runRequested);
    const std::pair<QAction*, void (OvcActionManager::*)()> others[] = {
        {cancel, &OvcActionManager::cancelRequested},         {terminate, &OvcActionManager::terminateRequested},
        {config, &OvcActionManager::configRequested},         {monitor, &OvcActionManager::monitorRequested},
        {serverInfo, &OvcActionManager::serverInfoRequested}, {disconnect, &OvcActionManager::disconnectRequested}};
    for (const auto& other : others) {
        if (other.first)
            connect(other.first, &QAction::triggered, this, other.second);
    }
}

OvcActionManager::~OvcActionManager()
{
    // A simulator that still runs survives this: the executer's destructor lets its process go
    // instead of killing it.
    delete _executer;
    delete _client;
    delete _pendingClient;
}

QString OvcActionManager::execStatusStr(ExecutionStatus status)
{
    // The order has to match ExecutionStatus, because the status is the index: 3 gives "Finished".
    // A value outside 0 to 6 yields an empty string instead of a read past the table.
    static const char* const texts[] = {"Loading",  "Running", "Disconnected", "Finished",
                                        "Canceled", "Aborted", "Unknown"};
    return status >= 0 && status <= ExecUnknown ? QObject::tr(texts[status]) : QString();
}

// No fixed offset would do here, since ExecDisconnected sits in the middle of the enum and has no
// server number: 2 becomes ExecRunning (1), but 3 becomes ExecFinished (3).
OvcActionManager::ExecutionStatus OvcActionManager::translateStatus(int status)
{
    switch (status) {
    case 1:
        return ExecLoading;
    case 2:
        return ExecRunning;
    case 3:
        return ExecFinished;
    case 4:
        return ExecCanceled;
    case 5:
        return ExecAborted;
    default:
        return ExecUnknown;
    }
}

bool OvcActionManager::canExecLocalOrva() const
{
    return _executer && _executer->isInitialized();
}

bool OvcActionManager::active() const
{
    return _client || hasSimulatorProcess();
}

QString OvcActionManager::localOrvaPath() const
{
    return _executer ? _executer->exePath() : QString();
}

QString OvcActionManager::localOrvaDefConfigFile() const
{
    return _executer ? _executer->defConfigFile() : QString();
}

QString OvcActionManager::localOrvaVersionString() const
{
    return canExecLocalOrva() ? _executer->version() : QString();
}

QString OvcActionManager::localOrvaRevisionString() const
{
    return canExecLocalOrva() ? _executer->revision() : QString();
}

QStringList OvcActionManager::localOrvaInfoString() const
{
    return canExecLocalOrva() ? _executer->infoLines() : QStringList();
}

QDateTime OvcActionManager::currentSimLoadingTime() const
{
    // A connected client settles the answer even while it has no data: the result is then an
    // invalid time, not the local start time.
    if (_client)
        return _client->clientData() ? _client->clientData()->simLoadingTime() : QDateTime();
    return hasSimulatorProcess() ? _executer->startTime() : QDateTime();
}

QDateTime OvcActionManager::currentSimRunningTime() const
{
    return _client && _client->clientData() ? _client->clientData()->simRunningTime() : QDateTime();
}

QString OvcActionManager::currentSimVersionString() const
{
    if (_client)
        return _client->version();
    return hasSimulatorProcess() ? _executer->version() : QString();
}

QString OvcActionManager::currentSimRevisionString() const
{
    if (_client)
        return _client->revision();
    return hasSimulatorProcess() ? _executer->revision() : QString();
}

QString OvcActionManager::projectPath() const
{
    return QFileInfo(_modelFile).path();
}

void OvcActionManager::enableActions()
{
    // A run needs a successful version probe, a model file, no run in progress and no connection.
    // hasLocalRun also asks for isInitialized, so the probe's own process does not count as a run
    // that could be terminated.
    const bool runnable = canExecLocalOrva() && !_modelFile.isEmpty() && !hasLocalRun() && !_client;
    _runAct->setEnabled(runnable);
    enable(_configAct, runnable);
    enable(_cancelAct, _client && _client->canCancel());
    enable(_terminateAct, hasLocalRun() || (_client && _client->canTerminate()));
    enable(_monitorAct, !_client && !_pendingClient);
    enable(_serverInfoAct, _client != nullptr);
    enable(_disconnectAct, _client != nullptr);
}

void OvcActionManager::asyncLocalOrvaInit(QString path)
{
    if (path.isEmpty()) {
        path = QCoreApplication::applicationDirPath() + QStringLiteral("/orva");
#ifdef Q_OS_WIN
        path += QStringLiteral(".exe");
#endif
    }
    delete _executer;
    _executer = new OvcExecuter;
    // Connected before asyncInit, which reports a missing executable by emitting asyncOpFinished
    // before it returns.
    connect(_executer, &OvcExecuter::asyncOpFinished, this, &OvcActionManager::localOrvaOpFinished);
    _executer->asyncInit(path);
}

void OvcActionManager::setLocalOrvaModelFile(QString file)
{
    _modelFile = file;
    enableActions();
}

// Called from OvcExecuter::finishOp, which has already let go of the process, so enableActions at
// the end sees the run as over. A run that fails to start also comes through here, while
// runRequested is still waiting for asyncRun.
void OvcActionManager::localOrvaOpFinished(OvcExecuter::AsyncOpType op, bool ok, QString err)
{
    if (!ok) {
        const QString title = op == OvcExecuter::InitOp  ? tr("Error configuring Orva environment")
                              : op == OvcExecuter::RunOp ? tr("Error executing Orva simulation")
                                                         : QString();
        OvcCriticalBox(tr("Error..."), QStringLiteral("%1:\n%2").arg(title, err));
    }
    // On a busy machine the process's end can reach the event loop before the
    // messages it sent first, its final status among them, are delivered: a
    // cancel would show as an abort. They are read first, in the order sent,
    // up to the server's close.
    if (op == OvcExecuter::RunOp && _client)
        _client->receiveArrived(kFinalMessagesTimeout);
    // Dropped before the status goes out, so receivers of the final status get a null result
    // pointer.
    _resultData.reset();
    if (op == OvcExecuter::InitOp) {
        emit localOrvaInitFinished();
    } else {
        // ok only says that the process ended without crashing; an exit code of 1 with ok set is
        // still reported as ExecAborted.
        emitStatus(ok && _executer->exitCode() == 0 ? ExecFinished : ExecAborted);
        // runRequested connects logMessage anew for each run; without this the second run would
        // deliver each message twice.
        disconnect(_executer, &OvcExecuter::logMessage, nullptr, nullptr);
    }
    enableActions();
}

void OvcActionManager::runRequested()
{
    if (!_executer)
        return;
    connect(_executer, &OvcExecuter::logMessage, this, &OvcActionManager::logDataReceived);
    _executer->setModelFile(_modelFile);
    _executer->setOptions(_options);
    // On failure localOrvaOpFinished has already shown the error, sent ExecAborted and removed the
    // log connection, so nothing is left to undo.
    if (!_executer->asyncRun(true))
        return;
    // Created before the status is sent, so that receivers of ExecRunning already hold the object
    // that serverConnected fills later.
    if (_options.autoMonitor)
        _resultData.reset(new OvcResultsData, &QObject::deleteLater);
    emitStatus(ExecRunning);
    enableActions();
    if (_options.autoMonitor)
        startAutoConnection();
}

// Makes repeated attempts against one deadline, measured by _pendingTime from the first. A refusal
// after 1200 ms leaves 3800 ms, so the next attempt starts at about 1300 ms and may take the
// remaining 3700 ms.
void OvcActionManager::startAutoConnection()
{
    auto* client = new OvCommClient;
    _pendingClient = client;
    _pendingTime.start();
    connect(client, &OvCommClient::serverConnected, this, [this, client] {
        // Removes the retry handler before serverConnected attaches the lasting ones; otherwise a
        // later error on the open connection would start the connection attempts again.
        disconnect(client, nullptr, this, nullptr);
        _pendingClient = nullptr;
        serverConnected(client);
        enableActions();
    }, Qt::DirectConnection);
    connect(client, &OvCommClient::serverError, this, [this, client](QString err) {
        const qint64 left = kAutoConnectTimeout - _pendingTime.elapsed();
        // Refused at once while the simulator starts its server: try again until the time is up.
        if (hasSimulatorProcess() && left > kAutoConnectRetry) {
            // With client as its context object, the timer is dropped if the client is deleted
            // during the wait.
            QTimer::singleShot(kAutoConnectRetry, client, [this, client, err] {
                const qint64 remaining = kAutoConnectTimeout - _pendingTime.elapsed();
                // The wait returns to the event loop, so the pending client, the time left and the
                // process are all checked again.
                if (_pendingClient != client)
                    return;
                if (remaining <= 0 || !hasSimulatorProcess()) {
                    autoConnectionFailed(client, err);
                    return;
                }
                client->connectToServer("localhost", quint16(_options.localPort), unsigned(remaining));
            });
            return;
        }
        autoConnectionFailed(client, err);
    }, Qt::DirectConnection);
    client->connectToServer("localhost", quint16(_options.localPort), kAutoConnectTimeout);
    enableActions();
}

void OvcActionManager::autoConnectionFailed(OvCommClient* client, QString err)
{
    disconnect(client, nullptr, this, nullptr);
    // This can run inside the client's own serverError signal, so deletion is put off until
    // control is back in the event loop. The state is tidied before the box opens, because the box
    // runs an event loop too.
    client->deleteLater();
    _pendingClient = nullptr;
    enableActions();
    OvcCriticalBox(tr("Error..."), err);
}

// Takes over the client, which serverDisconnected or the destructor later deletes. It does not
// refresh the actions itself: both callers' paths do that afterwards.
void OvcActionManager::serverConnected(OvCommClient* client)
{
    _client = client;
    // After a local start with autoMonitor the object from runRequested is kept, so receivers that
    // already hold it see the data arrive.
    if (!_resultData)
        _resultData.reset(new OvcResultsData, &QObject::deleteLater);
    _resultData->setSimulationData(client->clientData());
    // A local simulator whose server is still idle has already been reported as running; that
    // status is left standing.
    if (!(hasSimulatorProcess() && client->simStatus() == SimIdle))
        emitStatus(translateStatus(client->simStatus()));
    connect(client, &OvCommClient::serverDisconnected, this, &OvcActionManager::serverDisconnected);
    connect(client, &OvCommClient::serverError, this, &OvcActionManager::serverError);
    connect(client, &OvCommClient::logDataReceived, this, &OvcActionManager::logDataReceived);
    connect(client, &OvCommClient::simulationStatusChanged, this, &OvcActionManager::serverSimStatusChanged);
    // The server now sends the log, and both sources end in logDataReceived, so the pipe is closed
    // to keep messages from appearing twice.
    if (client->logEnabled() && hasSimulatorProcess())
        _executer->stopOutputCapture();
}

void OvcActionManager::serverSimStatusChanged(int status, QDateTime)
{
    emitStatus(translateStatus(status));
}

void OvcActionManager::serverDisconnected()
{
    if (!_client)
        return;
    // -1 means that nobody here asked for the end, so the last status the server sent decides:
    // SimCanceled gives ExecCanceled.
    if (_disconnectStatus == -1) {
        switch (_client->simStatus()) {
        case SimDone:
            _disconnectStatus = ExecFinished;
            break;
        case SimCanceled:
            _disconnectStatus = ExecCanceled;
            break;
        case SimAborted:
            _disconnectStatus = ExecAborted;
            break;
        default:
            _disconnectStatus = ExecUnknown;
        }
    }
    disconnect(_client, nullptr, this, nullptr);
    _client->deleteLater();
    _client = nullptr;
    _resultData.reset();
    // After a requested disconnect the local run simply goes on, so no status is sent;
    // localOrvaOpFinished reports its end later.
    if (!(_disconnectStatus == ExecDisconnected && hasSimulatorProcess()))
        emitStatus(ExecutionStatus(_disconnectStatus));
    // Cleared for the next connection, which would otherwise report this one's reason.
    _disconnectStatus = -1;
    enableActions();
}

void OvcActionManager::serverError(QString err)
{
    OvcCriticalBox(tr("Communication error..."), tr("%1\nThe server will be disconnected").arg(err));
    // The box above runs an event loop in which the server may already have disconnected, hence
    // the check after it.
    if (_client) {
        _disconnectStatus = ExecUnknown;
        _client->disconnectFromServer();
    }
}

// Leaves _disconnectStatus alone, so the outcome is what the server itself reports.
void OvcActionManager::cancelRequested()
{
    if (_client)
        _client->sendControlRequest(ControlCancel);
}

void OvcActionManager::terminateRequested()
{
    // A server that refuses would drop the request silently: the local process is killed instead.
    if (_client && _client->canTerminate()) {
        _disconnectStatus = ExecAborted;
        _client->sendControlRequest(ControlTerminate);
    } else if (hasSimulatorProcess()) {
        // Set only with a client, whose connection ends with the process. Without one no
        // serverDisconnected would consume the value, and it would leak into the next connection.
        if (_client)
            _disconnectStatus = ExecAborted;
        _executer->kill();
    }
}

void OvcActionManager::disconnectRequested()
{
    if (!_client)
        return;
    // With the server's log on, serverConnected has closed the output pipe, so after a disconnect
    // neither source would deliver messages.
    if (hasSimulatorProcess() && _client->logEnabled()) {
        const auto answer = QtOptionalMessageBox::question(
            nullptr, "ACTMANAGER_DISCONNECT", tr("Disconnect requested"),
            tr("Disconnecting from the simulation will prevent receiving additional log messages.\n"
               "Do you want to continue?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::No)
            return;
    }
    // The connection may have ended while the question was open.
    if (!_client)
        return;
    _disconnectStatus = ExecDisconnected;
    _client->disconnectFromServer();
}

void OvcActionManager::configRequested()
{
    // The dialog works on _options itself; a run already started is not touched, as runRequested
    // passes the options on at the next start.
    OvcOptionsDlg dialog(&_options, projectPath());
    dialog.exec();
}

void OvcActionManager::monitorRequested()
{
    OvcMonitorDlg dialog("server_list", projectPath(), 5);
    connect(&dialog, &OvcMonitorDlg::connected, this, &OvcActionManager::serverConnected);
    dialog.exec();
    // serverConnected runs while the dialog is still open. If the connection is already gone
    // again, serverDisconnected has updated the actions.
    if (_client) {
        enableActions();
        if (dialog.showServerInfo())
            serverInfoRequested();
    }
}

void OvcActionManager::serverInfoRequested()
{
    if (!_client)
        return;
    OvcServerInfoDlg dialog(_client);
    dialog.exec();
}
