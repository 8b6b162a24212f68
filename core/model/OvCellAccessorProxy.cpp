/*
 * Passes the cell and integration point to the accessor's evaluation context, if there is one.
 */
#include "model/OvCellAccessorProxy.h"

#include "model/OvValueSetEvalContext.h"

void OvCellAccessorProxy::saveCellInContext(const OvCell* cell, int ip) const
{
    if (OvValueSetEvalContext* ctx = accessor()->evalContext())
        ctx->setCell(cell, ip);
}
