#include "geometry/OvCellGeometryQuad.h"

#include "geometry/OvCellGeometryFamilyTools.h"
#include "geometry/OvCellGeometryRegistration.h"
#include "geometry/OvGeometryUtils.h"
#include "shape/OvQuadShape.h"

using namespace OvCellGeometryFamilyTools;

namespace {

const int boundaryLoop8[8] = {0, 4, 1, 5, 2, 6, 3, 7};

OvCellGeometryMetadata quadRecord(OvCellType type, const char* name, int order)
{
    OvCellGeometryMetadata m;
    m.type = type;
    m.name = name;
    m.family = OV_QUAD_FAMILY;
    m.order = order;
    m.linearType = OV_QUAD4;
    m.numVertices = 4;
    m.numCoord = 2;
    m.numEdges = 4;
    m.numFaces = 1;
    m.numFaceTypes = 1;
    m.faceEdges = {{0, 1, 2, 3}};
    m.edgeFaces = {{0}, {0}, {0}, {0}};
    if (order == 1) {
        m.numNodes = 4;
        m.capabilities[0] = m.capabilities[1] = m.capabilities[2] = true;
        m.edges = {{OV_BAR2, {0, 1}}, {OV_BAR2, {1, 2}}, {OV_BAR2, {2, 3}}, {OV_BAR2, {3, 0}}};
        m.faces = {{4, OV_NO_CELL_TYPE, {0, 1, 2, 3}, {}}};
        m.incidence = {{3, 1}, {0, 2}, {1, 3}, {2, 0}};
    } else {
        m.numNodes = 8;
        m.capabilities[0] = m.capabilities[2] = true;
        m.edges = {{OV_BAR3, {0, 4, 1}}, {OV_BAR3, {1, 5, 2}}, {OV_BAR3, {2, 6, 3}}, {OV_BAR3, {3, 7, 0}}};
        m.faces = {{8, OV_NO_CELL_TYPE, {0, 4, 1, 5, 2, 6, 3, 7}, {}}};
        m.incidence = {{7, 4}, {4, 5}, {5, 6}, {6, 7}, {0, 1}, {1, 2}, {2, 3}, {3, 0}};
    }
    return m;
}

OvCellGeometryMetadata inSpace(OvCellGeometryMetadata m, OvCellType type, const char* name, OvCellType edgeType)
{
    m.type = type;
    m.name = name;
    m.linearType = OV_QUAD3D4;
    m.numCoord = 3;
    m.capabilities[2] = false;
    setEdgeElementType(m, edgeType);
    return m;
}

OvCellGeometryMetadata quad9Record()
{
    OvCellGeometryMetadata m = *OvQuad8CellGeometryInfo::instance();
    m.type = OV_QUAD9;
    m.name = "quad9";
    m.numNodes = 9;
    m.capabilities[2] = false;
    m.faces[0].nodes.append(8);
    m.incidence.append(QVector<int>());
    return m;
}

bool ccwAndSimple(const arma::Mat<double>& X)
{
    return OvGeometryUtils::polygon2DIsCCW(X) && !OvGeometryUtils::polygon2DIsSelfIntersecting(X);
}

} // namespace

const OvQuad4CellGeometryInfo* OvQuad4CellGeometryInfo::instance()
{
    static const OvQuad4CellGeometryInfo info(quadRecord(OV_QUAD4, "quad4", 1));
    return &info;
}

const OvQuad8CellGeometryInfo* OvQuad8CellGeometryInfo::instance()
{
    static const OvQuad8CellGeometryInfo info(quadRecord(OV_QUAD8, "quad8", 2));
    return &info;
}

const OvQuad9CellGeometryInfo* OvQuad9CellGeometryInfo::instance()
{
    static const OvQuad9CellGeometryInfo info(quad9Record());
    return &info;
}

const OvQuad3D4CellGeometryInfo* OvQuad3D4CellGeometryInfo::instance()
{
    static const OvQuad3D4CellGeometryInfo info(
        inSpace(*OvQuad4CellGeometryInfo::instance(), OV_QUAD3D4, "quad3d4", OV_BAR3D2));
    return &info;
}

const OvQuad3D8CellGeometryInfo* OvQuad3D8CellGeometryInfo::instance()
{
    static const OvQuad3D8CellGeometryInfo info(
        inSpace(*OvQuad8CellGeometryInfo::instance(), OV_QUAD3D8, "quad3d8", OV_BAR3D3));
    return &info;
}

OvShape* OvQuad4CellGeometryInfo::shapeInstance(int, int) const { return new OvQuad4Shape; }
OvShape* OvQuad8CellGeometryInfo::shapeInstance(int, int) const { return new OvQuad8Shape; }
OvShape* OvQuad9CellGeometryInfo::shapeInstance(int, int) const { return new OvQuad9Shape; }
OvShape* OvQuad3D4CellGeometryInfo::shapeInstance(int, int) const { return new OvQuad3D4Shape; }
OvShape* OvQuad3D8CellGeometryInfo::shapeInstance(int, int) const { return new OvQuad3D8Shape; }

double OvQuad4CellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    return OvGeometryUtils::quadArea(X.col(0), X.col(1), X.col(2), X.col(3));
}

void OvQuad4CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    OvGeometryUtils::quadCentroid(X.col(0), X.col(1), X.col(2), X.col(3), c);
}

bool OvQuad4CellGeometryInfo::isValid(const arma::Mat<double>& X, double) const { return ccwAndSimple(X); }

bool OvQuad4CellGeometryInfo::contains(const arma::Mat<double>& X, const arma::Col<double>& point) const
{
    return OvGeometryUtils::pointInConvexPolygon(X, point);
}

double OvQuad8CellGeometryInfo::dimension(const arma::Mat<double>& X) const { return dimensionByIntegration(X); }

void OvQuad8CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    centroidByIntegration(X, c);
}

bool OvQuad8CellGeometryInfo::isValid(const arma::Mat<double>& X, double) const
{
    return ccwAndSimple(columns<2, 8>(X, boundaryLoop8));
}

bool OvQuad8CellGeometryInfo::contains(const arma::Mat<double>& X, const arma::Col<double>& point) const
{
    return OvGeometryUtils::pointInTesselatedPolygon_Q8(X, point);
}

bool OvQuad3D4CellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return OvGeometryUtils::isCoplanar3D(X.col(0), X.col(1), X.col(2), X.col(3), tolerance);
}

bool OvQuad3D4CellGeometryInfo::contains(const arma::Mat<double>&, const arma::Col<double>&) const { return false; }

bool OvQuad3D8CellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return OvGeometryUtils::polygon3DIsPlanar(columns<3, 8>(X, boundaryLoop8), tolerance);
}

bool OvQuad3D8CellGeometryInfo::contains(const arma::Mat<double>&, const arma::Col<double>&) const { return false; }

bool OvCellGeometryRegistration::registerQuadCellTypes()
{
    OvCellGeometry::registerCellType(OvQuad4CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvQuad3D4CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvQuad8CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvQuad3D8CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvQuad9CellGeometryInfo::instance());
    registerXdmf(OV_QUAD4, 5, "Quadrilateral");
    registerXdmf(OV_QUAD3D4, 5, "Quadrilateral");
    registerXdmf(OV_QUAD8, 37, "Quadrilateral_8");
    registerXdmf(OV_QUAD3D8, 37, "Quadrilateral_8");
    registerXdmf(OV_QUAD9, 35, "Quadrilateral_9");
    return true;
}
