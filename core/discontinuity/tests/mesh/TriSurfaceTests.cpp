/*
 * Checks how a triangulated surface cuts the edges of a 3D mesh. Triangles are intersected with
 * mesh edges, the hits are stored by edge key, and the cut edges are then gathered for each cell,
 * which is marked valid or invalid. The tests build hexahedral or tetrahedral meshes, load a
 * surface from text and read these three results, also after a build that reports failure.
 */
#include "DiscontinuityTestSupport.h"

#include "discontinuity/OvTriSurfaceDiscontinuity.h"

namespace {

// n x n x n hex8 cells of size h over [0, n h]^3; node (i, j, k) at
// (k (n + 1) + j) (n + 1) + i, cells by layer, then row.
DiscTestMesh* hexMesh(int n, double h, bool withTopology = true)
{
    auto* mesh = new DiscTestMesh(3, withTopology);
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                mesh->addNode(i * h, j * h, k * h);
    // Must give the same order as the addNode loops above, because the cells refer to nodes by
    // this index.
    const auto node = [n](int i, int j, int k) { return (k * (n + 1) + j) * (n + 1) + i; };
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                mesh->addCell(OV_HEX8, {node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k),
                                        node(i, j, k + 1), node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1),
                                        node(i, j + 1, k + 1)});
    return mesh;
}

QString surfaceSet(const QString& points, const QString& triangles)
{
    return QString("{ id = 'surf', mesh = 'testMesh', discontinuityData = { { id = 'plane', surfaceData = { %1, %2 } } } }")
        .arg(points, triangles);
}

// z = 0.25 over [-1, 2]^2, split along y = x.
const char* const planePoints = "{ {-1, -1, 0.25}, {2, -1, 0.25}, {2, 2, 0.25}, {-1, 2, 0.25} }";
// Point numbers count from one. Both triangles contain points 1 and 3, so their common edge lies
// over the line y = x.
const char* const planeTriangles = "{ {1, 2, 3}, {1, 3, 4} }";

const OvTriSurfaceDiscontinuity* surface(const OvDiscontinuitySet* set)
{
    return dynamic_cast<const OvTriSurfaceDiscontinuity*>(set->discontinuity(0));
}

}  // namespace

TEST(TriSurface, PlaneCutsTheVerticalEdgesOfTheBottomLayer)
{
    DiscTestModel model;
    model.add(hexMesh(2, 0.5));
    OvDiscontinuitySet* set = model.loadAndBuild(surfaceSet(planePoints, planeTriangles));
    ASSERT_NE(set, nullptr);
    const OvTriSurfaceDiscontinuity* s = surface(set);
    ASSERT_EQ(s->numIntersections(), 9);
    for (int j = 0; j <= 2; ++j) {
        for (int i = 0; i <= 2; ++i) {
            // A layer has 3 x 3 nodes, so the node above is 9 further on. At i = 1, j = 2 the edge
            // goes from node 7 to node 16.
            const int bottom = j * 3 + i, top = 9 + bottom;
            const quint64 key = OvTriSurfaceDiscontinuity::edgeKey(bottom, top);
            ASSERT_TRUE(s->edgeHits().contains(key)) << i << " " << j;
            const OvTriSurfaceDiscontinuity::EdgeHit& h = s->edgeHits()[key];
            EXPECT_NEAR(h.first[0], 0.5 * i, 1e-15);
            EXPECT_NEAR(h.first[1], 0.5 * j, 1e-15);
            EXPECT_NEAR(h.first[2], 0.25, 1e-15);
            // On the diagonal both triangles are hit at one point.
            EXPECT_EQ(h.count, i == j ? 2 : 1) << i << " " << j;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(h.second[k], h.first[k]);
        }
    }
    // Only the four cells of the bottom layer are cut; the upper four have no entry.
    ASSERT_EQ(s->cutEdges().size(), 4);
    for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(s->cellValidity().value(c)) << c;
        const auto& edges = s->cutEdges()[c];
        ASSERT_EQ(edges.size(), 4);
        // Polygon order: consecutive vertical edges share a side face.
        for (int i = 0; i < 4; ++i) {
            // The vertical edges of a hex have local numbers 4 to 7, so subtracting 4 gives
            // positions 0 to 3 around the cell. Edges 7 and 4 give 3 and 0, which are neighbours
            // because (3 + 1) % 4 = 0. Either direction of travel is accepted.
            const int a = edges[i].second - 4, b = edges[(i + 1) % 4].second - 4;
            EXPECT_TRUE((a + 1) % 4 == b || (b + 1) % 4 == a) << c << ": " << a << " " << b;
        }
    }
    OvLogCapture capture("orva.test.disc");
    s->printIntersections(model.logger(), InfoLevel);
    // One heading, nine edge lines and four cell lines, which puts the first cell at position 10.
    ASSERT_EQ(capture.texts().size(), 1 + 9 + 4);
    EXPECT_EQ(capture.texts()[0], "plane :");
    EXPECT_EQ(capture.texts()[1], QString("EdgeID: %1 - \tStart: (0, 0, 0.25) \tEnd: (0, 0, 0.25)")
                                      .arg(OvTriSurfaceDiscontinuity::edgeKey(0, 9)));
    EXPECT_TRUE(capture.texts()[10].startsWith("CellID: 0, (valid) - "));
}

