/*
 * Writes out the topology tables of the 8, 20 and 27 node hexahedra and implements their volume,
 * centroid, validity and point tests. hexRecord builds the first two records from literal tables,
 * and hex27Record extends a copy of the second. Edge, face and node numbers refer across these
 * tables, so renumbering one means changing the others and the XDMF orders too. The validity tests
 * run from hex27 through hex20 down to hex8, and the first failure ends the chain.
 */
#include "geometry/OvCellGeometryHex.h"

#include "geometry/OvCellGeometryFamilyTools.h"
#include "geometry/OvCellGeometryRegistration.h"
#include "geometry/OvGeometryUtils.h"
#include "shape/OvHexShape.h"

using namespace OvCellGeometryFamilyTools;

namespace {

OvCellGeometryMetadata hexRecord(OvCellType type, const char* name, int order)
{
    OvCellGeometryMetadata m;
    m.type = type;
    m.name = name;
    m.family = OV_HEX_FAMILY;
    m.order = order;
    m.linearType = OV_HEX8;
    m.numVertices = 8;
    m.numCoord = 3;
    m.numEdges = 12;
    m.numFaces = 6;
    m.numFaceTypes = 1;
    // Entry j of a face is the edge from corner j to the next corner of the face's node loop, the
    // last one closing it. Face 0 has the loop 0, 3, 2, 1, and its edges 3, 2, 1, 0 join 0-3, 3-2,
    // 2-1 and 1-0.
    m.faceEdges = {{3, 2, 1, 0}, {0, 5, 8, 4}, {1, 6, 9, 5}, {2, 7, 10, 6}, {4, 11, 7, 3}, {8, 9, 10, 11}};
    // Derived from faceEdges, so it must come after it: edge 0 is listed by faces 0 and 1.
    m.edgeFaces = OvGeometryUtils::edgeFaceList(m.faceEdges, 12);
    m.capabilities[0] = true;
    if (order == 1) {
        m.numNodes = 8;
        m.capabilities[1] = m.capabilities[2] = true;
        const OvCellType e = OV_BAR3D2, f = OV_QUAD3D4;
        m.edges = {{e, {0, 1}}, {e, {1, 2}}, {e, {2, 3}}, {e, {3, 0}}, {e, {0, 4}}, {e, {1, 5}},
                   {e, {2, 6}}, {e, {3, 7}}, {e, {4, 5}}, {e, {5, 6}}, {e, {6, 7}}, {e, {7, 4}}};
        // The first list runs counter-clockwise seen from outside, so its normal points out of the
        // cell. The second orders the nodes for the face element, and opposite faces match entry
        // by entry: face 1 has 0, 1, 5, 4 and face 3 has 3, 2, 6, 7, each pair joined by an edge
        // along eta.
        m.faces = {{4, f, {0, 3, 2, 1}, {0, 1, 2, 3}}, {4, f, {0, 1, 5, 4}, {0, 1, 5, 4}},
                   {4, f, {1, 2, 6, 5}, {1, 2, 6, 5}}, {4, f, {2, 3, 7, 6}, {3, 2, 6, 7}},
                   {4, f, {0, 4, 7, 3}, {0, 3, 7, 4}}, {4, f, {4, 5, 6, 7}, {4, 5, 6, 7}}};
        m.incidence = {{1, 3, 4}, {2, 0, 5}, {3, 1, 6}, {0, 2, 7}, {5, 0, 7}, {6, 1, 4}, {7, 2, 5}, {4, 3, 6}};
    } else {
        m.numNodes = 20;
        const OvCellType e = OV_BAR3D3, f = OV_QUAD3D8;
        m.edges = {{e, {0, 8, 1}},  {e, {1, 9, 2}},  {e, {2, 10, 3}}, {e, {3, 11, 0}},
                   {e, {0, 12, 4}}, {e, {1, 13, 5}}, {e, {2, 14, 6}}, {e, {3, 15, 7}},
                   {e, {4, 16, 5}}, {e, {5, 17, 6}}, {e, {6, 18, 7}}, {e, {7, 19, 4}}};
        // The loop alternates corners and mid-edge nodes, while the element list puts the four
        // corners first and the mid-edge nodes after them in the same turn: in face 1, node 8 lies
        // between 0 and 1, and 13 between 1 and 5.
        m.faces = {{8, f, {0, 11, 3, 10, 2, 9, 1, 8}, {0, 1, 2, 3, 8, 9, 10, 11}},
                   {8, f, {0, 8, 1, 13, 5, 16, 4, 12}, {0, 1, 5, 4, 8, 13, 16, 12}},
                   {8, f, {1, 9, 2, 14, 6, 17, 5, 13}, {1, 2, 6, 5, 9, 14, 17, 13}},
                   {8, f, {2, 10, 3, 15, 7, 18, 6, 14}, {3, 2, 6, 7, 10, 14, 18, 15}},
                   {8, f, {0, 12, 4, 19, 7, 15, 3, 11}, {0, 3, 7, 4, 11, 15, 19, 12}},
                   {8, f, {4, 16, 5, 17, 6, 18, 7, 19}, {4, 5, 6, 7, 16, 17, 18, 19}}};
        // A corner links to the middle nodes of its three edges and a mid-edge node to its two
        // ends: node 0 has 8, 11 and 12, node 8 has 0 and 1.
        m.incidence = {{8, 11, 12},  {9, 8, 13},  {10, 9, 14}, {11, 10, 15}, {16, 12, 19}, {17, 13, 16}, {18, 14, 17},
                       {19, 15, 18}, {0, 1},      {1, 2},      {2, 3},       {3, 0},       {0, 4},       {1, 5},
                       {2, 6},       {3, 7},      {4, 5},      {5, 6},       {6, 7},       {7, 4}};
    }
    return m;
}

OvCellGeometryMetadata hex27Record()
{
    OvCellGeometryMetadata m = *OvHex20CellGeometryInfo::instance();
    m.type = OV_HEX27;
    m.name = "hex27";
    m.numNodes = 27;
    for (int k = 0; k < 6; ++k) {
        OvCellGeometryFace& f = m.faces[k];
        // With a centre node the eight-node face element no longer covers the face, so its type
        // and nodes are dropped. The centre goes after the boundary loop: face 2 gets node 22.
        f.elementType = OV_NO_CELL_TYPE;
        f.elementNodes.clear();
        f.nodes.append(20 + k);
    }
    // Empty lists for the seven centres 20 to 26 keep incidence at one entry per node.
    for (int n = 20; n < 27; ++n)
        m.incidence.append(QVector<int>());
    m.volumeInternalNodes = {26};
    return m;
}

} // namespace

