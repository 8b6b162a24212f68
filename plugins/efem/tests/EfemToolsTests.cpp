// The geometry toolbox against hand-computed geometry: plane primitives and
// segment predicates with their degenerate cases (collinear, through a
// node, along a side), stress and frame helpers against closed forms, path
// points and segment location on small meshes, ghost nodes of crack points,
// side values with the junction rule. An invariant check runs after every
// operation on a mesh.

#include "tools/EfemPos.h"

#include "tests/EfemGhostChecks.h"
#include "tests/EfemModelFixture.h"

#include "log/OvLogCategory.h"
#include "model/OvModelData.h"
#include "model/OvStateVar.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "unit/Unit.h"

#include <QSet>

#include <cmath>
#include <memory>

namespace {

// One unit square, node order counter-clockwise.
const QByteArray square = "coordinateDim = 2, useGhostNodes = true, nodeData = {{0,0},{1,0},{1,1},{0,1}},"
                          " cellData = {{ cellType = 'quad4', cellList = {{1,2,3,4}} }}";

// Six unit quads over [0, 3] x [0, 2].
QByteArray gridWith(const QByteArray& ghosts)
{
    // An empty ghosts argument leaves the ghostData key out altogether instead of writing one
    // without a value. useGhostNodes is set in both cases, so a test can add ghost nodes to a grid
    // that declares none.
    QByteArray keys = grid;
    return "useGhostNodes = true, " + (ghosts.isEmpty() ? QByteArray() : "ghostData = " + ghosts + ", ") + keys;
}

// Base fixture: SetUp loads the unit square, and a test or derived fixture that needs another mesh
// calls loadMesh again. m and tools belong together, because the toolbox is built on the mesh
// pointer; replacing one without the other would leave tools working on the previous mesh.
class EfemToolsModel : public EfemMeshModel
{
protected:
    // Loads the keys as mesh "e" of a new model state and builds a toolbox on it. The ASSERT
    // macros need a void function, which is why the mesh and the toolbox are handed over as
    // members. Called from SetUp, a fatal failure here keeps the test body from running.
    void loadMesh(const QByteArray& keys)
    {
        ASSERT_TRUE(load(model, mesh("e", "Efem.mesh", keys))) << model.log();
        m = efem();
        ASSERT_NE(m, nullptr);
        // Built after m, which it takes as its mesh. The physics list is empty, and the level
        // tests below rely on that: without a physics name they expect plain mechanic variables.
        tools = std::make_unique<EfemTools>(m, EfemSolverOptions(), model.data(), QList<OvpFemPhysics*>(), log);
    }
    void SetUp() override { loadMesh(square); }
    // Reads the first two coordinates of ghost node g, so it suits 2D meshes. The flag turns the
    // plain number into a ghost index; without it the accessor would be asked for a mesh node. The
    // values are copied into the result before the accessor is released.
    arma::vec ghost(int g) const
    {
        std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
        const double* p = x->valueAt(OvMesh::setGhostFlag(g), nullptr);
        return {p[0], p[1]};
    }
    // points is a flat list with dim values per point: {0.5, 0.5, 2.5, 0.5} makes two points in
    // 2D, nine values with dim 3 make three. A single point {0, 0} is enough for tests that set
    // path points and crack paths by hand.
    EfemFracture* addFracture(std::vector<double> points, int dim = 2)
    {
        // The count is taken before points is moved into the fracture; afterwards the vector's
        // size could no longer be relied on.
        const int n = int(points.size()) / dim;
        auto* f = new EfemFracture(n, dim, std::move(points));
        m->addNaturalFracture(f);
        return f;
    }
    // What every operation must leave: no ghost node twice in a cell, every
    // cut element in the enriched-element table and enriched, side lists in
    // step with nodes, integration points, segments and cuts.
    void checkInvariants() const
    {
        for (int c = 0; c < m->numCells(); ++c) {
            const OvCell* cell = m->cell(c);
            distinctGhostNodes(cell, c);
            const EfemEnrichedElementData* d = m->enrichedData(m->element(c));
            if (!d)
                continue;
            // The node table is empty until fillElementNodeLists has run, so its size is compared
            // with the cell's node count only when something was filled in.
            if (!d->nodeLists.isEmpty()) {
                EXPECT_EQ(d->nodeLists.size(), cell->numNodes()) << c;
                // Junction neighbours extend the lists past the own cuts.
                for (const QList<int>& l : d->nodeLists)
                    EXPECT_GE(l.size(), d->cutPoints.size()) << c;
            }
            // Outer index is the integration point, then come the lists of sides with one value
            // per cut. A cell with two cuts therefore needs two values in each inner list.
            for (const auto& l : d->fractureNodeLists)
                for (const QList<int>& sides : l)
                    EXPECT_EQ(sides.size(), d->cutPoints.size()) << c;
            // A multiple is asked for, not equality, because fillElementNodeLists appends to this
            // list: one segment and two calls give two entries. qMax keeps the divisor at 1 for an
            // element without segments.
            EXPECT_EQ(d->topNodeLists.size() % qMax(1, d->fractureSegments.size()), 0) << c;
            if (!d->elementMatrices.isEmpty()) {
                EXPECT_EQ(d->elementMatrices.size(), d->cutPoints.size()) << "one level record per cut in " << c;
            }
        }
        // Many tests build cuts by hand without collecting the enriched elements. With an empty
        // table the comparison below would fail for them, so it is made only once a table exists.
        if (m->numFracturedElements() == 0)
            return;
        // Component 0 of a table row is the element index, component 1 the number of cuts. The
        // check runs from the cuts to the table: a row without a cut position behind it is
        // accepted, since several tests add rows directly.
        QSet<int> table;
        for (int i = 0; i < m->numFracturedElements(); ++i)
            table.insert(int(m->fracturedElement(i)[0]));
        for (const EfemFracture* f : m->naturalFractures())
            for (const arma::vec& u : f->elemCutPositions) {
                EXPECT_TRUE(table.contains(int(u[0]))) << u[0];
                EXPECT_TRUE(m->element(int(u[0]))->isEnriched()) << u[0];
            }
    }

