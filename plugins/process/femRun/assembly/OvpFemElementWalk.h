#pragma once
// The walk over the active elements of one physics that the assembler and
// the solvers share.

#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "physics/OvpFemPhysics.h"

// f(const OvElement*) -> bool; false stops the walk, which then returns
// false. A null set has no elements.
template <class F>
bool forEachActiveElement(const OvCellGroupSet* set, F&& f)
{
    if (!set)
        return true;
    for (int c = 0; c < set->numCells(); ++c) {
        const OvCell* cell = set->cell(c);
        // Cells of an element mesh are elements.
        if (cell->isActive() && !f(static_cast<const OvElement*>(cell)))
            return false;
    }
    return true;
}

template <class F>
bool forEachActiveElement(const OvpFemPhysics* physics, F&& f)
{
    return forEachActiveElement(physics->meshGroupSet(), f);
}
