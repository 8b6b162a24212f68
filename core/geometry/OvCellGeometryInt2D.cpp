/*
 * Builds the records of the four planar interface cells, measures and validates them, and
 * registers them. Each instance() fills its record once through int2dRecord(), and registration
 * hands the resulting singletons to OvCellGeometry. Measuring first reduces the two facing sides
 * to their mid-line: the linear cells take its length and middle directly, while the quadratic
 * ones pass it to the bar3 type for integration. Validity looks at the whole boundary instead,
 * with the nodes put in loop order first.
 */
#include "geometry/OvCellGeometryInt2D.h"

#include "geometry/OvCellGeometryBar.h"
#include "geometry/OvCellGeometryFamilyTools.h"
#include "geometry/OvCellGeometryRegistration.h"
#include "geometry/OvGeometryUtils.h"
#include "shape/OvInt2DShape.h"

using namespace OvCellGeometryFamilyTools;

namespace {

OvCellGeometryMetadata int2dRecord(OvCellType type, const char* name, int order, OvCellType linearType, int numNodes,
                                   QVector<OvCellGeometryEdge> edges, QVector<int> loop, QVector<QVector<int>> incidence)
{
    OvCellGeometryMetadata m;
    m.type = type;
    m.name = name;
    m.family = OV_INT2D_FAMILY;
    m.interfaceElement = true;
    m.order = order;
    m.linearType = linearType;
    m.numNodes = numNodes;
    m.numVertices = 4;
    // Nodes beyond the four corners and, in quadratic types, the two middle nodes: 6 - 4 = 2 for
    // int2dl6, 6 - 6 = 0 for int2dq6 and 8 - 6 = 2 for int2dq8.
    m.numExtraDofNodes = numNodes - (order == 1 ? 4 : 6);
    m.numCoord = 2;
    m.numEdges = 4;
    m.numFaces = 1;
    m.numFaceTypes = 1;
    m.capabilities[0] = true;
    m.edges = std::move(edges);
    m.faceEdges = {{0, 1, 2, 3}};
    m.edgeFaces = {{0}, {0}, {0}, {0}};
    // The size is repeated beside the loop, so it is taken from the loop itself and cannot
    // disagree with it.
    m.faces = {{int32_t(loop.size()), OV_NO_CELL_TYPE, loop, {}}};
    m.incidence = std::move(incidence);
    return m;
}

// Marks the short edges across the interface, which are not elements of their own.
const OvCellType none = OV_NO_CELL_TYPE;
// Node numbers in boundary order, needed because the numbering puts corners first. In int2dl6 node
// 5 lies between 1 and 2, and node 4 between 3 and 0. Each array must match the loop its
// instance() puts in the record.
const int loopL6[6] = {0, 1, 5, 2, 3, 4};
const int loopQ6[6] = {0, 4, 1, 2, 5, 3};
const int loopQ8[8] = {0, 4, 1, 7, 2, 5, 3, 6};

// The quadratic mid-line as a bar3: ends first, then the middle.
arma::Mat<double> midLine3(const arma::Mat<double>& X) { return midpoints(X, {{0, 3}, {1, 2}, {4, 5}}); }

} // namespace

const OvInt2DL4CellGeometryInfo* OvInt2DL4CellGeometryInfo::instance()
{
    // The last list holds each node's neighbours along the edges: node 0 touches 3 and 1.
    static const OvInt2DL4CellGeometryInfo info(
        int2dRecord(OV_INT2DL4, "int2dl4", 1, OV_INT2DL4, 4,
                    {{OV_BAR2, {0, 1}}, {none, {1, 2}}, {OV_BAR2, {2, 3}}, {none, {3, 0}}}, {0, 1, 2, 3},
                    {{3, 1}, {0, 2}, {1, 3}, {2, 0}}));
    return &info;
}

const OvInt2DL6CellGeometryInfo* OvInt2DL6CellGeometryInfo::instance()
{
    // It is its own linear type, because int2dl4 has no place for its extra-dof nodes 4 and 5.
    static const OvInt2DL6CellGeometryInfo info(
        int2dRecord(OV_INT2DL6, "int2dl6", 1, OV_INT2DL6, 6,
                    {{OV_BAR2, {0, 1}}, {none, {1, 5, 2}}, {OV_BAR2, {2, 3}}, {none, {3, 4, 0}}}, {0, 1, 5, 2, 3, 4},
                    {{4, 1}, {0, 5}, {5, 3}, {2, 4}, {3, 0}, {1, 2}}));
    return &info;
}

