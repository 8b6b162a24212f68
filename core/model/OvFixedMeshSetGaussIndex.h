#pragma once
// A Gauss index over a fixed list of cells of an element mesh: position k
// is the k-th listed cell. Built once by its user (init), rebuilt with
// clear and init.

#include "model/OvUnfilteredGaussIndexBase.h"

class OvElementMesh;

class OvFixedMeshSetGaussIndex : public OvUnfilteredGaussIndexBase
{
public:
    // cells (not owned) holds mesh cell indices; null stands for every
    // cell of the mesh, in order, and numCells is then taken from it.
    OvFixedMeshSetGaussIndex(const OvElementMesh* mesh, const int* cells, int numCells, int ruleSet);

    bool init();

    const OvElementMesh* mesh() const { return _mesh; }
    int ruleSet() const { return _ruleSet; }

private:
    const OvElementMesh* _mesh;
    const int* _cells;
    int _count;
    int _ruleSet;
};
