#pragma once
// Properties: the accessor index is the cell's row in one property set of
// its mesh, while functions behind the value still see the cell's index.

#include "model/OvCellAccessor.h"

#include "mesh/OvCell.h"

class OvPropertyCellAccessor : public OvCellAccessor
{
public:
    // Takes ownership.
    OvPropertyCellAccessor(OvValueAccessor* accessor, int propertySetIndex)
        : OvCellAccessor(accessor), _propertySetIndex(propertySetIndex)
    {
    }

    int queryIndex(const OvCell* cell) const override { return cell->propertyIndex(_propertySetIndex); }
    int propertySetIndex() const { return _propertySetIndex; }

private:
    int _propertySetIndex;
};
