#pragma once
// A named list of grid nodes; the malloc'ed array is owned.

#include "mesh/OvNodeSet.h"

class OvpUniformGridNodeSet : public OvNodeSet
{
public:
    // Takes ownership of nodes (null with n = 0: an empty set).
    OvpUniformGridNodeSet(const QString& id, OvMesh* mesh, int n, int* nodes);
    ~OvpUniformGridNodeSet() override;
    OvpUniformGridNodeSet(const OvpUniformGridNodeSet&) = delete;
    OvpUniformGridNodeSet& operator=(const OvpUniformGridNodeSet&) = delete;

    QString id() override { return _id; }
    OvMesh* mesh() const override { return _mesh; }
    int numNodes() const override { return _numNodes; }
    int node(int i) const override { return _nodeList[i]; }
    bool setNodeData(int n, int* nodes) override;
    quint64 usedMemory() const override { return quint64(_numNodes) * sizeof(int) + sizeof(*this); }

private:
    QString _id;
    int _numNodes;
    int* _nodeList;
    OvMesh* _mesh;
};
