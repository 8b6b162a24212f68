/*
 * Turns a walking position into a mesh node with nodeAt() and fetches that node's vector from the
 * coordinate accessor. The base class owns the cursor, while the subclasses supply the size and
 * the mapping. The cursor starts at -1, so reset() must come before the first request.
 */
#include "interpolator/OvInterpolatorNodeCoordinateSets.h"

#include "mesh/OvCell.h"
#include "mesh/OvMesh.h"
#include "mesh/OvNodeSet.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

int OvInterpolatorIndexedNodeCoordinateSetBinding::coordDimension() const
{
    return _coordAcc->info()->size();
}

bool OvInterpolatorIndexedNodeCoordinateSetBinding::nextCoordinate(OvCRVector& coords)
{
    if (!atPoint())
        return false;
    // The accessor gets the node at the old position, and the cursor moves on afterwards.
    _coordAcc->vectorValueAt(nodeAt(_pos++), nullptr, coords);
    return true;
}

void OvInterpolatorIndexedNodeCoordinateSetBinding::coordinate(OvCRVector& coords)
{
    // Reads without moving; outside the walk the result is a null view of length 0.
    if (atPoint())
        _coordAcc->vectorValueAt(nodeAt(_pos), nullptr, coords);
    else
        coords.setMemory(nullptr, 0);
}

bool OvInterpolatorIndexedNodeCoordinateSetBinding::nextIndex(int& node)
{
    if (!atPoint())
        return false;
    node = nodeAt(_pos++);
    return true;
}

bool OvInterpolatorIndexedNodeCoordinateSetBinding::next(OvCRVector& coords, int& node)
{
    if (!atPoint())
        return false;
    // The node is stored first because the cursor has already moved when its coordinates are
    // fetched.
    node = nodeAt(_pos++);
    _coordAcc->vectorValueAt(node, nullptr, coords);
    return true;
}

// The node count is read once here and bounds the walk from then on.
OvInterpolatorCellNodeCoordinateSetBinding::OvInterpolatorCellNodeCoordinateSetBinding(
    const OvCell* cell, const OvValueAccessor* coordAcc, const OvMesh* mesh)
    : OvInterpolatorIndexedNodeCoordinateSetBinding(coordAcc), _cell(cell), _mesh(mesh), _size(cell->numNodes())
{
}

int OvInterpolatorCellNodeCoordinateSetBinding::nodeAt(int pos) const
{
    return _cell->nodeIndex(pos);
}

OvInterpolatorMeshNodesCoordinateSetBinding::OvInterpolatorMeshNodesCoordinateSetBinding(
    const OvMesh* mesh, const OvValueAccessor* coordAcc)
    : OvInterpolatorIndexedNodeCoordinateSetBinding(coordAcc), _mesh(mesh), _size(mesh->numNodes())
{
}

OvInterpolatorNodeSetCoordinateSetBinding::OvInterpolatorNodeSetCoordinateSetBinding(const OvNodeSet* set,
                                                                                     const OvValueAccessor* coordAcc)
    : OvInterpolatorIndexedNodeCoordinateSetBinding(coordAcc), _set(set), _size(set->numNodes())
{
}

const OvMesh* OvInterpolatorNodeSetCoordinateSetBinding::mesh() const
{
    return _set->mesh();
}

// atPoint() keeps pos within 0 .. _size - 1 for calls from the base walk.
int OvInterpolatorNodeSetCoordinateSetBinding::nodeAt(int pos) const
{
    return _set->node(pos);
}
