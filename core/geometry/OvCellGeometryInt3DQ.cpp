/*
 * Builds the records of the four interface cells between two quadrilateral sides, measures and
 * validates them, and registers them. A record starts from the common part in int3dqRecord(), then
 * gets its edges, its faces through setFaces(), and its node neighbours. Measures are taken on the
 * mid-surface between face 0 and face 5: the linear code works on four mid-points, the quadratic
 * code hands eight to the quad3d8 type for integration. Validity depends on the corner tests
 * alone. The tables refer to each other by index, so edge, face and node numbering must change
 * together.
 */
#include "geometry/OvCellGeometryInt3DQ.h"

#include "geometry/OvCellGeometryFamilyTools.h"
#include "geometry/OvCellGeometryQuad.h"
#include "geometry/OvCellGeometryRegistration.h"
#include "geometry/OvGeometryUtils.h"
#include "shape/OvInt3DShape.h"

using namespace OvCellGeometryFamilyTools;

namespace {

const OvCellType none = OV_NO_CELL_TYPE;

// The fields common to the four types; edges, faces and incidence follow.
OvCellGeometryMetadata int3dqRecord(OvCellType type, const char* name, int order, OvCellType linearType, int numNodes)
{
    OvCellGeometryMetadata m;
    m.type = type;
    m.name = name;
    m.family = OV_INT3DQ_FAMILY;
    m.interfaceElement = true;
    m.order = order;
    m.linearType = linearType;
    m.numNodes = numNodes;
    m.numVertices = 8;
    // Nodes beyond the corners and, in quadratic types, the eight side middles: 12 - 8 = 4 for
    // int3dl12, 20 - 16 = 4 for int3dq20, and 0 for the other two.
    m.numExtraDofNodes = numNodes - (order == 1 ? 8 : 16);
    m.numCoord = 3;
    m.numEdges = 12;
    m.numFaces = 6;
    m.numFaceTypes = 1;
    m.capabilities[0] = true;
    // Edges 0 to 3 bound face 0, edges 4 to 7 bound face 5, and 8 to 11 run across the interface.
    // Each row follows the face's node loop: face 1 goes 0-1, 1-5, 5-4, 4-0, which is edges 0, 9,
    // 4, 8. The edge lists of all four records must keep this order.
    m.faceEdges = {{3, 2, 1, 0}, {0, 9, 4, 8}, {1, 10, 5, 9}, {2, 11, 6, 10}, {8, 7, 11, 3}, {4, 5, 6, 7}};
    // Derived from faceEdges, so it has to come after it. Edge 0, for instance, appears in faces 0
    // and 1.
    m.edgeFaces = OvGeometryUtils::edgeFaceList(m.faceEdges, 12);
    return m;
}

// Faces 0 and 5 are elements of their own; the lateral faces are not.
void setFaces(OvCellGeometryMetadata& m, OvCellType sideType, const QVector<QVector<int>>& loops,
              const QVector<int>& elementNodes0, const QVector<int>& elementNodes5)
{
    m.faces.clear();
    for (int k = 0; k < 6; ++k) {
        const bool side = k == 0 || k == 5;
        // The loop walks the boundary, while the element nodes are in the order of the side's own
        // cell type. The two differ for quad3d8 sides, where the loop alternates corners and
        // middles but the element lists its corners first. Lateral faces get an empty element
        // list.
        m.faces.append({int32_t(loops[k].size()), side ? sideType : none, loops[k],
                        k == 0 ? elementNodes0 : k == 5 ? elementNodes5 : QVector<int>()});
    }
}

OvCellGeometryMetadata int3dl8Record()
{
    OvCellGeometryMetadata m = int3dqRecord(OV_INT3DL8, "int3dl8", 1, OV_INT3DL8, 8);
    const OvCellType e = OV_BAR3D2;
    m.edges = {{e, {0, 1}},    {e, {1, 2}},    {e, {2, 3}},    {e, {3, 0}},    {e, {4, 5}},    {e, {5, 6}},
               {e, {6, 7}},    {e, {7, 4}},    {none, {0, 4}}, {none, {1, 5}}, {none, {2, 6}}, {none, {3, 7}}};
    // Face 0 is walked in the opposite sense to face 5, 0, 3, 2, 1 against 4, 5, 6, 7, because the
    // two sides face away from each other.
    setFaces(m, OV_QUAD3D4, {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {0, 4, 7, 3}, {4, 5, 6, 7}},
             {0, 3, 2, 1}, {4, 5, 6, 7});
    // Each corner has three neighbours, one per edge that meets there: node 0 reaches 1, 3 and,
    // across the interface, 4.
    m.incidence = {{1, 3, 4}, {2, 0, 5}, {3, 1, 6}, {0, 2, 7}, {5, 0, 7}, {6, 1, 4}, {7, 2, 5}, {4, 3, 6}};
    return m;
}

OvCellGeometryMetadata int3dl12Record()
{
    OvCellGeometryMetadata m = int3dqRecord(OV_INT3DL12, "int3dl12", 1, OV_INT3DL12, 12);
    const OvCellType e = OV_BAR3D2;
    // Nodes 8 to 11 sit on the edges across the interface, so those edges have three nodes while
    // the side edges stay straight two-node bars.
    m.edges = {{e, {0, 1}},       {e, {1, 2}},       {e, {2, 3}},       {e, {3, 0}},
               {e, {4, 5}},       {e, {5, 6}},       {e, {6, 7}},       {e, {7, 4}},
               {none, {0, 8, 4}}, {none, {1, 9, 5}}, {none, {2, 10, 6}}, {none, {3, 11, 7}}};
    setFaces(m, OV_QUAD3D4,
             {{0, 3, 2, 1}, {0, 1, 9, 5, 4, 8}, {1, 2, 10, 6, 5, 9}, {2, 3, 11, 7, 6, 10}, {0, 8, 4, 7, 11, 3},
              {4, 5, 6, 7}},
             {0, 3, 2, 1}, {4, 5, 6, 7});
    // Corners no longer touch their opposite directly: node 0 reaches node 4 through node 8. The
    // last four entries belong to the extra-dof nodes, which have two neighbours each.
    m.incidence = {{1, 3, 8}, {2, 0, 9}, {3, 1, 10}, {0, 2, 11}, {5, 8, 7}, {6, 9, 4},
                   {7, 10, 5}, {4, 11, 6}, {4, 0}, {1, 5}, {2, 6}, {3, 7}};
    return m;
}

OvCellGeometryMetadata int3dq16Record()
{
    OvCellGeometryMetadata m = int3dqRecord(OV_INT3DQ16, "int3dq16", 2, OV_INT3DL8, 16);
    const OvCellType e = OV_BAR3D3;
    m.edges = {{e, {0, 8, 1}},  {e, {1, 9, 2}},  {e, {2, 10, 3}}, {e, {3, 11, 0}}, {e, {4, 12, 5}}, {e, {5, 13, 6}},
               {e, {6, 14, 7}}, {e, {7, 15, 4}}, {none, {0, 4}},  {none, {1, 5}},  {none, {2, 6}},  {none, {3, 7}}};
    // Lateral loops have six nodes, as only their two side edges carry a middle: face 1 runs 0, 8,
    // 1, 5, 12, 4. In the element lists the middles follow the corner order, so for face 0 node 11
    // comes first, lying between 0 and 3.
    setFaces(m, OV_QUAD3D8,
             {{0, 11, 3, 10, 2, 9, 1, 8}, {0, 8, 1, 5, 12, 4}, {1, 9, 2, 6, 13, 5}, {2, 10, 3, 7, 14, 6},
              {0, 4, 15, 7, 3, 11}, {4, 12, 5, 13, 6, 14, 7, 15}},
             {0, 3, 2, 1, 11, 10, 9, 8}, {4, 5, 6, 7, 12, 13, 14, 15});
    m.incidence = {{8, 11, 4}, {9, 8, 5}, {10, 9, 6}, {11, 10, 7}, {12, 0, 15}, {13, 1, 12}, {14, 2, 13}, {15, 3, 14},
                   {0, 1},     {1, 2},    {2, 3},     {3, 0},      {5, 4},      {6, 5},      {7, 6},      {4, 7}};
    return m;
}

OvCellGeometryMetadata int3dq20Record()
{
    // Nodes 0 to 15 are numbered as in int3dq16 and the extra-dof nodes 16 to 19 follow. The
    // linear type is int3dl12, which also has extra-dof nodes.
    OvCellGeometryMetadata m = int3dqRecord(OV_INT3DQ20, "int3dq20", 2, OV_INT3DL12, 20);
    const OvCellType e = OV_BAR3D3;
    m.edges = {{e, {0, 8, 1}},       {e, {1, 9, 2}},       {e, {2, 10, 3}},      {e, {3, 11, 0}},
               {e, {4, 12, 5}},      {e, {5, 13, 6}},      {e, {6, 14, 7}},      {e, {7, 15, 4}},
               {none, {0, 16, 4}},   {none, {1, 17, 5}},   {none, {2, 18, 6}},   {none, {3, 19, 7}}};
    setFaces(m, OV_QUAD3D8,
             {{0, 11, 3, 10, 2, 9, 1, 8}, {0, 8, 1, 17, 5, 12, 4, 16}, {1, 9, 2, 18, 6, 13, 5, 17},
              {2, 10, 3, 19, 7, 14, 6, 18}, {0, 16, 4, 15, 7, 19, 3, 11}, {4, 12, 5, 13, 6, 14, 7, 15}},
             {0, 3, 2, 1, 11, 10, 9, 8}, {4, 5, 6, 7, 12, 13, 14, 15});
    m.incidence = {{8, 11, 16}, {9, 8, 17}, {10, 9, 18}, {11, 10, 19}, {12, 16, 15}, {13, 17, 12}, {14, 18, 13},
                   {15, 19, 14}, {0, 1},    {1, 2},      {2, 3},       {3, 0},       {5, 4},       {6, 5},
                   {7, 6},       {4, 7},    {4, 0},      {1, 5},       {2, 6},       {7, 3}};
    return m;
}

// The mid-surface of a quadratic cell as a quad3d8: corners, then the
// middles of its edges 0-1, 1-2, 2-3, 3-0.
arma::Mat<double> midSurface8(const arma::Mat<double>& X)
{
    // A node on face 0 pairs with the one four numbers higher on face 5, both for corners (0 with
    // 4) and for middles (8 with 12). The quad3d8 numbering relies on this order of pairs.
    return midpoints(X, {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {8, 12}, {9, 13}, {10, 14}, {11, 15}});
}

bool validCorners(const arma::Mat<double>& X, double tolerance)
{
    // Both tests must pass, and the second runs only after the first has. One function serves
    // linear and quadratic cells because nodes 0 to 7 are the corners in each of them.
    return OvGeometryUtils::hex8PlanarFaces(X, tolerance) && OvGeometryUtils::hex8IsWellDefined(X, true);
}

} // namespace

