/*
 * Carries a log level and its text as a frame of type 1; the two-argument constructor takes both,
 * while the factory builds the message from a client id alone and receive then loads the payload.
 */
#pragma once
// LOG: one forwarded log record.

#include "OvCommMessage.h"

#include "log/OvLogCategory.h"

class OvCommLogMessage : public OvCommMessage
{
public:
    explicit OvCommLogMessage(unsigned clientId);
    OvCommLogMessage(OvLogLevel level, const QString& text);

    const char* typeStr() const override { return "LOG"; }
    OvLogLevel level() const { return _level; }
    const QString& logMessage() const { return _text; }

protected:
    void saveToDataStream(QDataStream& stream) const override;
    bool loadFromDataStream(QDataStream& stream, QString& error) override;

private:
    OvLogLevel _level = InfoLevel;
    QString _text;
};
