#pragma once
// A proxy that records the cell and integration point of a read in the
// calling thread's evaluation record, so functions behind the value see
// them. The record stays after the read (see OvValueSetEvalContext).

#include "model/OvAccessorProxy.h"

class OvCell;

class OvCellAccessorProxy : public OvAccessorProxy
{
public:
    using OvAccessorProxy::OvAccessorProxy;

    // Public: table printers record the cell, then read the wrapped accessor.
    void saveCellInContext(const OvCell* cell, int ip) const;
};
