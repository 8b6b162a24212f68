/*
 * Turns messages into length-prefixed frames and back. On the way out, serialise writes header and
 * payload into one buffer, and send patches the client id into it for each socket the target
 * yields. On the way in, receive waits for a whole frame, builds an empty message through the
 * factory table and lets it load its own payload. The counted readers at the end serve those load
 * methods and report bad input through the stream's status, which receive can turn into the error
 * text.
 */
#include "OvCommMessage.h"

#include "OvCommControlRequestMessage.h"
#include "OvCommHelloMessage.h"
#include "OvCommLogMessage.h"
#include "OvCommMessageTarget.h"
#include "OvCommRuleDataInfoMessage.h"
#include "OvCommRuleInfoMessage.h"
#include "OvCommSimInfoMessage.h"
#include "OvCommSimStatusMessage.h"
#include "OvCommTrackedIndexMessage.h"
#include "OvCommTrackedValuesMessage.h"

#include <QBuffer>
#include <QDataStream>
#include <QTcpSocket>
#include <QtEndian>

#include <cstring>
#include <new>
#include <type_traits>

namespace {

// The id follows the 4-byte size and the 1-byte type, so it fills bytes 5 to 8 and the payload
// starts at 9.
constexpr int ClientIdOffset = 5;

template <typename T>
OvCommMessage* create(unsigned clientId)
{
    return new T(clientId);
}

// After a bad frame the start of the next one is unknown, so the connection can't go on; abort()
// also drops data still waiting to be written.
void closeWithError(QTcpSocket* socket, QString& error, const QString& text)
{
    error = text;
    socket->abort();
}

}  // namespace

// Indexed by OvCommMessageType, so the order must match the enum: entry 2 has to build the
// SIMSTATUS message.
const OvCommMessage::FactoryFunction OvCommMessage::_factoryFunctions[NumMessageTypes] = {
    create<OvCommHelloMessage>,        create<OvCommLogMessage>,           create<OvCommSimStatusMessage>,
    create<OvCommSimInfoMessage>,      create<OvCommRuleInfoMessage>,      create<OvCommRuleDataInfoMessage>,
    create<OvCommTrackedIndexMessage>, create<OvCommTrackedValuesMessage>, create<OvCommControlRequestMessage>};

OvCommMessage::~OvCommMessage() = default;

OvCommMessage* OvCommMessage::instance(OvCommMessageType type, unsigned clientId)
{
    Q_ASSERT(type >= 0 && type < NumMessageTypes);
    return _factoryFunctions[type](clientId);
}

bool OvCommMessage::serialise(QByteArray& buffer) const
{
    buffer.resize(0);
    try {
        QBuffer device(&buffer);
        device.open(QIODevice::WriteOnly);
        QDataStream stream(&device);
        stream.setVersion(QDataStream::Qt_5_12);
        // Size and client id are placeholders: the size is known only after the payload, and
        // writeFrame fills in the id.
        stream << qint32(0) << qint8(_type) << qint32(0);
        saveToDataStream(stream);
        if (stream.status() != QDataStream::Ok || buffer.size() > MaxClientFrameSize) {
            buffer.resize(0);
            return false;
        }
    } catch (const std::bad_alloc&) {
        buffer.resize(0);
        return false;
    }
    // A 12-byte payload gives a 21-byte frame, so the first four bytes become 00 00 00 15 in hex.
    qToBigEndian<qint32>(buffer.size(), buffer.data());
    return true;
}

// Overwrites the id in place, so one serialised payload serves many clients; afterwards the buffer
// keeps the last id written. Success means that the socket took the bytes, not that the peer has
// them.
static bool writeFrame(unsigned clientId, QTcpSocket* socket, QByteArray& buffer)
{
    qToBigEndian<qint32>(qint32(clientId), buffer.data() + ClientIdOffset);
    return socket->write(buffer) == buffer.size();
}

bool OvCommMessage::send(OvCommMessageTarget& target, QByteArray& buffer, bool force, QString& error) const
{
    error.clear();
    // With force the frame is built even for an empty target and stays in buffer, where
    // sendBufferedMsg can use it later.
    if (target.empty() && !force)
        return true;
    if (!serialise(buffer)) {
        error = QString("Message '%1' is too large to be sent and was dropped.").arg(typeStr());
        return false;
    }
    bool ok = true;
    unsigned clientId = 0;
    while (QTcpSocket* socket = target.nextTarget(&clientId)) {
        if (writeFrame(clientId, socket, buffer))
            continue;
        ok = false;
        if (!error.isEmpty())
            error += "\n";
        error += QString("Error sending '%1' message for client %2: %3")
                     .arg(typeStr())
                     .arg(clientId)
                     .arg(socket->errorString());
    }
    return ok;
}

bool OvCommMessage::sendBufferedMsg(unsigned clientId, QTcpSocket* socket, QByteArray& buffer, QString& error)
{
    error.clear();
    if (writeFrame(clientId, socket, buffer))
        return true;
    error = QString("Error sending buffered message for client %1: %2").arg(clientId).arg(socket->errorString());
    return false;
}

