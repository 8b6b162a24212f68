#pragma once
// The dofs of a group of nodes that all carry the same dof list, numbered
// node by node, with one global equation index per local dof for the
// assembler to fill.

#include "model/OvDofMap.h"

#include <QVector>

class OvMatrixDof : public OvDofMap
{
public:
    OvMatrixDof() = default;

    void addNode(int node) { _nodes.append(node); }
    void setDofList(const QVector<int>& dofs) { _dofList = dofs; }

    int numDof() const override { return _dofList.size() * _nodes.size(); }
    // dof and node need a non-empty dof list.
    int dof(int i) const override;
    int node(int i) const;

    QVector<int>& globalDofMap() { return _globalDofMap; }
    // Empties the three vectors and keeps their capacity.
    void clear();

private:
    QVector<int> _nodes;
    QVector<int> _dofList;
    QVector<int> _globalDofMap;
};
