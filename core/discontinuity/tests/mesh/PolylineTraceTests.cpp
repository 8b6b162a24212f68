/*
 * Checks how a polyline is traced through a 2D mesh into an ordered list of records, one for each
 * piece inside a cell. The parameterized tests run on a grid with and without topology and expect
 * the same records from both. They cover crossings through edges and corners, lines along an edge,
 * snapping of tips, gaps in the mesh and the noInternalNodes option. The remaining tests deal with
 * other cell types, the spatial index and random polylines, where the pieces must add up to the
 * length of the line.
 */
#include "DiscontinuityTestSupport.h"

#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "discontinuity/OvPolylineDiscontinuity.h"

#include <cmath>
#include <cstdlib>

namespace {

struct Expected {
    int cell;
    double x0, y0, x1, y1;
};

// The record number must equal the position in the list, so numbering without gaps is checked
// along with cells and coordinates. A failed ASSERT leaves only this helper; the calling test goes
// on, so callers check the set for null first.
void expectRecords(const OvPolylineDiscontinuity* p, const std::vector<Expected>& expected)
{
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->numIntersections(), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) {
        const OvCompact2DSegmentCellIntersection* r = p->intersections()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r->cellId(), expected[i].cell);
        EXPECT_EQ(r->segmentId().second, i);
        expectPoint(r->rawCartCoord(0), expected[i].x0, expected[i].y0, "point 0");
        expectPoint(r->rawCartCoord(1), expected[i].x1, expected[i].y1, "point 1");
    }
}

// The parameter says whether the mesh has topology. Tests that need another mesh or a second set
// build a local model instead of using the shared one.
class PolylineTrace : public ::testing::TestWithParam<bool>
{
protected:
    // 4 x 4 unit quads, with or without topology.
    PolylineTrace() { mesh = model.add(discGridMesh(4, 4, GetParam())); }

    // A given extra replaces the default, so a caller that adds an option must repeat snapTol to
    // keep it.
    OvDiscontinuitySet* trace(const QString& points, const QString& extra = "snapTol = 0.1")
    {
        return model.loadAndBuild(polylineSet({points}, extra));
    }

    DiscTestModel model;
    DiscTestMesh* mesh;
};

}  // namespace

TEST_P(PolylineTrace, HorizontalLineCrossesFourCellsEdgeToEdge)
{
    // The capture must exist before the trace, because the warning checked at the end is logged
    // while the set is built.
    OvLogCapture capture("orva.test.disc");
    OvDiscontinuitySet* set = trace("{{-0.5, 0.5}, {4.5, 0.5}}");
    ASSERT_NE(set, nullptr);
    expectRecords(polyline(set), {{0, 0, 0.5, 1, 0.5}, {1, 1, 0.5, 2, 0.5}, {2, 2, 0.5, 3, 0.5}, {3, 3, 0.5, 4, 0.5}});
    for (int i = 0; i < 4; ++i) {
        const OvCompact2DSegmentCellIntersection* r = polyline(set)->intersections()[i];
        EXPECT_EQ(r->kind(0), PointKindEdge);
        EXPECT_EQ(r->kind(1), PointKindEdge);
        // Quad edges count from the bottom edge around the cell: 0 bottom, 1 right, 2 top, 3 left.
        // An edge() of -1 means that the piece crosses the cell and does not run along one of its
        // edges.
        EXPECT_EQ(r->border(0), 3);  // left edge of the quad
        EXPECT_EQ(r->border(1), 1);
        EXPECT_EQ(r->edge(), -1);
        EXPECT_EQ(r->continuous(), i > 0);
        EXPECT_TRUE(arma::approx_equal(r->natCoord(0), arma::vec{-1.0, 0.0}, "absdiff", 1e-12));
        EXPECT_TRUE(arma::approx_equal(r->natCoord(1), arma::vec{1.0, 0.0}, "absdiff", 1e-12));
        // the set's cell map holds the same record
        ASSERT_EQ(set->cell2DPolylineIntersections(mesh->cell(i)).size(), 1);
        EXPECT_EQ(set->cell2DPolylineIntersections(mesh->cell(i))[0], r);
    }
    EXPECT_TRUE(set->cell2DPolylineIntersections(mesh->cell(5)).isEmpty());
    const bool warned = capture.texts().contains(
        "Mesh 'testMesh' lacks topological support. Discontinuity-mesh intersection computations may take very long.");
    EXPECT_EQ(warned, !GetParam());
}

