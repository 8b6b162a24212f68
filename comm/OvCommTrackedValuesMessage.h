#pragma once
// TRACKEDVALUES: one batch of (track id, value) pairs and its elapsed time.

#include "OvCommMessage.h"

#include "results/OvResultTrackedData.h"

#include <QList>
#include <QPair>

class OvCommTrackedValuesMessage : public OvCommMessage
{
public:
    explicit OvCommTrackedValuesMessage(unsigned clientId);
    OvCommTrackedValuesMessage(int trackId, const OvResultTrackedData& value, qint64 elapsedTime);

    const char* typeStr() const override { return "TRACKEDVALUES"; }
    void addValue(int trackId, const OvResultTrackedData& value);
    int numTrackedValues() const { return _values.size(); }
    int trackedId(int i) const { return _values[i].first; }
    const OvResultTrackedData& trackedValue(int i) const { return _values[i].second; }
    qint64 elapsedTime() const { return _elapsedTime; }

    // Size of the whole frame, computed without serialising.
    qint64 frameSize() const;
    // The pairs in order, in batches whose frames fit maxFrameSize; a pair
    // that alone does not fit is left out and counted in numDropped.
    QList<OvCommTrackedValuesMessage> splitToFit(qint64 maxFrameSize, int* numDropped) const;

protected:
    void saveToDataStream(QDataStream& stream) const override;
    bool loadFromDataStream(QDataStream& stream, QString& error) override;

private:
    static qint64 pairSize(const OvResultTrackedData& value);

    QList<QPair<int, OvResultTrackedData>> _values;
    qint64 _elapsedTime = 0;
};