const OvHex8CellGeometryInfo* OvHex8CellGeometryInfo::instance()
{
    static const OvHex8CellGeometryInfo info(hexRecord(OV_HEX8, "hex8", 1));
    return &info;
}

const OvHex20CellGeometryInfo* OvHex20CellGeometryInfo::instance()
{
    static const OvHex20CellGeometryInfo info(hexRecord(OV_HEX20, "hex20", 2));
    return &info;
}

const OvHex27CellGeometryInfo* OvHex27CellGeometryInfo::instance()
{
    static const OvHex27CellGeometryInfo info(hex27Record());
    return &info;
}

OvShape* OvHex8CellGeometryInfo::shapeInstance(int, int) const { return new OvHex8Shape; }
OvShape* OvHex20CellGeometryInfo::shapeInstance(int, int) const { return new OvHex20Shape; }
OvShape* OvHex27CellGeometryInfo::shapeInstance(int, int) const { return new OvHex27Shape; }

double OvHex8CellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    return OvGeometryUtils::hexahedronVolume(X.col(0), X.col(1), X.col(2), X.col(3), X.col(4), X.col(5), X.col(6),
                                             X.col(7));
}

void OvHex8CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    OvGeometryUtils::hexahedronCentroid(X.col(0), X.col(1), X.col(2), X.col(3), X.col(4), X.col(5), X.col(6),
                                        X.col(7), c);
}

bool OvHex8CellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return OvGeometryUtils::hex8PlanarFaces(X, tolerance) && OvGeometryUtils::hex8IsWellDefined(X);
}

bool OvHex8CellGeometryInfo::contains(const arma::Mat<double>& X, const arma::Col<double>& point) const
{
    return OvGeometryUtils::pointInHexahedron(X, point);
}

double OvHex20CellGeometryInfo::dimension(const arma::Mat<double>& X) const { return dimensionByIntegration(X); }

void OvHex20CellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    centroidByIntegration(X, c);
}

bool OvHex20CellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    // The qualified call bypasses virtual dispatch; a plain isValid would come back here without
    // end. The mid-edge test gets the fixed 0.5, so tolerance matters to the corner test alone.
    return OvGeometryUtils::hex20ValidEdges(X, 0.5) && OvHex8CellGeometryInfo::isValid(X, tolerance);
}

bool OvHex27CellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return OvGeometryUtils::hex27ValidFacesCenter(X, tolerance) && OvHex20CellGeometryInfo::isValid(X, tolerance);
}

bool OvCellGeometryRegistration::registerHexCellTypes()
{
    OvCellGeometry::registerCellType(OvHex8CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvHex20CellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvHex27CellGeometryInfo::instance());
    registerXdmf(OV_HEX8, 9, "Hexahedron");
    // XDMF wants the mid-edge nodes of the top face before those of the vertical edges, while the
    // cell numbers the vertical ones first, as 12 to 15. Position 12 of the list therefore holds
    // node 16.
    registerXdmf(OV_HEX20, 48, "Hexahedron_20",
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 12, 13, 14, 15});
    // VTK's 27-node hexahedron puts the face centres at xi-, xi+, eta-, eta+,
    // zeta-, zeta+: cell faces 4, 2, 1, 3, 0, 5.
    registerXdmf(OV_HEX27, 50, "Hexahedron_27",
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 12, 13, 14, 15, 24, 22, 21, 23, 20, 25, 26});
    return true;
}
