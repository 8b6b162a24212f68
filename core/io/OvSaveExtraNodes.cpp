/*
 * Lists the extra nodes an export needs for interface cells that the format stores with more nodes
 * than the mesh gives them. The constructor first checks whether a type with format support 2
 * occurs among the counted cells, and only then walks the selected cells. Code that writes those
 * cells has to visit them in the same order, because an extra node is known just by its place in
 * pairs.
 */
#include "io/OvSaveExtraNodes.h"

#include "io/OvFileFormat.h"
#include "io/OvMeshSaveData.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"

namespace {
// Pairs of cell-local nodes whose means fill the -1 positions of the XDMF orders.
const QVector<QPair<int, int>>& localPairs(OvCellType type)
{
    static const QVector<QPair<int, int>> int2dl6 = {{0, 1}, {2, 3}};
    static const QVector<QPair<int, int>> int2dq6 = {{0, 3}, {1, 2}};
    static const QVector<QPair<int, int>> int3dl12 = {{4, 5}, {5, 6}, {6, 7}, {7, 4},
                                                      {0, 1}, {1, 2}, {2, 3}, {3, 0}};
    static const QVector<QPair<int, int>> int3dq16 = {{0, 4}, {1, 5}, {2, 6}, {3, 7}};
    static const QVector<QPair<int, int>> none;
    switch (type) {
    case OV_INT2DL6:
        return int2dl6;
    case OV_INT2DQ6:
        return int2dq6;
    case OV_INT3DL12:
        return int3dl12;
    case OV_INT3DQ16:
        return int3dq16;
    default:
        return none;
    }
}
}  // namespace

OvSaveExtraNodes::OvSaveExtraNodes(const OvFileFormat* format, const OvCellMesh* mesh, bool activeOnly,
                                   const OvCellGroupSet* cellGroups, int first)
    : firstIndex(first)
{
    static const OvCellType candidates[] = {OV_INT2DL6, OV_INT2DQ6, OV_INT3DL12, OV_INT3DQ16};
    const int* counts = activeOnly ? mesh->numActiveCellTypes() : mesh->numCellTypes();
    bool noted[OV_NUM_CELL_TYPES] = {};
    bool any = false;
    for (OvCellType t : candidates) {
        noted[t] = format->cellTypeSupport(t) == 2 && counts[t] > 0;
        any = any || noted[t];
    }
    if (!any)
        return;
    OvMeshSaveData::forEachSelectedCell(mesh, activeOnly, cellGroups, [&](const OvCell* cell) {
        const OvCellType t = cell->type();
        if (t < 0 || t >= OV_NUM_CELL_TYPES || !noted[t])
            return;
        // Pairs are not merged between neighbours: two INT3DL12 cells add 16 entries, numbered
        // firstIndex to firstIndex + 15 in visiting order.
        for (const auto& p : localPairs(t))
            pairs.append(qMakePair(cell->nodeIndex(p.first), cell->nodeIndex(p.second)));
    });
}
