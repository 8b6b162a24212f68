/*
 * Ties a value set's size and numbering to the mesh's Gauss index. init must succeed before
 * numPoints or pointIndex is called, since both dereference the index unchecked.
 */
#include "model/OvGaussValueSet.h"

#include "mesh/OvElementMesh.h"
#include "model/OvMeshGaussIndex.h"
#include "model/OvValueInfo.h"

OvGaussValueSet::OvGaussValueSet(OvValueInfo* info, OvSimulationData* simData, OvElementMesh* mesh)
    : OvValueSet(info, simData, mesh), _mesh(mesh)
{
}

OvGaussValueSet::~OvGaussValueSet() = default;

bool OvGaussValueSet::init(bool releaseInfoOnFailure)
{
    _gaussIndex = _mesh->gaussIndex(info()->ruleSet());
    if (!_gaussIndex)
        return false;
    if (OvValueSet::init(_gaussIndex->numPoints(), releaseInfoOnFailure))
        return true;
    // Resets the pointer so that gaussIndex() is null again after failed sizing.
    _gaussIndex = nullptr;
    return false;
}

int OvGaussValueSet::numPoints(int cell) const
{
    return _gaussIndex->numPoints(cell);
}

int OvGaussValueSet::pointIndex(int cell, int ip) const
{
    return _gaussIndex->pointIndex(cell, ip);
}
