/*
 * Works out which node slots a save keeps and what index each gets in the file. The constructor
 * starts from the case that every slot is saved; build then marks the nodes used by the selected
 * cells and turns the marks into running numbers, so the counts are final only after it has
 * returned true.
 */
#include "io/OvSaveNodeMap.h"

#include "io/OvFileFormat.h"
#include "io/OvMeshSaveData.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"

#include <new>

OvSaveNodeMap::OvSaveNodeMap(OvMesh* m, int mode) : mesh(m), ghostSaveMode(mode)
{
    const int n = mesh->numNodes();
    const int g = mesh->numGhostNodes();
    numNodeSlots = mode == 0 ? n : (mode == 1 ? g : n + g);
    numSavedNodes = numNodeSlots;
    numSavedGhostNodes = mode == 0 ? 0 : g;
}

bool OvSaveNodeMap::build(bool activeOnly, const OvCellGroupSet* cellGroups, const OvFileFormat* format)
{
    const auto* cellMesh = dynamic_cast<const OvCellMesh*>(mesh);
    if (!cellGroups && !format && (!activeOnly || (cellMesh && cellMesh->numCells() == cellMesh->numActiveCells())))
        return true;
    map.reset(new (std::nothrow) int[size_t(numNodeSlots)]);
    if (!map)
        return false;
    std::fill(map.get(), map.get() + numNodeSlots, 0);
    const int numMeshNodes = mesh->numNodes();
    if (cellMesh) {
        OvMeshSaveData::forEachSelectedCell(cellMesh, activeOnly, cellGroups, [&](const OvCell* cell) {
            if (format && format->cellTypeSupport(cell->type()) == 0)
                return;
            const int nn = cell->numNodes();
            if (ghostSaveMode != 1)
                for (int j = 0; j < nn; ++j)
                    map[cell->nodeIndex(j)] = 1;
            if (ghostSaveMode != 0) {
                const int total = cell->totalNumNodes();
                for (int j = nn; j < total; ++j) {
                    const int g = OvMesh::clearGhostFlag(cell->nodeIndex(j));
                    // Mode 2 puts ghost g behind the mesh nodes: with 100 mesh nodes, ghost 3
                    // marks slot 103.
                    map[ghostSaveMode == 1 ? g : g + numMeshNodes] = 1;
                }
            }
        });
    }
    numSavedNodes = 0;
    numSavedGhostNodes = 0;
    for (int s = 0; s < numNodeSlots; ++s) {
        // Marks become indices in place: 1, 0, 1 turns into 0, -1, 1 with two nodes saved.
        if (!map[s]) {
            map[s] = -1;
            continue;
        }
        map[s] = numSavedNodes++;
        if (ghostSaveMode == 2 && s >= numMeshNodes)
            ++numSavedGhostNodes;
    }
    // In mode 1 the slots are ghost nodes alone, so both counts agree.
    if (ghostSaveMode == 1)
        numSavedGhostNodes = numSavedNodes;
    return true;
}
