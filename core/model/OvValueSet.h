#pragma once
// The values of one definition for a number of entries, one storage object
// per history state. State numbers are relative (0 current, 1 previous);
// accessors handed out follow rotation and storage replacement through
// setDataChanged.

#include "log/OvLogCategory.h"
#include "model/OvLivenessToken.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>

class OvMesh;
class OvSimulationData;
class OvValueAccessor;
class OvValueInfo;
class OvValueSetData;
class OvValueSetEvalContext;
class Unit;

class OvValueSet : public QObject
{
    Q_OBJECT
public:
    enum SaveStateMode { NoInit = 0, Init = 1, Copy = 2 };

    // Takes ownership of info; mesh may be null.
    OvValueSet(OvValueInfo* info, OvSimulationData* simData, const OvMesh* mesh);
    ~OvValueSet() override;

    // On failure the storages initialised so far are cleared and, with
    // releaseInfoOnFailure, the set drops (without deleting) its definition.
    bool init(int n, bool releaseInfoOnFailure);
    bool addValues(int n);
    virtual void removeValues(int first, int n);
    void restoreSize(int n);
    virtual void clear();

    int numSets() const { return _data.size(); }
    int numValues() const;
    OvValueInfo* info() const { return _info; }
    // Cleared when the set is destroyed; accessors of the set hand it out.
    const OvLivenessToken& livenessToken() const { return _liveness; }
    OvValueSetEvalContext* evalContext() const { return _evalContext; }

    // The storage slot of relative state i.
    int t(int i) const;
    OvValueSetData* valueSetData(int i, bool relative) const;

    QString stateTag(int i) const { return _stateTags.value(t(i)); }
    void setStateTag(int i, const QString& tag) { _stateTags[t(i)] = tag; }
    double stateTime(int i) const { return _stateTimes.value(t(i)); }
    void setStateTime(int i, double time) { _stateTimes[t(i)] = time; }

    // Puts newData in oldData's slot and emits setDataChanged; the caller
    // disposes of oldData. Safe when two storages hand over at once.
    void replaceValueSetData(OvValueSetData* oldData, OvValueSetData* newData);

    // A new accessor (owned by the caller) of relative state `state` in
    // `unit` (empty: the stored unit); null after an info message.
    OvValueAccessor* accessor(int state, bool followState, const Unit& unit, const OvLogCategory& logger,
                              const OvMesh* mesh);
    OvValueAccessor* accessor(const Unit& unit, const OvLogCategory& logger, const OvMesh* mesh);

    virtual bool saveState(SaveStateMode mode, const OvLogCategory& logger);
    virtual quint64 printMemoryStatistics(const OvLogCategory& logger, OvLogLevel level);
    virtual quint64 usedMemory() const;

signals:
    void setDataChanged(const OvValueSet* set);

protected:
    OvValueSetData* createDataObject();
    OvValueSetData* vd(int i) const { return valueSetData(i, true); }

private:
    OvValueInfo* _info;
    OvValueSetEvalContext* _evalContext = nullptr;
    QList<OvValueSetData*> _data;
    QStringList _stateTags;
    QList<double> _stateTimes;
    int _head = 0;
    mutable QMutex _dataMutex;
    OvLivenessToken _liveness = OvLivenessToken::create();
};