    // Declared ahead of tools, so it is destroyed after the toolbox that was built with it.
    const OvLogCategory log{QStringLiteral("test")};
    EfemOrvaMesh* m = nullptr;
    std::unique_ptr<EfemTools> tools;
};

// Gives the ids in the mesh's own order. The comparisons below are with ordered lists, so they
// check the order in which the variables were added as well as their names.
QStringList stateVars(const EfemMesh* m) { return const_cast<EfemMesh*>(m)->nodeStateVarIds(); }

TEST_F(EfemToolsModel, FrameReadsTheMeshAndOwnsItsAccessors)
{
    EXPECT_EQ(tools->dimension(), 2);
    EXPECT_EQ(tools->ruleSet(), 0);
    EXPECT_DOUBLE_EQ(tools->options().geometricTol, 1e-6);
    // Flagged references round-trip, INT_MIN included; plain numbers decode flagged.
    for (int n : {0, 3, 0x7FFFFFFF}) {
        EXPECT_EQ(EfemTools::ghostIndex(EfemTools::ghostRef(n)), OvMesh::setGhostFlag(n)) << n;
        EXPECT_LT(EfemTools::ghostRef(n), 0.0);
        EXPECT_EQ(EfemTools::ghostIndex(double(n)), OvMesh::setGhostFlag(n)) << n;
    }
    // The flag is the top bit of a 32-bit int, so node 0 with the flag is -2^31. The same bits
    // read as unsigned give 2^31 + 3 = 2147483651 for node 3, and that form has to decode to the
    // same reference.
    EXPECT_EQ(EfemTools::ghostRef(0), -2147483648.0);
    EXPECT_EQ(EfemTools::ghostIndex(2147483651.0), OvMesh::setGhostFlag(3));
}

TEST_F(EfemToolsModel, PathDirectionPlaneFrameAndTipSquare)
{
    arma::vec d(2);
    // The segment (3, 4) has length 5, hence (0.6, 0.8). Two equal last points have no direction;
    // the call then returns false instead of dividing by a zero length.
    ASSERT_TRUE(tools->pathDirection({{0, 0}, {3, 4}}, d));
    expectVec(d, {0.6, 0.8}, 1e-15, "last segment");
    ASSERT_TRUE(tools->pathDirection({{1, 1}, {1, 1}, {1, 3}}, d));
    expectVec(d, {0, 1}, 1e-15, "only the last two points");
    EXPECT_FALSE(tools->pathDirection({{2, 5}, {2, 5}}, d)) << "equal points";
    EXPECT_FALSE(tools->pathDirection(arma::mat{{2, 5}}, d)) << "one point";
    arma::vec d3(3);
    // In 3D the answer is not the normalised last segment, which would be (-1, 1, 0) / sqrt(2).
    // The points span a plane, and for this horizontal one the direction comes out along the
    // negative x axis.
    ASSERT_TRUE(tools->pathDirection({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, d3));
    expectVec(d3, {-1, 0, 0}, 1e-15, "horizontal plane");

    arma::vec t1, n, t2;
    arma::mat R;
    ASSERT_TRUE(tools->planeLocalFrame({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, t1, n, t2, R));
    expectVec(n, {1, 0, 0}, 0, "normal");
    expectVec(t1, {0, 0, 1}, 0, "equal norms take e_y's product");
    expectVec(t2, {0, 1, 0}, 0, "second tangent");
    // The rows of R are t2, t1 and n, in this order and not in the order of the output arguments.
    // Since t2 x t1 = e_y x e_z = e_x = n, the rows form a right-handed frame.
    EXPECT_TRUE(arma::approx_equal(R, arma::mat{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, "absdiff", 0));
    // A normal with negative components is made non-negative.
    ASSERT_TRUE(tools->planeLocalFrame({{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, t1, n, t2, R));
    expectVec(n, {1, 0, 0}, 0, "abs normal");

    arma::mat sq;
    // Side 2 reaches one unit to either side of the tip and two units ahead. The result has five
    // rows, not four: the tip itself comes first, lying on the near side between (0, 1) and (0,
    // -1), then the corners counter-clockwise. The region tests at the end start from this
    // polygon.
    ASSERT_TRUE(tools->squareAheadOfTip(2, {{-1, 0}, {0, 0}}, {1, 0}, sq));
    EXPECT_TRUE(arma::approx_equal(sq, arma::mat{{0, 0}, {0, -1}, {2, -1}, {2, 1}, {0, 1}}, "absdiff", 1e-15));
}

TEST_F(EfemToolsModel, PolygonPrimitives)
{
    // Points are columns here, as polygonCentroid wants them: x in row 0, y in row 1. The point
    // location and area calls further down take one point per row, hence the transposed copy made
    // for them.
    const arma::mat ccw = {{0, 1, 1, 0}, {0, 0, 1, 1}};
    arma::vec c = {7, 7};
    // Reversing the columns turns the square clockwise. Such a polygon is refused and c keeps its
    // old 7s, so a caller has to test the result before using the centroid.
    EXPECT_FALSE(tools->polygonCentroid(arma::fliplr(ccw), c));
    expectVec(c, {7, 7}, 0, "clockwise leaves it");
    ASSERT_TRUE(tools->polygonCentroid(ccw, c));
    expectVec(c, {0.5, 0.5}, 1e-15, "unit square");
    // A triangle (0,0), (3,0), (0,3): centroid (1, 1).
    ASSERT_TRUE(tools->polygonCentroid({{0, 3, 0}, {0, 0, 3}}, c));
    expectVec(c, {1, 1}, 1e-15, "triangle");

    double o = 0;
    // The three points come as six loose coordinates. A counter-clockwise triple gives +1, a
    // clockwise one -1, and points on one line give 0.
    tools->orientation2D(0, 0, 1, 0, 0, 1, o);
    EXPECT_EQ(o, 1.0);
    tools->orientation2D(0, 0, 0, 1, 1, 0, o);
    EXPECT_EQ(o, -1.0);
    tools->orientation2D(0, 0, 1, 1, 2, 2, o);
    EXPECT_EQ(o, 0.0) << "collinear";

    const arma::mat rows = ccw.t();
    struct Case {
        arma::vec x;
        int want;
        const char* what;
    };
    // The border counts as outside: edge and corner points give -1 just like distant ones. Callers
    // that need to tell the border apart have to use the segment predicates.
    for (const Case& k : {Case{{0.5, 0.5}, 1, "centre"}, Case{{0.9, 0.2}, 1, "inside"}, Case{{2, 0.5}, -1, "outside"},
                          Case{{1, 0.5}, -1, "on an edge"}, Case{{1, 1}, -1, "on a corner"}}) {
        // 0 is neither of the two answers, so a call that leaves its output unwritten fails the
        // comparison. Flipping the rows reverses the polygon, and the answer must not depend on
        // its orientation.
        int in = 0;
        ASSERT_TRUE(tools->locatePointInPolygon2D(tol, rows, k.x, in));
        EXPECT_EQ(in, k.want) << k.what;
        ASSERT_TRUE(tools->locatePointInPolygon2D(tol, arma::flipud(rows), k.x, in));
        EXPECT_EQ(in, k.want) << k.what << " (clockwise)";
    }

    double r = 0;
    // The result is the square root of the area, a length: area 4 gives 2, for both orientations.
    // Whoever wants the area has to square it, as the region fixture below does.
    ASSERT_TRUE(tools->polygonRootArea2D({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, r));
    EXPECT_NEAR(r, 2.0, 2e-12);
    ASSERT_TRUE(tools->polygonRootArea2D({{0, 0}, {0, 2}, {2, 2}, {2, 0}}, r));
    EXPECT_NEAR(r, 2.0, 2e-12);
    // The value -1 cannot come out of a square root, so finding it again proves that a polygon
    // without area leaves the output alone.
    r = -1;
    EXPECT_FALSE(tools->polygonRootArea2D({{0, 0}, {1, 1}, {2, 2}}, r)) << "collinear";
    EXPECT_EQ(r, -1.0);

    // Small components go to zero well above the geometric tolerance: 0.05 is dropped just like
    // 5e-7, while 0.1 and -0.1 are kept. At the other end 1.3 and -2 are limited to 1 and -1.
    arma::vec v = {0.05, 1.3, -2, 0.1, -0.1, 5e-7};
    ASSERT_TRUE(tools->snapDirectionComponents(v, tol));
    expectVec(v, {0, 1, -1, 0.1, -0.1, 0}, 0, "snap");

    // Only the third component is written, so the 9s in front have to survive. Clockwise gives 1;
    // counter-clockwise and collinear both give 0 and cannot be told apart from this flag.
    arma::vec flag = {9, 9, 9};
    ASSERT_TRUE(tools->orientationSideFlag2D({0, 0}, {1, 0}, {2, 0}, flag));
    expectVec(flag, {9, 9, 0}, 0, "collinear");
    ASSERT_TRUE(tools->orientationSideFlag2D({0, 0}, {0, 1}, {1, 0}, flag));
    expectVec(flag, {9, 9, 1}, 0, "clockwise");
    ASSERT_TRUE(tools->orientationSideFlag2D({0, 0}, {1, 0}, {0, 1}, flag));
    expectVec(flag, {9, 9, 0}, 0, "counter-clockwise");

    arma::vec p(2);
    // The fraction runs from the first point: (1, 2) + 0.25 * (2, 4) = (1.5, 3).
    ASSERT_TRUE(tools->interpolatePoints({1, 2}, {3, 6}, 0.25, p));
    expectVec(p, {1.5, 3}, 1e-15, "interpolate");
}

TEST_F(EfemToolsModel, SegmentIntersections)
{
    struct Case {
        arma::vec p1, p2, p3, p4;
        bool found;
        // Parameter of the meeting point along P1 P2, 0 at P1 and 1 at P2. It says nothing about
        // the position on P3 P4.
        double t;
        const char* what;
    };
    // Lies outside the parameter range, so a case that expects it shows the call left t alone.
    const double keep = -7.0;
    // Overlapping collinear segments have no single meeting point, so fixed choices apply. P1 on
    // P3 P4 writes t = 0 but reports nothing found; with only P2 on it, t is 1. With P3 P4 wholly
    // inside, t belongs to P3: on a first segment of length 3, P3 at x = 1 gives 1/3, and with the
    // ends swapped P3 at x = 2 gives 2/3.
    const Case cases[] = {
        {{0, 0}, {1, 1}, {0, 1}, {1, 0}, true, 0.5, "crossing"},
        {{0, 0}, {2, 0}, {0.5, -1}, {0.5, 1}, true, 0.25, "crossing at a quarter"},
        {{0, 0}, {1, 1}, {2, 0}, {3, 1}, false, keep, "box rejection"},
        {{0, 0}, {2, 0}, {0, 1}, {2, 1}, false, keep, "parallel"},
        {{0, 0}, {2, 0}, {1, 0}, {1, 1}, true, 0.5, "through the node of the other"},
        {{0, 0}, {2, 0}, {2, 0}, {3, 1}, true, 1.0, "touching at the second end"},
        {{0, 0}, {2, 0}, {-1, 0}, {1, 0}, false, 0.0, "collinear, P1 on P3 P4"},
        {{-1, 0}, {1, 0}, {0, 0}, {2, 0}, true, 1.0, "collinear, only P2 on P3 P4"},
        {{0, 0}, {3, 0}, {1, 0}, {2, 0}, true, 1.0 / 3.0, "collinear, P3 P4 inside"},
        {{0, 0}, {3, 0}, {2, 0}, {1, 0}, true, 2.0 / 3.0, "collinear, reversed inside"},
        {{0, 0}, {0, 3}, {0, 1}, {0, 2}, true, 1.0 / 3.0, "collinear and vertical"},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, false, keep, "collinear, apart"},
        {{1, 1}, {1, 1}, {0, 0}, {2, 0}, false, keep, "degenerate first segment"},
    };
    for (const Case& k : cases) {
        double t = keep;
        // Starts as the opposite of the expected answer, so an unwritten flag is noticed. The
        // return value is true even for segments that do not meet; the answer is in found.
        bool found = !k.found;
        ASSERT_TRUE(tools->intersectSegments2D(k.p1, k.p2, k.p3, k.p4, tol, t, found));
        EXPECT_EQ(found, k.found) << k.what;
        EXPECT_NEAR(t, k.t, 1e-12) << k.what;
    }

    arma::vec x = {9, 9};
    bool crossing, atB, atA, atV, atU;
    // The flags come in the order B, A, V, U, the reverse of the points. They are all plain bools,
    // so a mix-up at a call would compile without a word. Here the third point, U = (1, 1), lies
    // in the middle of the first segment, so only atU joins crossing.
    ASSERT_TRUE(tools->intersectSegmentsPoint2D(tol, {0, 0}, {2, 2}, {1, 1}, {2, 0}, x, crossing, atB, atA, atV, atU));
    EXPECT_TRUE(crossing && atU);
    EXPECT_FALSE(atV || atA || atB);
    expectVec(x, {1, 1}, 1e-12, "touch at U");
    ASSERT_TRUE(tools->intersectSegmentsPoint2D(tol, {0, 0}, {2, 2}, {0, 2}, {2, 0}, x, crossing, atB, atA, atV, atU));
    EXPECT_TRUE(crossing);
    EXPECT_FALSE(atU || atV || atA || atB);
    expectVec(x, {1, 1}, 1e-12, "crossing");
    // Reset, because the last case checks that two parallel segments leave the point unwritten.
    x = {9, 9};
    ASSERT_TRUE(tools->intersectSegmentsPoint2D(tol, {0, 0}, {1, 0}, {0, 1}, {1, 1}, x, crossing, atB, atA, atV, atU));
    EXPECT_FALSE(crossing);
    expectVec(x, {9, 9}, 0, "untouched");
}

TEST_F(EfemToolsModel, PointOnSegment)
{
    struct Case {
        arma::vec a, b, p;
        // 0 means not on the segment, 1 at the first point, 2 at the second, 3 strictly between
        // them. The end codes go first: a point within the tolerance of an end gets that end's
        // code, not 3.
        int code;
        const char* what;
    };
    const Case cases2[] = {
        {{0, 0}, {2, 0}, {0, 0}, 1, "at A"},
        {{0, 0}, {2, 0}, {2, 0}, 2, "at B"},
        {{0, 0}, {2, 0}, {2, 5e-7}, 2, "at B within the tolerance"},
        {{0, 0}, {2, 0}, {1, 0}, 3, "inside"},
        {{0, 0}, {2, 0}, {3, 0}, 0, "collinear beyond B"},
        {{0, 0}, {2, 0}, {1, 0.1}, 0, "off"},
        {{1, 0}, {1, 2}, {1, 1}, 3, "vertical midpoint"},
        {{1, 0}, {1, 2}, {1, 3}, 0, "vertical beyond"},
        {{2, 0}, {3, 2}, {2.5, 1}, 3, "slanted midpoint"},
        {{3, 2}, {2, 0}, {2.5, 1}, 3, "slanted, reversed"},
    };
    for (const Case& k : cases2) {
        int code = -1;
        ASSERT_TRUE(tools->locatePointOnSegment2D(k.a, k.b, k.p, tol, code));
        EXPECT_EQ(code, k.code) << k.what;
    }
    // The 3D form recognises inner points only on segments parallel to an axis. The midpoint of
    // the diagonal from (0, 0, 0) to (1, 1, 1) gives 0 although it lies on it, while the two ends
    // are found for any direction tested here.
    const Case cases3[] = {
        {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 1, "at A"},
        {{0, 0, 0}, {1, 1, 1}, {1, 1, 1}, 2, "at B"},
        {{0, 0, 0}, {1, 1, 1}, {0.5, 0.5, 0.5}, 0, "not parallel to an axis"},
        {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, 3, "along x"},
        {{0, 1, 0}, {0, 3, 0}, {0, 2, 0}, 3, "along y"},
        {{1, 1, 0}, {1, 1, 4}, {1, 1, 3}, 3, "along z"},
        {{0, 0, 0}, {2, 0, 0}, {1, 0, 1}, 0, "beside x"},
    };
    for (const Case& k : cases3) {
        int code = -1;
        ASSERT_TRUE(tools->locatePointOnSegment3D(k.a, k.b, k.p, tol, code));
        EXPECT_EQ(code, k.code) << k.what;
    }
}

TEST_F(EfemToolsModel, ParameterListsAndIndices)
{
    int next = -1;
    // Arguments are index, count and result. The last index wraps to 0, and in a cycle of one the
    // successor of 0 is 0 again.
    tools->nextCyclicIndex(2, 3, next);
    EXPECT_EQ(next, 0);
    tools->nextCyclicIndex(0, 1, next);
    EXPECT_EQ(next, 0);
    tools->nextCyclicIndex(1, 4, next);
    EXPECT_EQ(next, 2);

    // 0.1 and 0.1000001 are 1e-7 apart, which is within the tolerance: the smaller one stays and
    // the other goes.
    QList<double> p = {0.3, 0.1, 0.1000001, 1.0};
    ASSERT_TRUE(tools->sortMergeParameters(p, tol));
    EXPECT_EQ(p, QList<double>({0.1, 0.3, 1.0}));
    // Plain sorting keeps both 0.2 entries. The list comparison takes -0.0 and 0.0 as equal, so
    // the sign of the zero is not checked here.
    p = {0.5, -0.0, 0.2, 0.2, 0.9};
    ASSERT_TRUE(tools->sortParameters(p));
    EXPECT_EQ(p, QList<double>({-0.0, 0.2, 0.2, 0.5, 0.9}));
    QList<double> none;
    ASSERT_TRUE(tools->addEndParameters(none));
    EXPECT_EQ(none, QList<double>({0.0, 1.0}));
    // Only the missing end is added, at the back and without sorting: {1, 0.5} becomes {1, 0.5,
    // 0}. A caller that needs ascending parameters has to sort afterwards.
    QList<double> ends = {1.0, 0.5};
    ASSERT_TRUE(tools->addEndParameters(ends));
    EXPECT_EQ(ends, QList<double>({1.0, 0.5, 0.0}));

    QList<int> i = {3, 1, 2, 1};
    ASSERT_TRUE(tools->sortIndices(i));
    EXPECT_EQ(i, QList<int>({1, 1, 2, 3}));
    QList<int> empty, one = {4};
    ASSERT_TRUE(tools->sortIndices(empty));
    ASSERT_TRUE(tools->sortIndices(one));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(one, QList<int>({4}));
    // Sorted, the list is 2, 2, 3, 5, 9. With a distance of 1.0 the second 2 and the 3 fall to the
    // first 2, and 5 and 9 are far enough away to stay.
    QList<int> close = {5, 2, 3, 2, 9};
    ASSERT_TRUE(tools->sortMergeIndices(close, 1.0));
    EXPECT_EQ(close, QList<int>({2, 5, 9}));
}

TEST_F(EfemToolsModel, StressConversionsAndPrincipalValues)
{
    // Components are in the order xx, yy, zz, xy. As a strain the last one is the engineering
    // shear, so the tensor gets 4 / 2 = 2 off the diagonal. The 2 x 2 tensor has no room for zz,
    // and the way back therefore returns 0 in place of 3.
    arma::vec v = {1, 2, 3, 4};
    arma::mat T;
    ASSERT_TRUE(tools->convertVoigtTensor(v, T, 4, "strain", true));
    EXPECT_TRUE(arma::approx_equal(T, arma::mat{{1, 2}, {2, 2}}, "absdiff", 0));
    arma::vec back;
    ASSERT_TRUE(tools->convertVoigtTensor(back, T, 4, "strain", false));
    expectVec(back, {1, 2, 0, 4}, 0, "back");
    // With six components the shears follow as xy, xz, yz: 4 goes to (0, 1), 5 to (0, 2) and 6 to
    // (1, 2). Stress shears are taken as they are, without the factor 1/2 of strains.
    arma::vec v6 = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(tools->convertVoigtTensor(v6, T, 6, "stress", true));
    EXPECT_TRUE(arma::approx_equal(T, arma::mat{{1, 4, 5}, {4, 2, 6}, {5, 6, 3}}, "absdiff", 0));

    arma::vec p(3);
    // In the plane the centre is (10 - 4) / 2 = 3 and the radius sqrt(7^2 + 5^2) = 8.602325,
    // giving 11.602325 and -5.602325. The middle slot is reserved for zz and not sorted in: the
    // next case keeps 5 there although it is the largest.
    ASSERT_TRUE(tools->principalValues2D({10, -4, 3, 5}, p));
    expectVec(p, {11.602325, 3, -5.602325}, 1e-6, "principal values");
    ASSERT_TRUE(tools->principalValues2D({1, 1, 5, 0}, p));
    expectVec(p, {1, 5, 1}, 0, "equal normal stresses");

    struct Case {
        arma::vec s;
        // Slot in the principal values: 0 for the larger in-plane value, 2 for the smaller. Slot 1
        // holds zz, which has no direction in the plane and is not asked for.
        int k;
        arma::vec u;
        const char* what;
    };
    const double h = std::sqrt(0.5);
    // The largest value of (10, -4, 3, 5) lies at atan(5 / 7) / 2.
    const double th = std::atan(5.0 / 7.0) / 2.0;
    const Case cases[] = {
        {{3, 1, 0, 0}, 0, {1, 0}, "xx largest"},
        {{3, 1, 0, 0}, 2, {0, 1}, "yy smallest"},
        {{0, 0, 0, 1}, 0, {h, h}, "pure shear, largest"},
        {{0, 0, 0, 1}, 2, {-h, h}, "pure shear, smallest"},
        {{0, 0, 0, -1}, 0, {-h, h}, "negative shear, largest"},
        {{10, -4, 3, 5}, 0, {std::cos(th), std::sin(th)}, "general"},
    };
    for (const Case& k : cases) {
        arma::vec pv(3), u(2);
        // The direction is worked out for given principal values, so these have to be computed
        // from the same stress first.
        tools->principalValues2D(k.s, pv);
        ASSERT_TRUE(tools->principalDirection2D(k.s, pv, k.k, u));
        // Equal up to the sign of the direction.
        const double sgn = u[0] * k.u[0] + u[1] * k.u[1] < 0 ? -1.0 : 1.0;
        expectVec(sgn * u, k.u, 1e-12, k.what);
        // The direction carries its principal value: u^T sigma u.
        const double along = k.s[0] * u[0] * u[0] + k.s[1] * u[1] * u[1] + 2 * k.s[3] * u[0] * u[1];
        EXPECT_NEAR(along, pv[arma::uword(k.k)], 1e-9) << k.what;
    }

    int inside = -1;
    // With a length of 1.0 a point 3 + tol away still counts as inside, so the length passed is
    // not itself the limit. Callers have to know this when they choose it.
    ASSERT_TRUE(tools->isWithinDistance({0, 0, 0}, {3 + tol, 0, 0}, 1.0, tol, inside));
    EXPECT_EQ(inside, 1) << "inclusive bound";
    ASSERT_TRUE(tools->isWithinDistance({0, 0, 0}, {0, 0, 3.01}, -1.0, tol, inside));
    EXPECT_EQ(inside, 0);
}

TEST_F(EfemToolsModel, Rotations)
{
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    // The rows are the new axes in old coordinates, and a tensor turns as R T R^T. For xx at 30
    // degrees: 0.75 * 10 + 0.25 * (-4) + 2 * 0.433013 * 5 = 10.830127. The transposed matrix would
    // turn the other way and change the sign of the shear part.
    const arma::mat R = {{c, s}, {-s, c}};
    arma::vec out;
    ASSERT_TRUE(tools->rotateStressVector({10, -4, 3, 5}, R, out));
    expectVec(out, {10.830127, -4.830127, 3, -3.562178}, 1e-6, "stress at 30 degrees");
    const double q = std::sqrt(0.5);
    // Engineering shear 2e-3 is tensor shear 1e-3, which at 45 degrees becomes normal strains of
    // plus and minus 1e-3. Without the halving they would come out twice as large.
    ASSERT_TRUE(tools->rotateStrainVector({0, 0, 0, 2e-3}, {{q, q}, {-q, q}}, out));
    expectVec(out, {1e-3, -1e-3, 0, 0}, 1e-15, "engineering shear at 45 degrees");
    ASSERT_TRUE(tools->rotateStressVector({1, 2, 3, 4}, arma::eye(2, 2), out));
    expectVec(out, {1, 2, 3, 4}, 0, "identity keeps zz");
    // Going there and back checks that the shear is halved on the way in and doubled on the way
    // out; a factor missing on one side would not cancel.
    arma::vec there, back;
    ASSERT_TRUE(tools->rotateStrainVector({1e-3, -2e-3, 5e-4, 3e-3}, R, there));
    ASSERT_TRUE(tools->rotateStrainVector(there, R.t(), back));
    expectVec(back, {1e-3, -2e-3, 5e-4, 3e-3}, 1e-18, "R then R^T");
    // 3D: a rotation about z leaves the yz, xz pair rotated and zz kept.
    const arma::mat R3 = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    ASSERT_TRUE(tools->rotateStressVector({10, -4, 3, 5, 0, 0}, R3, out));
    expectVec(out, {10.830127, -4.830127, 3, -3.562178, 0, 0}, 1e-6, "3D about z");
    EXPECT_FALSE(tools->rotateStressVector({1, 2}, R, out)) << "short vector";
}

// ---- Path points and segment location

class EfemToolsGrid : public EfemToolsModel
{
protected:
    // Replaces the square of the base fixture, whose SetUp is not called. Cells 0 to 2 form the
    // bottom row from left to right and cells 3 to 5 the top row, so (1.5, 1.5) lies in cell 4.
    // The element numbers expected below rest on this.
    void SetUp() override { loadMesh(gridWith("")); }
    // Collects the path points as column vectors; vectorise makes the result independent of the
    // row or column shape that pathPoint fills in.
    QList<arma::vec> pathOf(EfemFracture* f) const
    {
        QList<arma::vec> points;
        for (int i = 0; i < f->numPathPoints; ++i) {
            arma::mat p;
            f->pathPoint(p, i);
            points.append(arma::vec(arma::vectorise(p)));
        }
        return points;
    }
    void expectPath(EfemFracture* f, const QList<arma::vec>& want, const char* what) const
    {
        const QList<arma::vec> got = pathOf(f);
        // A fatal check, because the loop below indexes want with positions of got.
        ASSERT_EQ(got.size(), want.size()) << what;
        for (int i = 0; i < got.size(); ++i)
            expectVec(got[i], want[i], 1e-12, std::string(what) + " point " + std::to_string(i));
    }
};

TEST_F(EfemToolsGrid, FracturePathPointsAtEveryEdgeCrossingOnce)
{
    struct Case {
        std::vector<double> ends;
        QList<arma::vec> path;
        const char* what;
    };
    // The two ends stay first and last, and crossings go between them in path order. A point met
    // more than once is listed once: (1, 1) touches four cells, and an end lying on an edge is
    // also the crossing of that edge.
    const Case cases[] = {
        {{0.5, 0.5, 2.5, 0.5}, {{0.5, 0.5}, {1, 0.5}, {2, 0.5}, {2.5, 0.5}}, "across two edges"},
        {{0.2, 0.2, 0.8, 0.6}, {{0.2, 0.2}, {0.8, 0.6}}, "inside one cell"},
        {{0.5, 0.5, 2, 0.5}, {{0.5, 0.5}, {1, 0.5}, {2, 0.5}}, "ending on an edge"},
        {{0.5, 0.5, 1.5, 1.5}, {{0.5, 0.5}, {1, 1}, {1.5, 1.5}}, "through a node"},
        {{0, 1, 3, 1}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, "along a side"},
    };
    for (const Case& k : cases) {
        // Leaves the new fracture as the only one in the mesh, so no case sees the points of the
        // one before.
        m->clearNaturalFractures();
        EfemFracture* f = addFracture(k.ends);
        ASSERT_TRUE(tools->computeFracturePathPoints(m, f, tol)) << k.what;
        expectPath(f, k.path, k.what);
    }
    // One point makes no segment. The call is refused and no path point is left behind.
    EfemFracture* one = addFracture({0.5, 0.5});
    EXPECT_FALSE(tools->computeFracturePathPoints(m, one, tol));
    EXPECT_EQ(one->numPathPoints, 0);
}

TEST_F(EfemToolsGrid, SegmentsLocatedWithCodes)
{
    struct Case {
        arma::mat s;
        arma::vec want;
        const char* what;
    };
    // The result is the element, then a code for each end. 100 means inside; 1 to 4 the edge,
    // counted from 1 and starting at that node; -1 to -4 the corner. In cell 1 the left edge runs
    // from node 4 to node 1 and the right one from 2 to 3, hence {1, 4, 2} for a path straight
    // across.
    const Case cases[] = {
        {{{0.5, 0.5}, {1, 0.5}}, {0, 100, 2}, "inside to edge 1"},
        {{{1, 0.5}, {2, 0.5}}, {1, 4, 2}, "edge to edge"},
        {{{1, 0}, {1, 1}}, {0, -2, -3}, "along a common edge: smaller index"},
        {{{0, 0}, {0.5, 0.5}}, {0, -1, 100}, "from a corner"},
        {{{1, 1}, {2, 2}}, {4, -1, -3}, "corner to corner"},
    };
    for (const Case& k : cases) {
        arma::vec out;
        ASSERT_TRUE(tools->locateSegment(m, k.s, out, tol)) << k.what;
        expectVec(out, k.want, 0, k.what);
    }
    arma::vec out = {7, 7, 7};
    // The ends lie in cells 0 and 2, and no single element holds both. A segment must therefore be
    // split at the element edges before it is located.
    EXPECT_FALSE(tools->locateSegment(m, {{0.5, 0.5}, {2.5, 0.5}}, out, tol));
    EXPECT_TRUE(model.logged("Fracture segment (0.5, 0.5) - (2.5, 0.5) lies in no element.")) << model.log();
    expectVec(out, {7, 7, 7}, 0, "unwritten");

    EfemFracture* f = addFracture({0.5, 0.5, 2.5, 0.5});
    // This order is needed: the path points split the fracture at x = 1 and x = 2, and only the
    // three pieces (0.5 to 1, 1 to 2, 2 to 2.5) each lie in one element and can be given codes.
    ASSERT_TRUE(tools->computeFracturePathPoints(m, f, tol));
    ASSERT_TRUE(tools->computeElemCutPositions(m));
    ASSERT_EQ(f->elemCutPositions.size(), 3);
    expectVec(f->elemCutPositions[0], {0, 100, 2}, 0, "first");
    expectVec(f->elemCutPositions[1], {1, 4, 2}, 0, "second");
    expectVec(f->elemCutPositions[2], {2, 4, 100}, 0, "third");
    ASSERT_EQ(f->segments.size(), 3);
    EXPECT_TRUE(arma::approx_equal(f->segments[2], arma::mat(f->elemCutPositions[2]), "absdiff", 0));
    // Builds the table of enriched elements. Until then checkInvariants has nothing to compare the
    // cut positions with and returns early.
    ASSERT_TRUE(tools->collectEnrichedElements(m));
    checkInvariants();
}

TEST_F(EfemToolsModel, LocationInSlantedQuadsAndTriangles)
{
    // Quad (0,0), (2,0), (3,2), (0,1) and the triangle (2,0), (4,0), (3,2).
    loadMesh("coordinateDim = 2, useGhostNodes = true, nodeData = {{0,0},{2,0},{3,2},{0,1},{4,0}},"
             " cellData = {{ cellType = 'quad4', cellList = {{1,2,3,4}} }, { cellType = 'tri3', cellList = "
             "{{2,5,3}} }}");
    arma::vec out;
    // The midpoint of the slanted edge 1 lies in the quad's box, yet on its edge.
    ASSERT_TRUE(tools->locateSegment(m, {{1, 0.2}, {2.5, 1}}, out, tol));
    expectVec(out, {0, 100, 2}, 0, "slanted edge");
    // A segment ending inside the triangle is located in it.
    ASSERT_TRUE(tools->locateSegment(m, {{3, 1}, {2.5, 1}}, out, tol));
    expectVec(out, {1, 100, 3}, 0, "inside the triangle");
    // Inside the quad's box but outside the quad: not the quad.
    EXPECT_FALSE(tools->locateSegment(m, {{0.2, 1.5}, {0, 0.5}}, out, tol));
    // Within the tolerance of an edge line but not on it: not inside.
    ASSERT_TRUE(tools->locateSegment(m, {{1, 5e-7}, {1, 0}}, out, tol));
    expectVec(out, {0, 1, 1}, 0, "near the border counts on the edge");
}

TEST_F(EfemToolsModel, SidePolygonsOfACrackSegment)
{
    QList<arma::mat> out;
    // Each polygon starts with the two segment points and goes on along the cell border. The first
    // takes the segment as given and gets the part to its left, above y = 0.5; the second takes it
    // reversed and gets the part below. Both run counter-clockwise with points as columns, the
    // form polygonCentroid accepts.
    ASSERT_TRUE(tools->traceSidePolygons(m->cell(0), {{0, 0.5}, {1, 0.5}}, out, tol));
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(arma::approx_equal(out[0], arma::mat{{0, 1, 1, 0}, {0.5, 0.5, 1, 1}}, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(out[1], arma::mat{{1, 0, 0, 1}, {0.5, 0.5, 0, 0}}, "absdiff", 0));
    out.clear();
    // A first point on no edge: one full turn, then false.
    EXPECT_FALSE(tools->traceSidePolygons(m->cell(0), {{0.5, 0.5}, {1, 0.5}}, out, tol));
    // The second point is inside the cell this time: both ends have to lie on the border, not just
    // the first.
    EXPECT_FALSE(tools->traceSidePolygons(m->cell(0), {{0, 0.5}, {0.5, 0.5}}, out, tol));
}

// ---- Ghost nodes

TEST_F(EfemToolsModel, PathGhostNodesAfterExistingOnes)
{
    loadMesh(gridWith("{{9,9},{8,8},{7,7}}"));
    ASSERT_EQ(m->numGhostNodes(), 3);
    // Two fractures meeting at (1, 0.5); the first passes (1, 0.5) once.
    EfemFracture* a = addFracture({0.5, 0.5, 1, 0.5});
    EfemFracture* b = addFracture({1, 0.5, 1.5, 0.5});
    // A third fracture over a's points: their numbers, nothing new in cell 0.
    EfemFracture* c = addFracture({0.5, 0.5, 1, 0.5});
    for (EfemFracture* f : {a, b, c})
        ASSERT_TRUE(tools->computeFracturePathPoints(m, f, tol));
    ASSERT_TRUE(tools->computeElemCutPositions(m));
    ASSERT_TRUE(tools->collectEnrichedElements(m));
    // Must come after the path points, the cut positions and the enriched elements, since it turns
    // the located segments into nodes. The three fractures mention six points but only three
    // different ones, so numbering goes on from the three declared nodes with 3, 4 and 5.
    ASSERT_TRUE(tools->createPathGhostNodes(m));
    ASSERT_EQ(m->numGhostNodes(), 6);
    expectVec(ghost(0), {9, 9}, 0, "old 0");
    expectVec(ghost(2), {7, 7}, 0, "old 2");
    expectVec(ghost(3), {0.5, 0.5}, 0, "new 3");
    expectVec(ghost(4), {1, 0.5}, 0, "shared point");
    expectVec(ghost(5), {1.5, 0.5}, 0, "new 5");
    ASSERT_EQ(a->numCrackPaths(), 1);
    ASSERT_EQ(b->numCrackPaths(), 1);
    // A crack path is the element followed by the ghost references of its points. Both paths name
    // ghost 4 for (1, 0.5), which is what joins the two fractures.
    expectVec(a->crackPaths[0], {0, EfemTools::ghostRef(3), EfemTools::ghostRef(4)}, 0, "a");
    expectVec(b->crackPaths[0], {1, EfemTools::ghostRef(4), EfemTools::ghostRef(5)}, 0, "b");
    // Cell 0 holds ghosts 3 and 4, cell 1 ghosts 4 and 5.
    ASSERT_EQ(m->cell(0)->numGhostNodes(), 2);
    // Ghost nodes follow a cell's own nodes: a quad has local nodes 0 to 3, so its first ghost is
    // found at 4 and its second at 5.
    EXPECT_EQ(m->cell(0)->nodeIndex(4), OvMesh::setGhostFlag(3));
    EXPECT_EQ(m->cell(1)->nodeIndex(5), OvMesh::setGhostFlag(5));
    expectVec(c->crackPaths[0], a->crackPaths[0], 0, "c repeats a");
    checkInvariants();
}

TEST_F(EfemToolsModel, PathGhostNodesRefuseAMissingElement)
{
    EfemFracture* f = addFracture({0.2, 0.5, 0.8, 0.5});
    ASSERT_TRUE(tools->computeFracturePathPoints(m, f, tol));
    // The mesh has a single element, number 0, so 5 does not exist. Messages count from 1, which
    // makes this element 6 of fracture 1.
    f->appendElemCutPos(arma::vec{5, 100, 100}, true);
    EXPECT_FALSE(tools->createPathGhostNodes(m));
    EXPECT_TRUE(model.logged("A crack path of fracture 1 names element 6, which does not exist.")) << model.log();
    // More cut positions than segments is refused, not read past.
    f->elemCutPositions.append(arma::vec{0, 100, 100});
    f->crackPaths.clear();
    EXPECT_FALSE(tools->createPathGhostNodes(m));
    EXPECT_TRUE(model.logged("Fracture 1 has more element cut positions than path segments.")) << model.log();
}

class EfemToolsHex : public EfemToolsModel
{
protected:
    // Two unit hex8 cells along x; ghost nodes declared by the caller.
    void SetUp() override
    {
        // Both declared ghost nodes start at the origin, a place no expected crack point uses, so
        // their coordinates show whether a call has placed them.
        loadMesh("coordinateDim = 3, useGhostNodes = true,"
                 " nodeData = {{0,0,0},{1,0,0},{2,0,0},{0,1,0},{1,1,0},{2,1,0},"
                 "{0,0,1},{1,0,1},{2,0,1},{0,1,1},{1,1,1},{2,1,1}},"
                 " ghostData = {{0,0,0},{0,0,0}},"
                 " cellData = {{ cellType = 'hex8', cellList = {{1,2,5,4,7,8,11,10},{2,3,6,5,8,9,12,11}} }}");
    }
    arma::vec ghost3(int g) const
    {
        std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
        const double* p = x->valueAt(OvMesh::setGhostFlag(g), nullptr);
        return {p[0], p[1], p[2]};
    }
};

TEST_F(EfemToolsHex, CrackGhostNodesTakeTheirOwnPointsCoordinates)
{
    ASSERT_EQ(tools->dimension(), 3);
    // Fracture A in cell 0 names 0, 1, 2; fracture B in cell 1 names 2, 3, 4.
    // Each lists its points in first-mention order, B the shared node 2's
    // too, as the fracture data of a model file gives them: told by the
    // list's length, node 2's point of B is passed over.
    EfemFracture* a = addFracture({0.5, 0, 0.5, 0.5, 1, 0.5, 1, 0.5, 0.5}, 3);
    EfemFracture* b = addFracture({1, 0.5, 0.5, 1.5, 0, 0.5, 1.5, 1, 0.5}, 3);
    a->addPathPoints({{0.5, 0, 0.5}, {0.5, 1, 0.5}, {1, 0.5, 0.5}}, true);
    b->addPathPoints({{1, 0.5, 0.5}, {1.5, 0, 0.5}, {1.5, 1, 0.5}}, true);
    // The cell comes first, then three references for a triangular piece. First mention decides
    // the numbering: 0, 1 and 2 take A's points in order, and of B's nodes only 3 and 4 are new.
    a->appendCrackPath({0, EfemTools::ghostRef(0), EfemTools::ghostRef(1), EfemTools::ghostRef(2)}, true);
    b->appendCrackPath({1, EfemTools::ghostRef(2), EfemTools::ghostRef(3), EfemTools::ghostRef(4)}, true);
    ASSERT_TRUE(tools->createCrackGhostNodes(m));
    // The two declared nodes are used, three added.
    ASSERT_EQ(m->numGhostNodes(), 5);
    expectVec(ghost3(0), {0.5, 0, 0.5}, 0, "0");
    expectVec(ghost3(1), {0.5, 1, 0.5}, 0, "1");
    expectVec(ghost3(2), {1, 0.5, 0.5}, 0, "shared 2");
    expectVec(ghost3(3), {1.5, 0, 0.5}, 0, "3: B's own second point");
    expectVec(ghost3(4), {1.5, 1, 0.5}, 0, "4: B's own third point");
    EXPECT_EQ(m->cell(0)->numGhostNodes(), 3);
    EXPECT_EQ(m->cell(1)->numGhostNodes(), 3);
    for (int e : {0, 1}) {
        const EfemEnrichedElementData* d = m->enrichedData(m->element(e));
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->cutPoints.size(), 1);
        // Fracture A has index 0 and cuts cell 0, B has index 1 and cuts cell 1, so the element
        // number serves as the expected fracture index too.
        EXPECT_EQ(d->cutPoints[0][0], double(e)) << "fracture index";
        ASSERT_EQ(d->fractureSegments.size(), 1);
    }
    EXPECT_EQ(a->savedCrackPaths.size(), 1);
    checkInvariants();
}

TEST_F(EfemToolsHex, ALaterFractureListsOnlyTheNodesNoEarlierOneNamed)
{
    // B shares node 2 with A and lists only the points of its own nodes 3
    // and 4; listing node 2's point again (as fracture data of a model file
    // does, above) reads the same.
    EfemFracture* a = addFracture({0, 0, 0}, 3);
    EfemFracture* b = addFracture({0, 0, 0}, 3);
    a->addPathPoints({{0.5, 0, 0.5}, {0.5, 1, 0.5}, {1, 0.5, 0.5}}, true);
    // B names three nodes but gives two points, exactly as many as it has new nodes, so its first
    // point belongs to node 3. Had it given three, the first would have belonged to node 2 and
    // been skipped.
    b->addPathPoints({{1.5, 0, 0.5}, {1.5, 1, 0.5}}, true);
    a->appendCrackPath({0, EfemTools::ghostRef(0), EfemTools::ghostRef(1), EfemTools::ghostRef(2)}, true);
    b->appendCrackPath({1, EfemTools::ghostRef(2), EfemTools::ghostRef(3), EfemTools::ghostRef(4)}, true);
    ASSERT_TRUE(tools->createCrackGhostNodes(m)) << model.log();
    ASSERT_EQ(m->numGhostNodes(), 5);
    expectVec(ghost3(2), {1, 0.5, 0.5}, 0, "shared 2 keeps A's point");
    expectVec(ghost3(3), {1.5, 0, 0.5}, 0, "3: B's first point");
    expectVec(ghost3(4), {1.5, 1, 0.5}, 0, "4: B's second point");
    checkInvariants();
}

TEST_F(EfemToolsHex, CrackNodesThePointsCannotPlaceAreRefused)
{
    struct Case {
        const char* what;
        std::vector<arma::vec> points;
        std::vector<int> nodes;
        const char* message;
    };
    // In the first case nodes 2, 3 and 4 are all new, against two points. In the second the new
    // nodes are 2 and 5, two of them, but with two declared nodes these could only be numbered 2
    // and 3; node 5, reported as 6, would be out of range.
    const Case cases[] = {
        {"too few points", {{0.5, 0, 0.5}, {0.5, 1, 0.5}}, {2, 3, 4},
         "Fracture 1 names 3 new crack nodes but has 2 points."},
        // Nodes 0, 1 declared; 2 and 5 new: nodes 3 and 4 would be missing.
        {"a gap", {{0.5, 0, 0.5}, {0.5, 1, 0.5}, {1, 0.5, 0.5}}, {0, 2, 5},
         "The crack paths name ghost node 6 but only 2 new ghost nodes: number crack points without gaps."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reloads the mesh, so the fracture of the previous case is gone and its refusal cannot be
        // taken for this one's.
        SetUp();
        EfemFracture* f = addFracture({0, 0, 0}, 3);
        f->addPathPoints(QList<arma::vec>(c.points.begin(), c.points.end()), true);
        // Component 0 stays 0, the element. The loop fills components 1 to 3 with the ghost
        // references.
        arma::vec path = {0, 0, 0, 0};
        for (size_t k = 0; k < c.nodes.size(); ++k)
            path[arma::uword(k + 1)] = EfemTools::ghostRef(c.nodes[k]);
        f->appendCrackPath(path, true);
        EXPECT_FALSE(tools->createCrackGhostNodes(m));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
        EXPECT_EQ(m->numGhostNodes(), 2) << "refused before any ghost node is added";
    }
}

TEST_F(EfemToolsHex, SurfaceFrameFromTwoTangents)
{
    arma::mat R(3, 3, arma::fill::zeros);
    // Row 0 is the first tangent at unit length. The second need not be perpendicular to it: (2,
    // 0, 0) x (1, 3, 0) = (0, 0, 6) gives the normal e_z, and row 1 completes the frame as e_z x
    // e_x = e_y.
    tools->rotationFromVector(nullptr, {{2, 0, 0}, {1, 3, 0}}, R);
    EXPECT_TRUE(arma::approx_equal(R, arma::mat(arma::eye(3, 3)), "absdiff", 1e-15)) << R;
    tools->rotationFromVector(nullptr, {{0, 0, 5}, {0, 1, 0}}, R);
    // Row 0 along the first tangent, row 2 the unit normal a x c.
    EXPECT_TRUE(arma::approx_equal(R, arma::mat{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, "absdiff", 1e-15)) << R;
}

TEST_F(EfemToolsHex, NeighbourCellsKeepTheirLevelsIn3D)
{
    addFracture({0, 0, 0}, 3);
    addFracture({0, 0, 0}, 3);
    // Fracture 0 cuts cell 0 and fracture 1 cuts cell 1. The cells share a face, which in 2D would
    // push the second fracture to level 2; here both stay at level 1.
    for (int e : {0, 1}) {
        EfemElement* element = m->element(e);
        m->createEnrichedData(element);
        m->enrichedData(element)->appendCutPoint({double(e), 0, 1, 0}, true);
        m->addFracturedElements({arma::vec{double(e), 1}});
    }
    ASSERT_TRUE(tools->assignFractureLevels(m)) << model.log();
    // A level record is the pair of fracture index and level, so component 1 is the level. With
    // level 1 as the highest, a1 is the only variable, and it has three components like the mesh.
    EXPECT_EQ(m->enrichedData(m->element(1))->elementMatrices[0][1], 1.0);
    EXPECT_EQ(stateVars(m), QStringList({"a1"}));
    EXPECT_EQ(model.data()->modelData()->stateVars().value("a1")->info()->size(), 3);
}

TEST_F(EfemToolsHex, CrackPathsNamingDeclaredGhostNodesAddNone)
{
    EfemFracture* a = addFracture({0, 0, 0}, 3);
    a->addPathPoints({{0.5, 0.2, 0.5}, {0.5, 0.8, 0.5}}, true);
    // The first mentions are node 1, then node 0, so node 1 takes the first point and node 0 the
    // second. The repeated node 1 takes none, and two points are enough for three references.
    a->appendCrackPath({0, EfemTools::ghostRef(1), EfemTools::ghostRef(0), EfemTools::ghostRef(1)}, true);
    ASSERT_TRUE(tools->createCrackGhostNodes(m));
    EXPECT_EQ(m->numGhostNodes(), 2);
    expectVec(ghost3(1), {0.5, 0.2, 0.5}, 0, "first mention first point");
    expectVec(ghost3(0), {0.5, 0.8, 0.5}, 0, "second");
    // Sorted, each once.
    ASSERT_EQ(m->cell(0)->numGhostNodes(), 2);
    EXPECT_EQ(m->cell(0)->nodeIndex(8), OvMesh::setGhostFlag(0));
    EXPECT_EQ(m->cell(0)->nodeIndex(9), OvMesh::setGhostFlag(1));
    checkInvariants();
}

// ---- Side values

class EfemToolsSides : public EfemToolsModel
{
protected:
    // Square cut by fracture 0 along y = 0.5 (left to right) and fracture 1
    // along x = 0.5 (bottom to top), ghost nodes 0-3.
    void SetUp() override
    {
        loadMesh("coordinateDim = 2, useGhostNodes = true, nodeData = {{0,0},{1,0},{1,1},{0,1}},"
                 " ghostData = {{0,0.5},{1,0.5},{0.5,0},{0.5,1}},"
                 " cellData = {{ cellType = 'quad4', cellList = {{1,2,3,4}} }}");
        EfemElement* e = m->element(0);
        ASSERT_TRUE(m->createEnrichedData(e));
        // Halves below and above y = 0.5: eight points in the enriched rule.
        ASSERT_EQ(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, {{-1, 1, 1, -1}, {-1, -1, 0, 0}}), 0), 0);
        ASSERT_EQ(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, {{-1, 1, 1, -1}, {0, 0, 1, 1}}), 0), 1);
        d = m->enrichedData(e);
        // Fracture index, then start and end ghost node. Their order matters, because the side is
        // judged from the direction of the cut: swapping the ends would swap +1 and -1.
        d->appendCutPoint({0, 0, 1}, true);
        d->appendCutPoint({1, 2, 3}, true);
    }
    EfemEnrichedElementData* d = nullptr;
};

TEST_F(EfemToolsSides, NodeSidesWithoutJunctions)
{
    ASSERT_TRUE(tools->fillElementNodeLists(m, 0));
    // Left of (0,0.5) -> (1,0.5) is y > 0.5; left of (0.5,0) -> (0.5,1) is x < 0.5.
    EXPECT_EQ(d->nodeLists, QList<QList<int>>({{-1, 1}, {-1, -1}, {1, -1}, {1, 1}}));
    ASSERT_EQ(d->fractureNodeLists.size(), 8) << "one per point of the rule";
    // The lower half's first point (0.21, 0.11), the upper half's last (0.79, 0.89).
    EXPECT_EQ(d->fractureNodeLists[0], QList<QList<int>>({{-1, 1}}));
    EXPECT_EQ(d->fractureNodeLists[7], QList<QList<int>>({{1, -1}}));
    checkInvariants();
    // A node on the crack line is on the +1 side.
    arma::vec side;
    arma::mat cut = {{0, 0.5}, {1, 0.5}};
    tools->pointSide({0.3, 0.5}, cut, side);
    EXPECT_EQ(side[0], 1.0);
    // The side test has no tolerance: 1e-12 below the line is already the other side.
    tools->pointSide({0.3, 0.5 - 1e-12}, cut, side);
    EXPECT_EQ(side[0], -1.0);
}

TEST_F(EfemToolsSides, JunctionRuleZeroesTheBranchOnOneSide)
{
    struct Case {
        double flag;
        QList<QList<int>> nodes;
        const char* what;
    };
    // The record names the main fracture, the branch and a flag. With flag 1 the branch value
    // becomes 0 for nodes on the +1 side of the main fracture, with flag 0 for those on its -1
    // side. Node (1, 1) has {1, -1} without a junction and {1, 0} with flag 1.
    const Case cases[] = {
        {1, {{-1, 1}, {-1, -1}, {1, 0}, {1, 0}}, "flag 1: above the main fracture"},
        {0, {{-1, 0}, {-1, 0}, {1, -1}, {1, 1}}, "flag 0: below the main fracture"},
    };
    for (const Case& k : cases) {
        // Junction records pile up with each append, so the one of the previous case has to go
        // first or both flags would apply.
        d->elementCutPositions.clear();
        d->nodeLists.clear();
        d->appendElementCutPosition(arma::mat{0, 1, k.flag}.t(), true);
        ASSERT_TRUE(tools->fillElementNodeLists(m, 0));
        EXPECT_EQ(d->nodeLists, k.nodes) << k.what;
    }
    // A junction naming a fracture without a cut here changes nothing.
    d->elementCutPositions.clear();
    d->appendElementCutPosition(arma::mat{0, 7, 1}.t(), true);
    ASSERT_TRUE(tools->fillElementNodeLists(m, 0));
    EXPECT_EQ(d->nodeLists, QList<QList<int>>({{-1, 1}, {-1, -1}, {1, -1}, {1, 1}}));
}

TEST_F(EfemToolsSides, SegmentFacesAndRepeatedCalls)
{
    // A segment of fracture 0 between ghost nodes 0 and 1, that is from (0, 0.5) to (1, 0.5). The
    // segment lists are filled for these records, one entry per segment.
    d->appendFractureSegment(arma::mat{0, 0, 1}.t(), true);
    ASSERT_TRUE(tools->fillElementNodeLists(m, 0));
    ASSERT_EQ(d->topNodeLists.size(), 1);
    ASSERT_EQ(d->bottomNodeLists.size(), 1);
    // Beside the midpoint (0.5, 0.5): top above, bottom below; on fracture 1's line (+1).
    EXPECT_EQ(d->topNodeLists[0], QList<QList<int>>({{1, 1}}));
    EXPECT_EQ(d->bottomNodeLists[0], QList<QList<int>>({{-1, 1}}));
    // A second call replaces the node table and doubles the other lists.
    ASSERT_TRUE(tools->fillElementNodeLists(m, 0));
    EXPECT_EQ(d->nodeLists.size(), 4);
    EXPECT_EQ(d->fractureNodeLists.size(), 16);
    EXPECT_EQ(d->topNodeLists.size(), 2);
    EXPECT_EQ(d->bottomNodeLists.size(), 2);

    arma::vec x = {0, 0};
    // x is only an output here: the midpoint (1, 0) moved by 1e-8 across the segment. That is far
    // below the geometric tolerance but enough for a side test that has none.
    ASSERT_TRUE(tools->pointBesideFracture(m->cell(0), {{0, 0}, {2, 0}}, x, 1));
    expectVec(x, {1, 1e-8}, 1e-20, "left of the direction for side 1");
    ASSERT_TRUE(tools->pointBesideFracture(m->cell(0), {{0, 0}, {2, 0}}, x, -1));
    expectVec(x, {1, -1e-8}, 1e-20, "side -1");
}

TEST_F(EfemToolsGrid, ElementIndicesOutsideTheMeshAreRefused)
{
    // The grid has elements 0 to 5, so 6 is the first index past the end; the message counts from
    // 1 and says 7.
    addFracture({0, 0})->appendElemCutPos({6, 1, 2}, true);
    EXPECT_FALSE(tools->collectEnrichedElements(m));
    EXPECT_TRUE(model.logged("Element 7 is not in the enriched mesh.")) << model.log();
    EXPECT_FALSE(tools->fillElementNodeLists(m, -1));
    // This puts the bad index into the table of enriched elements itself. Both level functions
    // read the table and have to refuse it.
    m->addFracturedElements({arma::vec{9, 1}});
    EXPECT_FALSE(tools->assignFractureLevels(m));
    EXPECT_FALSE(tools->storeFractureLevels(m, 1, {}));
}

TEST_F(EfemToolsGrid, EnrichedElementTableCountsCutsOfAllFractures)
{
    EfemFracture* a = addFracture({0, 0});
    EfemFracture* b = addFracture({0, 0});
    a->appendElemCutPos({0, 1, 2}, true);
    a->appendElemCutPos({1, 4, 2}, true);
    b->appendElemCutPos({1, 1, 3}, true);
    // A leftover row for an element without cuts: collecting must rebuild the table, not add to
    // it.
    m->addFracturedElements({arma::vec{5, 9}});
    ASSERT_TRUE(tools->collectEnrichedElements(m));
    ASSERT_EQ(m->numFracturedElements(), 2) << "previous rows removed";
    expectVec(m->fracturedElement(0), {0, 1}, 0, "row 0");
    expectVec(m->fracturedElement(1), {1, 2}, 0, "two fractures in one element");
    int count = 0;
    // The same count is kept in the element's own data, and the two have to agree.
    m->enrichedData(m->element(1))->cutPointCount(count, 0);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(m->element(2)->isEnriched());
    checkInvariants();
    m->clearNaturalFractures();
    ASSERT_TRUE(tools->collectEnrichedElements(m));
    EXPECT_EQ(m->numFracturedElements(), 0);
}

TEST_F(EfemToolsGrid, TipRegionTakesPointsWithinTheRadiusAheadOfTheTip)
{
    ASSERT_GE(m->addGhostNodes(2), 0);
    std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
    const double a[] = {0, 0.5}, b[] = {1, 0.5};
    x->setValue(OvMesh::setGhostFlag(0), a);
    x->setValue(OvMesh::setGhostFlag(1), b);
    // The radius is one of the options passed at construction, so the test needs a toolbox of its
    // own instead of the fixture's.
    EfemSolverOptions o;
    o.radius = 0.8;
    EfemTools t(m, o, model.data(), {}, log);
    QList<arma::mat> out;
    // The path runs in element 0 from ghost 0 to ghost 1, so the tip is (1, 0.5) and points along
    // +x. The plain numbers 0 and 1 are accepted as ghost nodes without the flag.
    ASSERT_TRUE(t.collectTipRegionElements(m, {0, 0, 1}, out));
    // Points at 0.5 -+ 0.289 from the cell edges: cell 1's left column
    // (x = 1.211) lies 0.29 ahead; its right column (1.789) within 0.8 only
    // for y = 0.211, 0.789 (distance 0.84): not taken. Cell 4's left column
    // (1.211, 1.211): distance 0.74.
    ASSERT_EQ(out.size(), 2);
    expectVec(out[0], {1, 0, 2}, 0, "cell 1");
    expectVec(out[1], {4, 0}, 0, "cell 4");
}

}  // namespace

// ---- Enrichment levels and their dof state variables

namespace {

class EfemToolsLevels : public EfemToolsGrid
{
protected:
    // Cut-point records naming the fractures, one per fracture, in element e.
    EfemEnrichedElementData* cut(int e, const QList<int>& fractures)
    {
        EfemElement* element = m->element(e);
        m->createEnrichedData(element);
        EfemEnrichedElementData* d = m->enrichedData(element);
        for (int f : fractures)
            d->appendCutPoint({double(f), 0, 1}, true);
        m->addFracturedElements({arma::vec{double(e), double(fractures.size())}});
        d->setCutPointCount(fractures.size(), 0);
        return d;
    }
    // Flattens the records into pairs of fracture and level: {0, 1, 1, 2} reads as fracture 0 at
    // level 1 and fracture 1 at level 2.
    QList<double> levelsOf(int e) const
    {
        QList<double> out;
        for (const arma::mat& r : m->enrichedData(m->element(e))->elementMatrices)
            out << r[0] << r[1];
        return out;
    }
};

TEST_F(EfemToolsLevels, ThreeFracturesInOneElementTakeOneTwoThree)
{
    for (int f = 0; f < 3; ++f)
        addFracture({0, 0});
    cut(0, {0, 1, 2});
    ASSERT_TRUE(tools->assignFractureLevels(m)) << model.log();
    EXPECT_EQ(levelsOf(0), QList<double>({0, 1, 1, 2, 2, 3}));
    // The flag marks fractures raised above level 1. Fracture 0 comes first and keeps level 1, so
    // it stays unmarked.
    EXPECT_FALSE(m->naturalFractures()[0]->geometryChanged);
    EXPECT_TRUE(m->naturalFractures()[1]->geometryChanged && m->naturalFractures()[2]->geometryChanged);
    // No physics: mechanic variables of every level, vectors of the mesh dimension.
    EXPECT_EQ(stateVars(m), QStringList({"a1", "a2", "a3"}));
    const OvStateVar* a2 = model.data()->modelData()->stateVars().value("a2");
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->groupName(), "mechanic");
    EXPECT_EQ(a2->info()->size(), 2);
    EXPECT_EQ(a2->info()->description(), "Enriched DOF2");
    checkInvariants();
}

TEST_F(EfemToolsLevels, NodeNeighboursTakeDifferentLevelsOnlyIn2D)
{
    addFracture({0, 0});
    addFracture({0, 0});
    // Cells 0 and 4 share the node (1, 1) only.
    cut(0, {0});
    cut(4, {1});
    ASSERT_TRUE(tools->assignFractureLevels(m)) << model.log();
    EXPECT_EQ(levelsOf(0), QList<double>({0, 1}));
    EXPECT_EQ(levelsOf(4), QList<double>({1, 2}));
    // A fracture cutting an element twice raises nothing.
    m->clearFracturedElements();
    m->clearEnrichedData();
    for (EfemFracture* f : m->naturalFractures())
        f->geometryChanged = false;
    // Both cut points belong to fracture 0, so there are two records with the same level and no
    // conflict to solve.
    cut(2, {0, 0});
    ASSERT_TRUE(tools->assignFractureLevels(m));
    EXPECT_EQ(levelsOf(2), QList<double>({0, 1, 0, 1}));
    EXPECT_FALSE(m->naturalFractures()[0]->geometryChanged);
}

TEST_F(EfemToolsLevels, StoredLevelsCountsAndNames)
{
    addFracture({0, 0});
    addFracture({0, 0});
    cut(1, {1, 0, 5});
    // The list holds pairs of fracture and level. Records are written in the order of the
    // element's cut points, which is 1, 0, 5: fracture 1 comes first, and fracture 5 gets no
    // record.
    ASSERT_TRUE(tools->storeFractureLevels(m, 2, {arma::vec{0, 1}, arma::vec{1, 2}}));
    EXPECT_EQ(levelsOf(1), QList<double>({1, 2, 0, 1})) << "no record without a table entry";
    ASSERT_EQ(m->numEnrichedDofCounts(), 1);
    EXPECT_EQ(m->enrichedDofCount(0), 3);
    ASSERT_TRUE(tools->setEnrichedDofNames(m, "PlaneStrain"));
    // The three names match the count of 3 stored by the call before. The first one is the bare
    // letter; later ones carry their number.
    ASSERT_EQ(m->numEnrichedDofNames(), 3);
    EXPECT_EQ(m->enrichedDofName(0), "a");
    EXPECT_EQ(m->enrichedDofName(2), "a3");
    int out = 0;
    // The coupled form replaces the stored count, 7 instead of 3, and reports 6 through its output
    // argument.
    ASSERT_TRUE(tools->storeFractureLevelsCoupled(m, 2, out, {arma::vec{0, 1}, arma::vec{1, 2}}));
    EXPECT_EQ(m->enrichedDofCount(0), 7);
    EXPECT_EQ(out, 6);
}

TEST_F(EfemToolsLevels, NoPhysicsGivesMechanicVariablesFromLevelOne)
{
    ASSERT_TRUE(tools->addEnrichedDofStateVars(m, 0, QString()));
    EXPECT_TRUE(stateVars(m).isEmpty());
    ASSERT_TRUE(tools->addEnrichedDofStateVars(m, 2, QString()));
    EXPECT_EQ(stateVars(m), QStringList({"a1", "a2"})) << "never a0";
    // Existing levels are counted from the variables that exist.
    ASSERT_TRUE(tools->addEnrichedDofStateVars(m, 2, QString()));
    EXPECT_EQ(stateVars(m).size(), 2);
}

TEST_F(EfemToolsModel, HydroMechanicLevelsAddPressureVariablesAfterTheMechanicOnes)
{
    ASSERT_TRUE(load(model, "StateVar{ id = 'a1', dim = 2 }\n" + mesh("e", "Efem.mesh", "stateVars = {'a1'}, " + square)))
        << model.log();
    // Rebuilt by hand, because loadMesh has no place for a StateVar block ahead of the mesh. The
    // toolbox from SetUp was made for the earlier mesh and must not be used after this load.
    m = efem();
    tools = std::make_unique<EfemTools>(m, EfemSolverOptions(), model.data(), QList<OvpFemPhysics*>(), log);
    // a1 exists already, so level 1 counts as done. Levels 2 and 3 bring a2 and a3 and then the
    // pressures Pa2 and Pa3; there is no Pa1.
    ASSERT_TRUE(tools->addEnrichedDofStateVars(m, 3, "HydroMechanic"));
    EXPECT_EQ(stateVars(m), QStringList({"a1", "a2", "a3", "Pa2", "Pa3"}));
    const auto& vars = model.data()->modelData()->stateVars();
    // The number in the description counts the variables added by this call, not the level: a3 is
    // the second new one and Pa2 the first new pressure.
    EXPECT_EQ(vars.value("a3")->info()->description(), "Enriched DOF2");
    EXPECT_EQ(vars.value("Pa2")->info()->description(), "Enriched DOF1");
    EXPECT_EQ(vars.value("Pa3")->groupName(), "hydraulic");
    EXPECT_EQ(vars.value("Pa3")->info()->size(), 1);
    EXPECT_EQ(vars.value("Pa3")->info()->unit().name(), "kPa");
}

TEST_F(EfemToolsModel, DofLimitIsReportedWithTheRefusedVariable)
{
    // T takes one dof; a1 .. a31 take 62; a32 would pass 64.
    EXPECT_FALSE(tools->addEnrichedDofStateVars(m, 40, QString()));
    EXPECT_TRUE(model.logged("Error adding state var a32 to the model.")) << model.log();
    EXPECT_TRUE(model.logged("didn't passed the limit of 64 degrees of freedom per node.")) << model.log();
    EXPECT_TRUE(stateVars(m).contains("a31"));
    EXPECT_FALSE(stateVars(m).contains("a32"));
}

// The post-processing form: fractures that crossed new elements.
class EfemPosLevels : public EfemToolsLevels
{
protected:
    std::unique_ptr<EfemPos> pos()
    {
        return std::make_unique<EfemPos>(m, EfemSolverOptions(), model.data(), QList<OvpFemPhysics*>(), log);
    }
    // Appends one pair of fracture and level to an element, as an earlier step would have left it.
    // The element's enriched data has to exist, so cut comes first.
    void record(int e, int f, int level) { m->enrichedData(m->element(e))->appendElementMatrix(arma::vec{double(f), double(level)}); }
};

TEST_F(EfemPosLevels, NoNewCrossingChangesNothing)
{
    // No cut elements are added to the fracture, so nothing counts as newly crossed. The call then
    // leaves the records alone and does not even add variables for the level in use.
    addFracture({0, 0})->appendCrackPath({0, 0, 1}, true);
    cut(0, {0});
    record(0, 0, 1);
    ASSERT_TRUE(pos()->updateEnrichedDofStateVars(m));
    EXPECT_EQ(levelsOf(0), QList<double>({0, 1}));
    EXPECT_TRUE(stateVars(m).isEmpty());
}

TEST_F(EfemPosLevels, AFractureKeepsItsLevelWhereItIsFree)
{
    EfemFracture* f = addFracture({0, 0});
    f->appendCrackPath({0, 0, 1}, true);
    f->appendCrackPath({1, 1, 2}, true);
    cut(0, {0});
    record(0, 0, 2);
    cut(1, {0});
    // Marks cell 1 as newly entered. The cell has a cut point but no level record; the call has to
    // write it, and takes level 2 from the fracture's record in cell 0.
    f->appendCutElements({1});
    ASSERT_TRUE(pos()->updateEnrichedDofStateVars(m));
    EXPECT_EQ(levelsOf(1), QList<double>({0, 2}));
    EXPECT_FALSE(f->geometryChanged);
    EXPECT_EQ(levelsOf(0), QList<double>({0, 2}));
    // The variables run from level 1 up to the highest one in use, so a1 is created although no
    // record here has level 1.
    EXPECT_EQ(stateVars(m), QStringList({"a1", "a2"}));
}

TEST_F(EfemPosLevels, MeetingAtTheSameLevelRaisesAndRewritesOlderRecords)
{
    // Fracture 0 already cuts cell 1 at level 1; fracture 1 (level 1 in
    // cell 2) now enters cell 1.
    EfemFracture* a = addFracture({0, 0});
    EfemFracture* b = addFracture({0, 0});
    a->appendCrackPath({1, 0, 1}, true);
    b->appendCrackPath({2, 2, 3}, true);
    b->appendCrackPath({1, 3, 4}, true);
    // Cell 1 has cut points of both fractures but a record only for fracture 0, so the level of
    // fracture 1 in it is still to be decided.
    cut(1, {0, 1});
    record(1, 0, 1);
    cut(2, {1});
    record(2, 1, 1);
    b->appendCutElements({1});
    ASSERT_TRUE(pos()->updateEnrichedDofStateVars(m));
    // Level 1 is taken in cell 1, so fracture 1 gets level 2 there. A fracture has one level along
    // its whole path, which is why its older record in cell 2 has to follow.
    EXPECT_EQ(levelsOf(1), QList<double>({0, 1, 1, 2}));
    EXPECT_EQ(levelsOf(2), QList<double>({1, 2})) << "older record rewritten";
    EXPECT_TRUE(b->geometryChanged);
    EXPECT_FALSE(a->geometryChanged);
    EXPECT_EQ(stateVars(m), QStringList({"a1", "a2"}));
}

TEST_F(EfemToolsGrid, ZonePointsOfTheCellsAroundAnElement)
{
    QList<arma::mat> out;
    // A zone over the whole mesh: every point of each neighbour, once per
    // shared edge-start node; never the element itself.
    ASSERT_TRUE(tools->collectZonePoints(m, {{-1, -1}, {4, -1}, {4, 3}, {-1, 3}}, out, {0}));
    // Cell 1 shares the nodes (1, 0) and (1, 1) with cell 0, cell 3 shares (0, 1) and (1, 1), and
    // cell 4 only (1, 1): hence twice, twice and once. Each entry holds the cell and its four
    // point indices, five values.
    QList<int> ids;
    for (const arma::mat& c : out) {
        ids.append(int(c[0]));
        EXPECT_EQ(c.n_elem, 5u);
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, QList<int>({1, 1, 3, 3, 4}));
    out.clear();
    // Of all points in the neighbours only cell 1's first lies in this zone. The entry still
    // appears twice, once through each shared node.
    ASSERT_TRUE(tools->collectZonePoints(m, {{1, 0}, {1.5, 0}, {1.5, 0.5}, {1, 0.5}}, out, {0}));
    ASSERT_EQ(out.size(), 2) << "cell 1 through two nodes";
    expectVec(out[0], {1, 0}, 0, "the point (1.21, 0.21)");
}

// Fracture 0 along y = 0.5 through cells 0 and 1; fracture 1 rises from it
// at x = 1.5 in cell 1, the junction element.
class EfemToolsJunction : public EfemToolsLevels
{
protected:
    void SetUp() override
    {
        EfemToolsLevels::SetUp();
        // Ghosts 0 to 2 are the main fracture's points from left to right, 3 and 4 the branch from
        // its foot to its top. The cut points and crack paths below use these numbers.
        const double p[][2] = {{0, 0.5}, {1, 0.5}, {2, 0.5}, {1.5, 0.5}, {1.5, 1}};
        ASSERT_GE(m->addGhostNodes(5), 0);
        std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
        for (int g = 0; g < 5; ++g)
            x->setValue(OvMesh::setGhostFlag(g), p[g]);
        main = addFracture({0, 0.5, 2, 0.5});
        branch = addFracture({1.5, 0.5, 1.5, 1});
        main->addPathPoints({{0, 0.5}, {1, 0.5}, {2, 0.5}}, true);
        branch->addPathPoints({{1.5, 0.5}, {1.5, 1}}, true);
        main->appendCrackPath({0, 0, 1}, true);
        main->appendCrackPath({1, 1, 2}, true);
        branch->appendCrackPath({1, 3, 4}, true);
        // The empty list makes cut create the data and the table row only. The cut points are then
        // added by hand, because here they need their real ghost nodes for the side tests.
        EfemEnrichedElementData* c0 = cut(0, {});
        c0->appendCutPoint({0, 0, 1}, true);
        record(0, 0, 1);
        junction = cut(1, {});
        junction->appendCutPoint({0, 1, 2}, true);
        junction->appendCutPoint({1, 3, 4}, true);
        record(1, 0, 1);
        record(1, 1, 2);
        junction->appendElementCutPosition(arma::mat{0, 1, 1}.t(), true);
        // Has to come last: the sides are worked out from the cut points and the junction record,
        // and for the grid's cells they are what the neighbour update extends.
        ASSERT_TRUE(tools->fillElementNodeLists(m, 0));
        ASSERT_TRUE(tools->fillElementNodeLists(m, 1));
    }
    void record(int e, int f, int level) { m->enrichedData(m->element(e))->appendElementMatrix(arma::vec{double(f), double(level)}); }
    EfemFracture* main = nullptr;
    EfemFracture* branch = nullptr;
    EfemEnrichedElementData* junction = nullptr;
};

TEST_F(EfemToolsJunction, IntegrationPointsOfTheNeighbourGetTheJunctionSides)
{
    // Cell 0 in halves below and above the main fracture: eight points.
    EfemElement* e = m->element(0);
    ASSERT_GE(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, {{-1, 1, 1, -1}, {-1, -1, 0, 0}}), 0), 0);
    ASSERT_GE(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, {{-1, 1, 1, -1}, {0, 0, 1, 1}}), 0), 0);
    ASSERT_TRUE(tools->fillElementNodeLists(m, 0));
    // Stands for a renumbered branch. Without a flagged fracture updateCutElements adds no keyed
    // entries, as the next test shows.
    branch->geometryChanged = true;
    ASSERT_TRUE(tools->updateCutElements(m)) << model.log();
    const EfemEnrichedElementData* d = m->enrichedData(e);
    ASSERT_EQ(d->keyedNodeLists.size(), 2);
    for (const auto& entry : d->keyedNodeLists) {
        ASSERT_EQ(entry.nodes.size(), 8) << entry.key;
        // (0.21, 0.11): below the main fracture, left of the branch, which
        // stays; (0.79, 0.89): above, so the junction removes the branch.
        EXPECT_EQ(entry.nodes[0], QList<int>({-1, 1})) << entry.key;
        EXPECT_EQ(entry.nodes[7], QList<int>({1, 0})) << entry.key;
    }
    // Without fracture segments in cell 0 its segment tables stay empty lists.
    ASSERT_EQ(d->keyedTopNodeLists.size(), 2);
    EXPECT_TRUE(d->keyedTopNodeLists[0].nodes.isEmpty());
    checkInvariants();
}

