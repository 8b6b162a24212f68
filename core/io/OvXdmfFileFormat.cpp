#include "io/OvXdmfFileFormat.h"

#include "geometry/OvCellGeometry.h"

int OvXdmfFileFormat::cellTypeSupport(OvCellType type) const
{
    return OvCellGeometry::xdmfTopology(type).orderKind;
}

const QVector<int>& OvXdmfFileFormat::cellNodeOrder(OvCellType type) const
{
    return OvCellGeometry::xdmfTopology(type).nodeOrder;
}

int OvXdmfFileFormat::cellTypeCode(OvCellType type) const
{
    return OvCellGeometry::xdmfTopology(type).topologyId;
}

const char* OvXdmfFileFormat::cellTypeName(OvCellType type) const
{
    return OvCellGeometry::xdmfTopology(type).topologyName;
}
