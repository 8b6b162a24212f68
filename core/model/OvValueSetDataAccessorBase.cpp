/*
 * Keeps the storage pointer of the accessors, plain or atomic depending on P, and swaps it without
 * deleting the old storage.
 */
#include "model/OvValueSetDataAccessorBase.h"

#include <type_traits>

template <class P>
OvValueSetDataAccessorBase<P>::OvValueSetDataAccessorBase(OvValueSetData* d, const OvLogCategory& logger,
                                                          UnitConverter* converter, const QString& unitName)
    : OvTrackedValueAccessor(d->info(), logger, converter, unitName), _data(d)
{
}

template <class P>
void OvValueSetDataAccessorBase<P>::setValueSetData(OvValueSetData* d)
{
    // The release store pairs with loadAcquire in ovLoadData: a reader that sees the new pointer
    // also sees what was written to that storage before.
    if constexpr (std::is_pointer_v<P>)
        _data = d;
    else
        _data.storeRelease(d);
}

template class OvValueSetDataAccessorBase<OvValueSetData*>;
template class OvValueSetDataAccessorBase<QAtomicPointer<OvValueSetData>>;
