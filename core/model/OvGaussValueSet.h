#pragma once
// A value set with one entry per integration point of an element mesh, in
// the order of the mesh's Gauss index for the definition's rule set.

#include "model/OvValueSet.h"

class OvElementMesh;
class OvMeshGaussIndex;

class OvGaussValueSet : public OvValueSet
{
    Q_OBJECT
public:
    // Takes ownership of info.
    OvGaussValueSet(OvValueInfo* info, OvSimulationData* simData, OvElementMesh* mesh);
    ~OvGaussValueSet() override;

    // Sizes the storages to the points of the mesh's index of the
    // definition's rule set; false when the mesh has no such index.
    bool init(bool releaseInfoOnFailure);

    OvElementMesh* mesh() const { return _mesh; }
    // The mesh's index (owned by the mesh); null before init.
    const OvMeshGaussIndex* gaussIndex() const { return _gaussIndex; }
    int numPoints(int cell) const;
    int pointIndex(int cell, int ip) const;

private:
    OvElementMesh* _mesh;
    const OvMeshGaussIndex* _gaussIndex = nullptr;
};
