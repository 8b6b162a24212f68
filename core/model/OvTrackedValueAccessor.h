#pragma once
// A value accessor that follows its value set: when the set rotates its
// history or replaces a storage object it emits setDataChanged, and the
// accessor fetches the storage of its tracked index again: with the index
// locked to a state number (relative state, followed through rotation), or
// a fixed storage slot of the set otherwise.

#include "model/OvValueAccessorBase.h"

#include <QObject>

class OvValueSet;
class OvValueSetData;

class OvTrackedValueAccessor : public QObject, public OvValueAccessorBase
{
    Q_OBJECT
public:
    OvTrackedValueAccessor(OvValueInfo* info, const OvLogCategory& logger, UnitConverter* converter,
                           const QString& unitName);

    virtual OvValueSetData* valueSetData() const = 0;
    virtual void setValueSetData(OvValueSetData* data) = 0;

    // locked: index is a relative state number, else a storage slot.
    void setTrackIndex(int index, bool locked)
    {
        _trackIndex = index;
        _trackIndexLocked = locked;
    }
    int trackIndex() const { return _trackIndex; }
    OvLivenessToken livenessToken() const override { return _liveness; }
    void setLivenessToken(const OvLivenessToken& token) { _liveness = token; }
    bool trackIndexLocked() const { return _trackIndexLocked; }

    // The set connects its signal to the private slot.
    friend class OvValueSet;

private slots:
    void setDataChanged(const OvValueSet* set);

private:
    bool _trackIndexLocked = false;
    int _trackIndex = -1;
    OvLivenessToken _liveness;
};