// Null with an empty error means that the frame is still incomplete and the call can be repeated
// later; null with an error means that the socket was closed. The caller owns a returned message.
OvCommMessage* OvCommMessage::receive(QTcpSocket* socket, QString& error, qint32 maxFrameSize)
{
    error.clear();
    char head[4];
    // peek leaves the size in the socket, so a partial frame stays whole: with size 21 and 15
    // bytes there, nothing is consumed.
    if (socket->peek(head, 4) != 4)
        return nullptr;
    const qint32 size = qFromBigEndian<qint32>(head);
    if (size < HeaderSize || size > maxFrameSize) {
        closeWithError(socket, error, QString("Frame size (%1) out of range. Connection closed.").arg(size));
        return nullptr;
    }
    if (socket->bytesAvailable() < size)
        return nullptr;
    QByteArray frame = socket->read(size);
    if (frame.size() != size) {
        closeWithError(socket, error, QString("Frame size (%1) out of range. Connection closed.").arg(size));
        return nullptr;
    }
    // Read as unsigned, a type byte of -1 becomes 255, so one upper bound refuses negative types
    // too.
    const unsigned type = quint8(frame[4]);
    if (type >= NumMessageTypes) {
        closeWithError(socket, error, QString("Unknown message type (%1) received. Connection closed.").arg(type));
        return nullptr;
    }
    const unsigned clientId = qFromBigEndian<quint32>(frame.constData() + ClientIdOffset);
    OvCommMessage* msg = instance(OvCommMessageType(type), clientId);

    QBuffer device(&frame);
    device.open(QIODevice::ReadOnly);
    device.seek(HeaderSize);
    QDataStream stream(&device);
    stream.setVersion(QDataStream::Qt_5_12);
    QString loadError;
    const bool loaded = msg->loadFromDataStream(stream, loadError);
    if (loaded && stream.status() == QDataStream::Ok && device.atEnd())
        return msg;
    if (loadError.isEmpty()) {
        if (stream.status() == QDataStream::ReadCorruptData)
            loadError = "Unexpected list size";
        else if (stream.status() == QDataStream::ReadPastEnd || (loaded && !device.atEnd()))
            loadError = "Frame size does not match its payload";
        else
            loadError = "Error loading data from stream";
    }
    closeWithError(socket, error,
                   QString("Unexpected error parsing '%1' message: %2. Connection closed.")
                       .arg(msg->typeStr(), loadError));
    delete msg;
    return nullptr;
}

bool OvCommMessage::checkCount(QDataStream& stream, qint64 count, qint64 minElementSize)
{
    // An earlier error keeps its status, so a count cut off by the end of the frame is reported as
    // a size mismatch and not as a bad list size.
    if (stream.status() != QDataStream::Ok)
        return false;
    // The product is formed in 64 bits, so it can't wrap: a count of 1000 doubles needs 8000 bytes
    // left.
    if (count < 0 || count * minElementSize > stream.device()->bytesAvailable()) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    return true;
}

bool OvCommMessage::readString(QDataStream& stream, QString& value)
{
    quint32 bytes = 0;
    stream >> bytes;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (bytes == 0xffffffffu) {
        value = QString();
        return true;
    }
    // The length counts bytes of UTF-16, two per unit, so an odd one is invalid; "AB" arrives as
    // length 4 and 00 41 00 42.
    if ((bytes & 1u) != 0 || !checkCount(stream, bytes, 1)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    value.resize(int(bytes / 2));
    if (stream.readRawData(reinterpret_cast<char*>(value.data()), int(bytes)) != int(bytes))
        return false;
    if (QSysInfo::ByteOrder != QSysInfo::BigEndian) {
        ushort* p = reinterpret_cast<ushort*>(value.data());
        for (int i = 0; i < value.size(); i++)
            p[i] = qFromBigEndian(p[i]);
    }
    return true;
}

bool OvCommMessage::readStringList(QDataStream& stream, QStringList& value)
{
    qint32 count = 0;
    stream >> count;
    value.clear();
    if (!checkCount(stream, count, 4))
        return false;
    value.reserve(count);
    for (qint32 i = 0; i < count; i++) {
        QString s;
        if (!readString(stream, s)) {
            value.clear();
            return false;
        }
        value.append(s);
    }
    return true;
}

template <typename T>
bool OvCommMessage::readVector(QDataStream& stream, QVector<T>& value)
{
    qint32 count = 0;
    stream >> count;
    value.clear();
    if (!checkCount(stream, count, sizeof(T)))
        return false;
    value.resize(count);
    // One raw read and an in-place byte swap: element-wise stream reads
    // would cost many times the copy for large indices.
    const int bytes = int(count * sizeof(T));
    char* raw = reinterpret_cast<char*>(value.data());
    if (stream.readRawData(raw, bytes) != bytes) {
        value.clear();
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    using Word = std::conditional_t<sizeof(T) == 8, quint64, std::conditional_t<sizeof(T) == 4, quint32, quint16>>;
    // The swap runs on an integer as wide as T, copied with memcpy so that no double is accessed
    // through an integer pointer.
    for (int i = 0; i < count; i++) {
        Word w;
        std::memcpy(&w, raw + i * sizeof(T), sizeof(T));
        w = qFromBigEndian(w);
        std::memcpy(raw + i * sizeof(T), &w, sizeof(T));
    }
    return true;
}

// The template's body is in this file, so a load method that reads another element type needs its
// own line here, or it won't link.
template bool OvCommMessage::readVector(QDataStream&, QVector<double>&);
template bool OvCommMessage::readVector(QDataStream&, QVector<quint32>&);
template bool OvCommMessage::readVector(QDataStream&, QVector<qint16>&);
