/*
 * Keeps a node array together with its count and releases it with std::free on replacement or
 * destruction.
 */
#include "OvpUniformGridNodeSet.h"

#include <cstdlib>

OvpUniformGridNodeSet::OvpUniformGridNodeSet(const QString& id, OvMesh* mesh, int n, int* nodes)
    : _id(id), _numNodes(nodes ? n : 0), _nodeList(nodes), _mesh(mesh)
{
}

OvpUniformGridNodeSet::~OvpUniformGridNodeSet()
{
    std::free(_nodeList);
}

bool OvpUniformGridNodeSet::setNodeData(int n, int* nodes)
{
    std::free(_nodeList);
    _nodeList = nodes;
    // A null array forces the count to 0.
    _numNodes = nodes ? n : 0;
    return true;
}