TEST_P(PolylineTrace, DiagonalThroughCornersGivesNodePoints)
{
    OvDiscontinuitySet* set = trace("{{0, 0}, {4, 4}}");
    ASSERT_NE(set, nullptr);
    // Cells are numbered by row, so a diagonal step on the 4 x 4 grid adds 5. Cells 1 and 4 touch
    // the line only in the corner (1, 1) and get no record.
    expectRecords(polyline(set), {{0, 0, 0, 1, 1}, {5, 1, 1, 2, 2}, {10, 2, 2, 3, 3}, {15, 3, 3, 4, 4}});
    for (const OvCompact2DSegmentCellIntersection* r : polyline(set)->intersections()) {
        EXPECT_EQ(r->kind(0), PointKindNode);
        EXPECT_EQ(r->kind(1), PointKindNode);
        // For a point of node kind, border() is the local node and not an edge: 0 is the lower
        // left corner and 2 the upper right one.
        EXPECT_EQ(r->border(0), 0);
        EXPECT_EQ(r->border(1), 2);
        EXPECT_EQ(r->edge(), -1);
        EXPECT_TRUE(arma::approx_equal(r->natCoord(1), arma::vec{1.0, 1.0}, "absdiff", 1e-12));
    }
}

TEST_P(PolylineTrace, LineAlongAGridLineRunsAlongTheLowerRow)
{
    // The edges run against the line (top edge from node 2 to node 3): the
    // ends are still ordered along the line and snapped on their own.
    OvDiscontinuitySet* set = trace("{{0, 1}, {4, 1}}");
    ASSERT_NE(set, nullptr);
    expectRecords(polyline(set), {{0, 0, 1, 1, 1}, {1, 1, 1, 2, 1}, {2, 2, 1, 3, 1}, {3, 3, 1, 4, 1}});
    for (const OvCompact2DSegmentCellIntersection* r : polyline(set)->intersections()) {
        // Each grid edge on y = 1 belongs to two cells, for example 0 and 4, but only the lower
        // one gets a record; otherwise the line would be covered twice. Edge 2 is the top edge,
        // entered at local node 3 and left at node 2.
        EXPECT_EQ(r->edge(), 2);
        EXPECT_EQ(r->kind(0), PointKindNode);
        EXPECT_EQ(r->border(0), 3);
        EXPECT_EQ(r->border(1), 2);
        EXPECT_TRUE(arma::approx_equal(r->natCoord(0), arma::vec{-1.0, 1.0}, "absdiff", 1e-12));
        EXPECT_TRUE(arma::approx_equal(r->natCoord(1), arma::vec{1.0, 1.0}, "absdiff", 1e-12));
    }
}

