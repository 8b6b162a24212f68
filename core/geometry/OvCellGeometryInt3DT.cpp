#include "geometry/OvCellGeometryInt3DT.h"

#include "geometry/OvCellGeometryFamilyTools.h"
#include "geometry/OvCellGeometryRegistration.h"
#include "geometry/OvCellGeometryTri.h"
#include "geometry/OvGeometryUtils.h"
#include "shape/OvInt3DTriShape.h"

using namespace OvCellGeometryFamilyTools;

namespace {

const OvCellType none = OV_NO_CELL_TYPE;

OvCellGeometryMetadata int3dtRecord(OvCellType type, const char* name, int order, OvCellType linearType, int numNodes)
{
    OvCellGeometryMetadata m;
    m.type = type;
    m.name = name;
    m.family = OV_INT3DT_FAMILY;
    m.interfaceElement = true;
    m.order = order;
    m.linearType = linearType;
    m.numNodes = numNodes;
    m.numVertices = 6;
    m.numExtraDofNodes = numNodes - (order == 1 ? 6 : 12);
    m.numCoord = 3;
    m.numEdges = 9;
    m.numFaces = 5;
    m.numFaceTypes = 2;
    m.capabilities[0] = true;
    m.faceEdges = {{2, 1, 0}, {0, 7, 3, 6}, {1, 8, 4, 7}, {6, 5, 8, 2}, {3, 4, 5}};
    m.edgeFaces = OvGeometryUtils::edgeFaceList(m.faceEdges, 9);
    return m;
}

// Faces 0 and 4 (the sides) are elements of their own; the thickness faces are not.
void setFaces(OvCellGeometryMetadata& m, OvCellType sideType, const QVector<QVector<int>>& loops,
              const QVector<int>& elementNodes0, const QVector<int>& elementNodes4)
{
    m.faces.clear();
    for (int k = 0; k < 5; ++k) {
        const bool side = k == 0 || k == 4;
        m.faces.append({int32_t(loops[k].size()), side ? sideType : none, loops[k],
                        k == 0 ? elementNodes0 : k == 4 ? elementNodes4 : QVector<int>()});
    }
}

QVector<OvCellGeometryEdge> linearSideEdges()
{
    const OvCellType e = OV_BAR3D2;
    return {{e, {0, 1}}, {e, {1, 2}}, {e, {2, 0}}, {e, {3, 4}}, {e, {4, 5}}, {e, {5, 3}}};
}

QVector<OvCellGeometryEdge> quadraticSideEdges()
{
    const OvCellType e = OV_BAR3D3;
    return {{e, {0, 6, 1}}, {e, {1, 7, 2}}, {e, {2, 8, 0}}, {e, {3, 9, 4}}, {e, {4, 10, 5}}, {e, {5, 11, 3}}};
}

OvCellGeometryMetadata int3dl6Record()
{
    OvCellGeometryMetadata m = int3dtRecord(OV_INT3DL6, "int3dl6", 1, OV_INT3DL6, 6);
    m.edges = linearSideEdges() + QVector<OvCellGeometryEdge>{{none, {0, 3}}, {none, {1, 4}}, {none, {2, 5}}};
    setFaces(m, OV_TRI3D3, {{0, 2, 1}, {0, 1, 4, 3}, {1, 2, 5, 4}, {0, 3, 5, 2}, {3, 4, 5}}, {0, 2, 1}, {3, 4, 5});
    m.incidence = {{1, 2, 3}, {0, 2, 4}, {0, 1, 5}, {0, 4, 5}, {1, 3, 5}, {2, 3, 4}};
    return m;
}

OvCellGeometryMetadata int3dl9Record()
{
    OvCellGeometryMetadata m = int3dtRecord(OV_INT3DL9, "int3dl9", 1, OV_INT3DL9, 9);
    m.edges = linearSideEdges() + QVector<OvCellGeometryEdge>{{none, {0, 6, 3}}, {none, {1, 7, 4}}, {none, {2, 8, 5}}};
    setFaces(m, OV_TRI3D3, {{0, 2, 1}, {0, 1, 7, 4, 3, 6}, {1, 2, 8, 5, 4, 7}, {0, 6, 3, 5, 8, 2}, {3, 4, 5}},
             {0, 2, 1}, {3, 4, 5});
    m.incidence = {{1, 2, 6}, {0, 2, 7}, {0, 1, 8}, {6, 4, 5}, {7, 3, 5}, {8, 3, 4}, {3, 0}, {1, 4}, {2, 5}};
    return m;
}

OvCellGeometryMetadata int3dq12Record()
{
    OvCellGeometryMetadata m = int3dtRecord(OV_INT3DQ12, "int3dq12", 2, OV_INT3DL6, 12);
    m.edges = quadraticSideEdges() + QVector<OvCellGeometryEdge>{{none, {0, 3}}, {none, {1, 4}}, {none, {2, 5}}};
    setFaces(m, OV_TRI3D6,
             {{0, 8, 2, 7, 1, 6}, {0, 6, 1, 4, 9, 3}, {1, 7, 2, 5, 10, 4}, {0, 3, 11, 5, 2, 8}, {3, 9, 4, 10, 5, 11}},
             {0, 2, 1, 8, 7, 6}, {3, 4, 5, 9, 10, 11});
    m.incidence = {{6, 8, 3}, {6, 7, 4}, {8, 7, 5}, {0, 9, 11}, {1, 9, 10}, {2, 11, 10},
                   {0, 1},    {1, 2},    {2, 0},    {3, 4},     {4, 5},     {5, 3}};
    return m;
}

OvCellGeometryMetadata int3dq15Record()
{
    OvCellGeometryMetadata m = int3dtRecord(OV_INT3DQ15, "int3dq15", 2, OV_INT3DL9, 15);
    m.edges = quadraticSideEdges()
              + QVector<OvCellGeometryEdge>{{none, {0, 12, 3}}, {none, {1, 13, 4}}, {none, {2, 14, 5}}};
    setFaces(m, OV_TRI3D6,
             {{0, 8, 2, 7, 1, 6}, {0, 6, 1, 13, 4, 9, 3, 12}, {1, 7, 2, 14, 5, 10, 4, 13},
              {0, 12, 3, 11, 5, 14, 2, 8}, {3, 9, 4, 10, 5, 11}},
             {0, 2, 1, 8, 7, 6}, {3, 4, 5, 9, 10, 11});
    m.incidence = {{6, 8, 12}, {6, 7, 13}, {8, 7, 14}, {12, 9, 11}, {13, 9, 10}, {14, 11, 10}, {0, 1}, {1, 2},
                   {2, 0},     {3, 4},     {4, 5},     {5, 3},      {3, 0},      {1, 4},       {2, 5}};
    return m;
}

// The mid-surface of a quadratic cell in tri3d6 node order.
arma::Mat<double> midSurface6(const arma::Mat<double>& X)
{
    return midpoints(X, {{0, 3}, {1, 4}, {2, 5}, {6, 9}, {7, 10}, {8, 11}});
}

} // namespace