const OvInt3DL8CellGeometryInfo* OvInt3DL8CellGeometryInfo::instance()
{
    // Built on the first call and, as a function-local static, initialised once even if several
    // threads arrive together.
    static const OvInt3DL8CellGeometryInfo info(int3dl8Record());
    return &info;
}

const OvInt3DL12CellGeometryInfo* OvInt3DL12CellGeometryInfo::instance()
{
    static const OvInt3DL12CellGeometryInfo info(int3dl12Record());
    return &info;
}

const OvInt3DQ16CellGeometryInfo* OvInt3DQ16CellGeometryInfo::instance()
{
    static const OvInt3DQ16CellGeometryInfo info(int3dq16Record());
    return &info;
}

const OvInt3DQ20CellGeometryInfo* OvInt3DQ20CellGeometryInfo::instance()
{
    static const OvInt3DQ20CellGeometryInfo info(int3dq20Record());
    return &info;
}

OvShape* OvInt3DL8CellGeometryInfo::shapeInstance(int, int) const { return new OvInt3DL8Shape; }
OvShape* OvInt3DL12CellGeometryInfo::shapeInstance(int, int) const { return new OvInt3DL12Shape; }
OvShape* OvInt3DQ16CellGeometryInfo::shapeInstance(int, int) const { return new OvInt3DQ16Shape; }
OvShape* OvInt3DQ20CellGeometryInfo::shapeInstance(int, int) const { return new OvInt3DQ20Shape; }

