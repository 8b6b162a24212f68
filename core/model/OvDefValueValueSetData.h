#pragma once
// Storage of allocation mode auto: a count of entries that all hold the
// default, until the first other value is written. Then, under its mutex, it
// fills its real storage, puts it into the value set in its own place (the
// set re-points tracked accessors) and retires. Retired objects are deleted
// at once on the main thread; on a worker they wait in a list that the
// thread manager empties after each parallel run (cleanupDetachedData).

#include "model/OvValueSetData.h"

#include <QMutex>
#include <QVector>

class OvValueSet;

class OvDefValueValueSetData : public OvValueSetData
{
public:
    // Takes ownership of realData until the hand-over.
    OvDefValueValueSetData(OvValueSetData* realData, OvValueSet* valueSet);
    ~OvDefValueValueSetData() override;

    OvValueInfo* info() const override;
    bool init(int n) override;
    int numValues() const override { return _numValues; }
    bool addValues(int n) override;
    void restoreSize(int n) override { _numValues = n; }
    void removeValues(int, int n) override { _numValues -= n; }
    void clear() override { _numValues = 0; }
    OvTrackedValueAccessor* accessor(const OvLogCategory& logger, UnitConverter* converter, const QString& unitName,
                                     bool atomic) override;
    quint64 usedMemory() const override { return 0; }

    bool detached() const { return _detached; }

    static void cleanupDetachedData();
    static int numDetachedData();

protected:
    bool isDefValue(int) const override { return true; }
    StoredValueType storedValueType(int) const override { return _defaultType; }
    const double* value(int) const override;
    bool setValue(int i, const double* v) override;
    void* functionValue(int) const override { return const_cast<void*>(_default); }
    bool setFunctionValue(int i, StoredValueType type, void* ref) override;

private:
    template <class Store>
    bool handOver(Store store);

    int _numValues = 0;
    OvValueSetData* _realData;
    OvValueSet* _valueSet;
    StoredValueType _defaultType = PlainValue;
    const void* _default;
    QMutex _mutex;
    bool _detached = false;

    static QVector<OvValueSetData*> _detachedList;
    static QMutex _detachedMutex;
};
