/*
 * Pairs a status with its time; OvCommServer builds one for each status it is given, and the
 * receiving side fills it through loadFromDataStream.
 */
#pragma once
// SIMSTATUS: the simulation status and when it was set.

#include "OvCommMessage.h"

#include <QDateTime>

class OvCommSimStatusMessage : public OvCommMessage
{
public:
    explicit OvCommSimStatusMessage(unsigned clientId);
    OvCommSimStatusMessage(OvCommSimulationStatus status, const QDateTime& time);

    const char* typeStr() const override { return "SIMSTATUS"; }
    OvCommSimulationStatus status() const { return _status; }
    const QDateTime& time() const { return _time; }

protected:
    void saveToDataStream(QDataStream& stream) const override;
    bool loadFromDataStream(QDataStream& stream, QString& error) override;

private:
    // In a received message, SimIdle means that no status has been loaded, as loading refuses that
    // value.
    OvCommSimulationStatus _status = SimIdle;
    QDateTime _time;
};
