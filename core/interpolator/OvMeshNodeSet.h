#pragma once
// Every node of a mesh as a node set, so that whole-mesh calls can share the
// node-set code paths. Built on the stack; holds nothing of its own.

#include "mesh/OvNodeSet.h"

class OvMeshNodeSet : public OvNodeSet
{
public:
    explicit OvMeshNodeSet(const OvMesh* mesh) : _mesh(mesh) {}

    QString id() override;
    OvMesh* mesh() const override;
    int numNodes() const override;
    int node(int i) const override { return i; }
    quint64 usedMemory() const override { return 0; }

private:
    const OvMesh* _mesh;
};
