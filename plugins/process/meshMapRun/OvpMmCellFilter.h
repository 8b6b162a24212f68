#pragma once
// What the cell and Gauss indices share: the cell group filter of the
// option "cellGroup" and the walk over the cells they index.

#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvCellMesh.h"

#include <QVariantMap>

class OvLogCategory;

// Null for no filter; an unknown group is warned about and ignored.
const OvCellGroupSet* OvpMmCellGroupFilter(const OvCellMesh* mesh, const QVariantMap& options,
                                           const OvLogCategory& logger, const QString& indexId);

// f(const OvCell*) for the cells of the filter (all cells without one), in
// order; inactive cells are skipped when activeOnly.
template <class F>
void OvpMmForEachIndexedCell(const OvCellMesh* mesh, const OvCellGroupSet* filter, bool activeOnly, F&& f)
{
    const int n = filter ? filter->numCells() : mesh->numCells();
    for (int i = 0; i < n; ++i) {
        const OvCell* cell = filter ? filter->cell(i) : mesh->cell(i);
        if (cell && (!activeOnly || cell->isActive()))
            f(cell);
    }
}