TEST_P(PolylineTrace, TipsInsideOrNearTheBorder)
{
    struct Case {
        const char* points;
        OvSegmentCellIntersectionPointKind kind1;
        int border1;
        double x1, y1;
    };
    // With snapTol = 0.1 on unit cells, x = 0.6 is 0.4 away from the edge and stays inside. The
    // tip at x = 0.95 is 0.05 away and moves to the edge, keeping its y. The tip (0.97, 0.97) is
    // close to two edges and moves to their common node. The border column is -1, an edge number
    // and a node number in turn.
    const Case cases[] = {
        {"{{0.5, 0.5}, {0.6, 0.5}}", PointKindInternal, -1, 0.6, 0.5},
        {"{{0.5, 0.5}, {0.95, 0.5}}", PointKindEdge, 1, 1.0, 0.5},   // within 0.1 of x = 1
        {"{{0.5, 0.5}, {0.97, 0.97}}", PointKindNode, 2, 1.0, 1.0},  // and near its end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        DiscTestModel local;
        local.add(discGridMesh(4, 4, GetParam()));
        OvDiscontinuitySet* set = local.loadAndBuild(polylineSet({c.points}, "snapTol = 0.1"));
        ASSERT_NE(set, nullptr);
        const OvPolylineDiscontinuity* p = polyline(set);
        ASSERT_EQ(p->numIntersections(), 1);
        const OvCompact2DSegmentCellIntersection* r = p->intersections()[0];
        EXPECT_EQ(r->kind(0), PointKindInternal);
        EXPECT_EQ(r->border(0), -1);
        expectPoint(r->rawCartCoord(0), 0.5, 0.5, "tip 0");
        EXPECT_TRUE(arma::approx_equal(r->natCoord(0), arma::vec{0.0, 0.0}, "absdiff", 1e-10));
        EXPECT_EQ(r->kind(1), c.kind1);
        EXPECT_EQ(r->border(1), c.border1);
        expectPoint(r->rawCartCoord(1), c.x1, c.y1, "tip 1");
    }
}

TEST_P(PolylineTrace, SnappedTipContinuesFromTheSnappedPoint)
{
    // (0.95, 0.5) moves onto x = 1; the next segment starts there.
    OvDiscontinuitySet* set = trace("{{0.5, 0.5}, {0.95, 0.5}, {1.5, 0.5}}");
    ASSERT_NE(set, nullptr);
    // Cell 0 gets no second record for the stretch from 0.95 to 1, and the second segment starts
    // at x = 1 with no gap.
    expectRecords(polyline(set), {{0, 0.5, 0.5, 1, 0.5}, {1, 1, 0.5, 1.5, 0.5}});
    EXPECT_TRUE(polyline(set)->intersections()[1]->continuous());
}

TEST_P(PolylineTrace, ShortPieceAlongAnEdgeCollapses)
{
    // Along y = 1 from x = 0.95: the 0.05 piece on cell 0's top edge is
    // shorter than tol x edge length and is not kept.
    OvDiscontinuitySet* set = trace("{{0.5, 0.5}, {0.95, 1}, {2, 1}}");
    ASSERT_NE(set, nullptr);
    const OvPolylineDiscontinuity* p = polyline(set);
    // The number of records is left open, but last() below needs at least one.
    ASSERT_GE(p->numIntersections(), 1);
    for (const OvCompact2DSegmentCellIntersection* r : p->intersections()) {
        const double dx = r->rawCartCoord(1)[0] - r->rawCartCoord(0)[0];
        const double dy = r->rawCartCoord(1)[1] - r->rawCartCoord(0)[1];
        // Lengths are compared squared: snapTol 0.1 times the unit edge length, so each piece must
        // be longer than 0.1.
        EXPECT_GT(dx * dx + dy * dy, 0.1 * 0.1) << r->cellId();
    }
    const OvCompact2DSegmentCellIntersection* last = p->intersections().last();
    expectPoint(last->rawCartCoord(1), 2, 1, "end");
}

TEST_P(PolylineTrace, HoleInTheMeshGivesNonContinuousRecordAtReentry)
{
    // A 3 x 1 strip without its middle cell.
    DiscTestModel local;
    auto* strip = new DiscTestMesh(2, GetParam());
    for (int j = 0; j <= 1; ++j)
        for (int i = 0; i <= 3; ++i)
            strip->addNode(i, j);
    // Nodes are numbered by row, four to a row, so these cells cover x from 0 to 1 and from 2 to
    // 3.
    strip->addCell(OV_QUAD4, {0, 1, 5, 4});
    strip->addCell(OV_QUAD4, {2, 3, 7, 6});
    local.add(strip);
    OvDiscontinuitySet* set = local.loadAndBuild(polylineSet({"{{-1, 0.5}, {4, 0.5}}"}));
    ASSERT_NE(set, nullptr);
    // The line leaves the mesh at x = 1 and must be picked up again at x = 2. Record numbers run
    // on across the gap; only continuous() shows it.
    expectRecords(polyline(set), {{0, 0, 0.5, 1, 0.5}, {1, 2, 0.5, 3, 0.5}});
    EXPECT_FALSE(polyline(set)->intersections()[0]->continuous());
    EXPECT_FALSE(polyline(set)->intersections()[1]->continuous());
}

