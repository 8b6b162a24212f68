#pragma once
// The dofs of one element: per element node a 64-bit mask of the
// state-variable dofs it carries, and per local dof its node and dof id.
// Local dofs run node by node, and within a node in the order of the list
// that gave them. Dof ids must lie in 0..63 and be distinct within a node;
// anything else throws std::invalid_argument.

#include "geometry/OvCellType.h"
#include "model/OvDofMap.h"

#include <QList>
#include <QVector>

#include <cstdint>

class OvElementDof final : public OvDofMap
{
public:
    // Every node carries the same dofs.
    OvElementDof(int numNodes, const QList<int>& dofs);
    OvElementDof(OvCellType type, const QList<int>& dofs);

    void addNode(const QList<int>& dofs);
    // Replaces one node's dof list; the dofs of later nodes shift.
    void setNodeDof(int node, const QList<int>& dofs);

    int numDof() const override { return _numDof; }
    int numNodes() const { return _nodeDofMask.size(); }
    int dof(int i) const override { return _dofId[i]; }
    int node(int i) const { return _dofNode[i]; }
    uint64_t nodeDofMap(int node) const { return _nodeDofMask[node]; }
    uint64_t elementDofMap() const;
    QList<int> nodeDofList(int node) const;

    // The mask of a dof list; throws on an id outside 0..63 or a repeated id.
    static uint64_t dofListMask(const QList<int>& dofs);

private:
    void init(int numNodes, const QList<int>& dofs);

    int _numDof = 0;
    QVector<uint64_t> _nodeDofMask;
    QVector<int> _dofNode;
    QVector<int> _dofId;
};