TEST_F(EfemToolsJunction, NeighboursOfAJunctionCarryItsEnrichments)
{
    // A first pass without a flagged fracture has to leave cell 0 and the lists of cut elements
    // empty, although a junction is present.
    ASSERT_TRUE(tools->updateCutElements(m));
    EXPECT_TRUE(m->enrichedData(m->element(0))->keyedMatrixList.isEmpty()) << "no renumbered fracture";
    EXPECT_TRUE(main->cutElements.isEmpty());

    branch->geometryChanged = true;
    ASSERT_TRUE(tools->updateCutElements(m)) << model.log();
    // The branch records the junction element itself, the main fracture the neighbour that has
    // received the branch's enrichment.
    EXPECT_EQ(branch->cutElements, QList<int>({1}));
    EXPECT_EQ(main->cutElements, QList<int>({0})) << "the neighbour the main path crosses";
    const EfemEnrichedElementData* d = m->enrichedData(m->element(0));
    // Keys: cell 0's local indices of the shared nodes (1, 0) and (1, 1).
    ASSERT_EQ(d->keyedMatrixList.size(), 2);
    EXPECT_EQ(d->keyedMatrixList[0].key, 1.0);
    EXPECT_EQ(d->keyedMatrixList[1].key, 2.0);
    for (const auto& entry : d->keyedMatrixList) {
        ASSERT_EQ(entry.matrices.size(), 2) << "own record, then the branch's; none twice";
        EXPECT_EQ(entry.matrices[1][0], 1.0);
        EXPECT_EQ(entry.matrices[1][1], 2.0);
    }
    // (1, 0) lies below the main fracture and left of the branch; at (1, 1)
    // the junction rule removes the branch above the main fracture.
    EXPECT_EQ(d->nodeLists, QList<QList<int>>({{-1}, {-1, 1}, {1, 0}, {1}}));
    EXPECT_EQ(d->keyedNodeLists.size(), 2);
    EXPECT_EQ(d->keyedTopNodeLists.size(), 2);
    checkInvariants();
    // A second pass finds its entries and replaces them.
    ASSERT_TRUE(tools->updateCutElements(m));
    EXPECT_EQ(d->keyedMatrixList.size(), 2);
    EXPECT_EQ(d->keyedNodeLists.size(), 2);
    EXPECT_EQ(d->nodeLists[1], QList<int>({-1, 1})) << "no value past the record's position";

    // d still refers to cell 0: its matrices and all three kinds of side lists have to be emptied
    // together, since they share the same keys.
    ASSERT_TRUE(tools->clearNeighbourKeyedLists(m, 1));
    EXPECT_TRUE(d->keyedMatrixList.isEmpty());
    EXPECT_TRUE(d->keyedNodeLists.isEmpty() && d->keyedTopNodeLists.isEmpty() && d->keyedBottomNodeLists.isEmpty());
}

}  // namespace

