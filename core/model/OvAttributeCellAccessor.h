#pragma once
// Cell attributes: the accessor index is the cell's index in its mesh.

#include "model/OvCellAccessor.h"

#include "mesh/OvCell.h"

class OvAttributeCellAccessor : public OvCellAccessor
{
public:
    // Takes ownership.
    explicit OvAttributeCellAccessor(OvValueAccessor* accessor) : OvCellAccessor(accessor) {}

    int queryIndex(const OvCell* cell) const override { return cell->id(); }
};
