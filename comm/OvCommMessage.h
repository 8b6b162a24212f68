#pragma once
// The frames of the monitor protocol and the base of its nine messages.
// A frame is: qint32 size of the whole frame, qint8 type, quint32 client id,
// payload; everything in a version-18 big-endian QDataStream.

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

class QByteArray;
class QDataStream;
class QTcpSocket;
class OvCommMessageTarget;

enum OvCommMessageType {
    HelloMessage = 0,
    LogMessage = 1,
    SimStatusMessage = 2,
    SimInfoMessage = 3,
    RuleInfoMessage = 4,
    RuleDataInfoMessage = 5,
    TrackedIndexMessage = 6,
    TrackedValuesMessage = 7,
    ControlRequestMessage = 8,
    NumMessageTypes = 9
};

enum OvCommSimulationStatus {
    SimIdle = 0,
    SimLoading = 1,
    SimRunning = 2,
    SimDone = 3,
    SimCanceled = 4,
    SimAborted = 5
};

enum OvCommControlOptions { ControlLogForwarding = 1, ControlCancel = 2, ControlTerminate = 4 };

class OvCommMessage
{
public:
    // Frames a server takes from clients, and frames a client takes from a
    // server (the limit of the size field).
    static constexpr qint32 MaxServerFrameSize = 1024;
    static constexpr qint32 MaxClientFrameSize = 0x7fffffff;
    static constexpr qint32 HeaderSize = 9;

    using FactoryFunction = OvCommMessage* (*)(unsigned clientId);
    static const FactoryFunction _factoryFunctions[NumMessageTypes];

    virtual ~OvCommMessage();
    virtual const char* typeStr() const = 0;

    OvCommMessageType type() const { return _type; }
    unsigned clientId() const { return _clientId; }

    // type must lie in 0..8.
    static OvCommMessage* instance(OvCommMessageType type, unsigned clientId);

    // Serialises once into buffer and writes the frame to every target
    // socket; fails without writing anything when the frame would exceed
    // the size field.
    bool send(OvCommMessageTarget& target, QByteArray& buffer, bool force, QString& error) const;
    static bool sendBufferedMsg(unsigned clientId, QTcpSocket* socket, QByteArray& buffer, QString& error);
    // The next complete frame of the socket, or null. A frame whose size lies
    // outside 9..maxFrameSize, or whose payload is invalid or does not fill
    // the frame exactly, sets error and closes the socket.
    static OvCommMessage* receive(QTcpSocket* socket, QString& error,
                                  qint32 maxFrameSize = MaxClientFrameSize);

    // The frame in buffer, client id 0; false when it would be too large.
    bool serialise(QByteArray& buffer) const;

protected:
    OvCommMessage(OvCommMessageType type, unsigned clientId) : _type(type), _clientId(clientId) {}
    OvCommMessage(const OvCommMessage&) = default;
    OvCommMessage(OvCommMessage&&) = default;
    OvCommMessage& operator=(const OvCommMessage&) = default;
    OvCommMessage& operator=(OvCommMessage&&) = default;

    virtual void saveToDataStream(QDataStream& stream) const = 0;
    virtual bool loadFromDataStream(QDataStream& stream, QString& error) = 0;

    // Counted reads that refuse a count whose elements cannot fit in the
    // bytes left in the frame, before anything is allocated; on failure the
    // stream's status is ReadCorruptData.
    static bool checkCount(QDataStream& stream, qint64 count, qint64 minElementSize);
    static bool readString(QDataStream& stream, QString& value);
    static bool readStringList(QDataStream& stream, QStringList& value);
    // Instantiated for double, quint32 and qint16.
    template <typename T>
    static bool readVector(QDataStream& stream, QVector<T>& value);

private:
    OvCommMessageType _type;
    unsigned _clientId;
};

// Messages cross to the server thread as plain pointers in queued signals.
Q_DECLARE_METATYPE(const OvCommMessage*)