TEST_P(PolylineTrace, NoInternalNodesDropsShortTipsAndExtendsLongOnes)
{
    // Tip 0.3 into cell 1 is dropped; 0.7 into cell 2 reaches its far edge.
    OvDiscontinuitySet* set = trace("{{1.7, 0.5}, {2.7, 0.5}}", "snapTol = 0.1, noInternalNodes = true");
    ASSERT_NE(set, nullptr);
    // The piece from 1.7 to 2 goes and the one from 2 to 2.7 grows to x = 3. The record that is
    // left has number 0.
    expectRecords(polyline(set), {{2, 2, 0.5, 3, 0.5}});
    EXPECT_EQ(polyline(set)->intersections()[0]->kind(1), PointKindEdge);

    // Two pieces around an inner vertex of cell 2 merge first, then the
    // 0.6 chord is extended across the cell.
    DiscTestModel local;
    local.add(discGridMesh(4, 4, GetParam()));
    // Each piece spans only 0.3 in x, as much as the tip dropped above, so handling them one by
    // one could lose both. Merged, they form the chord from 2.2 to 2.8, which grows to both edges
    // of the cell. The vertex at (2.5, 0.6) disappears.
    OvDiscontinuitySet* merged = local.loadAndBuild(
        polylineSet({"{{2.2, 0.5}, {2.5, 0.6}, {2.8, 0.5}}"}, "snapTol = 0.1, noInternalNodes = true"));
    ASSERT_NE(merged, nullptr);
    expectRecords(polyline(merged), {{2, 2, 0.5, 3, 0.5}});
}

INSTANTIATE_TEST_SUITE_P(Topology, PolylineTrace, ::testing::Bool());

TEST(PolylineTraceMeshes, BarAndInterfaceCellsFailQuadraticCellsWarnOnce)
{
    {
        DiscTestModel model;
        DiscTestMesh* mesh = model.add(discGridMesh(2, 1, true));
        mesh->addCell(OV_BAR2, {0, 1});
        OvLogCapture capture("orva.test.disc");
        OvDiscontinuitySet* set = model.load(polylineSet({"{{0, 0.5}, {2, 0.5}}"}));
        ASSERT_NE(set, nullptr);
        // Loading succeeds, since the cell types matter only when intersections are computed. The
        // tests therefore call load() and build the maps themselves to see the failure.
        EXPECT_FALSE(set->buildIntersectionMaps(model.logger()));
        EXPECT_TRUE(capture.texts().contains("Discontinuity-mesh intersections can not yet be computed for mesh "
                                             "'testMesh' since it includes bar elements."));
        EXPECT_TRUE(capture.texts().contains(
            "Error finding discontinuity-cell intersections for discontinuity 'p1' from set 'set'."));
    }
    {
        DiscTestModel model;
        DiscTestMesh* mesh = model.add(discGridMesh(2, 1, true));
        // The interface reuses the corners of the second quad.
        mesh->addCell(OV_INT2DL4, {1, 2, 5, 4});
        OvLogCapture capture("orva.test.disc");
        OvDiscontinuitySet* set = model.load(polylineSet({"{{0, 0.5}, {2, 0.5}}"}));
        ASSERT_NE(set, nullptr);
        EXPECT_FALSE(set->buildIntersectionMaps(model.logger()));
        EXPECT_TRUE(capture.texts().contains("Discontinuity-mesh intersections can not yet be computed for mesh "
                                             "'testMesh' since it includes interface elements."));
    }
    {
        DiscTestModel model;
        model.add(discGridMesh(2, 2, true, OV_QUAD8));
        OvLogCapture capture("orva.test.disc");
        OvDiscontinuitySet* set = model.loadAndBuild(polylineSet({"{{-1, 0.5}, {3, 0.5}}"}));
        ASSERT_NE(set, nullptr);
        // The mesh has four quadratic cells, but the warning must appear once and not for each
        // cell.
        EXPECT_EQ(capture.texts().count("Discontinuity-mesh intersections can not be computed for quadratic "
                                        "elements yet. Mesh 'testMesh' elements will be processed as if they have "
                                        "linear geometry."),
                  1);
        expectRecords(polyline(set), {{0, 0, 0.5, 1, 0.5}, {1, 1, 0.5, 2, 0.5}});
    }
}

