#include "geometry/OvCellGeometryWedge.h"

#include "geometry/OvCellGeometryFamilyTools.h"
#include "geometry/OvCellGeometryRegistration.h"
#include "geometry/OvGeometryUtils.h"
#include "shape/OvWedgeShape.h"

using namespace OvCellGeometryFamilyTools;

namespace {

OvCellGeometryMetadata wedgeRecord(OvCellType type, const char* name, int order)
{
    OvCellGeometryMetadata m;
    m.type = type;
    m.name = name;
    m.family = OV_WEDGE_FAMILY;
    m.order = order;
    m.linearType = OV_WEDGE6;
    m.numVertices = 6;
    m.numCoord = 3;
    m.numEdges = 9;
    m.numFaces = 5;
    m.numFaceTypes = 2;
    m.capabilities[0] = true;
    m.faceEdges = {{2, 1, 0}, {0, 7, 3, 6}, {1, 8, 4, 7}, {6, 5, 8, 2}, {3, 4, 5}};
    m.edgeFaces = OvGeometryUtils::edgeFaceList(m.faceEdges, 9);
    if (order == 1) {
        m.numNodes = 6;
        const OvCellType e = OV_BAR3D2, t = OV_TRI3D3, q = OV_QUAD3D4;
        m.edges = {{e, {0, 1}}, {e, {1, 2}}, {e, {2, 0}}, {e, {3, 4}}, {e, {4, 5}},
                   {e, {5, 3}}, {e, {0, 3}}, {e, {1, 4}}, {e, {2, 5}}};
        m.faces = {{3, t, {0, 2, 1}, {0, 1, 2}},
                   {4, q, {0, 1, 4, 3}, {0, 1, 4, 3}},
                   {4, q, {1, 2, 5, 4}, {1, 2, 5, 4}},
                   {4, q, {0, 3, 5, 2}, {0, 2, 5, 3}},
                   {3, t, {3, 4, 5}, {3, 4, 5}}};
        m.incidence = {{1, 2, 3}, {0, 2, 4}, {0, 1, 5}, {0, 4, 5}, {1, 3, 5}, {2, 3, 4}};
    } else {
        m.numNodes = 15;
        const OvCellType e = OV_BAR3D3, t = OV_TRI3D6, q = OV_QUAD3D8;
        m.edges = {{e, {0, 6, 1}},  {e, {1, 7, 2}},  {e, {2, 8, 0}},  {e, {3, 9, 4}}, {e, {4, 10, 5}},
                   {e, {5, 11, 3}}, {e, {0, 12, 3}}, {e, {1, 13, 4}}, {e, {2, 14, 5}}};
        m.faces = {{6, t, {0, 8, 2, 7, 1, 6}, {0, 1, 2, 6, 7, 8}},
                   {8, q, {0, 6, 1, 13, 4, 9, 3, 12}, {0, 1, 4, 3, 6, 13, 9, 12}},
                   {8, q, {1, 7, 2, 14, 5, 10, 4, 13}, {1, 2, 5, 4, 7, 14, 10, 13}},
                   {8, q, {0, 12, 3, 11, 5, 14, 2, 8}, {0, 2, 5, 3, 8, 14, 11, 12}},
                   {6, t, {3, 9, 4, 10, 5, 11}, {3, 4, 5, 9, 10, 11}}};
        m.incidence = {{6, 8, 12}, {6, 7, 13}, {8, 7, 14}, {12, 9, 11}, {13, 9, 10}, {14, 11, 10}, {0, 1}, {1, 2},
                       {2, 0},     {3, 4},     {4, 5},     {5, 3},      {3, 0},      {1, 4},       {2, 5}};
    }
    return m;
}

} // namespace

const OvWedge6CellGeometryInfo* OvWedge6CellGeometryInfo::instance()
{
    static const OvWedge6CellGeometryInfo info(wedgeRecord(OV_WEDGE6, "wedge6", 1));
    return &info;
}

const OvWedge15CellGeometryInfo* OvWedge15CellGeometryInfo::instance()
{
    static const OvWedge15CellGeometryInfo info(wedgeRecord(OV_WEDGE15, "wedge15", 2));
    return &info;
}

OvShape* OvWedge6CellGeometryInfo::shapeInstance(int, int) const { return new OvWedge6Shape; }
OvShape* OvWedge15CellGeometryInfo::shapeInstance(int, int) const { return new OvWedge15Shape; }

double OvWedge6CellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    return OvGeometryUtils::wedgeVolume(X.col(0), X.col(1), X.col(2), X.col(3), X.col(4), X.col(5));
}

void OvWedge6CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    OvGeometryUtils::wedgeCentroid(X.col(0), X.col(1), X.col(2), X.col(3), X.col(4), X.col(5), c);
}

bool OvWedge6CellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return OvGeometryUtils::wedge6IsWellDefined(X, tolerance);
}

bool OvWedge6CellGeometryInfo::contains(const arma::Mat<double>& X, const arma::Col<double>& point) const
{
    return OvGeometryUtils::pointInWedge(X, point);
}

double OvWedge15CellGeometryInfo::dimension(const arma::Mat<double>& X) const { return dimensionByIntegration(X); }

void OvWedge15CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    centroidByIntegration(X, c);
}

bool OvWedge15CellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return OvGeometryUtils::wedge15ValidEdges(X, 0.5) && OvGeometryUtils::wedge6IsWellDefined(X, tolerance);
}

bool OvWedge15CellGeometryInfo::contains(const arma::Mat<double>& X, const arma::Col<double>& point) const
{
    return OvGeometryUtils::pointInWedge(X, point);
}

bool OvCellGeometryRegistration::registerWedgeCellTypes()
{
    OvCellGeometry::registerCellType(OvWedge6CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvWedge15CellGeometryInfo::instance());
    registerXdmf(OV_WEDGE6, 8, "Wedge", {0, 2, 1, 3, 5, 4});
    registerXdmf(OV_WEDGE15, 40, "Wedge_15", {0, 2, 1, 3, 5, 4, 8, 7, 6, 11, 10, 9, 12, 14, 13});
    return true;
}
