/*
 * Tells which integration rules the neutral text file can take, judged by the order parameters of
 * the rule and the family of the cell, and supplies an empty node order for every type.
 */
#include "io/OvNfFileFormat.h"

#include "geometry/OvIntegrationRule.h"

namespace {
bool inRange(int p, int lo, int hi)
{
    return p >= lo && p <= hi;
}
}  // namespace

const QVector<int>& OvNfFileFormat::cellNodeOrder(OvCellType) const
{
    // Static, because the caller gets a reference that must outlive the call.
    static const QVector<int> empty;
    return empty;
}

bool OvNfFileFormat::supportsIntegrationRule(OvCellType type, const OvIntegrationRule* rule) const
{
    if (!rule)
        return false;
    const int p1 = rule->rulePar(1);
    switch (type) {
    case OV_QUAD4:
    case OV_QUAD8:
    case OV_QUAD9:
    case OV_QUAD3D4:
    case OV_QUAD3D8:
        // Both directions count: orders 3 and 2 pass, 4 and 2 do not.
        return inRange(p1, 1, 3) && inRange(rule->rulePar(2), 1, 3);
    case OV_TRI3:
    case OV_TRI6:
    case OV_TRI3D3:
    case OV_TRI3D6:
    case OV_INT3DL6:
    case OV_INT3DL9:
    case OV_INT3DQ12:
    case OV_INT3DQ15:
        return p1 == 1 || p1 == 3;
    case OV_INT2DL4:
    case OV_INT2DL6:
        return inRange(p1, 1, 2);
    case OV_INT2DQ6:
    case OV_INT2DQ8:
        return inRange(p1, 2, 3);
    case OV_HEX8:
    case OV_HEX20:
    case OV_HEX27:
        return inRange(p1, 1, 3) && inRange(rule->rulePar(2), 1, 3) && inRange(rule->rulePar(3), 1, 3);
    case OV_TET4:
    case OV_TET10:
        return p1 == 1 || p1 == 4;
    case OV_INT3DL8:
    case OV_INT3DL12:
    case OV_INT3DQ16:
    case OV_INT3DQ20:
        return p1 == 2 && rule->rulePar(2) == 2;
    case OV_WEDGE6:
    case OV_WEDGE15:
        return (p1 == 1 || p1 == 3 || p1 == 6) && inRange(rule->rulePar(2), 1, 5);
    // Bars, pyramids, and the hierarchical and dg cells have no case and are refused with any
    // rule.
    default:
        return false;
    }
}
