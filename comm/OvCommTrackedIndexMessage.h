#pragma once
// TRACKEDINDEX: the lines of one rule's evaluation set.

#include "OvCommMessage.h"

#include "results/OvResultTrackedIndexData.h"

class OvCommTrackedIndexMessage : public OvCommMessage
{
public:
    explicit OvCommTrackedIndexMessage(unsigned clientId);
    OvCommTrackedIndexMessage(int ruleId, const OvResultTrackedIndexData& index, qint64 elapsedTime);

    const char* typeStr() const override { return "TRACKEDINDEX"; }
    int ruleId() const { return _ruleId; }
    const OvResultTrackedIndexData& indexValue() const { return _index; }
    qint64 elapsedTime() const { return _elapsedTime; }

protected:
    void saveToDataStream(QDataStream& stream) const override;
    // Refuses an index whose integration-point or point lines would reach
    // past its vectors, so that the receiver's accessors stay in bounds.
    bool loadFromDataStream(QDataStream& stream, QString& error) override;

private:
    bool linesFitVectors() const;

    int _ruleId = -1;
    OvResultTrackedIndexData _index;
    qint64 _elapsedTime = 0;
};
