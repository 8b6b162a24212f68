/*
 * Defines the constructors and the reset to the default value for storage without functions, and
 * instantiates the template for its two pointer forms.
 */
#include "model/OvNoFunctionValueSetDataAccessor.h"

#include "model/OvValueInfo.h"

template <class P>
OvNoFunctionValueSetDataAccessor<P>::OvNoFunctionValueSetDataAccessor(OvValueSetData* d, const OvLogCategory& logger,
                                                                      const QString& unitName)
    : OvValueSetDataAccessorBase<P>(d, logger, nullptr, unitName)
{
}

template <class P>
OvNoFunctionValueSetDataAccessor<P>::OvNoFunctionValueSetDataAccessor(OvValueSetData* d, const OvLogCategory& logger,
                                                                      UnitConverter* converter,
                                                                      const QString& unitName)
    : OvValueSetDataAccessorBase<P>(d, logger, converter, unitName)
{
}

template <class P>
bool OvNoFunctionValueSetDataAccessor<P>::setValueAsDef(int index)
{
    // this-> is needed because the base class depends on P, so its members are not found by plain
    // name.
    return this->data()->setValue(index, this->info()->defValue());
}

// The member definitions live in this source file, so another P would need its own line here to
// link.
template class OvNoFunctionValueSetDataAccessor<OvValueSetData*>;
template class OvNoFunctionValueSetDataAccessor<QAtomicPointer<OvValueSetData>>;
