#include "geometry/OvCellGeometryTri.h"

#include "geometry/OvCellGeometryFamilyTools.h"
#include "geometry/OvCellGeometryRegistration.h"
#include "geometry/OvGeometryUtils.h"
#include "shape/OvTriShape.h"

using namespace OvCellGeometryFamilyTools;

namespace {

const int boundaryLoop6[6] = {0, 3, 1, 4, 2, 5};

OvCellGeometryMetadata triRecord(OvCellType type, const char* name, int order)
{
    OvCellGeometryMetadata m;
    m.type = type;
    m.name = name;
    m.family = OV_TRI_FAMILY;
    m.order = order;
    m.linearType = OV_TRI3;
    m.numVertices = 3;
    m.numCoord = 2;
    m.numEdges = 3;
    m.numFaces = 1;
    m.numFaceTypes = 1;
    m.capabilities[0] = m.capabilities[2] = true;
    m.faceEdges = {{0, 1, 2}};
    m.edgeFaces = {{0}, {0}, {0}};
    if (order == 1) {
        m.numNodes = 3;
        m.capabilities[1] = true;
        m.edges = {{OV_BAR2, {0, 1}}, {OV_BAR2, {1, 2}}, {OV_BAR2, {2, 0}}};
        m.faces = {{3, OV_NO_CELL_TYPE, {0, 1, 2}, {}}};
        m.incidence = {{2, 1}, {0, 2}, {1, 0}};
    } else {
        m.numNodes = 6;
        m.edges = {{OV_BAR3, {0, 3, 1}}, {OV_BAR3, {1, 4, 2}}, {OV_BAR3, {2, 5, 0}}};
        m.faces = {{6, OV_NO_CELL_TYPE, {0, 3, 1, 4, 2, 5}, {}}};
        m.incidence = {{5, 3}, {3, 4}, {4, 5}, {0, 1}, {1, 2}, {2, 0}};
    }
    return m;
}

OvCellGeometryMetadata inSpace(OvCellGeometryMetadata m, OvCellType type, const char* name, OvCellType edgeType)
{
    m.type = type;
    m.name = name;
    m.linearType = OV_TRI3D3;
    m.numCoord = 3;
    m.capabilities[2] = false;
    setEdgeElementType(m, edgeType);
    return m;
}

bool ccwAndSimple(const arma::Mat<double>& X)
{
    return OvGeometryUtils::polygon2DIsCCW(X) && !OvGeometryUtils::polygon2DIsSelfIntersecting(X);
}

} // namespace

const OvTri3CellGeometryInfo* OvTri3CellGeometryInfo::instance()
{
    static const OvTri3CellGeometryInfo info(triRecord(OV_TRI3, "tri3", 1));
    return &info;
}

const OvTri6CellGeometryInfo* OvTri6CellGeometryInfo::instance()
{
    static const OvTri6CellGeometryInfo info(triRecord(OV_TRI6, "tri6", 2));
    return &info;
}

const OvTri3D3CellGeometryInfo* OvTri3D3CellGeometryInfo::instance()
{
    static const OvTri3D3CellGeometryInfo info(
        inSpace(*OvTri3CellGeometryInfo::instance(), OV_TRI3D3, "tri3d3", OV_BAR3D2));
    return &info;
}

const OvTri3D6CellGeometryInfo* OvTri3D6CellGeometryInfo::instance()
{
    static const OvTri3D6CellGeometryInfo info(
        inSpace(*OvTri6CellGeometryInfo::instance(), OV_TRI3D6, "tri3d6", OV_BAR3D3));
    return &info;
}

OvShape* OvTri3CellGeometryInfo::shapeInstance(int, int) const { return new OvTri3Shape; }
OvShape* OvTri6CellGeometryInfo::shapeInstance(int, int) const { return new OvTri6Shape; }
OvShape* OvTri3D3CellGeometryInfo::shapeInstance(int, int) const { return new OvTri3D3Shape; }
OvShape* OvTri3D6CellGeometryInfo::shapeInstance(int, int) const { return new OvTri3D6Shape; }

double OvTri3CellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    return OvGeometryUtils::triangleArea(X.col(0), X.col(1), X.col(2));
}

void OvTri3CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    OvGeometryUtils::triangleCentroid(X.col(0), X.col(1), X.col(2), c);
}

bool OvTri3CellGeometryInfo::isValid(const arma::Mat<double>& X, double) const { return ccwAndSimple(X); }

bool OvTri3CellGeometryInfo::contains(const arma::Mat<double>& X, const arma::Col<double>& point) const
{
    return OvGeometryUtils::pointInConvexPolygon(X, point);
}

double OvTri6CellGeometryInfo::dimension(const arma::Mat<double>& X) const { return dimensionByIntegration(X); }

void OvTri6CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    centroidByIntegration(X, c);
}

bool OvTri6CellGeometryInfo::isValid(const arma::Mat<double>& X, double) const
{
    return ccwAndSimple(columns<2, 6>(X, boundaryLoop6));
}

bool OvTri6CellGeometryInfo::contains(const arma::Mat<double>& X, const arma::Col<double>& point) const
{
    return OvGeometryUtils::pointInTesselatedPolygon_T6(X, point);
}

bool OvTri3D3CellGeometryInfo::isValid(const arma::Mat<double>& X, double) const
{
    return !OvGeometryUtils::tri3DIsColinear(X, 0.001);
}

bool OvTri3D3CellGeometryInfo::contains(const arma::Mat<double>&, const arma::Col<double>&) const { return false; }

bool OvTri3D6CellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return OvGeometryUtils::polygon3DIsPlanar(columns<3, 6>(X, boundaryLoop6), tolerance)
           && !OvGeometryUtils::tri3DIsColinear(X, 0.001);
}

bool OvTri3D6CellGeometryInfo::contains(const arma::Mat<double>&, const arma::Col<double>&) const { return false; }

bool OvCellGeometryRegistration::registerTriangleCellTypes()
{
    OvCellGeometry::registerCellType(OvTri3CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvTri3D3CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvTri6CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvTri3D6CellGeometryInfo::instance());
    registerXdmf(OV_TRI3, 4, "Triangle");
    registerXdmf(OV_TRI6, 36, "Triangle_6");
    registerXdmf(OV_TRI3D3, 4, "Triangle");
    registerXdmf(OV_TRI3D6, 36, "Triangle_6");
    return true;
}
