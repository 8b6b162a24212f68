/*
 * Keeps the dof layout of an element as two parallel arrays, giving node and dof id for each local
 * dof, plus a bit mask per node. Entries are grouped by ascending node; init, addNode and
 * setNodeDof all preserve this order, and lookups depend on it.
 */
#include "model/OvElementDof.h"

#include "geometry/OvCellGeometry.h"


#include <cassert>
#include <stdexcept>
#include <string>

uint64_t OvElementDof::dofListMask(const QList<int>& dofs)
{
    // A repeated or out-of-range id would make the mask's bit count differ
    // from the list length, which setNodeDof relies on.
    uint64_t mask = 0;
    for (int d : dofs) {
        const bool valid = d >= 0 && d < 64 && !(mask & (uint64_t(1) << d));
        assert(valid && "dof ids lie in 0..63 and are distinct within a node");
        if (!valid)
            throw std::invalid_argument("OvElementDof: invalid or repeated dof id " + std::to_string(d));
        // The ids 0 and 2 give the mask 5.
        mask |= uint64_t(1) << d;
    }
    return mask;
}

static int cellTypeNumNodes(OvCellType type)
{
    // Checked first, so that an unknown type throws before a geometry is built from it.
    if (!OvCellGeometry::geometryInfo(type))
        throw std::invalid_argument("OvElementDof: unknown cell type " + std::to_string(int(type)));
    return OvCellGeometry(type).numNodes();
}

OvElementDof::OvElementDof(int numNodes, const QList<int>& dofs)
{
    init(numNodes, dofs);
}

OvElementDof::OvElementDof(OvCellType type, const QList<int>& dofs)
{
    init(cellTypeNumNodes(type), dofs);
}

void OvElementDof::init(int numNodes, const QList<int>& dofs)
{
    const uint64_t mask = dofListMask(dofs);
    const int k = dofs.size();
    _numDof = numNodes * k;
    _nodeDofMask = QVector<uint64_t>(numNodes, mask);
    _dofNode.resize(_numDof);
    _dofId.resize(_numDof);
    for (int n = 0; n < numNodes; ++n)
        for (int j = 0; j < k; ++j) {
            // With 2 dofs per node, node 1 fills entries 2 and 3.
            _dofNode[n * k + j] = n;
            _dofId[n * k + j] = dofs[j];
        }
}

void OvElementDof::addNode(const QList<int>& dofs)
{
    // Validated before any array changes, so a bad list throws and leaves the layout intact.
    const uint64_t mask = dofListMask(dofs);
    const int node = _nodeDofMask.size();
    _nodeDofMask.append(mask);
    for (int d : dofs) {
        _dofNode.append(node);
        _dofId.append(d);
    }
    _numDof += dofs.size();
}

void OvElementDof::setNodeDof(int node, const QList<int>& dofs)
{
    assert(node >= 0 && node < _nodeDofMask.size());
    const uint64_t mask = dofListMask(dofs);
    const int oldCount = __builtin_popcountll(_nodeDofMask[node]);
    int first = 0;
    // Stops at the node's first entry, or at its insertion point if it has none.
    while (first < _numDof && _dofNode[first] < node)
        ++first;
    const int newCount = dofs.size();
    // Resizes the node's block in place. With 2 dofs per node, giving node 1 three dofs inserts
    // one slot at entry 2 and rewrites entries 2 to 4.
    if (newCount > oldCount) {
        _dofNode.insert(first, newCount - oldCount, node);
        _dofId.insert(first, newCount - oldCount, -1);
    } else if (newCount < oldCount) {
        _dofNode.remove(first, oldCount - newCount);
        _dofId.remove(first, oldCount - newCount);
    }
    for (int j = 0; j < newCount; ++j)
        _dofId[first + j] = dofs[j];
    _nodeDofMask[node] = mask;
    _numDof += newCount - oldCount;
}

uint64_t OvElementDof::elementDofMap() const
{
    uint64_t mask = 0;
    for (uint64_t m : _nodeDofMask)
        mask |= m;
    return mask;
}

QList<int> OvElementDof::nodeDofList(int node) const
{
    QList<int> ids;
    for (int i = 0; i < _numDof; ++i) {
        // Entries ascend by node, so no later one can match.
        if (_dofNode[i] > node)
            break;
        if (_dofNode[i] == node)
            ids.append(_dofId[i]);
    }
    return ids;
}
