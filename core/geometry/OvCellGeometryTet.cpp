#include "geometry/OvCellGeometryTet.h"

#include "geometry/OvCellGeometryFamilyTools.h"
#include "geometry/OvCellGeometryRegistration.h"
#include "geometry/OvGeometryUtils.h"
#include "shape/OvTetShape.h"

using namespace OvCellGeometryFamilyTools;

namespace {

OvCellGeometryMetadata tetRecord(OvCellType type, const char* name, int order)
{
    OvCellGeometryMetadata m;
    m.type = type;
    m.name = name;
    m.family = OV_TET_FAMILY;
    m.order = order;
    m.linearType = OV_TET4;
    m.numVertices = 4;
    m.numCoord = 3;
    m.numEdges = 6;
    m.numFaces = 4;
    m.numFaceTypes = 1;
    m.capabilities[0] = true;
    m.faceEdges = {{1, 5, 4}, {2, 3, 5}, {3, 0, 4}, {2, 1, 0}};
    m.edgeFaces = OvGeometryUtils::edgeFaceList(m.faceEdges, 6);
    if (order == 1) {
        m.numNodes = 4;
        m.capabilities[1] = m.capabilities[2] = true;
        const OvCellType e = OV_BAR3D2, f = OV_TRI3D3;
        m.edges = {{e, {0, 1}}, {e, {1, 2}}, {e, {2, 0}}, {e, {0, 3}}, {e, {1, 3}}, {e, {2, 3}}};
        m.faces = {{3, f, {1, 2, 3}, {1, 2, 3}}, {3, f, {2, 0, 3}, {2, 0, 3}},
                   {3, f, {3, 0, 1}, {3, 0, 1}}, {3, f, {0, 2, 1}, {0, 2, 1}}};
        m.incidence = {{1, 2, 3}, {2, 0, 3}, {3, 0, 1}, {0, 2, 1}};
    } else {
        m.numNodes = 10;
        const OvCellType e = OV_BAR3D3, f = OV_TRI3D6;
        m.edges = {{e, {0, 4, 1}}, {e, {1, 5, 2}}, {e, {2, 6, 0}}, {e, {0, 7, 3}}, {e, {1, 8, 3}}, {e, {2, 9, 3}}};
        m.faces = {{6, f, {1, 5, 2, 9, 3, 8}, {1, 2, 3, 5, 9, 8}}, {6, f, {2, 6, 0, 7, 3, 9}, {2, 0, 3, 6, 7, 9}},
                   {6, f, {3, 7, 0, 4, 1, 8}, {3, 0, 1, 7, 4, 8}}, {6, f, {0, 6, 2, 5, 1, 4}, {0, 2, 1, 6, 5, 4}}};
        m.incidence = {{4, 6, 7}, {5, 4, 8}, {9, 6, 5}, {7, 9, 8}, {0, 1},
                       {1, 2},    {2, 0},    {0, 3},    {1, 3},    {2, 3}};
    }
    return m;
}

bool corners(const arma::Mat<double>& X)
{
    return OvGeometryUtils::tet4IsWellDefined(X.col(0), X.col(1), X.col(2), X.col(3));
}

} // namespace

const OvTet4CellGeometryInfo* OvTet4CellGeometryInfo::instance()
{
    static const OvTet4CellGeometryInfo info(tetRecord(OV_TET4, "tet4", 1));
    return &info;
}

const OvTet10CellGeometryInfo* OvTet10CellGeometryInfo::instance()
{
    static const OvTet10CellGeometryInfo info(tetRecord(OV_TET10, "tet10", 2));
    return &info;
}

OvShape* OvTet4CellGeometryInfo::shapeInstance(int, int) const { return new OvTet4Shape; }
OvShape* OvTet10CellGeometryInfo::shapeInstance(int, int) const { return new OvTet10Shape; }

double OvTet4CellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    return OvGeometryUtils::tetrahedronVolume(X.col(0), X.col(1), X.col(2), X.col(3));
}

void OvTet4CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    OvGeometryUtils::tetrahedronCentroid(X.col(0), X.col(1), X.col(2), X.col(3), c);
}

bool OvTet4CellGeometryInfo::isValid(const arma::Mat<double>& X, double) const { return corners(X); }

bool OvTet4CellGeometryInfo::contains(const arma::Mat<double>& X, const arma::Col<double>& point) const
{
    return OvGeometryUtils::pointInTetrahedron(X, point);
}

double OvTet10CellGeometryInfo::dimension(const arma::Mat<double>& X) const { return dimensionByIntegration(X); }

void OvTet10CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    centroidByIntegration(X, c);
}

bool OvTet10CellGeometryInfo::isValid(const arma::Mat<double>& X, double) const
{
    return OvGeometryUtils::tet10ValidEdges(X, 0.5) && corners(X);
}

bool OvTet10CellGeometryInfo::contains(const arma::Mat<double>& X, const arma::Col<double>& point) const
{
    return OvGeometryUtils::pointInTetrahedron(X, point);
}

bool OvCellGeometryRegistration::registerTetrahedronCellTypes()
{
    OvCellGeometry::registerCellType(OvTet4CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvTet10CellGeometryInfo::instance());
    registerXdmf(OV_TET4, 6, "Tetrahedron");
    registerXdmf(OV_TET10, 38, "Tetrahedron_10");
    return true;
}
