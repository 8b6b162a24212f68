/*
 * Owns one malloc'ed node array, replaced whole or dropped by clearing.
 */
#include "OvpOrvaNodeSet.h"

#include <cstdlib>

OvpOrvaNodeSet::OvpOrvaNodeSet(const QString& id, OvMesh* mesh, int n, int* nodes)
    : _id(id), _numNodes(nodes ? n : 0), _nodes(nodes), _mesh(mesh)
{
}

OvpOrvaNodeSet::~OvpOrvaNodeSet()
{
    std::free(_nodes);
}

bool OvpOrvaNodeSet::setNodeData(int n, int* nodes)
{
    std::free(_nodes);
    _nodes = nodes;
    // A null array forces the count to 0 whatever n says, so (5, nullptr) leaves an empty set.
    _numNodes = nodes ? n : 0;
    return true;
}

quint64 OvpOrvaNodeSet::usedMemory() const
{
    return quint64(_numNodes) * sizeof(int) + sizeof(*this);
}

void OvpOrvaNodeSet::clear()
{
    setNodeData(0, nullptr);
}
