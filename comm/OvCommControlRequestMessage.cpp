/*
 * Carries one command as a 32-bit integer, and takes a received value over only once it has passed
 * the range and bit tests.
 */
#include "OvCommControlRequestMessage.h"

#include <QDataStream>

OvCommControlRequestMessage::OvCommControlRequestMessage(unsigned clientId)
    : OvCommMessage(ControlRequestMessage, clientId)
{
}

OvCommControlRequestMessage::OvCommControlRequestMessage(OvCommControlOptions command)
    : OvCommMessage(ControlRequestMessage, 0), _command(command)
{
}

void OvCommControlRequestMessage::saveToDataStream(QDataStream& stream) const
{
    stream << qint32(_command);
}

bool OvCommControlRequestMessage::loadFromDataStream(QDataStream& stream, QString& error)
{
    qint32 command = 0;
    stream >> command;
    // On a short read the error text stays as it was.
    if (stream.status() != QDataStream::Ok)
        return false;
    // 0, 1, 2 or 4: below 5 with at most one bit set.
    if (command < 0 || command >= 5 || (command & (command - 1)) != 0) {
        // For example 3 & 2 gives 2 and is refused, while 4 & 3 gives 0 and passes.
        error = "Unexpected command option";
        return false;
    }
    _command = OvCommControlOptions(command);
    return true;
}
