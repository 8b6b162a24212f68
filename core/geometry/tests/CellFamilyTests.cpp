/*
 * Checks the cell types of OvCellGeometry against results obtained another way: topology tables
 * against each other, XDMF node orders against the VTK layout, measures against known formulas,
 * validity and containment on chosen cells, and integration rules by their point counts and by the
 * areas they sum to. Many tests start from referenceNodes, which derives a full node set from the
 * corners and the edge, face and volume tables, so an error in those tables also shows up in the
 * geometric tests. Several tests require OvShape::initShapeFunctions to succeed first and assert
 * it.
 */
#include "GeometryTestSupport.h"

#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvCellGeometry.h"
#include "shape/OvShape.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "OrvaTestPaths.h"

namespace {

using BorderRule = std::unique_ptr<OvBorderIntegrationRule>;

// Relies on the type values running from 0 to OV_NUM_CELL_TYPES - 1 without gaps; the registry
// test below confirms that each one has an entry.
std::vector<OvCellType> allTypes()
{
    std::vector<OvCellType> t;
    for (int i = 0; i < OV_NUM_CELL_TYPES; ++i)
        t.push_back(OvCellType(i));
    return t;
}

// Reference coordinates of every node: the corners of the family's reference
// cell (interfaces: side B raised off side A), every other node at the middle
// of the edge that holds it, face-interior nodes at the mean of the face's
// corners, the volume node at the mean of all corners.
arma::mat referenceNodes(const OvCellGeometry& g)
{
    arma::mat corners;
    // Flat cells get a third coordinate of 0, so the result has three rows for every family.
    // Callers cut it down to numCoord() rows where the geometry methods expect fewer.
    switch (g.family()) {
    case OV_BAR_FAMILY: corners = cols({{-1, 0, 0}, {1, 0, 0}}); break;
    case OV_QUAD_FAMILY:
    case OV_HQUAD_FAMILY:
    case OV_INT2D_FAMILY: corners = cols({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}); break;
    case OV_TRI_FAMILY: corners = cols({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}); break;
    case OV_HEX_FAMILY:
    case OV_HHEX_FAMILY:
    case OV_INT3DQ_FAMILY:
        corners = cols({{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}});
        break;
    case OV_TET_FAMILY: corners = cols({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}); break;
    case OV_WEDGE_FAMILY:
    case OV_INT3DT_FAMILY: corners = cols({{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}}); break;
    case OV_PYRA_FAMILY: corners = cols({{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {0, 0, 1}}); break;
    }
    const int nv = g.numVertices();
    // A family without a case leaves corners with no columns, which shows up here as a wrong
    // count.
    EXPECT_EQ(int(corners.n_cols), nv) << g.typeName();
    arma::mat X(3, g.numNodes());
    // NaN marks the nodes that no table places, so a caller can detect a gap with has_nan()
    // instead of computing with arbitrary values.
    X.fill(std::numeric_limits<double>::quiet_NaN());
    X.head_cols(nv) = corners;
    // j runs over the nodes between the two ends, so a two-node edge sets nothing and a three-node
    // edge sets just j = 1. The corners must already be in place.
    for (int e = 0; e < g.numEdges(); ++e)
        for (int j = 1; j + 1 < g.numEdgeNodes(e); ++j)
            X.col(g.edgeNode(e, j)) = 0.5 * (X.col(g.firstEdgeNode(e)) + X.col(g.lastEdgeNode(e)));
    // Nodes past the boundary loop are interior to the face. On a nine-node face the loop holds 8
    // nodes, so j starts at 8; of those 8 only the 4 corners pass the test against nv, and n ends
    // at 4.
    for (int f = 0; f < g.numFaces(); ++f)
        for (int j = g.numFaceBoundaryNodes(f); j < g.numFaceNodes(f); ++j) {
            arma::vec c(3, arma::fill::zeros);
            int n = 0;
            for (int k = 0; k < g.numFaceBoundaryNodes(f); ++k)
                if (g.faceNode(f, k) < nv) {
                    c += X.col(g.faceNode(f, k));
                    ++n;
                }
            X.col(g.faceNode(f, j)) = c / n;
        }
    for (int i = 0; i < g.numVolumeInternalNodes(); ++i)
        X.col(g.volumeInternalNode(i)) = arma::mean(corners, 1);
    return X;
}

// Newell normal of a closed loop of points.
arma::vec loopNormal(const arma::mat& P)
{
    arma::vec n(3, arma::fill::zeros);
    for (arma::uword i = 0; i < P.n_cols; ++i) {
        // The index wraps so that the last point joins the first. The sum is twice the area
        // vector: the unit square taken counter-clockwise gives (0, 0, 2).
        const arma::vec a = P.col(i), b = P.col((i + 1) % P.n_cols);
        n += arma::cross(a, b);
    }
    return n;
}

} // namespace

TEST(CellFamilyTopology, RegistryHoldsEveryType)
{
    EXPECT_EQ(OvCellGeometry::maxNumNodes(), 27);
    for (OvCellType t : allTypes()) {
        // Asserted rather than expected, because the next line dereferences the entry.
        ASSERT_NE(OvCellGeometry::geometryInfo(t), nullptr) << t;
        EXPECT_EQ(OvCellGeometry::geometryInfo(t)->type, t);
    }
}

TEST(CellFamilyTopology, EdgesFacesAndIncidence)
{
    for (OvCellType t : allTypes()) {
        const OvCellGeometry g(t);
        SCOPED_TRACE(g.typeName());
        const OvCellGeometryInfo& d = *g.info;
        // The sizes are asserted before anything else, since the loops below index these tables
        // directly.
        ASSERT_EQ(d.edges.size(), g.numEdges());
        ASSERT_EQ(d.faces.size(), g.numFaces());
        ASSERT_EQ(d.incidence.size(), g.numNodes());
        ASSERT_EQ(d.edgeFaces.size(), g.numEdges());
        // Counts the middle nodes of interface edges that have no edge element of their own; the
        // total has to match numExtraDofNodes().
        int dof = 0;
        for (int e = 0; e < g.numEdges(); ++e) {
            const int n = g.numEdgeNodes(e);
            ASSERT_TRUE(n == 2 || n == 3);
            // Corners are numbered before all other nodes, so both ends of an edge lie below
            // numVertices() and a middle node does not.
            EXPECT_LT(g.firstEdgeNode(e), g.numVertices());
            EXPECT_LT(g.lastEdgeNode(e), g.numVertices());
            if (n == 3) {
                EXPECT_GE(g.edgeNode(e, 1), g.numVertices());
                if (g.edgeElement(e) == OV_NO_CELL_TYPE && g.isInterface())
                    ++dof;
            }
        }
        if (g.isInterface()) {
            EXPECT_EQ(dof, g.numExtraDofNodes());
        }

        // edgeFaces is the inverse of faceEdges.
        for (int e = 0; e < g.numEdges(); ++e)
            for (int j = 0; j < g.numEdgeFaces(e); ++j) {
                const int f = g.edgeFace(e, j);
                EXPECT_TRUE(d.faceEdges[f].contains(e));
            }
        // The opposite direction finds an edge that faceEdges lists but whose edgeFaces entry
        // lacks the face, which the loop above would let pass.
        for (int f = 0; f < g.numFaces(); ++f)
            for (int j = 0; j < g.numFaceEdges(f); ++j)
                EXPECT_TRUE(d.edgeFaces[g.faceEdge(f, j)].contains(f));

        // The face loop is the chain of its edges: edge j joins corners j and j + 1.
        for (int f = 0; f < g.numFaces(); ++f) {
            // Collects the nodes met while walking along the edges of the face, to be compared
            // with the stored loop at the end.
            QVector<int> loop;
            int corner = g.faceNode(f, 0);
            for (int j = 0; j < g.numFaceEdges(f); ++j) {
                const int e = g.faceEdge(f, j);
                const int n = g.numEdgeNodes(e);
                QVector<int> nodes;
                for (int k = 0; k < n; ++k)
                    nodes.append(g.edgeNode(e, k));
                // An edge is stored in one direction, but the two faces that share it run along it
                // in opposite directions. It is therefore turned round when it does not start at
                // the current corner.
                if (nodes.first() != corner)
                    std::reverse(nodes.begin(), nodes.end());
                ASSERT_EQ(nodes.first(), corner) << "face " << f << " edge " << e;
                // The last node is left out because it starts the next edge: (0, 8, 1) and (1, 9,
                // 2) add 0, 8, 1, 9.
                loop += nodes.mid(0, n - 1);
                corner = nodes.last();
            }
            // The walk has to end where it began, or the edges do not close around the face.
            EXPECT_EQ(corner, g.faceNode(f, 0)) << "face " << f;
            EXPECT_EQ(loop, d.faces[f].nodes.mid(0, g.numFaceBoundaryNodes(f))) << "face " << f;
        }

        // Incidence is symmetric.
        for (int n = 0; n < g.numNodes(); ++n)
            for (int j = 0; j < g.numIncidenceNodes(n); ++j)
                EXPECT_TRUE(d.incidence[g.incidenceNode(n, j)].contains(n)) << n;
    }
}

TEST(CellFamilyTopology, FaceLoopsPointOutwards)
{
    for (OvCellType t : allTypes()) {
        const OvCellGeometry g(t);
        SCOPED_TRACE(g.typeName());
        if (g.isLine())
            continue;
        const arma::mat X = referenceNodes(g);
        // Fails if some node was placed by no edge, face or volume table.
        ASSERT_FALSE(X.has_nan());
        // The mean of the corners lies inside each reference cell, as these are convex, and so it
        // can tell inwards from outwards.
        const arma::vec centre = arma::mean(X.head_cols(g.numVertices()), 1);
        for (int f = 0; f < g.numFaces(); ++f) {
            arma::mat P(3, g.numFaceBoundaryNodes(f));
            for (int j = 0; j < g.numFaceBoundaryNodes(f); ++j)
                P.col(j) = X.col(g.faceNode(f, j));
            // The loop includes the mid-edge nodes. They lie on straight edges here, so they do
            // not change the normal.
            const arma::vec n = loopNormal(P);
            // A surface lies in the plane z = 0, where a counter-clockwise loop has a normal with
            // positive z. For the other cells the direction from the cell centre to the face
            // centre stands for outwards.
            if (g.isSurface())
                EXPECT_GT(n(2), 0.0) << "counter-clockwise";
            else
                EXPECT_GT(arma::dot(n, arma::mean(P, 1) - centre), 0.0) << "face " << f;
        }
    }
}

TEST(CellFamilyTopology, FaceElementNodesMatchTheirLoops)
{
    for (OvCellType t : allTypes()) {
        const OvCellGeometry g(t);
        SCOPED_TRACE(g.typeName());
        for (int f = 0; f < g.numFaces(); ++f) {
            // A face without a matching element type must not carry element nodes either.
            if (g.faceElement(f) == OV_NO_CELL_TYPE) {
                EXPECT_TRUE(g.info->faces[f].elementNodes.isEmpty());
                continue;
            }
            // The element nodes are the loop's nodes, corners first.
            const OvCellGeometry fe(g.faceElement(f));
            ASSERT_EQ(g.info->faces[f].elementNodes.size(), fe.numNodes());
            // Sorted copies are compared because the two orders differ by design: the loop
            // alternates corners and middles, while the element lists its corners first.
            QVector<int> a = g.info->faces[f].elementNodes, b = g.info->faces[f].nodes;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b) << f;
            // The corners of the face element have to be corners of the cell, not mid-edge nodes.
            for (int j = 0; j < fe.numVertices(); ++j)
                EXPECT_LT(g.faceElementNode(f, j), g.numVertices()) << f;
        }
    }
}

