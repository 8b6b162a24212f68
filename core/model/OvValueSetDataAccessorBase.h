#pragma once
// The storage-backed accessors hold their storage object as P: a plain
// pointer, or an atomic one when the storage may be swapped (default-value
// hand-over) while other threads read. Variants differ only in P.

#include "model/OvTrackedValueAccessor.h"
#include "model/OvValueSetData.h"

#include <QAtomicPointer>

inline OvValueSetData* ovLoadData(OvValueSetData* p)
{
    return p;
}

inline OvValueSetData* ovLoadData(const QAtomicPointer<OvValueSetData>& p)
{
    return p.loadAcquire();
}

template <class P>
class OvValueSetDataAccessorBase : public OvTrackedValueAccessor
{
public:
    int size() const override { return data()->numValues(); }
    bool isDefValue(int index) const override { return data()->isDefValue(index); }
    bool setValue(int index, const double* v) override { return data()->setValue(index, v); }
    bool setScalarValue(int index, double v) override { return data()->setValue(index, &v); }

    OvValueSetData* valueSetData() const override { return data(); }
    void setValueSetData(OvValueSetData* d) override;

protected:
    OvValueSetDataAccessorBase(OvValueSetData* d, const OvLogCategory& logger, UnitConverter* converter,
                               const QString& unitName);
    OvValueSetData* data() const { return ovLoadData(_data); }

private:
    P _data;
};