const OvInt2DQ6CellGeometryInfo* OvInt2DQ6CellGeometryInfo::instance()
{
    static const OvInt2DQ6CellGeometryInfo info(
        int2dRecord(OV_INT2DQ6, "int2dq6", 2, OV_INT2DL4, 6,
                    {{OV_BAR3, {0, 4, 1}}, {none, {1, 2}}, {OV_BAR3, {2, 5, 3}}, {none, {3, 0}}}, {0, 4, 1, 2, 5, 3},
                    {{3, 4}, {4, 2}, {1, 5}, {5, 0}, {0, 1}, {2, 3}}));
    return &info;
}

const OvInt2DQ8CellGeometryInfo* OvInt2DQ8CellGeometryInfo::instance()
{
    static const OvInt2DQ8CellGeometryInfo info(
        int2dRecord(OV_INT2DQ8, "int2dq8", 2, OV_INT2DL6, 8,
                    {{OV_BAR3, {0, 4, 1}}, {none, {1, 7, 2}}, {OV_BAR3, {2, 5, 3}}, {none, {3, 6, 0}}},
                    {0, 4, 1, 7, 2, 5, 3, 6}, {{6, 4}, {4, 7}, {7, 5}, {5, 6}, {0, 1}, {2, 3}, {3, 0}, {1, 2}}));
    return &info;
}

OvShape* OvInt2DL4CellGeometryInfo::shapeInstance(int, int) const { return new OvInt2DL4Shape; }
OvShape* OvInt2DL6CellGeometryInfo::shapeInstance(int, int) const { return new OvInt2DL6Shape; }
OvShape* OvInt2DQ6CellGeometryInfo::shapeInstance(int, int) const { return new OvInt2DQ6Shape; }
OvShape* OvInt2DQ8CellGeometryInfo::shapeInstance(int, int) const { return new OvInt2DQ8Shape; }

double OvInt2DL4CellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    // Only the corner columns are used, so the six-node cell can inherit this. Corners (0, 0), (2,
    // 0), (2, 0.2), (0, 0.2) give the mid-line (0, 0.1) to (2, 0.1) and a length of 2, whatever
    // the thickness.
    const arma::Mat<double> M = midpoints(X, {{0, 3}, {1, 2}});
    return OvGeometryUtils::edgeLength(M.col(1), M.col(0));
}

void OvInt2DL4CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    const arma::Mat<double> M = midpoints(X, {{0, 3}, {1, 2}});
    OvGeometryUtils::edgeCentroid(M.col(1), M.col(0), c);
}

bool OvInt2DL4CellGeometryInfo::isValid(const arma::Mat<double>& X, double) const
{
    // No reordering here: the corners 0, 1, 2, 3 already follow the boundary.
    return OvGeometryUtils::polygon2DIsCCW(X);
}

bool OvInt2DL6CellGeometryInfo::isValid(const arma::Mat<double>& X, double) const
{
    return OvGeometryUtils::polygon2DIsCCW(columns<2, 6>(X, loopL6));
}

double OvInt2DQ6CellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    // The mid-line may be curved, so its length is integrated with the bar3's default rule, not
    // this cell's own.
    return OvBar3CellGeometryInfo::instance()->dimensionByIntegration(midLine3(X));
}

void OvInt2DQ6CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    OvBar3CellGeometryInfo::instance()->centroidByIntegration(midLine3(X), c);
}

bool OvInt2DQ6CellGeometryInfo::isValid(const arma::Mat<double>& X, double) const
{
    return OvGeometryUtils::polygon2DIsCCW(columns<2, 6>(X, loopQ6));
}

bool OvInt2DQ8CellGeometryInfo::isValid(const arma::Mat<double>& X, double) const
{
    return OvGeometryUtils::polygon2DIsCCW(columns<2, 8>(X, loopQ8));
}

bool OvCellGeometryRegistration::registerInt2DCellTypes()
{
    OvCellGeometry::registerCellType(OvInt2DL4CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvInt2DL6CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvInt2DQ6CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvInt2DQ8CellGeometryInfo::instance());
    registerXdmf(OV_INT2DL4, 5, "Quadrilateral");
    // Position by position, the list names the cell's node, with -1 where it has none. The last
    // four positions are the middles of edges 0-1, 1-2, 2-3 and 3-0, so int2dl6 fills the second
    // with node 5 and the fourth with node 4.
    registerXdmf(OV_INT2DL6, 37, "Quadrilateral_8", {0, 1, 2, 3, -1, 5, -1, 4});
    registerXdmf(OV_INT2DQ6, 37, "Quadrilateral_8", {0, 1, 2, 3, 4, -1, 5, -1});
    registerXdmf(OV_INT2DQ8, 37, "Quadrilateral_8", {0, 1, 2, 3, 4, 7, 5, 6});
    return true;
}