// XDMF positions against the VTK cell conventions: each mid-edge (face
// centre) position holds the node at the middle of the edge (face) between
// the corner positions, and the corner orientation is VTK's.
TEST(CellFamilyXdmf, NodeOrdersFollowVtk)
{
    using Pairs = std::vector<std::pair<int, int>>;
    // Describes one layout by positions: corners come first, then one position per entry of mids,
    // then one per entry of centres. A centre may also average all corners of the cell, as the
    // last entry of the 27-node layout does.
    struct Topology {
        int corners;
        Pairs mids;
        std::vector<std::vector<int>> centres;
    };
    const Pairs quadEdges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    const Pairs hexEdges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    // Keyed by topologyId. In the layouts with 8 corners and 12 edges, the pair {0, 4} is entry 8
    // of the edges and so describes position 16; the first centre follows at position 20.
    const std::map<int, Topology> vtk = {
        {2, {2, {}, {}}},
        {34, {2, {{0, 1}}, {}}},
        {4, {3, {}, {}}},
        {36, {3, {{0, 1}, {1, 2}, {2, 0}}, {}}},
        {5, {4, {}, {}}},
        {37, {4, quadEdges, {}}},
        {35, {4, quadEdges, {{0, 1, 2, 3}}}},
        {6, {4, {}, {}}},
        {38, {4, {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}}, {}}},
        {7, {5, {}, {}}},
        {39, {5, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 4}, {2, 4}, {3, 4}}, {}}},
        {8, {6, {}, {}}},
        {40, {6, {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}, {0, 3}, {1, 4}, {2, 5}}, {}}},
        {9, {8, {}, {}}},
        {48, {8, hexEdges, {}}},
        {50, {8, hexEdges,
              {{0, 3, 7, 4}, {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}}}},
    };
    for (OvCellType t : allTypes()) {
        const OvCellGeometry g(t);
        SCOPED_TRACE(g.typeName());
        const OvCellXdmfTopology& x = OvCellGeometry::xdmfTopology(t);
        // Kind 0 marks a type without an XDMF form, so the id and the name must hold their empty
        // values and there is no order to check.
        if (x.orderKind == 0) {
            EXPECT_EQ(x.topologyId, -1);
            EXPECT_STREQ(x.topologyName, "");
            continue;
        }
        // Kind 2 marks an order with holes: -1 stands at a position for which the cell has no
        // node.
        EXPECT_EQ(x.orderKind, x.nodeOrder.contains(-1) ? 2 : 1);
        ASSERT_TRUE(vtk.count(x.topologyId));
        const Topology& topo = vtk.at(x.topologyId);
        ASSERT_EQ(x.nodeOrder.size(), topo.corners + int(topo.mids.size() + topo.centres.size()));
        const arma::mat X = referenceNodes(g);
        // Must not be called for a position that holds -1, as that would become a column index out
        // of range; the loop over the mids tests for it first.
        auto at = [&](int position) -> arma::vec { return X.col(x.nodeOrder[position]); };
        for (int i = 0; i < topo.corners; ++i)
            ASSERT_LT(x.nodeOrder[i], g.numVertices()) << "position " << i;
        for (size_t k = 0; k < topo.mids.size(); ++k) {
            const int pos = topo.corners + int(k);
            if (x.nodeOrder[pos] >= 0) {
                // Compares places, not numbers: the node listed here must sit halfway between the
                // nodes listed at the two corner positions.
                EXPECT_LT(arma::norm(at(pos) - 0.5 * (at(topo.mids[k].first) + at(topo.mids[k].second))), 1e-12)
                    << "position " << pos;
            }
        }
        for (size_t k = 0; k < topo.centres.size(); ++k) {
            const int pos = topo.corners + int(topo.mids.size() + k);
            arma::vec c(3, arma::fill::zeros);
            for (int p : topo.centres[k])
                c += at(p) / double(topo.centres[k].size());
            EXPECT_LT(arma::norm(at(pos) - c), 1e-12) << "position " << pos;
        }
        // Orientation of the first corners.
        const arma::vec p0 = at(0);
        if (g.isSurface() && g.numCoord() == 2) {
            arma::mat P(3, topo.corners);
            for (int i = 0; i < topo.corners; ++i)
                P.col(i) = at(i);
            EXPECT_GT(loopNormal(P)(2), 0.0);
        } else if (g.isSolid()) {
            // Layouts with 5 or 8 corners start with a quadrilateral base, those with 4 or 6 with
            // a triangular one.
            const int base = topo.corners == 5 || topo.corners == 8 ? 4 : 3;
            arma::mat P(3, base);
            for (int i = 0; i < base; ++i)
                P.col(i) = at(i);
            arma::vec rest(3, arma::fill::zeros);
            for (int i = base; i < topo.corners; ++i)
                rest += at(i) / double(topo.corners - base);
            // The vector runs from the base centre to the mean of the other corners, so s is
            // positive when the base normal points into the cell.
            const double s = arma::dot(loopNormal(P), rest - arma::mean(P, 1));
            // The wedge is the exception: its first three positions run the other way round, so
            // the normal points out of the cell.
            if (topo.corners == 6)
                EXPECT_LT(s, 0.0) << "wedge base normal away from the top";
            else
                EXPECT_GT(s, 0.0) << "base normal toward the rest";
        }
    }
    // The face centres are numbered differently in the cell and in the layout, so nodes 20 and 24
    // appear in each other's position.
    const QVector<int>& hex27 = OvCellGeometry::xdmfTopology(OV_HEX27).nodeOrder;
    EXPECT_EQ(hex27[20], 24);
    EXPECT_EQ(hex27[24], 20);
    // Eight positions for six nodes: positions 4 and 6 stay empty, and nodes 5 and 4 fill the
    // remaining two.
    EXPECT_EQ(OvCellGeometry::xdmfTopology(OV_INT2DL6).nodeOrder, (QVector<int>{0, 1, 2, 3, -1, 5, -1, 4}));
}

