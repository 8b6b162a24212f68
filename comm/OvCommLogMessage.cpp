/*
 * Sends a log record as one byte of level followed by the text.
 */
#include "OvCommLogMessage.h"

#include <QDataStream>

OvCommLogMessage::OvCommLogMessage(unsigned clientId) : OvCommMessage(LogMessage, clientId) {}

OvCommLogMessage::OvCommLogMessage(OvLogLevel level, const QString& text)
    : OvCommMessage(LogMessage, 0), _level(level), _text(text)
{
}

void OvCommLogMessage::saveToDataStream(QDataStream& stream) const
{
    stream << qint8(_level) << _text;
}

bool OvCommLogMessage::loadFromDataStream(QDataStream& stream, QString& error)
{
    quint8 level = 0;
    stream >> level;
    if (stream.status() != QDataStream::Ok)
        return false;
    // Read unsigned, so one comparison covers both ends: a level sent as -1 arrives as 255 and is
    // refused.
    if (level >= OvLogCategory::NumLevels) {
        error = "Unexpected log message level";
        return false;
    }
    _level = OvLogLevel(level);
    return readString(stream, _text);
}