double OvInt3DL8CellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    // With corners 0 to 3 on a unit square at z = 0 and 4 to 7 above them at z = 0.2, the
    // mid-points lie at z = 0.1 and the area is 1. Thickness does not enter the result, so a
    // closed interface still has a measure.
    const arma::Mat<double> M = midpoints(X, {{0, 4}, {1, 5}, {2, 6}, {3, 7}});
    return OvGeometryUtils::quadArea(M.col(0), M.col(1), M.col(2), M.col(3));
}

void OvInt3DL8CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    const arma::Mat<double> M = midpoints(X, {{0, 4}, {1, 5}, {2, 6}, {3, 7}});
    OvGeometryUtils::quadCentroid(M.col(0), M.col(1), M.col(2), M.col(3), c);
}

bool OvInt3DL8CellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return validCorners(X, tolerance);
}

double OvInt3DQ16CellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    // The mid-surface may be curved, so its area is integrated over the quad3d8 shape with that
    // type's default rule.
    return OvQuad3D8CellGeometryInfo::instance()->dimensionByIntegration(midSurface8(X));
}

void OvInt3DQ16CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    // If the mid-surface has no area, the result is the mean of its vertices.
    OvQuad3D8CellGeometryInfo::instance()->centroidByIntegration(midSurface8(X), c);
}

bool OvInt3DQ16CellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return validCorners(X, tolerance);
}

bool OvCellGeometryRegistration::registerInt3DQCellTypes()
{
    OvCellGeometry::registerCellType(OvInt3DL8CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvInt3DL12CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvInt3DQ16CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvInt3DQ20CellGeometryInfo::instance());
    registerXdmf(OV_INT3DL8, 9, "Hexahedron");
    // The 20 positions follow int3dq20's numbering, which is registered without a list. Here 8 to
    // 15, the side middles, are -1, and the extra-dof nodes 8 to 11 land in positions 16 to 19.
    // For int3dq16 it is the other way round: the side middles are filled and the last four are
    // -1.
    registerXdmf(OV_INT3DL12, 48, "Hexahedron_20",
                 {0, 1, 2, 3, 4, 5, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1, 8, 9, 10, 11});
    registerXdmf(OV_INT3DQ16, 48, "Hexahedron_20",
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -1, -1, -1, -1});
    registerXdmf(OV_INT3DQ20, 48, "Hexahedron_20");
    return true;
}
