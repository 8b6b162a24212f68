/*
 * Checks the compact segment-cell intersection records, from packing and printing to reading their
 * coordinates in a chosen unit. The first tests pack a hand-made full record and read its fields
 * back. The later ones intersect polylines with unit grids, so the expected points follow from the
 * geometry. The coordinate accessor returns the record's own storage when the units agree and
 * otherwise a converted copy in a buffer per thread, which the last test reads from three workers
 * at once.
 */
#include "DiscontinuityTestSupport.h"

#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "discontinuity/OvPolylineDiscontinuity.h"
#include "discontinuity/OvSegmentCell2DIntersectionCoordAccessor.h"

#include "OvValueTestSupport.h"

#include <cstdlib>
#include <malloc.h>

namespace {

// Point 0 lies inside the cell and has no border, point 1 lies on an edge. With two natural
// coordinates they match a unit square mapped to -1..1: x = 0.25 gives 2 * 0.25 - 1 = -0.5. With
// three, they add up to 1 as in a triangle.
OvSegmentCellIntersection fullRecord(int numNat)
{
    OvSegmentCellIntersection r;
    r.cellId = 7;
    r.segmentId = {2, 9};
    r.edge = -1;
    r.continuous = true;
    r.points[0].cart = {0.25, 0.5};
    r.points[0].nat = numNat == 3 ? arma::vec{0.2, 0.3, 0.5} : arma::vec{-0.5, 0.0};
    r.points[0].kind = PointKindInternal;
    r.points[0].border = -1;
    r.points[1].cart = {1.0, 0.75};
    r.points[1].nat = numNat == 3 ? arma::vec{0.0, 0.5, 0.5} : arma::vec{1.0, 0.5};
    r.points[1].kind = PointKindEdge;
    r.points[1].border = 1;
    return r;
}

}  // namespace

TEST(CompactIntersectionRecord, LayoutAndFields)
{
    // Fixed part 56 bytes; two natural coordinates per point and no
    // element-id slot make 80 bytes in all.
    EXPECT_EQ(sizeof(OvCompact2DSegmentCellIntersection), 56u);
    std::unique_ptr<OvCompact2DSegmentCellIntersection> r(
        OvCompact2DSegmentCellIntersection::instance(fullRecord(2), 4, false));
    // The allocator may hand out more than was asked for, so only a lower bound can be tested.
    EXPECT_GE(malloc_usable_size(r.get()), 80u);
    EXPECT_EQ(r->cellId(), 7);
    // The second number is the 4 passed to instance(), not the 9 in the full record.
    EXPECT_EQ(r->segmentId(), qMakePair(2, 4));
    EXPECT_EQ(r->kind(0), PointKindInternal);
    EXPECT_EQ(r->kind(1), PointKindEdge);
    EXPECT_EQ(r->border(0), -1);
    EXPECT_EQ(r->border(1), 1);
    EXPECT_EQ(r->edge(), -1);
    EXPECT_TRUE(r->continuous());
    EXPECT_FALSE(r->segmentIntersection());
    EXPECT_FALSE(r->hasIntersectionElementId());
    EXPECT_EQ(r->intersectionElementId(), -1);
    EXPECT_TRUE(arma::approx_equal(r->natCoord(1), arma::vec{1.0, 0.5}, "absdiff", 1e-12));
    EXPECT_EQ(r->rawCartCoord(1)[1], 0.75);

    // Flags set independently, the edge sign-extended over its range.
    r->setSegmentIntersection();
    r->setContinuous(false);
    EXPECT_TRUE(r->segmentIntersection());
    EXPECT_FALSE(r->continuous());
    // Changing the flags must leave the other fields of the record as they were.
    EXPECT_EQ(r->kind(0), PointKindInternal);
    // -32 and 31 are the ends of a six-bit signed range, and -1 stands for no edge.
    for (int edge : {-32, -1, 0, 5, 31}) {
        r->updateOutputData(r.get(), edge);
        EXPECT_EQ(r->edge(), edge);
    }

    std::unique_ptr<OvCompact2DSegmentCellIntersection> t(
        OvCompact2DSegmentCellIntersection::instance(fullRecord(3), 0, true));
    EXPECT_TRUE(t->hasIntersectionElementId());
    // The slot exists from the start but reads -1 until an id is set, the same value as a record
    // without the slot returns.
    EXPECT_EQ(t->intersectionElementId(), -1);
    t->setIntersectionElementId(123456);
    EXPECT_EQ(t->intersectionElementId(), 123456);
    EXPECT_TRUE(arma::approx_equal(t->natCoord(0), arma::vec{0.2, 0.3, 0.5}, "absdiff", 1e-12));
    EXPECT_TRUE(arma::approx_equal(t->natCoord(1), arma::vec{0.0, 0.5, 0.5}, "absdiff", 1e-12));
    // Replaces the second point only. The element id set before must survive, although the
    // record's coordinates are rewritten.
    t->updateOutputData(arma::vec{3.0, 4.0}, arma::vec{0.1, 0.1, 0.8}, PointKindNode, 2);
    EXPECT_EQ(t->kind(1), PointKindNode);
    EXPECT_EQ(t->border(1), 2);
    EXPECT_EQ(t->intersectionElementId(), 123456);
    EXPECT_TRUE(arma::approx_equal(t->natCoord(1), arma::vec{0.1, 0.1, 0.8}, "absdiff", 1e-12));
}

