#pragma once
// HELLO: the server greets a client with its versions and control options;
// the frame's client id tells the client its own id.

#include "OvCommMessage.h"

class OvCommHelloMessage : public OvCommMessage
{
public:
    static constexpr const char* ProtocolVersion = "1.1";

    explicit OvCommHelloMessage(unsigned clientId);
    OvCommHelloMessage(const QString& version, const QString& revision, int controlOptions);

    const char* typeStr() const override { return "HELLO"; }
    const QString& version() const { return _version; }
    const QString& revision() const { return _revision; }
    int controlOptions() const { return _controlOptions; }

protected:
    void saveToDataStream(QDataStream& stream) const override;
    bool loadFromDataStream(QDataStream& stream, QString& error) override;

private:
    QString _version;
    QString _revision;
    int _controlOptions = 0;
};
