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

OvXdmfFileFormat::AttributeLayout OvXdmfFileFormat::attributeLayout(int nlin, int ncol, int spaceDim)
{
    if (nlin == 1 && ncol == 1)
        return {"Scalar", {}};
    if (nlin == 3 && ncol == 3)
        return {"Tensor", {}};
    if (ncol != 1)
        return {"Matrix", {}};
    if (spaceDim == 2 && nlin == 2)
        return {"Vector", {0, 1, -1}};
    if (spaceDim == 2 && nlin == 4)
        return {"Tensor6", {0, 1, 2, 3, -1, -1}};
    if (spaceDim == 3 && nlin == 6)
        return {"Tensor6", {0, 1, 2, 3, 5, 4}};
    return {"Vector", {}};
}