TEST(PolylineTraceMeshes, TrianglesGiveThreeNaturalCoordinates)
{
    DiscTestModel model;
    model.add(discGridMesh(1, 1, true, OV_TRI3));
    // cell 0 is (0,0),(1,0),(1,1); cell 1 is (0,0),(1,1),(0,1)
    OvDiscontinuitySet* set = model.loadAndBuild(polylineSet({"{{-1, 0.5}, {2, 0.5}}"}));
    ASSERT_NE(set, nullptr);
    // The line runs from left to right and so meets cell 1 first; the two records join on the
    // diagonal at (0.5, 0.5).
    expectRecords(polyline(set), {{1, 0, 0.5, 0.5, 0.5}, {0, 0.5, 0.5, 1, 0.5}});
    const OvCompact2DSegmentCellIntersection* r = polyline(set)->intersections()[1];
    // Triangles have one coordinate for each corner. The point (0.5, 0.5) is half of (0,0) plus
    // half of (1,1), and (1, 0.5) is half of (1,0) plus half of (1,1).
    ASSERT_EQ(r->natCoord(0).n_elem, 3u);
    // area coordinates of (0.5, 0.5) and (1, 0.5) in (0,0),(1,0),(1,1)
    EXPECT_TRUE(arma::approx_equal(r->natCoord(0), arma::vec{0.5, 0.0, 0.5}, "absdiff", 1e-12)) << r->natCoord(0).t();
    EXPECT_TRUE(arma::approx_equal(r->natCoord(1), arma::vec{0.0, 0.5, 0.5}, "absdiff", 1e-12)) << r->natCoord(1).t();
}

TEST(PolylineTraceMeshes, APolylineThroughACornerTouchesTheCellsAroundIt)
{
    // Cells 2 and 3 are (1,0),(2,0),(2,1) and (1,0),(2,1),(1,1). The line
    // (1.5, 0) - (2, 1), its vertices rounded, ends in the corner (2, 1):
    // the cells around it that it only touches there, or crosses by a
    // sliver of ulps, get no piece; the one it cuts gets all of it.
    DiscTestModel model;
    model.add(discGridMesh(4, 1, true, OV_TRI3));
    QString points;
    // The points are (1.5 + 0.5 t, t). Since 1/3 and 2/3 are not exact in binary, the middle
    // vertices lie slightly off the line, which is what can produce slivers at the corner.
    for (const double t : {-1.0, 1.0 / 3.0, 2.0 / 3.0, 2.0})
        points += QString("{%1, %2},").arg(1.5 + 0.5 * t, 0, 'g', 17).arg(t, 0, 'g', 17);
    OvLogCapture quiet("orva.test.disc");
    OvDiscontinuitySet* set = model.loadAndBuild(polylineSet({"{" + points + "}"}));
    ASSERT_NE(set, nullptr);
    const auto* p = dynamic_cast<const OvPolylineDiscontinuity*>(set->discontinuity(0));
    ASSERT_NE(p, nullptr);
    double covered = 0.0;
    for (const OvCompact2DSegmentCellIntersection* r : p->intersections()) {
        const double* a = r->rawCartCoord(0);
        const double* b = r->rawCartCoord(1);
        EXPECT_EQ(r->cellId(), 2) << a[0] << ", " << a[1] << " - " << b[0] << ", " << b[1];
        covered += std::hypot(b[0] - a[0], b[1] - a[1]);
    }
    // Inside the mesh t runs from 0 to 1, so the length is sqrt(0.5 * 0.5 + 1 * 1) = sqrt(1.25).
    // The number of pieces is not fixed, only their cell and their sum.
    EXPECT_NEAR(covered, std::sqrt(1.25), 1e-12);
}

