#pragma once
// A named node list of a plugin mesh. Entries are geometry node indices or
// ghost node indices with bit 31 set; the array is malloc'ed and owned.

#include "mesh/OvNodeSet.h"

class OvpOrvaNodeSet : public OvNodeSet
{
public:
    // Takes ownership of nodes (null with n = 0: an empty set).
    OvpOrvaNodeSet(const QString& id, OvMesh* mesh, int n, int* nodes);
    ~OvpOrvaNodeSet() override;
    OvpOrvaNodeSet(const OvpOrvaNodeSet&) = delete;
    OvpOrvaNodeSet& operator=(const OvpOrvaNodeSet&) = delete;

    QString id() override { return _id; }
    OvMesh* mesh() const override { return _mesh; }
    int numNodes() const override { return _numNodes; }
    int node(int i) const override { return _nodes[i]; }
    bool setNodeData(int n, int* nodes) override;
    quint64 usedMemory() const override;
    void clear();

    // Where the state dump reads the current array and count at each operation.
    int** nodesAddress() { return &_nodes; }
    int* countAddress() { return &_numNodes; }

private:
    QString _id;
    int _numNodes;
    int* _nodes;
    OvMesh* _mesh;
};