const OvInt3DL6CellGeometryInfo* OvInt3DL6CellGeometryInfo::instance()
{
    static const OvInt3DL6CellGeometryInfo info(int3dl6Record());
    return &info;
}

const OvInt3DL9CellGeometryInfo* OvInt3DL9CellGeometryInfo::instance()
{
    static const OvInt3DL9CellGeometryInfo info(int3dl9Record());
    return &info;
}

const OvInt3DQ12CellGeometryInfo* OvInt3DQ12CellGeometryInfo::instance()
{
    static const OvInt3DQ12CellGeometryInfo info(int3dq12Record());
    return &info;
}

const OvInt3DQ15CellGeometryInfo* OvInt3DQ15CellGeometryInfo::instance()
{
    static const OvInt3DQ15CellGeometryInfo info(int3dq15Record());
    return &info;
}

OvShape* OvInt3DL6CellGeometryInfo::shapeInstance(int, int) const { return new OvInt3DL6Shape; }
OvShape* OvInt3DL9CellGeometryInfo::shapeInstance(int, int) const { return new OvInt3DL9Shape; }
OvShape* OvInt3DQ12CellGeometryInfo::shapeInstance(int, int) const { return new OvInt3DQ12Shape; }
OvShape* OvInt3DQ15CellGeometryInfo::shapeInstance(int, int) const { return new OvInt3DQ15Shape; }

double OvInt3DL6CellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    const arma::Mat<double> M = midpoints(X, {{0, 3}, {1, 4}, {2, 5}});
    return OvGeometryUtils::triangleArea(M.col(0), M.col(1), M.col(2));
}

void OvInt3DL6CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    const arma::Mat<double> M = midpoints(X, {{0, 3}, {1, 4}, {2, 5}});
    OvGeometryUtils::triangleCentroid(M.col(0), M.col(1), M.col(2), c);
}

bool OvInt3DL6CellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return OvGeometryUtils::wedge6IsWellDefined(X, tolerance, true);
}

double OvInt3DQ12CellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    return OvTri3D6CellGeometryInfo::instance()->dimensionByIntegration(midSurface6(X));
}

void OvInt3DQ12CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    OvTri3D6CellGeometryInfo::instance()->centroidByIntegration(midSurface6(X), c);
}

bool OvInt3DQ12CellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return OvGeometryUtils::wedge6IsWellDefined(X, tolerance, true);
}

bool OvCellGeometryRegistration::registerInt3DTCellTypes()
{
    OvCellGeometry::registerCellType(OvInt3DL6CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvInt3DL9CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvInt3DQ12CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvInt3DQ15CellGeometryInfo::instance());
    for (OvCellType t : {OV_INT3DL6, OV_INT3DL9, OV_INT3DQ12, OV_INT3DQ15})
        registerXdmf(t, -1, "");
    return true;
}