namespace {

// The tip at (0, 0) of a crack path in cell 0 heading +x, its region the
// square of side 2 ahead; other fractures' paths lie in cell 1.
class EfemToolsRegion : public EfemToolsGrid
{
protected:
    void SetUp() override
    {
        EfemToolsGrid::SetUp();
        ASSERT_GE(m->addGhostNodes(2), 0);
        setGhost(0, {-1, 0});
        setGhost(1, {0, 0});
        addFracture({-1, 0, 0, 0})->appendCrackPath({0, 0, 1}, true);
        // The region spans x from 0 to 2 and y from -1 to 1, with the tip (0, 0) as row 0. The
        // tests hand it to checkRegionAgainstFractures, which cuts it down in place.
        ASSERT_TRUE(tools->squareAheadOfTip(2, {{-1, 0}, {0, 0}}, {1, 0}, region));
    }
    void setGhost(int g, const arma::vec& p)
    {
        // Adds just as many ghost nodes as are needed for number g to exist, so a test can name
        // the next free number without counting first.
        if (g >= m->numGhostNodes()) {
            ASSERT_GE(m->addGhostNodes(g + 1 - m->numGhostNodes()), 0);
        }
        std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
        x->setValue(OvMesh::setGhostFlag(g), p.memptr());
    }
    // A fracture with one crack path from a to b in cell 1.
    void crossing(const arma::vec& a, const arma::vec& b)
    {
        // Taken before setGhost adds nodes, so a and b get the next two free numbers. The path
        // names cell 1 because paths in cell 0, the tip's own element, are not cut against.
        const int g = m->numGhostNodes();
        setGhost(g, a);
        setGhost(g + 1, b);
        addFracture({a[0], a[1], b[0], b[1]})->appendCrackPath({1, double(g), double(g + 1)}, true);
    }
    double area() const
    {
        double r = 0;
        // The toolbox gives the square root of the area, hence the square below. For a region
        // without area it would leave r at 0.
        EfemTools(m, EfemSolverOptions(), model.data(), {}, log).polygonRootArea2D(region, r);
        return r * r;
    }
    // 1 is inside, -1 outside or on the border. 0 means the call wrote nothing and matches neither
    // expectation.
    int where(const arma::vec& x)
    {
        int in = 0;
        tools->locatePointInPolygon2D(tol, region, x, in);
        return in;
    }
    arma::mat region;
};

TEST_F(EfemToolsRegion, WithoutCrossingsTheRegionStays)
{
    const arma::mat before = region;
    ASSERT_TRUE(tools->checkRegionAgainstFractures(m, {0, 0, 1}, region, 0));
    EXPECT_TRUE(arma::approx_equal(region, before, "absdiff", 0));
    // Both ends inside, both outside, or in the tip's own element: no cut.
    crossing({0.5, -0.5}, {1.5, 0.5});
    crossing({3, -3}, {3, 3});
    addFracture({1, -3, 1, 0.5})->appendCrackPath({0, 1, 2}, true);
    ASSERT_TRUE(tools->checkRegionAgainstFractures(m, {0, 0, 1}, region, 0));
    EXPECT_TRUE(arma::approx_equal(region, before, "absdiff", 0));
}

TEST_F(EfemToolsRegion, AStraightFractureLeavesThePieceBetweenTipAndFracture)
{
    // The fracture enters from below and ends inside, at (1, 0.5), yet the cut goes on along its
    // line to the upper side at (1, 1). What remains is the strip from x = 0 to 1 with area 1 * 2;
    // the tip is still a point of it but no longer the first row.
    crossing({1, -3}, {1, 0.5});
    ASSERT_TRUE(tools->checkRegionAgainstFractures(m, {0, 0, 1}, region, 0)) << model.log();
    EXPECT_TRUE(arma::approx_equal(region, arma::mat{{1, -1}, {1, 1}, {0, 1}, {0, 0}, {0, -1}}, "absdiff", 1e-12))
        << region;
    EXPECT_NEAR(area(), 2.0, 1e-12);
}

TEST_F(EfemToolsRegion, ThreeCornerCutsLeaveTheSquareLessTheCorners)
{
    // Lines at 45 degrees cutting triangles of legs 0.4 off three corners.
    crossing({1.8, -0.8}, {2.2, -0.4});
    crossing({1.8, 0.8}, {2.2, 0.4});
    crossing({0.2, 0.8}, {-0.2, 0.4});
    ASSERT_TRUE(tools->checkRegionAgainstFractures(m, {0, 0, 1}, region, 0)) << model.log();
    // Each triangle has area 0.4 * 0.4 / 2 = 0.08. The first line, x - y = 2.6, meets the sides at
    // (2, -0.6) and (1.6, -1). The cuts add up, each working on what the earlier ones left.
    EXPECT_NEAR(area(), 4.0 - 3 * 0.08, 1e-12);
    EXPECT_EQ(where({1, 0}), 1);
    EXPECT_EQ(where({1.9, -0.9}), -1);
    EXPECT_EQ(where({1.9, 0.9}), -1);
    EXPECT_EQ(where({0.1, 0.9}), -1);
    EXPECT_EQ(where({0.1, -0.9}), 1) << "the uncut corner";
}

TEST_F(EfemToolsRegion, AFractureThroughTheTipLeavesThePieceAhead)
{
    // The line y = x through the tip, from inside to outside and the other
    // way: the square loses the triangle (0,0), (1,1), (0,1) on its far
    // side; the piece ahead of the tip, seen from the tip, is the rest.
    for (const bool inward : {false, true}) {
        SCOPED_TRACE(inward);
        // Gives the second direction a whole square again; the region was cut in place and the
        // first fracture is still in the mesh.
        SetUp();
        if (inward)
            crossing({1.5, 1.5}, {0.5, 0.5});
        else
            crossing({0.5, 0.5}, {1.5, 1.5});
        ASSERT_TRUE(tools->checkRegionAgainstFractures(m, {0, 0, 1}, region, 0)) << model.log();
        EXPECT_NEAR(area(), 3.5, 1e-12) << region;
        EXPECT_EQ(where({1, -0.5}), 1);
        EXPECT_EQ(where({0.2, 0.8}), -1) << "beyond the fracture";
    }
}

}  // namespace

