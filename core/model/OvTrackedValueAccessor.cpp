/*
 * Refetches the tracked storage from the value set whenever the set signals a change.
 */
#include "model/OvTrackedValueAccessor.h"

#include "model/OvValueSet.h"

OvTrackedValueAccessor::OvTrackedValueAccessor(OvValueInfo* info, const OvLogCategory& logger,
                                               UnitConverter* converter, const QString& unitName)
    : OvValueAccessorBase(info, logger, converter, unitName)
{
}

void OvTrackedValueAccessor::setDataChanged(const OvValueSet* set)
{
    // When the set returns null for the index, the accessor keeps the storage it had.
    if (OvValueSetData* d = set->valueSetData(_trackIndex, _trackIndexLocked))
        setValueSetData(d);
}
