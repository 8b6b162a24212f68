/*
 * Streams a SIMSTATUS payload, one status byte and then the time, and refuses a status out of
 * range.
 */
#include "OvCommSimStatusMessage.h"

#include <QDataStream>

OvCommSimStatusMessage::OvCommSimStatusMessage(unsigned clientId) : OvCommMessage(SimStatusMessage, clientId) {}

OvCommSimStatusMessage::OvCommSimStatusMessage(OvCommSimulationStatus status, const QDateTime& time)
    : OvCommMessage(SimStatusMessage, 0), _status(status), _time(time)
{
}

void OvCommSimStatusMessage::saveToDataStream(QDataStream& stream) const
{
    stream << qint8(_status) << _time;
}

bool OvCommSimStatusMessage::loadFromDataStream(QDataStream& stream, QString& error)
{
    qint8 status = 0;
    stream >> status;
    if (stream.status() != QDataStream::Ok)
        return false;
    // Lets 1 to 5 through to the enum cast: SimIdle (0) is refused, and a byte of 200 reads as -56
    // and fails too.
    if (status < SimLoading || status > SimAborted) {
        error = "Unexpected simulation status";
        return false;
    }
    _status = OvCommSimulationStatus(status);
    stream >> _time;
    return stream.status() == QDataStream::Ok;
}