TEST_F(EfemToolsRegion, ThroughTheTipAPieceIsTakenOnlyWithinTheFracturesAngle)
{
    // The line y = s x leaves the tip outwards and the square at (2, 2s);
    // both pieces hold the tip. The fracture turns alpha = atan s off the
    // tip direction; each piece's centroid, seen from the tip, beta:
    // s = 0.4: upper piece (7/9, 59/90), 40.13 degrees; lower (23/21,
    //   -59/210), 14.39 degrees. Only the lower one lies within 21.80.
    // s = 0.2: upper (11/12, 71/120), 32.84; lower (19/18, -71/180), 20.49.
    //   Neither lies within 11.31: the square stays whole.
    struct Case {
        double s, area;
        arma::vec inside, outside;
    };
    // With s = 0.4 the lower piece is the half below y = 0 plus the triangle under the line, 2 + 2
    // * 0.8 / 2 = 2.8. With s = 0.2 nothing is cut off, so the outside point has to lie beyond the
    // square, at x = 2.5.
    const Case cases[] = {
        {0.4, 2.8, {1, -0.5}, {1, 0.9}},
        {0.2, 4.0, {1, 0.9}, {2.5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        SetUp();
        // Both points lie on y = s x, the first inside the square and the second at x = 2.5 beyond
        // it. The line reaches the tip only when extended backwards.
        crossing({0.5, 0.5 * c.s}, {2.5, 2.5 * c.s});
        ASSERT_TRUE(tools->checkRegionAgainstFractures(m, {0, 0, 1}, region, 0)) << model.log();
        EXPECT_NEAR(area(), c.area, 1e-12) << region;
        EXPECT_EQ(where(c.inside), 1) << region;
        EXPECT_EQ(where(c.outside), -1) << region;
    }
}