// Indices are printed plus one, so cell 7 appears as 8 and segment (2, 4) as [3, 5]. An index of
// -1 therefore prints as 0, as the edge, the element and the first border show.
TEST(CompactIntersectionRecord, PrintShowsOneBasedNumbers)
{
    OvLogCapture capture("orva.test.disc");
    std::unique_ptr<OvCompact2DSegmentCellIntersection> r(
        OvCompact2DSegmentCellIntersection::instance(fullRecord(2), 4, true));
    // A subcategory of the captured name, so the test also relies on the capture taking in
    // categories below its own.
    static const OvLogCategory logger("orva.test.disc.record");
    r->print(logger, InfoLevel);
    // Stops here on a wrong count, since the checks below index the list directly.
    ASSERT_EQ(capture.texts().size(), 3);
    EXPECT_EQ(capture.texts()[0], "Elem: 8, Segment: [3, 5], Edge: 0 Intersection elem: 0, CI flags: 1, 0");
    EXPECT_EQ(capture.texts()[1], "    Pos: (0.25, 0.5), Nat: (-0.5, 0), Kind: internal, Border: 0");
    EXPECT_EQ(capture.texts()[2], "    Pos: (1, 0.75), Nat: (1, 0.5), Kind: edge, Border: 2");
}

TEST(SegmentIntersectionCoordAccessor, StoredUnitReadsInPlaceOthersConvert)
{
    DiscTestModel model;
    DiscTestMesh* mesh = model.add(discGridMesh(2, 1, true, OV_QUAD4, {}, "m"));
    OvDiscontinuitySet* set = model.loadAndBuild(polylineSet({"{{-1, 0.5}, {3, 0.5}}"}));
    ASSERT_NE(set, nullptr);
    const auto& records = set->cell2DPolylineIntersections(mesh->cell(1));
    ASSERT_EQ(records.size(), 1);
    const OvCompact2DSegmentCellIntersection* r = records[0];

    std::unique_ptr<OvSegmentCell2DIntersectionCoordAccessor> stored(
        set->cell2DPolylineCoordAccessor(Unit("m"), model.logger()));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->hasUnitConversion());
    EXPECT_EQ(stored->valueSize(), 2);
    // Compares addresses, not numbers: with equal units nothing may be copied.
    EXPECT_EQ(stored->value(r, 1), r->rawCartCoord(1));

    std::unique_ptr<OvSegmentCell2DIntersectionCoordAccessor> mm(
        set->cell2DPolylineCoordAccessor(Unit("mm"), model.logger()));
    ASSERT_TRUE(mm);
    EXPECT_TRUE(mm->hasUnitConversion());
    EXPECT_EQ(mm->unit().name(), "mm");
    const double* v = mm->value(r, 1);
    EXPECT_NE(v, r->rawCartCoord(1));
    // The converted values must start on a 64-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % 64, 0u);
    // The line leaves cell 1 at (2, 0.5) in metres, which is (2000, 500) in millimetres. The
    // tolerances are 1e-12 of each value.
    EXPECT_NEAR(v[0], 2000.0, 2e-09);
    EXPECT_NEAR(v[1], 500.0, 5e-10);
    OvCRVector view;
    // Index 0 is the entry point at x = 1, hence 1000. The checks on v come first because this
    // read may reuse the same buffer.
    mm->vectorValue(r, 0, view);
    ASSERT_EQ(view.n_elem, 2u);
    EXPECT_NEAR(view[0], 1000.0, 1e-09);

    OvLogCapture capture("orva.test.disc");
    // A length cannot be read as a time, so the result is null and exactly one message is logged.
    EXPECT_EQ(set->cell2DPolylineCoordAccessor(Unit("s"), model.logger()), nullptr);
    EXPECT_EQ(capture.texts(), QStringList({"Could not create a segment-cell intersection coordinate accessor for mesh "
                                            "'testMesh' due to incompatible units.\nData unit = 'm'.  Requested unit "
                                            "= 's'."}));
}

