#pragma once
// The Gauss index over every cell of an element mesh for one rule set.
// Built by the mesh on first request and extended by it as cells are added.

#include "model/OvUnfilteredGaussIndexBase.h"

class OvElementMesh;

class OvMeshGaussIndex : public OvUnfilteredGaussIndexBase
{
public:
    OvMeshGaussIndex(const OvElementMesh* mesh, int ruleSet);

    // False (index left empty) when the offsets cannot be allocated.
    bool init();
    // Cells firstNewCell and onward of the mesh are new; the index appends
    // the mesh cells it does not hold yet.
    bool addValues(int firstNewCell);
    // A batch of new cells, OV_NUM_CELL_TYPES counts, appended in type order.
    bool addValues(const int* typeCounts);

    const OvElementMesh* mesh() const { return _mesh; }
    int ruleSet() const { return _ruleSet; }

private:
    int rulePoints(int type) const;
    bool addMeshCells(int first, int count);

    const OvElementMesh* _mesh;
    int _ruleSet;
};
