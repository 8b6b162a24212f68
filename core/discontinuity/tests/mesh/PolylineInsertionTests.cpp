/*
 * Checks how polyline records are split and marked where polylines cross, and what is then added
 * to the mesh: nodes, bar cells, groups, property indices and attribute values. The tests put a
 * small grid mesh in a model, load a set from a text definition and compare the set's records with
 * the mesh. A record leads to its bar through intersectionElementId(), which lets a crossing be
 * followed from record coordinates to node indices. The option internalIntersections turns on
 * splitting and addElements turns on insertion.
 */
#include "DiscontinuityTestSupport.h"

#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "discontinuity/OvPolylineDiscontinuity.h"

#include "model/OvCellAccessor.h"
#include "model/OvValueInfo.h"

#include <QSet>

namespace {

const QStringList editable = {"addNodes", "addCells", "editGroups"};

// The new bar cells with the node of each end, by record.
struct Bar {
    int n0, n1;
};

// Entry i belongs to intersections()[i], and n0 and n1 follow the direction of the polyline. The
// element id is used as a mesh cell index, so callers pass polylines from sets built with
// addElements = true.
QVector<Bar> barsOf(const DiscTestMesh* mesh, const OvPolylineDiscontinuity* p)
{
    QVector<Bar> bars;
    for (const OvCompact2DSegmentCellIntersection* r : p->intersections()) {
        const OvCell* c = mesh->cell(r->intersectionElementId());
        bars.append({c->nodeIndex(0), c->nodeIndex(1)});
    }
    return bars;
}

}  // namespace

TEST(PolylineBreaking, CrossingInsideACellSplitsBothRecords)
{
    DiscTestModel model;
    DiscTestMesh* mesh = model.add(discGridMesh(1, 1, true, OV_QUAD4, editable));
    OvDiscontinuitySet* set = model.loadAndBuild(
        polylineSet({"{{0, 0.5}, {1, 0.5}}", "{{0.5, 0}, {0.5, 1}}"}, "internalIntersections = true, addElements = true"));
    ASSERT_NE(set, nullptr);
    for (int d = 0; d < 2; ++d) {
        const OvPolylineDiscontinuity* p = polyline(set, d);
        ASSERT_EQ(p->numIntersections(), 2);
        const OvCompact2DSegmentCellIntersection* first = p->intersections()[0];
        const OvCompact2DSegmentCellIntersection* second = p->intersections()[1];
        EXPECT_TRUE(first->segmentIntersection());
        EXPECT_TRUE(second->segmentIntersection());
        EXPECT_FALSE(first->continuous());
        EXPECT_TRUE(second->continuous());
        // The polyline has a single input segment, yet the second half has number 1: the number
        // counts records after the split.
        EXPECT_EQ(second->segmentId().second, 1);
        expectPoint(first->rawCartCoord(1), 0.5, 0.5, "split end");
        expectPoint(second->rawCartCoord(0), 0.5, 0.5, "split start");
        EXPECT_EQ(first->kind(1), PointKindInternal);
        EXPECT_EQ(second->kind(1), PointKindEdge);
        EXPECT_TRUE(arma::approx_equal(second->natCoord(0), arma::vec{0.0, 0.0}, "absdiff", 1e-12));
    }
    EXPECT_EQ(set->cell2DPolylineIntersections(mesh->cell(0)).size(), 4);

    // R = 4, N = 2, D = 1: five new nodes, the crossing shared by four bars.
    EXPECT_EQ(mesh->numNodes(), 4 + 5);
    ASSERT_EQ(mesh->numBars(), 4);
    const QVector<Bar> a = barsOf(mesh, polyline(set, 0)), b = barsOf(mesh, polyline(set, 1));
    // The other three bars must use this same index. A second node at equal coordinates would
    // leave the bars unconnected although the positions look right.
    const int x = a[0].n1;
    EXPECT_EQ(a[1].n0, x);
    EXPECT_EQ(b[0].n1, x);
    EXPECT_EQ(b[1].n0, x);
    expectPoint(mesh->coord(x), 0.5, 0.5, "crossing node");
    expectPoint(mesh->coord(a[0].n0), 0.0, 0.5, "A start");
    expectPoint(mesh->coord(b[1].n1), 0.5, 1.0, "B end");
    EXPECT_EQ(mesh->meshChangedCount, 1);
}