TEST(PolylineDiscontinuity, CountsPrintsAndMeasures)
{
    DiscTestModel model;
    model.add(discGridMesh(2, 1, true));
    // The vertex at x = 0.5 lies inside cell 0 and splits the path there. The second polyline has
    // no points, yet still loads as an item of the set.
    OvDiscontinuitySet* set =
        model.loadAndBuild(polylineSet({"{{-1, 0.5}, {0.5, 0.5}, {3, 0.5}}", "{}"}));
    ASSERT_NE(set, nullptr);
    const auto* p = dynamic_cast<const OvPolylineDiscontinuity*>(set->discontinuity(0));
    const auto* empty = dynamic_cast<const OvPolylineDiscontinuity*>(set->discontinuity(1));
    EXPECT_EQ(p->numElements(), 2);
    // Three points of two doubles: 3 * 2 * 8 = 48 bytes.
    EXPECT_EQ(p->usedGeometryMemory(), 48u);
    ASSERT_EQ(p->numIntersections(), 3);  // cell 0 in two pieces, then cell 1
    // The pointer array counts by capacity, not by size, so spare slots are included. Each of the
    // three records adds its fixed 56 bytes.
    EXPECT_EQ(p->usedIntersectionMemory(), p->intersections().capacity() * sizeof(void*) + 3 * 56u);
    EXPECT_EQ(empty->numElements(), 0);
    EXPECT_EQ(empty->numIntersections(), 0);

    OvLogCapture capture("orva.test.disc");
    p->printGeometry(model.logger(), InfoLevel);
    empty->printGeometry(model.logger(), InfoLevel);
    // After clearing, the next print must add no line, so the list below has two entries for three
    // calls. The polyline without points does print its id, so the two cases differ.
    set->discontinuity(0)->clearGeometry();
    p->printGeometry(model.logger(), InfoLevel);
    EXPECT_EQ(capture.texts(), QStringList({"p1 : {-1, 0.5}, {0.5, 0.5}, {3, 0.5}", "p2 : "}));
}

TEST(SegmentIntersectionCoordAccessor, EachThreadConvertsIntoItsOwnSlot)
{
    OvThreadManager threads(nullptr, QVariant(3));  // before the accessor sizes its slots
    DiscTestModel model;
    DiscTestMesh* mesh = model.add(discGridMesh(3, 1, true, OV_QUAD4, {}, "m"));
    OvDiscontinuitySet* set = model.loadAndBuild(polylineSet({"{{-1, 0.25}, {4, 0.75}}"}));
    ASSERT_NE(set, nullptr);
    std::unique_ptr<OvSegmentCell2DIntersectionCoordAccessor> mm(
        set->cell2DPolylineCoordAccessor(Unit("mm"), model.logger()));
    ASSERT_TRUE(mm);
    // Workers are numbered from 1, so element 0 stays unused. Each worker writes only its own
    // element, so no lock is needed.
    std::vector<const double*> seen(4, nullptr);
    std::vector<int> wrong(4, 0);
    for (int w = 1; w <= 3; ++w) {
        // w is captured by value because the loop goes on changing it. The rest is captured by
        // reference and must live until runTasks() returns.
        threads.addTask(new OvFunctionTask([&, w] {
                            // worker w reads the exit of the record in cell w - 1, many times
                            const OvCompact2DSegmentCellIntersection* r =
                                set->cell2DPolylineIntersections(mesh->cell(w - 1))[0];
                            for (int k = 0; k < 2000; ++k) {
                                const double* v = mm->value(r, 1);
                                seen[size_t(w)] = v;
                                // Compared exactly: the line leaves cell w - 1 at x = w, so worker
                                // 2 must read 2000 each time. In a shared buffer another worker's
                                // value could show up between the write and this read.
                                wrong[size_t(w)] += v[0] != 1000.0 * w;
                            }
                        }),
                        w);
    }
    ASSERT_EQ(threads.runTasks(-1), OvTaskSuccess);
    for (int w = 1; w <= 3; ++w) {
        EXPECT_EQ(wrong[size_t(w)], 0) << w;
        // Each pair of workers is compared once, and their buffers must have different addresses.
        for (int o = w + 1; o <= 3; ++o)
            EXPECT_NE(seen[size_t(w)], seen[size_t(o)]);
    }
}
