/*
 * Builds the descriptions of the two-node and three-node bars, in the plane and in space, and
 * registers them. barRecord fills the planar records, inSpace turns a copy of one into its spatial
 * counterpart, and each instance() wraps its record in a function-local static built on first use.
 * Because a spatial instance() calls the planar one itself, it doesn't matter which is asked for
 * first. Length and centroid come straight from the two ends for bar2 and from integration for
 * bar3.
 */
#include "geometry/OvCellGeometryBar.h"

#include "geometry/OvCellGeometryFamilyTools.h"
#include "geometry/OvCellGeometryRegistration.h"
#include "geometry/OvGeometryUtils.h"
#include "shape/OvBarShape.h"

namespace {

OvCellGeometryMetadata barRecord(OvCellType type, const char* name, int order, int numNodes)
{
    OvCellGeometryMetadata m;
    m.type = type;
    m.name = name;
    m.family = OV_BAR_FAMILY;
    m.order = order;
    m.linearType = OV_BAR2;
    m.numNodes = numNodes;
    m.numVertices = 2;
    m.numCoord = 2;
    m.numEdges = 1;
    m.edgeFaces = {{}};
    if (order == 1) {
        m.edges = {{OV_NO_CELL_TYPE, {0, 1}}};
        m.incidence = {{1}, {0}};
    } else {
        // An edge lists its nodes in walking order, so middle node 2 stands between the ends. The
        // incidence links each end to node 2 and not to the other end.
        m.edges = {{OV_NO_CELL_TYPE, {0, 2, 1}}};
        m.incidence = {{2}, {2}, {0, 1}};
    }
    return m;
}

// The same bar in space.
OvCellGeometryMetadata inSpace(OvCellGeometryMetadata m, OvCellType type, const char* name)
{
    // m is a by-value copy, so the planar singleton keeps its values; node count, edges and
    // incidence carry over as they are.
    m.type = type;
    m.name = name;
    m.linearType = OV_BAR3D2;
    m.numCoord = 3;
    return m;
}

} // namespace

const OvBar2CellGeometryInfo* OvBar2CellGeometryInfo::instance()
{
    static const OvBar2CellGeometryInfo info(barRecord(OV_BAR2, "bar2", 1, 2));
    return &info;
}

const OvBar3CellGeometryInfo* OvBar3CellGeometryInfo::instance()
{
    static const OvBar3CellGeometryInfo info(barRecord(OV_BAR3, "bar3", 2, 3));
    return &info;
}

const OvBar3D2CellGeometryInfo* OvBar3D2CellGeometryInfo::instance()
{
    static const OvBar3D2CellGeometryInfo info(inSpace(*OvBar2CellGeometryInfo::instance(), OV_BAR3D2, "bar3d2"));
    return &info;
}

const OvBar3D3CellGeometryInfo* OvBar3D3CellGeometryInfo::instance()
{
    static const OvBar3D3CellGeometryInfo info(inSpace(*OvBar3CellGeometryInfo::instance(), OV_BAR3D3, "bar3d3"));
    return &info;
}

OvShape* OvBar2CellGeometryInfo::shapeInstance(int, int) const { return new OvBar2Shape; }
OvShape* OvBar3CellGeometryInfo::shapeInstance(int, int) const { return new OvBar3Shape; }
OvShape* OvBar3D2CellGeometryInfo::shapeInstance(int, int) const { return new OvBar3D2Shape; }
OvShape* OvBar3D3CellGeometryInfo::shapeInstance(int, int) const { return new OvBar3D3Shape; }

double OvBar2CellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    return OvGeometryUtils::edgeLength(X.col(0), X.col(1));
}

void OvBar2CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    OvGeometryUtils::edgeCentroid(X.col(0), X.col(1), c);
}

// The middle node can bend the bar: with ends (0,0) and (2,0) and middle (1,1) the ends are 2
// apart but the curve is longer, so the ends alone don't give the length.
double OvBar3CellGeometryInfo::dimension(const arma::Mat<double>& X) const { return dimensionByIntegration(X); }

void OvBar3CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    centroidByIntegration(X, c);
}

bool OvCellGeometryRegistration::registerBarCellTypes()
{
    using namespace OvCellGeometryFamilyTools;
    OvCellGeometry::registerCellType(OvBar2CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvBar3D2CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvBar3CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvBar3D3CellGeometryInfo::instance());
    // No node order is passed to these four calls, which registerXdmf takes as the identity.
    registerXdmf(OV_BAR2, 2, "Polyline");
    registerXdmf(OV_BAR3D2, 2, "Polyline");
    registerXdmf(OV_BAR3, 34, "Edge_3");
    registerXdmf(OV_BAR3D3, 34, "Edge_3");
    return true;
}