TEST(PolylineBreaking, CrossingAtARecordEndMarksWithoutSplitting)
{
    DiscTestModel model;
    model.add(discGridMesh(1, 1, true));
    // B starts on A's chord.
    OvDiscontinuitySet* set =
        model.loadAndBuild(polylineSet({"{{0, 0.5}, {1, 0.5}}", "{{0.5, 0.5}, {0.5, 1}}"}, "internalIntersections = true"));
    ASSERT_NE(set, nullptr);
    // A's chord is cut at x = 0.5 into two records. B already ends at that point, so its single
    // record is only marked; cutting it there would leave a piece of zero length.
    EXPECT_EQ(polyline(set, 0)->numIntersections(), 2);
    ASSERT_EQ(polyline(set, 1)->numIntersections(), 1);
    EXPECT_TRUE(polyline(set, 1)->intersections()[0]->segmentIntersection());
}

TEST(PolylineBreaking, CollinearOverlapIsReportedAndIgnored)
{
    DiscTestModel model;
    model.add(discGridMesh(1, 1, true));
    OvLogCapture capture("orva.test.disc");
    // The chords share the stretch from x = 0.25 to x = 0.75, so there is no single point to split
    // at. Each polyline keeps its one record and the set still loads.
    OvDiscontinuitySet* set = model.loadAndBuild(
        polylineSet({"{{0, 0.5}, {0.75, 0.5}}", "{{0.25, 0.5}, {1, 0.5}}"}, "internalIntersections = true"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(polyline(set, 0)->numIntersections(), 1);
    EXPECT_EQ(polyline(set, 1)->numIntersections(), 1);
    EXPECT_FALSE(polyline(set, 0)->intersections()[0]->segmentIntersection());
    EXPECT_TRUE(capture.texts().contains("Two intersecting collinear segments from distinct discontinuities where "
                                         "found on\nmesh 'testMesh', element '1', segments [1, 1] and [2, 1]. That "
                                         "intersection will be ignored."));
}

TEST(PolylineInsertion, CrossingOnAMeshEdgeJoinsBothPolylinesWithinTheAddedNodes)
{
    // A runs along y = 1 (its records in the lower row), B crosses it at
    // (0.5, 1): B's record above ends there unmarked, the one below starts
    // there marked.
    DiscTestModel model;
    DiscTestMesh* mesh = model.add(discGridMesh(2, 2, true, OV_QUAD4, editable));
    const int originalNodes = mesh->numNodes();
    OvDiscontinuitySet* set = model.loadAndBuild(polylineSet(
        {"{{0, 1}, {2, 1}}", "{{0.5, 2}, {0.5, 0}}"}, "internalIntersections = true, addElements = true"));
    ASSERT_NE(set, nullptr);
    const OvPolylineDiscontinuity* a = polyline(set, 0);
    const OvPolylineDiscontinuity* b = polyline(set, 1);
    ASSERT_EQ(a->numIntersections(), 3);
    ASSERT_EQ(b->numIntersections(), 2);
    // B runs downwards, so its first record is in cell 2 and its second in cell 0. A has no record
    // in cell 2 that could mark B's end there.
    EXPECT_EQ(b->intersections()[0]->cellId(), 2);
    EXPECT_FALSE(b->intersections()[0]->segmentIntersection());
    EXPECT_TRUE(b->intersections()[1]->segmentIntersection());

    const int added = mesh->numNodes() - originalNodes;
    // A has points at x = 0, 0.5, 1 and 2, and B at y = 2, 1 and 0. The shared point counts once:
    // 4 + 3 - 1 = 6.
    EXPECT_EQ(added, 6);
    QSet<int> used;
    for (const OvPolylineDiscontinuity* p : {a, b})
        for (const Bar& bar : barsOf(mesh, p))
            used << bar.n0 << bar.n1;
    for (int n : used) {
        // A passes through original nodes such as (1, 1), but the bars must still use added nodes
        // only.
        EXPECT_GE(n, originalNodes);
        EXPECT_LT(n, mesh->numNodes());
    }
    EXPECT_EQ(used.size(), added);
    const QVector<Bar> barsA = barsOf(mesh, a), barsB = barsOf(mesh, b);
    // B's upper bar has to end in the shared node although its record is unmarked, so the mark
    // alone cannot decide which ends are joined.
    EXPECT_EQ(barsA[0].n1, barsB[0].n1);
    EXPECT_EQ(barsB[1].n0, barsB[0].n1);
    expectPoint(mesh->coord(barsB[0].n1), 0.5, 1.0, "shared node");
}

TEST(PolylineInsertion, GroupsPropertiesAndEmptySets)
{
    DiscTestModel model;
    DiscTestMesh* mesh = model.add(discGridMesh(2, 1, true, OV_QUAD4, editable));
    auto* rock = model.addPropertySet(new DiscTestPropertySet("rock", {"kn"}, {"soft", "hard"}));
    mesh->meshPropertySets << rock;
    // Here a crosses both cells, c lies inside cell 1 and b stays below the mesh. The lines a and
    // c cross at (1.5, 0.5), but without internalIntersections they are not split, so a gives two
    // bars and c one.
    OvDiscontinuitySet* set = model.loadAndBuild(
        "{ id = 'set', mesh = 'testMesh', addElements = true, properties = {'rock'}, discontinuityData = {"
        "  { id = 'a', cellGroup = 'cracks', rock = 'hard', polyline = {{-1, 0.5}, {3, 0.5}} },"
        "  { id = 'b', cellGroup = 'cracks', rock = 1, polyline = {{0.5, -1}, {0.5, -0.5}} },"
        "  { id = 'c', cellGroup = 'cracks', rock = 1, polyline = {{1.5, 0.25}, {1.5, 0.75}} } } }");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(mesh->cellGroupIds(), QStringList({"cracks"}));
    EXPECT_EQ(set->discontinuity(0)->cellGroupIndex(), 0);
    ASSERT_EQ(mesh->numBars(), 3);
    // b has no record; a's and c's cells follow each other: one range.
    ASSERT_EQ(mesh->groupRanges.size(), 1);
    EXPECT_EQ(mesh->groupRanges[0].first, 0);
    // Cells 0 and 1 are the grid, a's bars are 2 and 3, and c's is 4. The pair holds the first and
    // last cell, both included.
    EXPECT_EQ(mesh->groupRanges[0].second, (QVector<QPair<int, int>>{{2, 4}}));
    // A property is given by name or by number. The name 'hard' is at index 1, while the number 1
    // counts from one and so means 'soft', index 0.
    EXPECT_EQ(mesh->cell(2)->propertyIndex(0), 1);
    EXPECT_EQ(mesh->cell(4)->propertyIndex(0), 0);

    DiscTestModel none;
    DiscTestMesh* other = none.add(discGridMesh(1, 1, true, OV_QUAD4, editable));
    OvDiscontinuitySet* outside = none.loadAndBuild(polylineSet({"{{5, 5}, {6, 6}}"}, "addElements = true"));
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(other->numNodes(), 4);
    EXPECT_EQ(other->numBars(), 0);
    EXPECT_TRUE(outside->cell2DPolylineIntersections(other->cell(0)).isEmpty());
}

TEST(PolylineInsertion, AddingElementsNeedsEveryMeshPropertySet)
{
    DiscTestModel model;
    DiscTestMesh* mesh = model.add(discGridMesh(1, 1, true, OV_QUAD4, {"addNodes", "addCells"}));
    mesh->meshPropertySets << model.addPropertySet(new DiscTestPropertySet("rock", {"kn"}, {"soft"}));
    OvLogCapture capture("orva.test.disc");
    EXPECT_EQ(model.load(polylineSet({"{{0, 0}, {1, 1}}"}, "addElements = true")), nullptr);
    // The whole list is compared, so the order of the messages matters and no further one may
    // appear. The check runs in load(), before any intersection is computed.
    EXPECT_EQ(capture.texts(),
              QStringList({"The mesh associated with discontinuity set 'set' has no support for cell group editing. "
                           "Added elements will not be grouped.",
                           "Missing property set 'rock' from discontinuity set set.\nWhen adding elements to the mesh, "
                           "every mesh property set must exist in the discontinuity set."}));
}

TEST(PolylineInsertion, NewCellsReceiveMatchingAttributesInTheCellUnit)
{
    DiscTestModel model;
    DiscTestMesh* mesh = model.add(discGridMesh(1, 1, true, OV_QUAD4, editable));
    ASSERT_TRUE(mesh->addCellAttributeSet(new OvValueInfo("aperture", "", Unit("m"), OV_VK_CELL_ATTRIBUTE,
                                                          OV_DIM_SCALAR, 1, 1)));
    ASSERT_TRUE(mesh->addCellAttributeSet(new OvValueInfo("dir", "", Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_VECTOR, 2, 1)));
    // The set gives the aperture in mm and the mesh stores m, so the default 2 must arrive as
    // 0.002. The mismatch in dir does not make the load fail.
    OvDiscontinuitySet* set = model.loadAndBuild(polylineSet(
        {"{{-1, 0.5}, {2, 0.5}}"}, "addElements = true, attributes = { {id = 'aperture', unit = 'mm', defVal = 2},"
                                   " {id = 'dir', defVal = 5} }"));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(mesh->numBars(), 1);
    std::unique_ptr<OvCellAccessor> aperture(mesh->cellAttributeAccessor("aperture", Unit(), model.logger()));
    std::unique_ptr<OvCellAccessor> dir(mesh->cellAttributeAccessor("dir", Unit(), model.logger()));
    ASSERT_TRUE(aperture && dir);
    EXPECT_DOUBLE_EQ(aperture->accessor()->scalarValue(1), 0.002);
    EXPECT_DOUBLE_EQ(dir->accessor()->value(1)[0], 0.0);  // a scalar is no 2-vector: not copied
}

TEST(PolylineInsertion, RandomCrossingPolylinesUseExactlyTheAddedNodes)
{
    std::srand(99);
    const auto u = [] { return 0.05 + 3.9 * double(std::rand()) / RAND_MAX; };
    int crossings = 0;
    for (int trial = 0; trial < 30; ++trial) {
        DiscTestModel model;
        DiscTestMesh* mesh = model.add(discGridMesh(4, 4, true, OV_QUAD4, editable));
        const int original = mesh->numNodes();
        QStringList lines;
        for (int l = 0; l < 3; ++l) {
            QString points;
            for (int i = 0; i < 4; ++i)
                points += QString("{%1, %2},").arg(u(), 0, 'g', 17).arg(u(), 0, 'g', 17);
            lines << "{" + points + "}";
        }
        OvLogCapture quiet("orva.test.disc");
        OvDiscontinuitySet* set =
            model.loadAndBuild(polylineSet(lines, "internalIntersections = true, addElements = true"));
        ASSERT_NE(set, nullptr);
        QSet<int> used;
        // The keys are exact doubles. Two polylines meet under one key only if their records hold
        // identical coordinates at the crossing; a difference in the last bit would make it count
        // as two points.
        QMap<QPair<double, double>, QSet<int>> nodesAt, discsAt;
        for (int d = 0; d < 3; ++d) {
            const OvPolylineDiscontinuity* p = polyline(set, d);
            for (const OvCompact2DSegmentCellIntersection* r : p->intersections()) {
                const OvCell* bar = mesh->cell(r->intersectionElementId());
                for (int i = 0; i < 2; ++i) {
                    const int node = bar->nodeIndex(i);
                    used << node;
                    const QPair<double, double> at(r->rawCartCoord(i)[0], r->rawCartCoord(i)[1]);
                    // The mark does not tell which end is the crossing, so both are entered. Ends
                    // reached by one polyline only are passed over below.
                    if (r->segmentIntersection()) {
                        nodesAt[at] << node;
                        discsAt[at] << d;
                    }
                    expectPoint(mesh->coord(node), at.first, at.second, "node position");
                }
            }
        }
        EXPECT_EQ(used.size(), mesh->numNodes() - original) << trial;
        for (int n : used)
            EXPECT_TRUE(n >= original && n < mesh->numNodes()) << trial << " " << n;
        for (auto it = discsAt.cbegin(); it != discsAt.cend(); ++it) {
            if (it.value().size() > 1) {
                ++crossings;
                EXPECT_EQ(nodesAt[it.key()].size(), 1) << trial << " at " << it.key().first << ", " << it.key().second;
            }
        }
    }
    // Guards against a run in which hardly any polylines cross and the check above tests next to
    // nothing.
    EXPECT_GT(crossings, 10);
}
