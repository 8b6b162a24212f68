#include "geometry/OvCellGeometryPyra.h"

#include "geometry/OvCellGeometryFamilyTools.h"
#include "geometry/OvCellGeometryRegistration.h"
#include "geometry/OvGeometryUtils.h"
#include "shape/OvPyraShape.h"

using namespace OvCellGeometryFamilyTools;

namespace {

OvCellGeometryMetadata pyraRecord(OvCellType type, const char* name, int order)
{
    OvCellGeometryMetadata m;
    m.type = type;
    m.name = name;
    m.family = OV_PYRA_FAMILY;
    m.order = order;
    m.linearType = OV_PYRA5;
    m.numVertices = 5;
    m.numCoord = 3;
    m.numEdges = 8;
    m.numFaces = 5;
    m.numFaceTypes = 2;
    m.capabilities[0] = true;
    m.faceEdges = {{3, 2, 1, 0}, {0, 5, 4}, {1, 6, 5}, {2, 7, 6}, {4, 7, 3}};
    m.edgeFaces = OvGeometryUtils::edgeFaceList(m.faceEdges, 8);
    if (order == 1) {
        m.numNodes = 5;
        const OvCellType e = OV_BAR3D2, t = OV_TRI3D3;
        m.edges = {{e, {0, 1}}, {e, {1, 2}}, {e, {2, 3}}, {e, {3, 0}}, {e, {0, 4}}, {e, {1, 4}}, {e, {2, 4}}, {e, {3, 4}}};
        m.faces = {{4, OV_QUAD3D4, {0, 3, 2, 1}, {0, 3, 2, 1}}, {3, t, {0, 1, 4}, {0, 1, 4}}, {3, t, {1, 2, 4}, {1, 2, 4}},
                   {3, t, {2, 3, 4}, {2, 3, 4}}, {3, t, {0, 4, 3}, {0, 4, 3}}};
        m.incidence = {{1, 3, 4}, {0, 2, 4}, {1, 3, 4}, {0, 2, 4}, {0, 1, 2, 3}};
    } else {
        m.numNodes = 13;
        const OvCellType e = OV_BAR3D3, t = OV_TRI3D6;
        m.edges = {{e, {0, 5, 1}}, {e, {1, 6, 2}},  {e, {2, 7, 3}},  {e, {3, 8, 0}},
                   {e, {0, 9, 4}}, {e, {1, 10, 4}}, {e, {2, 11, 4}}, {e, {3, 12, 4}}};
        m.faces = {{8, OV_QUAD3D8, {0, 8, 3, 7, 2, 6, 1, 5}, {0, 3, 2, 1, 8, 7, 6, 5}},
                   {6, t, {0, 5, 1, 10, 4, 9}, {0, 1, 4, 5, 10, 9}},
                   {6, t, {1, 6, 2, 11, 4, 10}, {1, 2, 4, 6, 11, 10}},
                   {6, t, {2, 7, 3, 12, 4, 11}, {2, 3, 4, 7, 12, 11}},
                   {6, t, {0, 9, 4, 12, 3, 8}, {0, 4, 3, 9, 12, 8}}};
        m.incidence = {{5, 8, 9}, {5, 6, 10}, {6, 7, 11}, {7, 8, 12}, {9, 10, 11, 12}, {0, 1}, {1, 2},
                       {2, 3},    {3, 0},     {0, 4},     {1, 4},     {2, 4},          {3, 4}};
    }
    return m;
}

} // namespace

const OvPyra5CellGeometryInfo* OvPyra5CellGeometryInfo::instance()
{
    static const OvPyra5CellGeometryInfo info(pyraRecord(OV_PYRA5, "pyra5", 1));
    return &info;
}

const OvPyra13CellGeometryInfo* OvPyra13CellGeometryInfo::instance()
{
    static const OvPyra13CellGeometryInfo info(pyraRecord(OV_PYRA13, "pyra13", 2));
    return &info;
}

OvShape* OvPyra5CellGeometryInfo::shapeInstance(int, int) const { return new OvPyra5Shape; }
OvShape* OvPyra13CellGeometryInfo::shapeInstance(int, int) const { return new OvPyra13Shape; }

double OvPyra5CellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    return OvGeometryUtils::pyramidVolume(X.col(0), X.col(1), X.col(2), X.col(3), X.col(4));
}

void OvPyra5CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    OvGeometryUtils::pyramidCentroid(X.col(0), X.col(1), X.col(2), X.col(3), X.col(4), c);
}

bool OvPyra5CellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return OvGeometryUtils::pyra5IsWellDefined(X, tolerance);
}

double OvPyra13CellGeometryInfo::dimension(const arma::Mat<double>& X) const { return dimensionByIntegration(X); }

void OvPyra13CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    centroidByIntegration(X, c);
}

bool OvPyra13CellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return OvGeometryUtils::pyra13ValidEdges(X, 0.5) && OvGeometryUtils::pyra5IsWellDefined(X, tolerance);
}

bool OvCellGeometryRegistration::registerPyramidCellTypes()
{
    OvCellGeometry::registerCellType(OvPyra5CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvPyra13CellGeometryInfo::instance());
    registerXdmf(OV_PYRA5, 7, "Pyramid");
    registerXdmf(OV_PYRA13, 39, "Pyramid_13");
    return true;
}
