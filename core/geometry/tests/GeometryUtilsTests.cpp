/*
 * Checks the geometry functions for measures, polygon shape, cell validity, containment and
 * distance against values worked out by hand or by a second formula. Points are matrix columns:
 * the helpers below build linear unit cells, and withMidNodes extends them to quadratic ones, in
 * the node order that the functions under test expect. The tests share no changing state and can
 * run in any order. Several repeat their input at other scales or far from the origin, because the
 * answers must depend on shape and not on size or place. Degenerate cells, empty polygons and NaN
 * points have fixed expected answers too.
 */
#include "GeometryTestSupport.h"

#include "geometry/OvCellGeometry.h"
#include "geometry/OvGeometryUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace OvGeometryUtils;

namespace {

// Nodes 0 to 3 run counter-clockwise around the bottom seen from above, and nodes 4 to 7 lie over
// them in the same order. Validity checks depend on this order.
arma::mat unitCube()
{
    return cols({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
}

// Node 3 lies on the side from which 0, 1, 2 turn counter-clockwise, so the triple product of the
// edges from node 0 is +1 and the volume 1/6.
arma::mat refTet() { return cols({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}); }

// The base comes first, counter-clockwise from above, and the apex is column 4 at height 1, so the
// volume is 1/3.
arma::mat unitPyramid() { return cols({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}}); }

// The wedge at its natural coordinates.
arma::mat naturalWedge()
{
    // A triangle of area 1/2 over a height of 2, so the volume is 1.
    return cols({{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
}

// Columns with the mid-edge nodes at the middles of the given (end, end) pairs.
arma::mat withMidNodes(const arma::mat& corners, const std::vector<std::pair<int, int>>& edges)
{
    // The pair at index k becomes node n_cols + k, so the order of the pairs is the node
    // numbering. With the four tetrahedron corners, pair 0 becomes node 4, the middle of edge 0-1.
    arma::mat X(corners.n_rows, corners.n_cols + edges.size());
    X.head_cols(corners.n_cols) = corners;
    for (size_t k = 0; k < edges.size(); ++k)
        X.col(corners.n_cols + k) = 0.5 * (corners.col(edges[k].first) + corners.col(edges[k].second));
    return X;
}

// The bottom edges give nodes 8 to 11, the vertical ones 12 to 15 and the top ones 16 to 19.
const std::vector<std::pair<int, int>> hexEdges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                                   {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};
// Unlike in the hexahedron, the vertical edges come last: bottom 6 to 8, top 9 to 11, vertical 12
// to 14.
const std::vector<std::pair<int, int>> wedgeEdges = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5},
                                                     {5, 3}, {0, 3}, {1, 4}, {2, 5}};
// The base edges give nodes 4 to 6, the edges to node 3 give nodes 7 to 9.
const std::vector<std::pair<int, int>> tetEdges = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};

// Volume of a trilinear hexahedron by 2x2x2 Gauss integration of det J.
double hexGaussVolume(const arma::mat& X)
{
    // Natural coordinates of the corners, in the node order of unitCube. Another order would pair
    // shape functions with the wrong nodes.
    static const double s[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // Two Gauss points per direction integrate cubics exactly, and det J is at most quadratic in
    // each natural coordinate, so the result is exact apart from rounding. Both weights are 1 and
    // do not appear in the sum.
    const double g = 1.0 / std::sqrt(3.0);
    double v = 0.0;
    for (double a : {-g, g})
        for (double b : {-g, g})
            for (double c : {-g, g}) {
                // Must start from zero at each Gauss point, since the node loop adds to it.
                arma::mat J(3, 3, arma::fill::zeros);
                for (int n = 0; n < 8; ++n) {
                    // Derivatives of the shape function (1 + s0 a)(1 + s1 b)(1 + s2 c) / 8 with
                    // respect to a, b and c; each drops its own factor and keeps the sign of the
                    // corner.
                    const double d[3] = {s[n][0] * (1 + s[n][1] * b) * (1 + s[n][2] * c) / 8,
                                         s[n][1] * (1 + s[n][0] * a) * (1 + s[n][2] * c) / 8,
                                         s[n][2] * (1 + s[n][0] * a) * (1 + s[n][1] * b) / 8};
                    for (int r = 0; r < 3; ++r)
                        for (int k = 0; k < 3; ++k)
                            J(r, k) += X(r, n) * d[k];
                }
                // The determinant keeps its sign, so a mirrored cell would give a negative volume.
                v += arma::det(J);
            }
    return v;
}

} // namespace

TEST(GeometryUtilsMeasures, TrianglesAndQuadrilaterals)
{
    EXPECT_NEAR(triangleArea(pt({0, 0}), pt({4, 0}), pt({0, 3})), 6.0, 6e-12);
    // In the plane the area is signed: swapping two vertices turns 6 into -6.
    EXPECT_NEAR(triangleArea(pt({0, 0}), pt({0, 3}), pt({4, 0})), -6.0, 6e-12);
    // In space there is no reference normal, so the same clockwise order gives a positive area.
    EXPECT_NEAR(triangleArea(pt({0, 0, 0}), pt({0, 3, 0}), pt({4, 0, 0})), 6.0, 6e-12);
    arma::vec c;
    triangleCentroid(pt({0, 0}), pt({4, 0}), pt({0, 3}), c);
    EXPECT_NEAR(c(0), 4.0 / 3.0, 1e-15);
    EXPECT_NEAR(c(1), 1.0, 1e-15);

    EXPECT_NEAR(quadArea(pt({0, 0}), pt({0, 1}), pt({1, 1}), pt({1, 0})), -1.0, 1e-12);
    EXPECT_NEAR(quadArea(pt({0, 0}), pt({1, 0}), pt({1, 1}), pt({0, 1})), 1.0, 1e-12);

    // Trapezoid (0,0) (4,0) (3,2) (1,2): area 6, centroid height h(a+2b)/(3(a+b)) = 8/9.
    quadCentroid(pt({0, 0}), pt({4, 0}), pt({3, 2}), pt({1, 2}), c);
    // Stops before the element reads below if the centroid has the wrong size.
    ASSERT_EQ(c.n_elem, 2u);
    EXPECT_NEAR(c(0), 2.0, 1e-14);
    EXPECT_NEAR(c(1), 8.0 / 9.0, 1e-14);

    // Zero area: the vertex mean instead of 0/0.
    quadCentroid(pt({0, 0}), pt({2, 0}), pt({2, 0}), pt({0, 0}), c);
    // The four vertices fold onto a segment, and the mean of 0, 2, 2, 0 is 1.
    EXPECT_NEAR(c(0), 1.0, 1e-15);
    EXPECT_NEAR(c(1), 0.0, 1e-15);

    EXPECT_NEAR(edgeLength(pt({0, 0}), pt({3, 4})), 5.0, 5e-12);
    // Two empty points have distance 0, while points of different dimension throw.
    EXPECT_EQ(edgeLength(arma::vec(), arma::vec()), 0.0);
    EXPECT_THROW(edgeLength(pt({0, 0}), pt({3, 4, 0})), std::logic_error);
}

TEST(GeometryUtilsMeasures, BilinearQuadMatchesShoelace)
{
    // The corner formula is exact for a bilinear quadrilateral: compare with
    // the shoelace area and with the polygon centroid formula.
    const arma::mat X = cols({{0.3, -0.2}, {2.1, 0.4}, {1.7, 1.9}, {-0.4, 1.2}});
    // The cross products are 0.54, 3.31, 2.80 and -0.28, which gives an area of 3.185. The
    // centroid sums must be divided by 6A, as A already contains the factor 1/2.
    double A = 0, cx = 0, cy = 0;
    for (int i = 0; i < 4; ++i) {
        // Wraps round so that the last edge closes the polygon.
        const int j = (i + 1) % 4;
        const double cr = X(0, i) * X(1, j) - X(0, j) * X(1, i);
        A += cr / 2;
        cx += (X(0, i) + X(0, j)) * cr;
        cy += (X(1, i) + X(1, j)) * cr;
    }
    EXPECT_NEAR(quadArea(X.col(0), X.col(1), X.col(2), X.col(3)), A, 1e-14);
    arma::vec c;
    quadCentroid(X.col(0), X.col(1), X.col(2), X.col(3), c);
    EXPECT_NEAR(c(0), cx / (6 * A), 1e-14);
    EXPECT_NEAR(c(1), cy / (6 * A), 1e-14);
}

TEST(GeometryUtilsMeasures, Solids)
{
    const arma::mat H = unitCube();
    arma::vec c;
    EXPECT_NEAR(hexahedronVolume(H.col(0), H.col(1), H.col(2), H.col(3), H.col(4), H.col(5), H.col(6), H.col(7)),
                1.0, 1e-15);
    hexahedronCentroid(H.col(0), H.col(1), H.col(2), H.col(3), H.col(4), H.col(5), H.col(6), H.col(7), c);
    EXPECT_LT(arma::norm(c - pt({0.5, 0.5, 0.5})), 1e-15);

    const arma::mat T = refTet();
    EXPECT_NEAR(tetrahedronVolume(T.col(0), T.col(1), T.col(2), T.col(3)), 1.0 / 6.0, 1e-16);
    // This order is an odd permutation of the nodes, with a triple product of -1, yet the result
    // stays +1/6: the volume carries no sign.
    EXPECT_NEAR(tetrahedronVolume(T.col(2), T.col(0), T.col(3), T.col(1)), 1.0 / 6.0, 1e-16);

    const arma::mat P = unitPyramid();
    EXPECT_NEAR(pyramidVolume(P.col(0), P.col(1), P.col(2), P.col(3), P.col(4)), 1.0 / 3.0, 1e-15);
    pyramidCentroid(P.col(0), P.col(1), P.col(2), P.col(3), P.col(4), c);
    // The centroid of a pyramid lies at a quarter of its height above the base.
    EXPECT_LT(arma::norm(c - pt({0.5, 0.5, 0.25})), 1e-15);

    const arma::mat W = naturalWedge();
    EXPECT_NEAR(wedgeVolume(W.col(0), W.col(1), W.col(2), W.col(3), W.col(4), W.col(5)), 1.0, 1e-15);
    wedgeCentroid(W.col(0), W.col(1), W.col(2), W.col(3), W.col(4), W.col(5), c);
    EXPECT_LT(arma::norm(c - pt({1.0 / 3, 1.0 / 3, 0})), 1e-15);

    // Square frustum with planar faces: V = h/3 (A1 + A2 + sqrt(A1 A2)) = 7/3,
    // which 2x2x2 Gauss integration of the trilinear map also gives.
    const arma::mat F = cols({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0},
                              {0.5, 0.5, 1}, {1.5, 0.5, 1}, {1.5, 1.5, 1}, {0.5, 1.5, 1}});
    // With base areas 4 and 1 and height 1 the formula gives (4 + 1 + 2) / 3.
    const double v = hexahedronVolume(F.col(0), F.col(1), F.col(2), F.col(3), F.col(4), F.col(5), F.col(6), F.col(7));
    EXPECT_NEAR(v, 7.0 / 3.0, 1e-14);
    EXPECT_NEAR(hexGaussVolume(F), 7.0 / 3.0, 1e-14);

    // A pyramid of zero volume: the vertex mean, not 0/0.
    pyramidCentroid(pt({0, 0, 0}), pt({1, 0, 0}), pt({1, 1, 0}), pt({0, 1, 0}), pt({0.5, 0.5, 0}), c);
    EXPECT_LT(arma::norm(c - pt({0.5, 0.5, 0})), 1e-15);
    // Coincident hexahedron nodes: the mean of the tetrahedron centroids.
    const arma::vec o = pt({1e6, 2, 3});
    // Weighting by volume would divide zero by zero here. The tolerance of 1e-9 allows for the
    // spacing of doubles near 1e6, about 1e-10.
    hexahedronCentroid(o, o, o, o, o, o, o, o, c);
    EXPECT_LT(arma::norm(c - o), 1e-9);

    EXPECT_THROW(tetrahedronVolume(pt({0, 0}), pt({1, 0}), pt({0, 1}), pt({0, 0})), std::logic_error);
}

TEST(GeometryUtilsPolygons, Coplanarity)
{
    const arma::mat T = refTet();
    // The two tolerances enclose the value that the function compares for this cell.
    EXPECT_FALSE(isCoplanar3D(T.col(0), T.col(1), T.col(2), T.col(3), 0.4999));
    EXPECT_TRUE(isCoplanar3D(T.col(0), T.col(1), T.col(2), T.col(3), 0.5001));
    const arma::mat T1000 = 1000 * T;
    // The triple product grows by 1e9 at this scale, but the same tolerance still accepts the
    // cell, so the measure must be relative to the edge lengths.
    EXPECT_TRUE(isCoplanar3D(T1000.col(0), T1000.col(1), T1000.col(2), T1000.col(3), 0.5001));
    // A repeated point makes the four coplanar even at tolerance 0, so equality with the tolerance
    // counts as planar.
    EXPECT_TRUE(isCoplanar3D(T.col(0), T.col(1), T.col(2), T.col(2), 0.0));

    EXPECT_TRUE(polygon3DIsPlanar(T.head_cols(3), 0.0));
    // A pentagon whose last vertex leaves the plane fails only in the last window.
    const arma::mat pent = cols({{0, 0, 0}, {1, 0, 0}, {1.5, 1, 0}, {0.5, 1.5, 0}, {-0.5, 1, 0.5}});
    EXPECT_FALSE(polygon3DIsPlanar(pent, 1e-5));
    EXPECT_TRUE(polygon3DIsPlanar(pent.head_cols(4), 1e-5));
}

TEST(GeometryUtilsPolygons, OrientationIntersectionConvexity)
{
    const arma::mat sq = cols({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const arma::mat cw = cols({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    EXPECT_TRUE(polygon2DIsCCW(sq));
    EXPECT_FALSE(polygon2DIsCCW(cw));
    // Two vertices at the smallest x: the lower one is the pivot.
    EXPECT_TRUE(polygon2DIsCCW(cols({{0, 1}, {0, 0}, {1, 0}, {1, 1}})));
    // Degenerate corner of a zero-thickness interface counts as CCW.
    EXPECT_TRUE(polygon2DIsCCW(cols({{0, 0}, {1, 0}, {1, 0}, {0, 0}})));
    // An empty polygon has no pivot vertex and throws, unlike in polygonIsConvex below, which
    // accepts it.
    EXPECT_THROW(polygon2DIsCCW(arma::mat(2, 0)), std::logic_error);

    EXPECT_FALSE(polygon2DIsSelfIntersecting(sq));
    // The edges (0,0)-(1,1) and (1,0)-(0,1) cross at (0.5, 0.5).
    EXPECT_TRUE(polygon2DIsSelfIntersecting(cols({{0, 0}, {1, 1}, {1, 0}, {0, 1}})));
    EXPECT_FALSE(polygon2DIsSelfIntersecting(cols({{0, 0}, {1, 0}, {0, 1}})));
    // No edges cross properly here: the vertex (1, 0) lies on the first edge, and touching counts
    // as an intersection.
    EXPECT_TRUE(polygon2DIsSelfIntersecting(cols({{0, 0}, {2, 0}, {1, 1}, {1, 0}})));
    // Small cells are not self-intersecting: tolerances follow the lengths.
    EXPECT_FALSE(polygon2DIsSelfIntersecting(1e-5 * sq));
    EXPECT_TRUE(polygon2DIsSelfIntersecting(1e-5 * cols({{0, 0}, {2, 0}, {1, 1}, {1, 0}})));

    EXPECT_TRUE(polygonIsConvex(sq));
    // The outline is convex, but the test presumes counter-clockwise order and rejects a clockwise
    // square.
    EXPECT_FALSE(polygonIsConvex(cw));
    EXPECT_TRUE(polygonIsConvex(arma::mat(2, 0)));
}

TEST(GeometryUtilsPolygons, Colinearity)
{
    // Equilateral triangles are never colinear, wherever and however small.
    for (double s : {1e-6, 0.01, 1.0, 1e3})
        for (double shift : {0.0, 1e6}) {
            // The hardest case is a side of 1e-6 at 1e6, where doubles are about 1.2e-10 apart.
            // That leaves over 8000 steps along a side, enough to tell the triangle from a line at
            // tolerance 0.001.
            const arma::mat X = s * cols({{0, 0, 0}, {1, 0, 0}, {0.5, std::sqrt(0.75), 0}}) + shift;
            EXPECT_FALSE(tri3DIsColinear(X, 0.001)) << s << " " << shift;
        }
    EXPECT_TRUE(tri3DIsColinear(cols({{0, 0, 0}, {1, 0, 0}, {0.5, 1e-5, 0}}), 0.001));
    // Three coincident points count as colinear, although they define no line.
    EXPECT_TRUE(tri3DIsColinear(cols({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}), 0.001));
    // Points with two coordinates are accepted as well, despite the name.
    EXPECT_TRUE(tri3DIsColinear(cols({{0, 0}, {1, 0}, {2, 0}}), 0.001));
}

TEST(GeometryUtilsPolygons, PlaneProjection)
{
    const arma::mat X = cols({{0, 0, 0}, {2, 0, 0}, {0, 3, 0}});
    // The projection puts the first point at the origin, the second on the positive x axis and the
    // third at positive y.
    const arma::mat expected = cols({{0, 0}, {2, 0}, {0, 3}});
    EXPECT_LT(arma::norm(get2DProjectionMatCol(X) - expected, "inf"), 1e-15);
    // The row variant takes one point per row, hence the transposed input and result.
    EXPECT_LT(arma::norm(get2DProjectionMatRow(X.t()) - expected.t(), "inf"), 1e-15);

    // Anywhere in space: rotate about (1, 2, 3) and translate.
    arma::vec k = arma::normalise(pt({1, 2, 3}));
    // K is the cross product matrix of the unit axis k, and the next line is Rodrigues' formula
    // for a rotation by 0.7 about it. Without normalising k, R would not be a rotation.
    arma::mat K = {{0, -k(2), k(1)}, {k(2), 0, -k(0)}, {-k(1), k(0), 0}};
    const arma::mat R = arma::eye(3, 3) + std::sin(0.7) * K + (1 - std::cos(0.7)) * K * K;
    arma::mat Y = R * X;
    Y.each_col() += pt({5, -7, 11});
    EXPECT_LT(arma::norm(get2DProjectionMatCol(Y) - expected, "inf"), 1e-13);

    // Small cells keep their frame (the thresholds follow the lengths).
    const arma::mat S = 1e-6 * cols({{0, 0, 0}, {2, 0, 0}, {0, 0, 3}});
    EXPECT_LT(arma::norm(get2DProjectionMatCol(S) - 1e-6 * expected, "inf"), 1e-20);

    // Collinear points along x: the distance along the axis.
    const arma::mat L = cols({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}});
    EXPECT_LT(arma::norm(get2DProjectionMatCol(L) - cols({{0, 0}, {1, 0}, {3, 0}}), "inf"), 1e-15);
}

TEST(GeometryUtilsPolygons, ShuffleAndEdgeFaces)
{
    const arma::mat X = cols({{0, 0}, {1, 0}, {2, 0}});
    // Indices may repeat and outnumber the source columns: four columns come out of three, and the
    // first two are the points with x = 2 and x = 0.
    const int idx[4] = {2, 0, 0, 1};
    const arma::mat S = shuffle(X, idx, 4);
    ASSERT_EQ(S.n_cols, 4u);
    EXPECT_EQ(S(0, 0), 2.0);
    EXPECT_EQ(S(0, 1), 0.0);
    EXPECT_EQ(S(0, 3), 1.0);

    const QVector<QVector<int>> faces = {{0, 1}, {1, 2}};
    // The list is turned round from edges per face to faces per edge: edge 1 belongs to faces 0
    // and 1, the outer edges to one face each.
    EXPECT_EQ(edgeFaceList(faces, 3), (QVector<QVector<int>>{{0}, {0, 1}, {1}}));
    // Edges that no face uses still get an entry, an empty one.
    EXPECT_EQ(edgeFaceList({{}, {}}, 2), (QVector<QVector<int>>{{}, {}}));
}

TEST(GeometryUtilsValidity, MidEdgeNodes)
{
    arma::mat X = withMidNodes(refTet(), tetEdges);
    // Exact middles pass even at tolerance 0.
    EXPECT_TRUE(tet10ValidEdges(X, 0.0));
    // Node 4 on edge 0-1: off the line by 0.3 of the edge length.
    X.col(4) = pt({0.5, 0.3, 0});
    EXPECT_TRUE(tet10ValidEdges(X, 0.5));
    EXPECT_FALSE(tet10ValidEdges(X, 0.25));
    // The node is on the line but coincides with an end, so the position along the edge is checked
    // as well as the distance from it.
    X.col(4) = X.col(1);
    EXPECT_FALSE(tet10ValidEdges(X, 0.5));

    arma::mat H = withMidNodes(unitCube(), hexEdges);
    EXPECT_TRUE(hex20ValidEdges(H, 0.5));
    // An edge far shorter than the cell fails.
    H.col(1) = H.col(0) + pt({1e-5, 0, 0});
    // Node 8 has to follow node 1, so that it stays the exact middle of the shortened edge.
    H.col(8) = 0.5 * (H.col(0) + H.col(1));
    EXPECT_FALSE(hex20ValidEdges(H, 0.5));
    EXPECT_TRUE(pyra13ValidEdges(withMidNodes(unitPyramid(), {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 4}, {2, 4}, {3, 4}}), 0.5));
}

TEST(GeometryUtilsValidity, Hex27FaceCentres)
{
    arma::mat X = withMidNodes(unitCube(), hexEdges);
    // resize keeps the 20 columns already filled; set_size would not promise that.
    X.resize(3, 27);
    // The order is z = 0, y = 0, x = 1, y = 1, x = 0, z = 1 for nodes 20 to 25, then the body
    // centre as node 26.
    const double c[7][3] = {{.5, .5, 0}, {.5, 0, .5}, {1, .5, .5}, {.5, 1, .5}, {0, .5, .5}, {.5, .5, 1}, {.5, .5, .5}};
    for (int k = 0; k < 7; ++k)
        X.col(20 + k) = pt({c[k][0], c[k][1], c[k][2]});
    EXPECT_TRUE(hex27ValidFacesCenter(X, 1e-5));
    X.col(26) = pt({1.5, 0.5, 0.5});
    EXPECT_FALSE(hex27ValidFacesCenter(X, 1e-5));
    // The body centre is put back first, so that the next failure comes from face node 22 alone.
    X.col(26) = pt({0.5, 0.5, 0.5});
    X.col(22) = pt({1.2, 0.5, 0.5});
    EXPECT_FALSE(hex27ValidFacesCenter(X, 1e-5));
}

// Every row at three scales and shifted far from the origin: the answers
// must not change.
TEST(GeometryUtilsValidity, AnswersDoNotDependOnScaleOrPosition)
{
    // One case of the table: test already contains its tolerances and flags, so the loop below can
    // treat all cell types alike.
    struct Row {
        std::string name;
        arma::mat X;
        std::function<bool(const arma::mat&)> test;
        bool expected;
    };
    auto hex = [](const arma::mat& X) { return hex8PlanarFaces(X, 1e-5) && hex8IsWellDefined(X); };
    auto tet = [](const arma::mat& X) { return tet4IsWellDefined(X.col(0), X.col(1), X.col(2), X.col(3)); };
    auto quad = [](const arma::mat& X) { return polygon2DIsCCW(X) && !polygon2DIsSelfIntersecting(X); };

    arma::mat topRenumbered = unitCube();
    // Reversing the top places node 4 above node 3 and node 5 above node 2, so the vertical edges
    // no longer join matching corners.
    topRenumbered.tail_cols(4) = arma::fliplr(topRenumbered.tail_cols(4));
    arma::mat inverted = unitCube();
    // Exchanging bottom and top keeps the outline but turns the node order inside out.
    inverted.swap_cols(0, 4); inverted.swap_cols(1, 5); inverted.swap_cols(2, 6); inverted.swap_cols(3, 7);
    arma::mat flatHex = unitCube();
    flatHex.row(2).zeros();
    arma::mat flatTet = refTet();
    flatTet.col(3) = pt({0.3, 0.3, 0});
    arma::mat apexBelow = unitPyramid();
    // Row 2 is z and column 4 the apex, which now lies below a base that is counter-clockwise from
    // above.
    apexBelow(2, 4) = -1;
    arma::mat zeroHex = unitCube();
    // Top and bottom coincide. This is an error for a solid but the normal state of an interface
    // cell, so the table passes the interface flag with it.
    zeroHex.tail_cols(4) = zeroHex.head_cols(4);
    arma::mat zeroWedge = naturalWedge();
    zeroWedge.tail_cols(3) = zeroWedge.head_cols(3);
    arma::mat hex20 = withMidNodes(unitCube(), hexEdges);
    arma::mat hex20Beyond = hex20;
    // Still on the line of edge 0-1, but 0.2 past node 1.
    hex20Beyond.col(8) = pt({1.2, 0, 0});
    arma::mat hex20Off = hex20;
    // Lies 0.6 of the edge length away from its edge, just more than the 0.5 allowed.
    hex20Off.col(8) = pt({0.5, 0, 0.6});
    arma::mat wedge15 = withMidNodes(naturalWedge(), wedgeEdges);
    arma::mat wedge15Beyond = wedge15;
    // For the wedge the first middle node is column 6; here it lies 0.1 before node 0.
    wedge15Beyond.col(6) = pt({-0.1, 0, -1});
    arma::mat wedge15Off = wedge15;
    wedge15Off.col(6) = pt({0.5, -0.6, -1});
    // Scaled below by the row's factor: a 1 mm cube in metres at scale 1e-3.
    const arma::mat smallSquare = 1e-4 * cols({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Height of an equilateral triangle of side 1.
    const double s3 = std::sqrt(0.75);

    const std::vector<Row> rows = {
        {"unit cube", unitCube(), hex, true},
        {"cube with its top renumbered", topRenumbered, hex, false},
        {"inverted cube", inverted, hex, false},
        {"flat hex8", flatHex, hex, false},
        {"flat hex8 as an interface", flatHex, [](const arma::mat& X) { return hex8IsWellDefined(X, true); }, true},
        {"reference tetrahedron", refTet(), tet, true},
        {"swapped tetrahedron", cols({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}), tet, false},
        {"flat tetrahedron", flatTet, tet, false},
        {"unit pyramid", unitPyramid(), [](const arma::mat& X) { return pyra5IsWellDefined(X, 1e-5); }, true},
        {"pyramid with its apex below", apexBelow, [](const arma::mat& X) { return pyra5IsWellDefined(X, 1e-5); }, false},
        {"natural wedge", naturalWedge(), [](const arma::mat& X) { return wedge6IsWellDefined(X, 1e-5); }, true},
        {"flat wedge", zeroWedge, [](const arma::mat& X) { return wedge6IsWellDefined(X, 1e-5); }, false},
        {"zero-thickness int3dl6", zeroWedge, [](const arma::mat& X) { return wedge6IsWellDefined(X, 1e-5, true); }, true},
        {"zero-thickness int3dl8", zeroHex, [](const arma::mat& X) { return hex8PlanarFaces(X, 1e-5) && hex8IsWellDefined(X, true); }, true},
        {"quad4 of side 1e-4", smallSquare, quad, true},
        {"0.01-sided tri3d3", 0.01 * cols({{0, 0, 0}, {1, 0, 0}, {0.5, s3, 0}}), [](const arma::mat& X) { return !tri3DIsColinear(X, 0.001); }, true},
        {"sliver tri3d3", cols({{0, 0, 0}, {1, 0, 0}, {0.5, 1e-5, 0}}), [](const arma::mat& X) { return !tri3DIsColinear(X, 0.001); }, false},
        {"hex20", hex20, [](const arma::mat& X) { return hex20ValidEdges(X, 0.5); }, true},
        {"hex20 middle node beyond its end", hex20Beyond, [](const arma::mat& X) { return hex20ValidEdges(X, 0.5); }, false},
        {"hex20 middle node off the line", hex20Off, [](const arma::mat& X) { return hex20ValidEdges(X, 0.5); }, false},
        {"wedge15", wedge15, [](const arma::mat& X) { return wedge15ValidEdges(X, 0.5); }, true},
        {"wedge15 middle node beyond its end", wedge15Beyond, [](const arma::mat& X) { return wedge15ValidEdges(X, 0.5); }, false},
        {"wedge15 middle node off the line", wedge15Off, [](const arma::mat& X) { return wedge15ValidEdges(X, 0.5); }, false},
    };
    // Each row runs six times. The scale is applied before the shift, so the offset stays 1e6
    // whatever the cell size, and the relative rounding is worst for the smallest cells.
    for (const Row& row : rows)
        for (double scale : {1e-3, 1.0, 1e3})
            for (double shift : {0.0, 1e6})
                EXPECT_EQ(row.test(scale * row.X + shift), row.expected)
                    << row.name << " at scale " << scale << " shifted by " << shift;
}

TEST(GeometryUtilsContainment, Polygons)
{
    const arma::mat sq = cols({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_TRUE(pointInConvexPolygon(sq, pt({0.5, 0.5})));
    // Points on the boundary count as inside.
    EXPECT_TRUE(pointInConvexPolygon(sq, pt({1, 0.5})));
    EXPECT_FALSE(pointInConvexPolygon(sq, pt({1.5, 0.5})));
    // Even the centre is outside once the order is clockwise, so callers must pass
    // counter-clockwise polygons.
    EXPECT_FALSE(pointInConvexPolygon(arma::fliplr(sq), pt({0.5, 0.5})));
    // With no edge to reject it, any point lies in an empty polygon.
    EXPECT_TRUE(pointInConvexPolygon(arma::mat(2, 0), pt({7, 7})));

    // A quad8 with straight edges agrees with its corners; with node 5
    // pushed outwards it also holds points between the chord and the node.
    arma::mat q8 = withMidNodes(sq, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    EXPECT_TRUE(pointInTesselatedPolygon_Q8(q8, pt({0.9, 0.1})));
    EXPECT_FALSE(pointInTesselatedPolygon_Q8(q8, pt({1.1, 0.5})));
    // Node 5 is the middle of the edge x = 1. Moved to 1.3, it brings the point (1.1, 0.5) inside,
    // which was outside just before.
    q8.col(5) = pt({1.3, 0.5});
    EXPECT_TRUE(pointInTesselatedPolygon_Q8(q8, pt({1.1, 0.5})));

    arma::mat t6 = withMidNodes(cols({{0, 0}, {4, 0}, {0, 3}}), {{0, 1}, {1, 2}, {2, 0}});
    EXPECT_TRUE(pointInTesselatedPolygon_T6(t6, pt({1, 1})));
    // On the slanted side x/4 + y/3 is 1; here it is 1.75, and 0.58 for the point above.
    EXPECT_FALSE(pointInTesselatedPolygon_T6(t6, pt({3, 3})));
}

TEST(GeometryUtilsContainment, GeneralPolygon)
{
    // An L-shaped hexagon as the boundary loop 0 3 1 4 2 5 of a tri6.
    const OvCellGeometry tri6(OV_TRI6);
    arma::mat X(2, 6);
    // The corners are listed in boundary order and faceNode gives the column for each, so the
    // second corner lands in column 3. Filling the columns in sequence would make a different,
    // crossing outline.
    const double loop[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    for (int i = 0; i < 6; ++i)
        X.col(tri6.faceNode(0, i)) = pt({loop[i][0], loop[i][1]});
    EXPECT_TRUE(pointInPolygon(X, tri6, pt({0.5, 1.5})));
    EXPECT_TRUE(pointInPolygon(X, tri6, pt({1.5, 0.5})));
    // In the notch of the L: inside its bounding box and convex hull test range, but outside the
    // polygon itself.
    EXPECT_FALSE(pointInPolygon(X, tri6, pt({1.5, 1.5})));
    // At the height of the vertex (1, 1): the boundary passes through it once.
    EXPECT_TRUE(pointInPolygon(X, tri6, pt({0.5, 1})));
    EXPECT_FALSE(pointInPolygon(X, tri6, pt({2.5, 1})));
    EXPECT_FALSE(pointInPolygon(X, tri6, pt({std::nan(""), 1})));
}

TEST(GeometryUtilsContainment, Solids)
{
    const arma::mat T = refTet();
    EXPECT_TRUE(pointInTetrahedron(T, pt({0.1, 0.1, 0.1})));
    // A vertex belongs to the tetrahedron, as does a corner of the hexahedron below.
    EXPECT_TRUE(pointInTetrahedron(T, pt({0, 0, 1})));
    EXPECT_FALSE(pointInTetrahedron(T, pt({0.5, 0.5, 0.5})));
    EXPECT_TRUE(pointInHexahedron(unitCube(), pt({0.5, 0.5, 0.5})));
    EXPECT_TRUE(pointInHexahedron(unitCube(), pt({1, 1, 1})));
    EXPECT_FALSE(pointInHexahedron(unitCube(), pt({1.5, 0.5, 0.5})));
    EXPECT_TRUE(pointInWedge(naturalWedge(), pt({0.3, 0.3, 0.9})));
    // The triangle needs x + y of at most 1, and here it is 1.2.
    EXPECT_FALSE(pointInWedge(naturalWedge(), pt({0.6, 0.6, 0})));

    // A hexahedron with nodes 4..7 collapsed into one point: its flat
    // sub-tetrahedra must not swallow space.
    arma::mat collapsed = unitCube();
    // The cell becomes a pyramid of height 1, in which some tetrahedra of the split have no
    // volume.
    collapsed.tail_cols(4).each_col() = pt({0.5, 0.5, 1});
    arma::mat flat = T;
    flat.col(3) = pt({0.3, 0.3, 0});
    const arma::vec nan = pt({std::numeric_limits<double>::quiet_NaN(), 0.2, 0.2});

    for (double scale : {1e-3, 1.0, 1e3})
        for (double shift : {0.0, 1e6}) {
            // The explicit return type forces evaluation: Armadillo expressions refer to their
            // operands, and one returned with a deduced type could outlive its temporaries.
            auto at = [&](const arma::vec& p) -> arma::vec { return scale * p + shift; };
            const std::string where = "scale " + std::to_string(scale) + " shift " + std::to_string(shift);
            // The point is 1e-10 outside the face x = 0 and must still be accepted, so the test
            // needs a small tolerance that follows the cell size.
            EXPECT_TRUE(pointInTetrahedron(scale * T + shift, at(pt({-1e-10, 0.2, 0.2})))) << where;
            EXPECT_TRUE(pointInHexahedron(scale * collapsed + shift, at(pt({0.5, 0.5, 0.25})))) << where;
            EXPECT_FALSE(pointInHexahedron(scale * collapsed + shift, at(pt({10, 10, 10})))) << where;
            // The point lies in the plane of the flat cell and within its outline, but a
            // tetrahedron without volume contains nothing.
            EXPECT_FALSE(pointInTetrahedron(scale * flat + shift, at(pt({0.2, 0.2, 0})))) << where;
            EXPECT_FALSE(pointInTetrahedron(scale * flat + shift, at(pt({5, 5, 5})))) << where;
        }
    // Comparisons with NaN are false, so a test that merely looks for a reason to reject would let
    // these points in.
    EXPECT_FALSE(pointInTetrahedron(T, nan));
    EXPECT_FALSE(pointInHexahedron(unitCube(), nan));
    EXPECT_FALSE(pointInWedge(naturalWedge(), nan));
    EXPECT_FALSE(pointInConvexPolygon(cols({{0, 0}, {1, 0}, {0, 1}}), pt({std::nan(""), 0.1})));
    EXPECT_THROW(pointInTetrahedron(T.head_cols(3), pt({0, 0, 0})), std::logic_error);
}

TEST(GeometryUtilsDistance, ConvexPolygon)
{
    const arma::mat sq = cols({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    arma::vec q;
    EXPECT_NEAR(pointToConvexPolygon(sq, pt({0.5, -1}), q), 1.0, 1e-15);
    EXPECT_LT(arma::norm(q - pt({0.5, 0})), 1e-15);
    // The nearest point is the corner (1, 1), at distance sqrt(2): the function returns the
    // squared distance.
    EXPECT_NEAR(pointToConvexPolygon(sq, pt({2, 2}), q), 2.0, 1e-15);
    EXPECT_LT(arma::norm(q - pt({1, 1})), 1e-15);
    // From inside, the distance is exactly 0 and the nearest point is the query point itself.
    EXPECT_EQ(pointToConvexPolygon(sq, pt({0.3, 0.4}), q), 0.0);
    EXPECT_LT(arma::norm(q - pt({0.3, 0.4})), 1e-15);
}

TEST(GeometryUtilsDistance, Tetrahedron)
{
    const arma::mat T = refTet();
    arma::vec q;
    EXPECT_NEAR(pointToTetrahedron(T, pt({-1, 0.2, 0.2}), q), 1.0, 1e-14);
    EXPECT_LT(arma::norm(q - pt({0, 0.2, 0.2})), 1e-14);
    // Outside two faces at once, so the nearest point is on their common edge, the z axis: 1 + 1 =
    // 2, again squared.
    EXPECT_NEAR(pointToTetrahedron(T, pt({-1, -1, 0.2}), q), 2.0, 1e-14);
    EXPECT_LT(arma::norm(q - pt({0, 0, 0.2})), 1e-14);
    // Face 0 with the normal (0, 0, -1): rotated by pi, not left clockwise.
    const arma::mat R = cols({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
    // Nodes 1 and 2 are exchanged compared with refTet, and the nearest point on the base must
    // still come back in the original coordinates.
    EXPECT_NEAR(pointToTetrahedron(R, pt({0.2, 0.2, -1}), q), 1.0, 1e-14);
    EXPECT_LT(arma::norm(q - pt({0.2, 0.2, 0})), 1e-14);
    EXPECT_EQ(pointToTetrahedron(T, pt({0.1, 0.1, 0.1}), q), 0.0);
    EXPECT_LT(arma::norm(q - pt({0.1, 0.1, 0.1})), 1e-15);
}