TEST(PolylineTraceMeshes, StartCellComesFromTheSpatialIndex)
{
    DiscTestModel model;
    DiscTestMesh* mesh = model.add(discGridMesh(4, 4, true));
    DiscTestGridIndex* index = model.addIndex(new DiscTestGridIndex("grid", mesh, 4, 4));
    OvDiscontinuitySet* set = model.loadAndBuild(polylineSet({"{{2.5, 2.5}, {3.5, 2.5}}"}, "index = 'grid'"));
    ASSERT_NE(set, nullptr);
    // The records alone would not show whether the index was used, so its queries are counted. The
    // start (2.5, 2.5) lies in column 2 of row 2, which is cell 2 * 4 + 2 = 10.
    EXPECT_GE(index->queries, 1);
    expectRecords(polyline(set), {{10, 2.5, 2.5, 3, 2.5}, {11, 3, 2.5, 3.5, 2.5}});
}

TEST(PolylineTraceMeshes, RandomPolylinesAreCoveredPieceByPiece)
{
    // Without snapping, the pieces of a polyline inside the mesh chain up
    // and add up to its length, each inside its own cell.
    std::srand(4711);
    // Values lie between 0.01 and 5.99, so no polyline leaves the 6 x 6 mesh and all records but
    // the first must be continuous.
    const auto u = [] { return 0.01 + 5.98 * double(std::rand()) / RAND_MAX; };
    for (bool topology : {false, true}) {
        for (int trial = 0; trial < 20; ++trial) {
            DiscTestModel model;
            DiscTestMesh* mesh = model.add(discGridMesh(6, 6, topology, trial % 2 ? OV_TRI3 : OV_QUAD4));
            QString points;
            double length = 0.0, px = 0.0, py = 0.0;
            for (int i = 0; i < 8; ++i) {
                const double x = u(), y = u();
                points += QString("{%1, %2},").arg(x, 0, 'g', 17).arg(y, 0, 'g', 17);
                if (i > 0)
                    length += std::hypot(x - px, y - py);
                px = x, py = y;
            }
            OvLogCapture quiet("orva.test.disc");
            OvDiscontinuitySet* set = model.loadAndBuild(polylineSet({"{" + points + "}"}));
            ASSERT_NE(set, nullptr);
            const auto* p = dynamic_cast<const OvPolylineDiscontinuity*>(set->discontinuity(0));
            double covered = 0.0;
            for (int i = 0; i < p->numIntersections(); ++i) {
                const OvCompact2DSegmentCellIntersection* r = p->intersections()[i];
                const double* a = r->rawCartCoord(0);
                const double* b = r->rawCartCoord(1);
                covered += std::hypot(b[0] - a[0], b[1] - a[1]);
                EXPECT_EQ(r->continuous(), i > 0) << trial << " " << i;
                if (i > 0) {
                    const double* prev = p->intersections()[i - 1]->rawCartCoord(1);
                    EXPECT_NEAR(prev[0], a[0], 1e-12) << trial << " " << i;
                    EXPECT_NEAR(prev[1], a[1], 1e-12) << trial << " " << i;
                }
                const OvCell* cell = mesh->cell(r->cellId());
                std::unique_ptr<OvValueAccessor> coords(mesh->coordAccessor());
                // The midpoint is tested because the ends usually lie on cell borders, where
                // rounding could put them on either side.
                const arma::vec mid = {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1])};
                EXPECT_TRUE(cell->contains(coords.get(), mid)) << trial << " " << i;
            }
            // A missing piece makes the sum too small, and a piece given to two cells makes it too
            // large.
            EXPECT_NEAR(covered, length, 1e-9) << "trial " << trial << " topology " << topology;
        }
    }
}
