/*
 * Wraps a single command for the wire; one constructor prepares an empty message for loading, the
 * other a filled one for sending.
 */
#pragma once
// CONTROL: a client's command (cancel or terminate).

#include "OvCommMessage.h"

class OvCommControlRequestMessage : public OvCommMessage
{
public:
    explicit OvCommControlRequestMessage(unsigned clientId);
    explicit OvCommControlRequestMessage(OvCommControlOptions command);

    const char* typeStr() const override { return "CONTROL"; }
    OvCommControlOptions command() const { return _command; }

protected:
    void saveToDataStream(QDataStream& stream) const override;
    bool loadFromDataStream(QDataStream& stream, QString& error) override;

private:
    // Stays 0 until a load succeeds.
    OvCommControlOptions _command = OvCommControlOptions(0);
};
