/*
 * Writes and reads the greeting as protocol version, version, revision and options, in that order
 * on both sides. The protocol version is a constant and is not kept in the object.
 */
#include "OvCommHelloMessage.h"

#include <QDataStream>

OvCommHelloMessage::OvCommHelloMessage(unsigned clientId) : OvCommMessage(HelloMessage, clientId) {}

OvCommHelloMessage::OvCommHelloMessage(const QString& version, const QString& revision, int controlOptions)
    : OvCommMessage(HelloMessage, 0), _version(version), _revision(revision), _controlOptions(controlOptions)
{
}

void OvCommHelloMessage::saveToDataStream(QDataStream& stream) const
{
    stream << QString(ProtocolVersion) << _version << _revision << qint32(_controlOptions);
}

bool OvCommHelloMessage::loadFromDataStream(QDataStream& stream, QString& error)
{
    QString protocol;
    qint32 options = 0;
    if (!readString(stream, protocol))
        return false;
    // This test comes before the other fields are read, so a peer with another protocol is refused
    // whatever follows. A peer that sends "1.0" gets an error naming both versions.
    if (protocol != ProtocolVersion) {
        error = QString("Unexpected protocol version.  Expecting '%1', got '%2'.").arg(ProtocolVersion, protocol);
        return false;
    }
    if (!readString(stream, _version) || !readString(stream, _revision))
        return false;
    stream >> options;
    _controlOptions = options;
    if (stream.status() == QDataStream::Ok && (_version.isEmpty() || _revision.isEmpty())) {
        error = "Unexpected version/revision data";
        return false;
    }
    return true;
}