TEST(TriSurface, TetrahedronCornerIsValidWithThreeEdges)
{
    DiscTestModel model;
    auto* mesh = model.add(new DiscTestMesh(3, true));
    mesh->addNode(0, 0, 0);
    mesh->addNode(1, 0, 0);
    mesh->addNode(0, 1, 0);
    mesh->addNode(0, 0, 1);
    mesh->addCell(OV_TET4, {0, 1, 2, 3});
    OvDiscontinuitySet* set = model.loadAndBuild(
        surfaceSet("{ {-1, -1, 0.75}, {2, -1, 0.75}, {-1, 2, 0.75} }", "{ {1, 2, 3} }"));
    ASSERT_NE(set, nullptr);
    const OvTriSurfaceDiscontinuity* s = surface(set);
    // The plane z = 0.75 cuts just the three edges that meet in the apex (0, 0, 1), at (0, 0,
    // 0.75), (0.25, 0, 0.75) and (0, 0.25, 0.75).
    EXPECT_EQ(s->numIntersections(), 3);
    ASSERT_TRUE(s->cellValidity().value(0));
    QVector<int> edges;
    for (const auto& e : s->cutEdges()[0])
        edges << e.second;
    // Sorted first, since the order in which the cut edges are listed is not part of this check.
    std::sort(edges.begin(), edges.end());
    EXPECT_EQ(edges, (QVector<int>{3, 4, 5}));
}

TEST(TriSurface, InterfaceCellAtACutEdgeFailsTheSearch)
{
    DiscTestModel model;
    DiscTestMesh* mesh = model.add(hexMesh(1, 1.0));
    // An interface on the side x = 1, sharing the hex nodes 1, 2, 6, 5.
    const int a = mesh->addNode(1, 0, 0), b = mesh->addNode(1, 1, 0), c = mesh->addNode(1, 1, 1),
              d = mesh->addNode(1, 0, 1);
    mesh->addCell(OV_INT3DL8, {1, 2, 6, 5, a, b, c, d});
    OvDiscontinuitySet* set = model.load(surfaceSet("{ {-1, -1, 0.5}, {3, -1, 0.5}, {-1, 3, 0.5} }", "{ {1, 2, 3} }"));
    ASSERT_NE(set, nullptr);
    // The build reports failure, but the results gathered so far stay readable, and the hex cell
    // is still valid.
    EXPECT_FALSE(set->buildIntersectionMaps(model.logger()));
    const OvTriSurfaceDiscontinuity* s = surface(set);
    EXPECT_TRUE(s->cellValidity().value(0));
    // The interface joined the cut cells as invalid, without edges.
    ASSERT_TRUE(s->cutEdges().contains(1));
    EXPECT_TRUE(s->cutEdges()[1].isEmpty());
    EXPECT_FALSE(s->cellValidity().value(1, true));
}

TEST(TriSurface, PartialCutsAreInvalidAndMissingTopologyIsAnError)
{
    DiscTestModel model;
    model.add(hexMesh(1, 1.0, false));
    // A small triangle crossing only the vertical edge at the origin.
    OvLogCapture capture("orva.test.disc");
    OvDiscontinuitySet* set = model.load(surfaceSet("{ {-0.1, -0.1, 0.5}, {0.2, -0.1, 0.5}, {-0.1, 0.2, 0.5} }",
                                                    "{ {1, 2, 3} }"));
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(set->buildIntersectionMaps(model.logger()));
    const OvTriSurfaceDiscontinuity* s = surface(set);
    // The edge hit is recorded although the build fails for lack of topology. One cut edge cannot
    // bound a polygon, so the cell is invalid.
    EXPECT_EQ(s->numIntersections(), 1);
    // The default true makes a missing entry fail the check too, so the cell must be present and
    // marked invalid.
    EXPECT_FALSE(s->cellValidity().value(0, true));
    EXPECT_TRUE(capture.texts().contains("Mesh 'testMesh' lacks topological support required by "
                                         "triangulated-surface discontinuity 'plane'."));
}

TEST(TriSurface, NoTrianglesIsASuccessWithNothingCut)
{
    DiscTestModel model;
    model.add(hexMesh(1, 1.0));
    // The single point is used by no triangle. The build still succeeds, and printing gives only
    // the heading.
    OvDiscontinuitySet* set = model.loadAndBuild(surfaceSet("{ {0, 0, 0.5} }", "{}"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(surface(set)->numIntersections(), 0);
    EXPECT_TRUE(surface(set)->cutEdges().isEmpty());
    OvLogCapture capture("orva.test.disc");
    surface(set)->printIntersections(model.logger(), InfoLevel);
    EXPECT_EQ(capture.texts(), QStringList({"plane :"}));
}
