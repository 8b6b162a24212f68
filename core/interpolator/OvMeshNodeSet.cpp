#include "interpolator/OvMeshNodeSet.h"

#include "mesh/OvMesh.h"

QString OvMeshNodeSet::id()
{
    return QStringLiteral("mesh wrapper");
}

// The node set interface hands out a writable mesh; nothing here writes it.
OvMesh* OvMeshNodeSet::mesh() const
{
    return const_cast<OvMesh*>(_mesh);
}

int OvMeshNodeSet::numNodes() const
{
    return _mesh->numNodes();
}