TEST(CellFamilyMeasures, CornerFormulas)
{
    struct Row {
        OvCellType type;
        arma::mat X;
        // Just the measure that fits the cell is nonzero. An interface is measured on its
        // mid-surface, so a gap of 0.1 adds no volume and, for a two-dimensional interface, no
        // area.
        double length, area, volume;
        arma::vec centroid;
    };
    // The expected values follow from elementary formulas. The pyramid has base 1 and height 1,
    // hence volume 1/3 and a centroid at a quarter of its height. The wedge has base 0.5 and
    // height 2, hence volume 1. Each interface type appears once with a gap and once closed, with
    // the same measure.
    const std::vector<Row> rows = {
        {OV_BAR2, cols({{0, 0}, {3, 4}}), 5, 0, 0, pt({1.5, 2})},
        {OV_TRI3, cols({{0, 0}, {4, 0}, {0, 3}}), 0, 6, 0, pt({4.0 / 3, 1})},
        {OV_QUAD4, cols({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 0, 1, 0, pt({0.5, 0.5})},
        {OV_PYRA5, cols({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}}), 0, 0, 1.0 / 3, pt({0.5, 0.5, 0.25})},
        {OV_WEDGE6, cols({{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}}), 0, 0, 1, pt({1.0 / 3, 1.0 / 3, 0})},
        {OV_TET4, cols({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 0, 0, 1.0 / 6, pt({0.25, 0.25, 0.25})},
        {OV_HEX8, cols({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}), 0, 0, 1, pt({0.5, 0.5, 0.5})},
        {OV_INT2DL4, cols({{0, 0}, {1, 0}, {1, 0.1}, {0, 0.1}}), 1, 0, 0, pt({0.5, 0.05})},
        {OV_INT2DL4, cols({{0, 0}, {1, 0}, {1, 0}, {0, 0}}), 1, 0, 0, pt({0.5, 0})},
        {OV_INT3DL8, cols({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0.1}, {1, 0, 0.1}, {1, 1, 0.1}, {0, 1, 0.1}}), 0, 1, 0, pt({0.5, 0.5, 0.05})},
        {OV_INT3DL8, cols({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), 0, 1, 0, pt({0.5, 0.5, 0})},
        {OV_INT3DL6, cols({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 0, 0.2}, {3, 0, 0.2}, {0, 3, 0.2}}), 0, 4.5, 0, pt({1, 1, 0.1})},
        {OV_INT3DL6, cols({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 0, 0}, {3, 0, 0}, {0, 3, 0}}), 0, 4.5, 0, pt({1, 1, 0})},
    };
    for (const Row& r : rows) {
        const OvCellGeometry g(r.type);
        // The row number comes from the address of r, so the loop has to iterate by reference.
        SCOPED_TRACE(std::string(g.typeName()) + " row " + std::to_string(&r - rows.data()));
        EXPECT_NEAR(g.length(r.X), r.length, 1e-14);
        EXPECT_NEAR(g.area(r.X), r.area, 1e-14);
        EXPECT_NEAR(g.volume(r.X), r.volume, 1e-14);
        arma::vec c;
        g.centroidCartesian(r.X, c);
        ASSERT_EQ(c.n_elem, r.centroid.n_elem);
        EXPECT_LT(arma::norm(c - r.centroid), 1e-14);
        EXPECT_TRUE(g.isValid(r.X, 1e-5));
    }
    // Index 6 is the OV_HEX8 row; a row inserted ahead of it would change which cell is tested
    // here.
    const arma::mat cube = rows[6].X;
    EXPECT_NEAR(OvCellGeometry(OV_HEX8).characteristicLength(cube), 1.0, 1e-14);
    EXPECT_NEAR(OvCellGeometry(OV_HHEXP).volume(cube), 1.0, 1e-14);
}

// Straight-sided quadratic cells measure like their linear counterparts.
TEST(CellFamilyMeasures, QuadraticCellsByIntegration)
{
    ASSERT_TRUE(OvShape::initShapeFunctions());
    const arma::mat tri = cols({{0, 0}, {4, 0}, {0, 3}});
    const arma::mat hex = cols({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, 0, 3}, {2, 0, 3}, {2, 1, 3}, {0, 1, 3}});
    const arma::mat tet = cols({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 3}});
    const arma::mat wedge = cols({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, {2, 0, 1}, {0, 2, 1}});
    const arma::mat pyra = cols({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}});
    const arma::mat quad = cols({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
    struct Row {
        OvCellType quadratic, linear;
        arma::mat corners;
    };
    const std::vector<Row> rows = {{OV_TRI6, OV_TRI3, tri},    {OV_QUAD8, OV_QUAD4, quad}, {OV_QUAD9, OV_QUAD4, quad},
                                   {OV_HEX20, OV_HEX8, hex},   {OV_TET10, OV_TET4, tet},   {OV_WEDGE15, OV_WEDGE6, wedge},
                                   {OV_PYRA13, OV_PYRA5, pyra}, {OV_BAR3, OV_BAR2, cols({{0, 0}, {3, 4}})}};
    for (const Row& r : rows) {
        const OvCellGeometry q(r.quadratic), l(r.linear);
        SCOPED_TRACE(q.typeName());
        // Keeps as many coordinate rows as the corners have, two for the flat cells and three for
        // the solids.
        arma::mat X = referenceNodes(q).rows(0, r.corners.n_rows - 1);
        // Map the reference nodes affinely through the corners: every node
        // that lies on an edge or face middle keeps that place.
        X.head_cols(q.numVertices()) = r.corners;
        // The edge middles have to be recomputed after the corners are replaced, since they still
        // hold the reference positions. Placing them at the midpoints keeps the sides straight,
        // which is what makes the comparison with the linear cell hold.
        for (int e = 0; e < q.numEdges(); ++e)
            if (q.numEdgeNodes(e) == 3)
                X.col(q.edgeNode(e, 1)) = 0.5 * (X.col(q.firstEdgeNode(e)) + X.col(q.lastEdgeNode(e)));
        // Node 8 is interior to the face and lies on no edge, so the loop above does not reach it.
        if (r.quadratic == OV_QUAD9)
            X.col(8) = arma::mean(r.corners, 1);
        const double v = q.characteristicDimension(X);
        ASSERT_FALSE(std::isnan(v));
        EXPECT_NEAR(v, l.characteristicDimension(r.corners), 1e-12);
        arma::vec cq, cl;
        q.centroidCartesian(X, cq);
        l.centroidCartesian(r.corners, cl);
        EXPECT_LT(arma::norm(cq - cl), 1e-12);
    }
}

TEST(CellFamilyMeasures, QuadraticInterfacesOnTheirMidSurface)
{
    ASSERT_TRUE(OvShape::initShapeFunctions());
    // Both sides the same segment (0,0)-(2,0), middle nodes at (1,0).
    const arma::mat int2dq6 = cols({{0, 0}, {2, 0}, {2, 0}, {0, 0}, {1, 0}, {1, 0}});
    const OvCellGeometry g(OV_INT2DQ6);
    EXPECT_NEAR(g.length(int2dq6), 2.0, 1e-12);
    // The interface is measured by its length, so the area is exactly 0.
    EXPECT_EQ(g.area(int2dq6), 0.0);
    arma::vec c;
    g.centroidCartesian(int2dq6, c);
    EXPECT_LT(arma::norm(c - pt({1, 0})), 1e-12);
    // A closed interface is a legal state, so coinciding sides must not count as degenerate.
    EXPECT_TRUE(g.isValid(int2dq6, 1e-5));

    // Coinciding sides: the area and centroid of the common triangle.
    arma::mat q12 = referenceNodes(OvCellGeometry(OV_INT3DQ12));
    // Clearing z lets both sides coincide. The reference triangle has legs of length 1, so the
    // factor 3 gives area 3 x 3 / 2 = 4.5 and centroid (1, 1, 0).
    q12.row(2).zeros();
    q12 *= 3.0;
    const OvCellGeometry t(OV_INT3DQ12);
    EXPECT_NEAR(t.area(q12), 4.5, 1e-12);
    t.centroidCartesian(q12, c);
    EXPECT_LT(arma::norm(c - pt({1, 1, 0})), 1e-12);
    EXPECT_TRUE(t.isValid(q12, 1e-5));

    // A 0.1-thick int3dq16 over the unit square.
    arma::mat q16 = 0.5 * (referenceNodes(OvCellGeometry(OV_INT3DQ16)) + 1.0);
    // The line above maps -1 to 1 onto 0 to 1 in all directions. Scaling z then leaves a thickness
    // of 0.1, which puts the mid-surface at z = 0.05.
    q16.row(2) *= 0.1;
    const OvCellGeometry q(OV_INT3DQ16);
    EXPECT_NEAR(q.area(q16), 1.0, 1e-12);
    EXPECT_EQ(q.volume(q16), 0.0);
    q.centroidCartesian(q16, c);
    EXPECT_LT(arma::norm(c - pt({0.5, 0.5, 0.05})), 1e-12);
}

// Validity at three scales and far from the origin.
TEST(CellFamilyValidity, AnswersDoNotDependOnScaleOrPosition)
{
    const arma::mat cube = cols({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
    arma::mat topRenumbered = cube;
    // Reverses the four top nodes: node 4 now lies above node 3 instead of node 0, so the top runs
    // against the bottom.
    topRenumbered.tail_cols(4) = arma::fliplr(cube.tail_cols(4));
    arma::mat hex20 = referenceNodes(OvCellGeometry(OV_HEX20));
    arma::mat hex20Beyond = hex20;
    // Moves node 8 along the line y = z = -1 to x = 1.2, past the corner at x = 1, so the cell
    // folds over although its corners are unchanged.
    hex20Beyond.col(8) = pt({1.2, -1, -1});
    arma::mat wedge15 = referenceNodes(OvCellGeometry(OV_WEDGE15));
    arma::mat wedge15Outside = wedge15;
    // Does the same to the wedge: node 6 goes to x = 1.5, beyond the corner at x = 1.
    wedge15Outside.col(6) = pt({1.5, 0, -1});
    arma::mat zeroInt3dl8 = cube;
    // The second side copies the first and leaves no thickness. The rows below accept this shape
    // for the interface types and reject it for the solid ones.
    zeroInt3dl8.tail_cols(4) = cube.head_cols(4);
    const arma::mat wedge = cols({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    arma::mat zeroInt3dl6 = wedge;
    zeroInt3dl6.tail_cols(3) = wedge.head_cols(3);
    struct Row {
        OvCellType type;
        arma::mat X;
        bool valid;
    };
    // The invalid rows cover different defects: swapped nodes that invert a cell, a tetrahedron
    // whose fourth node lies in the base plane, a crossed quadrilateral, misplaced middle nodes,
    // and a triangle of height 1e-5 over a base of length 1.
    const std::vector<Row> rows = {
        {OV_HEX8, cube, true},
        {OV_HEX8, topRenumbered, false},
        {OV_HEX8, cols({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), false},
        {OV_HHEXP, topRenumbered, false},
        {OV_HEX20, hex20, true},
        {OV_HEX20, hex20Beyond, false},
        {OV_HEX27, referenceNodes(OvCellGeometry(OV_HEX27)), true},
        {OV_TET4, cols({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), true},
        {OV_TET4, cols({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}), false},
        {OV_TET4, cols({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3, 0.3, 0}}), false},
        {OV_TET10, referenceNodes(OvCellGeometry(OV_TET10)), true},
        {OV_PYRA5, cols({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}}), true},
        {OV_PYRA5, cols({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, -1}}), false},
        {OV_PYRA13, referenceNodes(OvCellGeometry(OV_PYRA13)), true},
        {OV_WEDGE6, wedge, true},
        {OV_WEDGE6, zeroInt3dl6, false},
        {OV_WEDGE15, wedge15, true},
        {OV_WEDGE15, wedge15Outside, false},
        {OV_INT3DL8, zeroInt3dl8, true},
        {OV_INT3DL6, zeroInt3dl6, true},
        {OV_TRI3D3, 0.01 * cols({{0, 0, 0}, {1, 0, 0}, {0.5, std::sqrt(0.75), 0}}), true},
        {OV_TRI3D3, cols({{0, 0, 0}, {1, 0, 0}, {0.5, 1e-5, 0}}), false},
        {OV_TRI3, cols({{0, 0}, {4, 0}, {0, 3}}), true},
        {OV_TRI3, cols({{0, 0}, {0, 3}, {4, 0}}), false},
        {OV_QUAD4, 1e-4 * cols({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), true},
        {OV_QUAD4, cols({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), false},
        {OV_QUAD4, cols({{0, 0}, {1, 1}, {1, 0}, {0, 1}}), false},
        {OV_QUAD8, referenceNodes(OvCellGeometry(OV_QUAD8)).rows(0, 1), true},
        {OV_INT2DL4, cols({{0, 0}, {1, 0}, {1, 0}, {0, 0}}), true},
        {OV_INT2DL4, cols({{0, 0}, {0, 0.1}, {1, 0.1}, {1, 0}}), false},
    };
    // Each row is tried at three scales and two shifts, six times in all. In the hardest case a
    // unit cell shrinks to 1e-3 and sits at 1e6, where neighbouring doubles are about 1.2e-10
    // apart, so its coordinates carry a rounding error near 1e-7 of its size.
    for (const Row& r : rows)
        for (double scale : {1e-3, 1.0, 1e3})
            for (double shift : {0.0, 1e6})
                EXPECT_EQ(OvCellGeometry(r.type).isValid(scale * r.X + shift, 1e-5), r.valid)
                    << OvCellGeometry(r.type).typeName() << " " << &r - rows.data() << " scale " << scale
                    << " shift " << shift;
}

TEST(CellFamilyContainment, CellsContainTheirCentroids)
{
    // A comparison with NaN is false, so a containment test written as a search for violations
    // would accept this point; the answer must be false.
    const arma::vec nan = pt({std::nan(""), 0, 0});
    for (OvCellType t : {OV_QUAD4, OV_QUAD8, OV_QUAD9, OV_TRI3, OV_TRI6, OV_HEX8, OV_HEX20, OV_HEX27, OV_TET4, OV_TET10,
                         OV_WEDGE6, OV_WEDGE15, OV_HQUADP, OV_DGHEX}) {
        const OvCellGeometry g(t);
        SCOPED_TRACE(g.typeName());
        // Drops the third row for two-dimensional cells, as the method takes coordinates of the
        // cell's own dimension.
        const arma::mat X = referenceNodes(g).rows(0, g.numCoord() - 1);
        const arma::vec c = arma::mean(X.head_cols(g.numVertices()), 1);
        EXPECT_TRUE(g.contains(X, c));
        // Adds 10 to each coordinate, which is well outside a reference cell that reaches from -1
        // to 1.
        EXPECT_FALSE(g.contains(X, c + 10.0));
        EXPECT_FALSE(g.contains(X, nan.head(g.numCoord())));
    }
    // Three-dimensional surfaces and interfaces contain nothing.
    for (OvCellType t : {OV_TRI3D3, OV_QUAD3D4, OV_INT3DL8, OV_INT2DL4}) {
        const OvCellGeometry g(t);
        const arma::mat X = referenceNodes(g).rows(0, g.numCoord() - 1);
        EXPECT_FALSE(g.contains(X, arma::mean(X, 1))) << g.typeName();
    }
}

TEST(CellFamilyRules, DefaultsAndLimits)
{
    struct Row {
        OvCellType type;
        OvIntegrationRuleType rule;
        // -1 asks for the default order.
        int p1, p2;
        int points; // 0: no rule
    };
    // The counts can be checked by hand. Lobatto orders 2 and 4 on a quadrilateral give 8 points,
    // one Gauss order of 3 on a hexahedron is used in all directions and gives 27, and wedge
    // orders 6 and 3 give 18. The open Newton rule of order 5 on a tetrahedron has 8 x 7 x 6 / 6 =
    // 56 points.
    const std::vector<Row> cell = {
        {OV_BAR2, AutoRule, -1, -1, 2},      {OV_BAR3D3, AutoRule, -1, -1, 3},     {OV_QUAD8, AutoRule, -1, -1, 9},
        {OV_QUAD4, LobattoRule, 2, 4, 8},    {OV_TRI3, LobattoRule, -1, -1, 0},    {OV_TRI6, AutoRule, -1, -1, 6},
        {OV_HEX20, AutoRule, -1, -1, 8},     {OV_HEX8, GaussRule, 3, -1, 27},      {OV_INT3DQ20, AutoRule, -1, -1, 4},
        {OV_INT2DQ6, AutoRule, -1, -1, 3},   {OV_INT3DL6, AutoRule, -1, -1, 3},    {OV_INT3DL6, LobattoRule, -1, -1, 0},
        {OV_TET4, AutoRule, -1, -1, 4},      {OV_TET4, ClosedNewtonRule, -1, -1, 4}, {OV_TET10, ClosedNewtonRule, -1, -1, 10},
        {OV_TET4, OpenNewtonRule, 5, -1, 56}, {OV_TET4, GaussRule, 2, -1, 0},      {OV_TET4, LobattoRule, -1, -1, 0},
        {OV_PYRA5, AutoRule, -1, -1, 5},     {OV_PYRA13, GaussRule, 13, -1, 13},   {OV_PYRA5, GaussRule, 9, -1, 0},
        {OV_PYRA5, ClosedNewtonRule, -1, -1, 0}, {OV_WEDGE6, AutoRule, -1, -1, 2}, {OV_WEDGE15, AutoRule, -1, -1, 6},
        {OV_WEDGE6, GaussRule, 6, 3, 18},    {OV_WEDGE6, GaussRule, 2, 2, 0},      {OV_HQUADP, AutoRule, -1, -1, 25},
        {OV_HHEXP, GaussRule, -1, -1, 0},
    };
    for (const Row& r : cell) {
        // The rule is handed over to the smart pointer. A null result counts as 0 points, so one
        // column describes both refused requests and real rules.
        Rule rule(OvCellGeometry(r.type).integrationRule(r.rule, r.p1, r.p2, -1));
        EXPECT_EQ(rule ? rule->numPoints() : 0, r.points) << OvCellGeometry(r.type).typeName() << " " << &r - cell.data();
    }
    Rule pyra(OvCellGeometry(OV_PYRA5).integrationRule(AutoRule, -1, -1, -1));
    ASSERT_TRUE(pyra);
    EXPECT_EQ(pyra->degree(), 2);
    // Written as a number so that a change of the key scheme is noticed; the last digit is the
    // order, 5.
    EXPECT_EQ(pyra->cacheKey(), 70000005);
    Rule tet(OvCellGeometry(OV_TET4).integrationRule(AutoRule, -1, -1, -1));
    ASSERT_TRUE(tet);
    EXPECT_EQ(tet->degree(), 2);
    EXPECT_EQ(tet->cacheKey(), 50000004);
    EXPECT_EQ(tet->ruleName(), "G4");

    // Hierarchical hexahedra: 3 max(P, Q) + 1 Lobatto points per direction.
    Rule h(OvCellGeometry(OV_HHEXP, 2, 3).integrationRule(AutoRule, -1, -1, -1));
    ASSERT_TRUE(h);
    // Orders 2 and 3 give 3 x 3 + 1 = 10 points per direction, and 10 x 10 x 10 = 1000.
    EXPECT_EQ(h->numPoints(), 1000);
    // Order 4 would need 13 points per direction, and the request is refused with null.
    EXPECT_EQ(Rule(OvCellGeometry(OV_HHEXP, 4, 1).integrationRule(AutoRule, -1, -1, -1)), nullptr);

    struct Border {
        OvCellType type;
        // -1 leaves the face type open. The rows show how the default is settled: the pyramid then
        // gets the 4 points of a quadrilateral face, the wedge the 3 points of a triangular one.
        int faceType;
        OvIntegrationRuleType rule;
        int points;
        bool face;
    };
    const std::vector<Border> borders = {
        {OV_TET4, -1, AutoRule, 3, true},     {OV_TET10, 0, GaussRule, 3, true},   {OV_TET4, -1, AutoRule, 2, false},
        {OV_TET4, -1, ClosedNewtonRule, 0, false}, {OV_PYRA5, -1, AutoRule, 4, true}, {OV_PYRA5, OV_TRI_FACE, GaussRule, 3, true},
        {OV_PYRA13, -1, AutoRule, 2, false},  {OV_PYRA5, -1, LobattoRule, 0, false}, {OV_WEDGE6, -1, AutoRule, 3, true},
        {OV_WEDGE6, OV_QUAD_FACE, GaussRule, 4, true}, {OV_INT3DL6, OV_QUAD_FACE, GaussRule, 9, true},
        {OV_DGHEX, -1, LobattoRule, 9, true},  {OV_HQUADP, -1, LobattoRule, 0, true},
        {OV_DGQUAD, -1, LobattoRule, 5, false}, {OV_DGHEX, -1, LobattoRule, 3, false},
    };
    for (const Border& b : borders) {
        // The orders 1 and 1 are passed for every type, so that one loop can serve hierarchical
        // and ordinary cells.
        const OvCellGeometry g(b.type, 1, 1);
        BorderRule rule(b.face ? g.faceIntegrationRule(b.faceType, b.rule, -1, -1) : g.edgeIntegrationRule(b.rule, -1));
        EXPECT_EQ(rule ? rule->numPoints() : 0, b.points) << g.typeName() << " " << &b - borders.data();
    }
}

TEST(CellFamilyTopology, HierarchicalHexahedraNumberFacesByDirection)
{
    const OvCellGeometry h(OV_HHEXP), hex(OV_HEX8);
    // Faces 0 and 1 are the pair at x = -1 and x = 1 of the reference cell. The ordinary
    // hexahedron numbers its faces differently, so edge 0 touches faces 2 and 4 here but 0 and 1
    // there.
    EXPECT_EQ(h.info->faces[0].nodes, (QVector<int>{0, 4, 7, 3}));
    EXPECT_EQ(h.info->faces[1].nodes, (QVector<int>{1, 2, 6, 5}));
    EXPECT_EQ(h.info->edgeFaces[0], (QVector<int>{2, 4}));
    EXPECT_EQ(hex.info->edgeFaces[0], (QVector<int>{0, 1}));
    EXPECT_TRUE(h.isHierarchical());
    EXPECT_EQ(h.family(), OV_HHEX_FAMILY);
}

// Summing weight x border scaling factor over the default rule of each face
// (solids) or edge (surfaces) gives its area or length, at the reference
// coordinates and under an affine map.
TEST(CellFamilyBorders, BorderRulesMeasureTheirBorders)
{
    ASSERT_TRUE(OvShape::initShapeFunctions());
    // Stretches and shears without mirroring: the determinant is about 2.2, and that of the upper
    // left 2 x 2 block, used for flat cells, is 1.23.
    const arma::mat A = {{1.3, 0.2, -0.4}, {-0.3, 0.9, 0.25}, {0.1, -0.35, 1.7}};
    const arma::vec shift = pt({3.0, -2.0, 5.0});
    for (OvCellType t : allTypes()) {
        const OvCellGeometry g(t, 1, 1);
        if (g.isLine() || g.isInterface())
            continue;
        const OvShape* shape = OvShape::shapeFromElementType(t, 1, 1);
        ASSERT_NE(shape, nullptr) << g.typeName();
        const arma::mat R = referenceNodes(g);
        for (bool mapped : {false, true}) {
            SCOPED_TRACE(std::string(g.typeName()) + (mapped ? " mapped" : " reference"));
            arma::mat X = R;
            if (mapped) {
                const arma::mat M = g.numCoord() == 2 ? arma::mat(A.submat(0, 0, 1, 1)) : A;
                X = M * R.rows(0, g.numCoord() - 1);
                X.each_col() += shift.head(g.numCoord());
            } else {
                X = R.rows(0, g.numCoord() - 1);
            }
            // A third row of zeros lets loopNormal form cross products and lets both kinds of
            // cells share the code below.
            arma::mat X3 = arma::zeros(3, X.n_cols);
            X3.rows(0, X.n_rows - 1) = X;
            const int numBorders = g.isSurface() ? g.numEdges() : g.numFaces();
            for (int b = 0; b < numBorders; ++b) {
                double expected;
                if (g.isSurface()) {
                    // An affine map keeps edges straight, so the distance between the end nodes is
                    // the exact length.
                    expected = arma::norm(X3.col(g.lastEdgeNode(b)) - X3.col(g.firstEdgeNode(b)));
                } else {
                    arma::mat P(3, g.numFaceBoundaryNodes(b));
                    for (int j = 0; j < g.numFaceBoundaryNodes(b); ++j)
                        P.col(j) = X3.col(g.faceNode(b, j));
                    // loopNormal gives twice the area vector, and the faces stay flat under an
                    // affine map, so half its norm is the exact area.
                    expected = 0.5 * arma::norm(loopNormal(P));
                }
                // The borders of a surface are edges and have no face type, hence -1.
                BorderRule rule(g.borderIntegrationRule(g.isSurface() ? -1 : g.faceType(b), AutoRule, -1, -1));
                ASSERT_TRUE(rule) << "border " << b;
                double sum = 0.0;
                arma::vec bp, cp;
                for (int i = 0; i < rule->numPoints(); ++i) {
                    double w;
                    rule->integrationPoint(i, bp, &w);
                    // Turns the point on border b into natural coordinates of the cell; the
                    // scaling factor takes both forms. A false return means no usable cp, so the
                    // test stops there.
                    ASSERT_TRUE(rule->translatePoint(b, bp, cp)) << "border " << b;
                    sum += w * shape->borderScalingFactor(b, bp, cp, X);
                }
                // The tolerance is relative for borders larger than 1 and absolute for smaller
                // ones.
                EXPECT_NEAR(sum, expected, 1e-12 * std::max(1.0, expected)) << "border " << b;
            }
        }
    }
}

// The hex27 order as VTK's 27-node hexahedron reads it (the viewers hand the
// XDMF connectivity to it unchanged). Runs the check under the system
// interpreter, which carries Debian's VTK.
TEST(CellFamilyXdmf, Hex27OrderMatchesVtk)
{
    ASSERT_TRUE(OvShape::initShapeFunctions());
    const char* python = "/usr/bin/python3";
    ASSERT_TRUE(QFileInfo(python).isExecutable()) << python << " is not available";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = dir.filePath("hex27.txt");
    {
        // The enclosing block matters: leaving it destroys the stream first, which flushes it, and
        // then the file, which closes it. The script started below would otherwise read incomplete
        // input.
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&f);
        const OvShape* shape = OvShape::shapeFromElementType(OV_HEX27, 0, 0);
        ASSERT_NE(shape, nullptr);
        const QVector<int>& order = OvCellGeometry::xdmfTopology(OV_HEX27).nodeOrder;
        for (int pos = 0; pos < order.size(); ++pos) {
            arma::vec xi;
            shape->nodeNaturalCoord(order[pos], xi);
            // One line per position: the position, the node placed there and the node's three
            // natural coordinates.
            out << pos << ' ' << order[pos] << ' ' << xi(0) << ' ' << xi(1) << ' ' << xi(2) << '\n';
        }
    }
    QProcess p;
    p.start(python, {QString(ORVA_TEST_DATA_DIR) + "/geometry/tests/vtk_hex27_check.py", input});
    // Also false when the interpreter could not be started, or when the script is still running
    // after 60 seconds.
    ASSERT_TRUE(p.waitForFinished(60000));
    // 77: the interpreter has no VTK; the install script installs python3-vtk9.
    ASSERT_NE(p.exitCode(), 77) << "the system interpreter has no VTK (python3-vtk9)";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
}

TEST(CellFamilyShapes, HierarchicalOrdersOutsideTheTablesGiveNoShape)
{
    struct Case { OvCellType type; int p, q; bool shape; };
    const Case cases[] = {{OV_HQUADP, 2, 1, true}, {OV_HQUADP, 9, 0, false}, {OV_HHEXP, 0, 0, false},
                          {OV_DGQUAD, 3, 0, true}, {OV_DGHEX, 6, 0, false}};
    for (const Case& c : cases) {
        // The smart pointer takes over the new shape. Orders outside the tables, too high or 0,
        // have to give null rather than a shape that cannot be evaluated.
        std::unique_ptr<OvShape> shape(OvCellGeometry(c.type, c.p, c.q).shapeInstance());
        EXPECT_EQ(shape != nullptr, c.shape) << int(c.type) << " p " << c.p << " q " << c.q;
    }
}
