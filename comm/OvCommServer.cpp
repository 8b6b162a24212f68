/*
 * Starts the server thread and turns simulation events into messages for it. initServerThread must
 * come first, since sending and the status calls use the internal server without a test. Tracked
 * values gather in one pending message until a call ends the batch; other events are handed over
 * at once. A message given to sendToAll is no longer touched here.
 */
#include "OvCommServer.h"

#include "OvCommInternalServer.h"
#include "OvCommRuleDataInfoMessage.h"
#include "OvCommSimStatusMessage.h"
#include "OvCommTrackedIndexMessage.h"
#include "OvCommTrackedValuesMessage.h"

#include <QThread>

OvCommServer::OvCommServer() : _logger("orva.server") {}

OvCommServer::~OvCommServer()
{
    if (_serverThread) {
        // The last status must reach the monitors before the process ends.
        _server->shutdown(ShutdownFlushMsecs);
        _serverThread->wait();
        delete _serverThread;
    }
    delete _pendingBatch;
}

bool OvCommServer::initServerThread(int controlOptions, const QString& address, quint16 port,
                                    const QString& serverFileName, bool wait)
{
    _serverThread = new QThread;
    _serverThread->setObjectName("Server");
    _server = new OvCommInternalServer(controlOptions, _logger, _serverThread);
    _serverThread->start(QThread::InheritPriority);
    // A queued connection would wait for an event loop that the main thread lacks, so the signal
    // is passed on directly, on the thread that emits it.
    connect(_server, &OvCommInternalServer::cancelRequested, this, &OvCommServer::cancelRequested,
            Qt::DirectConnection);
    emit _server->initSignal(address, port, serverFileName);
    return wait ? _server->waitForListening() : true;
}

void OvCommServer::setSimulationInfo(const OvCommSimulationInfoSource* simulation)
{
    _server->setSimulationInfo(simulation);
}

void OvCommServer::setSimulationStatus(OvCommSimulationStatus status)
{
    if (status == SimRunning)
        _runTimer.start();
    const QDateTime time = _server->setSimulationStatus(status);
    sendToAll(new OvCommSimStatusMessage(status, time));
}

bool OvCommServer::waitForFirstConnection(int msecs)
{
    return _server->waitForFirstConnection(msecs);
}

void OvCommServer::sendToAll(const OvCommMessage* msg)
{
    emit _server->sendMessageSignal(0u, msg);
}

void OvCommServer::monitoredValueChanged(int trackId, const OvResultTrackedData& value, bool waitForMore)
{
    // The batch keeps the time of its first value: values at 120 and 123 ms leave in one message
    // stamped 120.
    if (_pendingBatch)
        _pendingBatch->addValue(trackId, value);
    else
        _pendingBatch = new OvCommTrackedValuesMessage(trackId, value, elapsed());
    if (!waitForMore)
        monitoredValueChangedDone();
}

void OvCommServer::monitoredValueChangedDone()
{
    if (!_pendingBatch)
        return;
    sendToAll(_pendingBatch);
    // Cleared so that the next value starts a new batch and the destructor doesn't delete a
    // message already handed over.
    _pendingBatch = nullptr;
}

void OvCommServer::monitoredIndexChanged(int ruleId, const OvResultTrackedIndexData& value)
{
    // This doesn't flush a pending batch, so an index change can overtake values gathered before
    // it.
    sendToAll(new OvCommTrackedIndexMessage(ruleId, value, elapsed()));
}

void OvCommServer::monitoredAttributeInfoChanged(int trackId, int ruleId, QString name, QString description,
                                                 int type, QString unit, int nlin, int ncol, QString format)
{
    sendToAll(new OvCommRuleDataInfoMessage(trackId, ruleId, name, description, type, unit, nlin, ncol, format));
}
