#include "solver/OvSparseMatrixLayoutBuilder.h"

#include "mesh/OvElementMesh.h"
#include "model/OvValueInfo.h"

int OvSparseMatrixLayoutBuilder::nnzEstimative(const OvElementMesh* mesh, int m)
{
    // Nodes coupled to a node through the cells around it on a regular mesh
    // of one type, tried from the largest pattern down.
    struct Estimate {
        OvCellType type;
        int nodes;
    };
    static const Estimate planar[] = {{OV_QUAD9, 25}, {OV_QUAD8, 21}, {OV_TRI6, 19}, {OV_QUAD4, 9},
                                      {OV_TRI3, 7},   {OV_BAR3, 5},   {OV_BAR2, 3}};
    static const Estimate solid[] = {{OV_HEX27, 125}, {OV_HEX20, 81}, {OV_HEX8, 27}, {OV_TET4, 27}};

    const OvValueInfo* coord = mesh->nodeCoordInfo();
    const int d = coord ? coord->size() : 0;
    const int* counts = mesh->numActiveCellTypes();
    const auto first = [&](const auto& list) {
        for (const Estimate& e : list)
            if (counts[e.type] > 0)
                return e.nodes * m;
        return 0;
    };
    if (d == 2)
        return first(planar);
    if (d == 3)
        return first(solid);
    return 0;
}
