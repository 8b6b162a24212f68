// The toolbox's 3D geometry against hand-computed points: the plane and
// face primitives, the tracing of a front patch from one unit hexahedron
// into the next, the fracture connectivity of crossed elements and its
// update after the front advanced, and the refusals of faces without four
// corners. A check of the connectivity data runs after every operation.

#include "tools/EfemPos.h"
#include "tools/EfemPre.h"

#include "tests/EfemModelFixture.h"

#include "log/OvLogCategory.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <sstream>

namespace {

// Two unit hexahedra [0,1]^3 and [1,2]x[0,1]^2 sharing the face x = 1;
// ghost nodes 0-5 on the plane z = 0.5 at (0,0), (1,0), (1,1), (0,1),
// (2,0), (2,1).
const QByteArray tracedHexes = "coordinateDim = 3, useGhostNodes = true,"
                               " nodeData = {{0,0,0},{1,0,0},{2,0,0},{0,1,0},{1,1,0},{2,1,0},"
                               "{0,0,1},{1,0,1},{2,0,1},{0,1,1},{1,1,1},{2,1,1}},"
                               " ghostData = {{0,0,0.5},{1,0,0.5},{1,1,0.5},{0,1,0.5},{2,0,0.5},{2,1,0.5}},"
                               " cellData = {{ cellType = 'hex8', cellList = {{1,2,5,4,7,8,11,10},"
                               "{2,3,6,5,8,9,12,11}} }}";

class EfemFront3D : public EfemMeshModel
{
protected:
    void load3D(const QByteArray& keys)
    {
        ASSERT_TRUE(load(model, mesh("e", "Efem.mesh", keys))) << model.log();
        m = efem();
        ASSERT_NE(m, nullptr);
        tools = std::make_unique<EfemPos>(m, EfemSolverOptions(), model.data(), QList<OvpFemPhysics*>(), log);
        ASSERT_EQ(tools->dimension(), 3);
    }
    void SetUp() override
    {
        load3D(tracedHexes);
        // The adjacency tables by hand: each cell's neighbour across x = 1
        // (face 2 of cell 0, face 4 of cell 1).
        m->addElementNeighbours({1});
        m->addElementNeighbours({0});
        m->addElementFaceNeighbours({qMakePair(2, QList<int>{1, 4})});
        m->addElementFaceNeighbours({qMakePair(4, QList<int>{0, 2})});
    }
    int linear(int ghost) const { return m->numNodes() + ghost; }
    // Cell e enriched with one cut-point record [f, ghosts] and its crack path.
    void cut(int e, int f, const QList<int>& ghosts, bool crackPath = true)
    {
        arma::vec r(arma::uword(ghosts.size() + 1));
        r[0] = f;
        for (int i = 0; i < ghosts.size(); ++i)
            r[arma::uword(i + 1)] = EfemTools::ghostRef(ghosts[i]);
        m->createEnrichedData(m->element(e));
        m->enrichedData(m->element(e))->appendCutPoint(r, true);
        if (crackPath) {
            r[0] = e;
            m->naturalFractures()[f]->appendCrackPath(r, true);
        }
    }
    EfemFracture* addFracture()
    {
        auto* f = new EfemFracture(1, 3, {0, 0, 0});
        m->addNaturalFracture(f);
        return f;
    }
    EfemEnrichedElementData* data(int e) const { return m->enrichedData(m->element(e)); }
    QList<QPair<int, int>> pairs(int e) const { return data(e) ? data(e)->indexPairs : QList<QPair<int, int>>(); }
    // What the connectivity must keep: every front node once per fracture;
    // index pairs naming an active front node and a local node of the cell;
    // auxiliary lists ending with a face neighbour of the cell and naming
    // nodes of its index lists.
    void checkInvariants() const
    {
        QHash<int, bool> active;
        for (const EfemFracture* f : m->naturalFractures()) {
            QSet<int> nodes;
            for (const EfemFracture::ElementFlag& e : f->elementPairs) {
                EXPECT_FALSE(nodes.contains(e.first)) << "front node " << e.first << " twice";
                nodes.insert(e.first);
                active[e.first] = active.value(e.first) || e.second;
            }
        }
        for (int c = 0; c < m->numCells(); ++c) {
            const EfemEnrichedElementData* d = data(c);
            if (!d)
                continue;
            for (const QPair<int, int>& p : d->indexPairs) {
                EXPECT_TRUE(active.value(p.first)) << "pair of an inactive node " << p.first << " in " << c;
                EXPECT_TRUE(p.second >= 0 && p.second < m->cell(c)->numNodes()) << p.second;
            }
            QSet<int> listed;
            for (const EfemFracture* f : m->naturalFractures())
                for (const QList<int>& l : f->indexLists)
                    if (!l.isEmpty() && l[0] == c)
                        for (int k = 1; k < l.size(); ++k)
                            listed.insert(l[k]);
            for (const QList<int>& aux : d->auxNodeLists) {
                ASSERT_GE(aux.size(), 3) << c;
                bool neighbour = false;
                for (const auto& entry : m->elementFaceNeighbours(c))
                    neighbour = neighbour || entry.second[0] == aux.last();
                EXPECT_TRUE(neighbour) << "aux list of " << c << " ends with " << aux.last();
                for (int k = 0; k + 1 < aux.size(); ++k)
                    EXPECT_TRUE(listed.contains(aux[k])) << aux[k];
            }
        }
    }

    const OvLogCategory log{QStringLiteral("test")};
    EfemOrvaMesh* m = nullptr;
    std::unique_ptr<EfemPos> tools;
};

// Same shape up to vectors' orientation, entries within eps.
bool near(const arma::mat& got, const arma::mat& want, double eps)
{
    const bool shape = (got.is_vec() && want.is_vec()) || arma::size(got) == arma::size(want);
    return shape && got.n_elem == want.n_elem &&
           arma::approx_equal(arma::vectorise(got), arma::vectorise(want), "absdiff", eps);
}

// ---- Plane and face primitives

TEST_F(EfemFront3D, SegmentMeetsFace)
{
    // Face y = 0 of the unit cube, outward normal (0, -1, 0).
    const arma::mat face = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const arma::vec n = {0, -1, 0};
    struct Case {
        arma::vec p, r;
        int code;
        arma::vec x;
        const char* what;
    };
    const Case cases[] = {
        {{0.5, 1, 0}, {0.5, -1, 0}, 1, {0.5, 0, 0}, "crosses on the lower edge"},
        {{0.5, 1, 0.5}, {0.5, -1, 0.5}, 0, {0.5, 0, 0.5}, "crosses inside: written, code 0"},
        {{1, 2, 0.3}, {1, 0, 0.3}, 1, {1, 0, 0.3}, "ends on the plane on an edge"},
        {{0.5, 2, 0}, {0.5, 1, 0}, 0, {9, 9, 9}, "stops short of the plane"},
        {{0.2, 0, 0}, {0.7, 0, 1}, 2, {9, 9, 9}, "lies in the plane"},
        {{0.2, 1, 0}, {0.7, 1, 1}, 0, {9, 9, 9}, "parallel off the plane"},
    };
    for (const Case& c : cases) {
        arma::vec x = {9, 9, 9};
        int code = -1;
        ASSERT_TRUE(tools->intersectSegmentWithFace(c.p, c.r, face, n, x, code));
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_TRUE(near(x, c.x, 1e-15)) << c.what << x.t();
    }
    // A face matrix of other than four corners meets nothing.
    arma::vec x;
    int code = -1;
    ASSERT_TRUE(tools->intersectSegmentWithFace({0.5, 1, 0}, {0.5, -1, 0}, face.rows(0, 2), n, x, code));
    EXPECT_EQ(code, 0);
}

TEST_F(EfemFront3D, InclinedPlaneMeetsFaceOnTheLine)
{
    // Patch plane z = 0.5 + 0.3x through A0 = (0.5, 0.5, 0.65), face y = 0.
    const arma::mat patch = {{0.5, 0.5, 0.65}, {0, 0, 0.5}, {1, 0, 0.8}, {1, 1, 0.8}};
    const arma::vec nA = {-0.3, 0, 1};
    const arma::mat face = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    struct Case {
        arma::vec nB;
        arma::vec far;
    };
    for (const Case& c : {Case{{0, -1, 0}, {1, 0, 0.8}}, Case{{0, 1, 0}, {0, 0, 0.5}}}) {
        arma::mat S;
        int code = -1;
        ASSERT_TRUE(tools->intersectPlaneWithFace(patch, nA, face, c.nB, S, code));
        ASSERT_EQ(code, 2);
        ASSERT_EQ(S.n_rows, 2u);
        // The anchor level with A0 on the line, not A0's height.
        EXPECT_TRUE(near(S.row(0), {0.5, 0, 0.65}, 1e-12)) << S;
        EXPECT_TRUE(near(S.row(1), c.far, 1e-12)) << S;
        for (arma::uword r = 0; r < 2; ++r) {
            EXPECT_NEAR(arma::dot(nA, S.row(r).t() - patch.row(0).t()), 0, 1e-9) << "patch plane, row " << r;
            EXPECT_NEAR(arma::dot(c.nB, S.row(r).t() - face.row(0).t()), 0, 1e-9) << "face plane, row " << r;
        }
    }
}

// A face that is no box: the parallelogram (0,0,0), (2,0,0), (3,1,0),
// (1,1,0) of the plane z = 0. The patch plane x = 2.5 meets it from
// y = 0.5 (its side x - y = 2) to y = 1, x = 0.5 from y = 0 to y = 0.5
// (its side x - y = 0); its box would give y from 0 to 1 for both.
TEST_F(EfemFront3D, ASkewedFaceClipsTheLineAtItsSides)
{
    const arma::mat face = {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 1, 0}};
    const arma::vec nB = {0, 0, -1}, nA = {1, 0, 0};
    struct Case {
        arma::mat anchor, want;
    };
    // An anchor inside stays, the far point where the face ends along +y;
    // one beyond the side is moved onto it and the far point taken inwards.
    for (const Case& c : {Case{{{2.5, 0.75, 0.5}}, {{2.5, 0.75, 0}, {2.5, 1, 0}}},
                          Case{{{0.5, 0.9, 0.5}}, {{0.5, 0.5, 0}, {0.5, 0, 0}}}}) {
        arma::mat S;
        int code = -1;
        ASSERT_TRUE(tools->intersectPlaneWithFace(c.anchor, nA, face, nB, S, code));
        ASSERT_EQ(code, 2);
        EXPECT_TRUE(near(S, c.want, 1e-12)) << S;
    }
}

TEST_F(EfemFront3D, PlaneAndFaceSpecialPositions)
{
    const arma::mat face = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const arma::vec nB = {0, -1, 0};
    arma::mat S;
    int code = -1;
    // An anchor on the box's upper x side with the line running +x: the far
    // point is taken inwards.
    ASSERT_TRUE(tools->intersectPlaneWithFace(arma::mat{{1, 0, 0.5}}, {0, 0, 1}, face, nB, S, code));
    ASSERT_EQ(code, 2);
    EXPECT_TRUE(near(S, arma::mat{{1, 0, 0.5}, {0, 0, 0.5}}, 1e-15)) << S;
    // Rows already in S stay below the new two.
    arma::mat T = {{7, 7, 7}};
    ASSERT_TRUE(tools->intersectPlaneWithFace(arma::mat{{0.3, 0.5, 0.5}}, {1, 0, 0}, face, nB, T, code));
    ASSERT_EQ(code, 2);
    // The plane x = 0.3 meets y = 0 along (0, 0, -1): the far point at z = 0.
    EXPECT_TRUE(near(T, arma::mat{{0.3, 0, 0.5}, {0.3, 0, 0}, {7, 7, 7}}, 1e-15)) << T;

    struct Case {
        arma::rowvec a0;
        arma::vec nA;
        int code;
        const char* what;
    };
    const Case cases[] = {
        {{0.5, 0, 0.5}, {0, 1, 0}, 1, "the face plane itself"},
        {{0.5, 0.2, 0.5}, {0, 1, 0}, 0, "parallel, apart"},
        {{0.5, 0, 0}, {0, 1, 0.05}, 1, "within 0.1 of parallel, through the face's first corner"},
        {{0.5, 0.3, 0.5}, {0, 1, 0.05}, 0, "within 0.1 of parallel, apart"},
        {{0.5, 0.5, 3}, {0, 0, 1}, 0, "the line z = 3 misses the face"},
    };
    for (const Case& c : cases) {
        arma::mat U;
        code = -1;
        ASSERT_TRUE(tools->intersectPlaneWithFace(arma::mat(c.a0), c.nA, face, nB, U, code));
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_TRUE(U.is_empty()) << c.what;
    }
    // A face matrix of three rows: code 0.
    arma::mat U;
    ASSERT_TRUE(tools->intersectPlaneWithFace(arma::mat{{0.5, 0.5, 0.65}}, {-0.3, 0, 1}, face.rows(0, 2), nB, U, code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(U.is_empty());
}

// The older form answers only for an anchor on a face edge, with one point
// along the line, capped at 4h or where the face box ends.
TEST_F(EfemFront3D, PlanesMeetingAtAFaceEdgeGiveOnePointOnTheLine)
{
    const arma::mat face = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const arma::vec nA = {-0.3, 0, 1}, nB = {0, -1, 0};
    struct Case {
        arma::rowvec a0;
        double h;
        int code;
        arma::rowvec point;
        const char* what;
    };
    // Plane z = 0.5 + 0.3x; the line on y = 0 runs along (1, 0, 0.3).
    const Case cases[] = {
        {{1, 0.5, 0.8}, 0.1, 2, {0.6, 0, 0.68}, "anchor (1, 0, 0.8) on the edge x = 1, 4h inwards"},
        {{1, 0.5, 0.8}, 1, 2, {0, 0, 0.5}, "4h past the box: where the line leaves it"},
        {{0.5, 0.5, 0.65}, 0.1, 0, {}, "anchor (0.5, 0, 0.65) inside the face"},
    };
    for (const Case& c : cases) {
        arma::mat S = {{7, 7, 7}};
        int code = -1;
        ASSERT_TRUE(tools->intersectPlanesAtFaceEdge(arma::mat(c.a0), nA, face, nB, S, code, &c.h)) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        if (c.code != 2) {
            EXPECT_EQ(S.n_rows, 1u) << c.what;
            continue;
        }
        ASSERT_EQ(S.n_rows, 2u) << c.what;
        EXPECT_TRUE(near(S.row(0), c.point, 1e-12)) << c.what << S;
        EXPECT_NEAR(arma::dot(nA, S.row(0).t()), arma::dot(nA, c.a0.t()), 1e-12) << c.what;
        EXPECT_NEAR(S(0, 1), 0, 1e-12) << c.what;
    }
    arma::mat S;
    int code = -1;
    ASSERT_TRUE(tools->intersectPlanesAtFaceEdge(arma::mat{{0.5, 0.2, 0.5}}, {0, 1, 0}, face, nB, S, code, nullptr));
    EXPECT_EQ(code, 0) << "parallel planes";
    EXPECT_TRUE(S.is_empty());
}

// ---- Front tracing

class EfemFrontTrace : public EfemFront3D
{
protected:
    void SetUp() override
    {
        EfemFront3D::SetUp();
        // Cell 0 holds the front: a fracture piece on z = 0.5.
        addFracture();
        cut(0, 0, {0, 1, 2, 3});
        const arma::mat piece = {{-1, 1, 1, -1}, {-1, -1, 1, 1}, {0, 0, 0, 0}};
        ASSERT_GE(m->addSubElement(m->element(0), new EfemSubElement(OV_QUAD4, true, piece), 0), 0);
    }
    // The excluded points: the crack nodes of cell 0, as the front advance
    // passes them, unless given.
    bool trace(arma::mat& patch, QList<int> candidates, const arma::vec& normal, arma::mat excluded = arma::mat())
    {
        if (excluded.is_empty())
            excluded = {{0, 0, 0.5}, {1, 0, 0.5}, {1, 1, 0.5}, {0, 1, 0.5}};
        return tools->traceFrontPatch3D(m, m->cell(0), candidates, normal, patch, excluded, points, element, stop);
    }
    QList<arma::mat> points;
    int element = -1;
    bool stop = false;
};

TEST_F(EfemFrontTrace, PatchEntersTheNextHexahedron)
{
    struct Case {
        arma::mat patch;
        arma::vec x1, x2;
        const char* what;
    };
    const Case cases[] = {
        {{{1, 0, 0.5}, {5, 0, 0.5}, {5, 1, 0.5}, {1, 1, 0.5}}, {2, 0, 0.5}, {2, 1, 0.5}, "faces order"},
        // The faces give (2,0) first; the crossed quadrilateral has the
        // smaller measure, so the new points swap.
        {{{1, 1, 0.5}, {5, 1, 0.5}, {5, 0, 0.5}, {1, 0, 0.5}}, {2, 1, 0.5}, {2, 0, 0.5}, "ends reversed"},
    };
    for (const Case& c : cases) {
        points.clear();
        stop = false;
        arma::mat patch = c.patch;
        ASSERT_TRUE(trace(patch, {1}, {0, 0, 1})) << model.log();
        EXPECT_FALSE(stop) << c.what;
        EXPECT_EQ(element, 1) << c.what;
        ASSERT_EQ(points.size(), 4) << c.what;
        EXPECT_TRUE(near(points[0], c.patch.row(0).t(), 0)) << c.what;
        EXPECT_TRUE(near(points[1], c.x1, 1e-12)) << c.what << points[1].t();
        EXPECT_TRUE(near(points[2], c.x2, 1e-12)) << c.what << points[2].t();
        EXPECT_TRUE(near(points[3], c.patch.row(3).t(), 0)) << c.what;
        EXPECT_TRUE(arma::approx_equal(patch, c.patch, "absdiff", 0)) << "the patch stays";
        checkInvariants();
    }
}

TEST_F(EfemFrontTrace, TheFrontStops)
{
    const arma::mat flat = {{1, 0, 0.5}, {5, 0, 0.5}, {5, 1, 0.5}, {1, 1, 0.5}};
    // The plane z = 0.25(x - 1) + 0.5y through the node (1,0,0): its new
    // points (2, 0, 0.25) and (2, 1, 0.75) lie inside edges.
    const arma::mat onNode = {{1, 0, 0}, {4, 0, 0.75}, {4, 1, 1.25}, {1, 1, 0.5}};
    struct Case {
        arma::mat patch;
        QList<int> candidates;
        arma::vec normal;
        arma::mat excluded;
        int points;
        const char* what;
    };
    const arma::mat none;
    const Case cases[] = {
        {flat, {}, {0, 0, 1}, none, 0, "no candidate"},
        {{{3, 0, 0.5}, {5, 0, 0.5}, {5, 1, 0.5}, {3, 1, 0.5}}, {1}, {0, 0, 1}, none, 0,
         "no candidate face holds the ends"},
        {flat, {0}, {0, 0, 1}, none, 0, "the current element gives only excluded points"},
        {flat, {0}, {0, 0, 1}, flat, 4, "the points stay on the current element's faces"},
        {onNode, {1}, {0.25, 0.5, -1}, onNode, 4, "an end point on a node of the new element"},
    };
    for (const Case& c : cases) {
        points.clear();
        element = -1;
        stop = false;
        arma::mat patch = c.patch;
        ASSERT_TRUE(trace(patch, c.candidates, c.normal, c.excluded)) << c.what << model.log();
        EXPECT_TRUE(stop) << c.what;
        EXPECT_EQ(points.size(), c.points) << c.what;
        if (c.points == 4 && c.candidates == QList<int>{1}) {
            EXPECT_TRUE(near(points[1], arma::vec{2, 0, 0.25}, 1e-12)) << points[1].t();
            EXPECT_TRUE(near(points[2], arma::vec{2, 1, 0.75}, 1e-12)) << points[2].t();
        }
        // The patch keeps its last two points, reversed, for the next one.
        EXPECT_TRUE(arma::approx_equal(patch, arma::mat(arma::join_cols(c.patch.row(3), c.patch.row(2))), "absdiff", 0))
            << c.what << patch;
    }
}

TEST_F(EfemFrontTrace, InteriorPointsOnNodesMoveOffAlongTheFaceEdges)
{
    // The plane z = 0.5 + (x - 1) / 2 leaves cell 1 along its edge x = 2,
    // z = 1, through the nodes (2,0,1) and (2,1,1). The first is moved
    // along the edge of face y = 0 that holds it, halfway to the front end
    // (1,0,0.5) in x: (1.5,0,1). The second then takes the first's x, the
    // only coordinate in which it differs from both the other interior
    // point and its front end (1,1,0.5): (1.5,1,1).
    arma::mat patch = {{1, 0, 0.5}, {4, 0, 2}, {4, 1, 2}, {1, 1, 0.5}};
    ASSERT_TRUE(trace(patch, {1}, {-0.5, 0, 1})) << model.log();
    EXPECT_FALSE(stop);
    EXPECT_EQ(element, 1);
    ASSERT_EQ(points.size(), 4);
    const arma::vec want[] = {{1, 0, 0.5}, {1.5, 0, 1}, {1.5, 1, 1}, {1, 1, 0.5}};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(near(points[k], want[k], 1e-12)) << k << ": " << points[k].t();
}

TEST_F(EfemFrontTrace, Refusals)
{
    arma::mat patch = {{1, 0, 0.5}, {5, 0, 0.5}, {5, 1, 0.5}, {1, 1, 0.5}};
    arma::mat three = patch.rows(0, 2);
    EXPECT_FALSE(trace(three, {1}, {0, 0, 1}));
    EXPECT_TRUE(model.logged("A front patch needs four points of three coordinates.")) << model.log();
    // The current element needs a fracture piece for its face frames.
    EXPECT_FALSE(tools->traceFrontPatch3D(m, m->cell(1), {0}, {0, 0, 1}, patch, patch, points, element, stop));
    EXPECT_TRUE(model.logged("Element 2 holds a fracture front but has no fracture sub-element.")) << model.log();
    EXPECT_FALSE(stop);
}

// A front along the edge x = 1, y = 0 of cell 0 = [0,1]^3 grows into cell 1
// = [1,2] x [-1,0] x [0,1], which meets cell 0 at that edge only, on a
// vertical plane through it. Cell 2 = [0,1] x [-1,0] x [0,1] beside both is
// cut by another fracture. The plane leaves cell 1's face z = 0 first: at
// the node (1,0,0), which lies on cell 0's face y = 0 (the face holding the
// front end (1,0,0.75)), and at a point inside an edge. The bilinear patch
// [Q0, X, (1,0,0), Q3] measures more at the first Gauss point than
// [Q0, (1,0,0), X, Q3] (0.0659 against 0.0443, the same for both planes),
// so the node comes second. Only interior points of a neighbour's record
// (neither its first nor its last) are taken over.
TEST_F(EfemFront3D, FrontPointsOnTheCurrentElementTakeOverTheNeighboursCutPoints)
{
    const arma::vec q0 = {1, 0, 0.25}, q3 = {1, 0, 0.75};
    const char* numbered = "{2,3,6,5,11,12,15,14}";
    // Cell 1 numbered from (1,0,0): its face x = 1 comes before y = -1.
    const char* turned = "{5,2,3,6,14,11,12,15}";
    struct Case {
        const char* cell1;
        double slope;  // the plane y = -slope (x - 1)
        QList<int> ghosts;
        arma::vec x1, x2;
        const char* what;
    };
    const Case cases[] = {
        // Cell 2 cut on y = -0.25: its cut point (1,-0.25,0) inside the
        // edge x = 1, z = 0 (on its face z = 0, which holds the edge from
        // (0,0,0) to the node) replaces the node. Cell 1's face z = 0 then
        // holds both new points on two edges.
        {numbered, 0.5, {4, 5, 6, 7}, {2, -0.5, 0}, {1, -0.25, 0}, "the node moves to the neighbour's cut point"},
        // Cell 2 cut on z = 0.6: its cut point (1,0,0.6) inside the edge
        // x = 1, y = 0 replaces the node. No face of cell 1 holds both new
        // points, so the other one, (1.5,-1,0), is clamped into the face
        // y = 0 that holds (1,0,0.6).
        {numbered, 2, {0, 1, 2, 3}, {1.5, 0, 0}, {1, 0, 0.6}, "and the other point is clamped into its face"},
        // Cell 2 cut on z = 0.5, its record starting at (1,0,0.5): the
        // interior point (1,-1,0.5) replaces the node. Cell 1's face y = -1
        // holds both new points on two edges, so nothing is clamped into the
        // face x = 1 that comes first and holds (1,-1,0.5) too.
        {turned, 2, {8, 9, 10, 11}, {1.5, -1, 0}, {1, -1, 0.5}, "a face holding both points keeps them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load3D(QByteArray("coordinateDim = 3, useGhostNodes = true,"
                          " nodeData = {{0,-1,0},{1,-1,0},{2,-1,0},{0,0,0},{1,0,0},{2,0,0},{0,1,0},{1,1,0},{2,1,0},"
                          "{0,-1,1},{1,-1,1},{2,-1,1},{0,0,1},{1,0,1},{2,0,1},{0,1,1},{1,1,1},{2,1,1}},"
                          " ghostData = {{0,-1,0.6},{1,-1,0.6},{1,0,0.6},{0,0,0.6},"
                          "{0,-0.25,0},{1,-0.25,0},{1,-0.25,1},{0,-0.25,1},"
                          "{1,0,0.5},{1,-1,0.5},{0,-1,0.5},{0,0,0.5}},"
                          " cellData = {{ cellType = 'hex8', cellList = {{4,5,8,7,13,14,17,16},") +
               c.cell1 + ",{1,2,5,4,10,11,14,13}} }}");
        EfemPre pre(m, EfemSolverOptions(), model.data(), QList<OvpFemPhysics*>(), log);
        ASSERT_TRUE(pre.buildAdjacency3D(m));
        // Cell 0 needs a fracture piece for its face frames.
        m->createEnrichedData(m->element(0));
        const arma::mat piece = {{-1, 1, 1, -1}, {-1, -1, 1, 1}, {0, 0, 0, 0}};
        ASSERT_GE(m->addSubElement(m->element(0), new EfemSubElement(OV_QUAD4, true, piece), 0), 0);
        cut(2, 1, c.ghosts, false);
        arma::mat patch = {{1, 0, 0.25}, {3, -2 * c.slope, 0.25}, {3, -2 * c.slope, 0.75}, {1, 0, 0.75}};
        // Cell 0's crack points: the front ends and where the plane leaves it.
        const double y = std::min(1.0, c.slope);
        const arma::mat excluded = {{1, 0, 0.25}, {1, 0, 0.75}, {1 - y / c.slope, y, 0.75}, {1 - y / c.slope, y, 0.25}};
        QList<arma::mat> points;
        int element = -1;
        bool stop = false;
        ASSERT_TRUE(tools->traceFrontPatch3D(m, m->cell(0), {1}, {c.slope, 1, 0}, patch, excluded, points, element,
                                             stop))
            << model.log();
        EXPECT_FALSE(stop);
        EXPECT_EQ(element, 1);
        ASSERT_EQ(points.size(), 4);
        EXPECT_TRUE(near(points[0], q0, 0));
        EXPECT_TRUE(near(points[1], c.x1, 1e-12)) << points[1].t();
        EXPECT_TRUE(near(points[2], c.x2, 1e-12)) << points[2].t();
        EXPECT_TRUE(near(points[3], q3, 0));
    }
}

class EfemFrontTet : public EfemFront3D
{
protected:
    // A hexahedron holding the front and a tetrahedron on its face x = 1.
    void SetUp() override
    {
        load3D("coordinateDim = 3, useGhostNodes = true,"
               " nodeData = {{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},{1,1,1},{0,1,1},{2,0,0}},"
               " ghostData = {{1.5,0,0},{1,0.5,0},{1,0,0.5}},"
               " cellData = {{ cellType = 'hex8', cellList = {{1,2,3,4,5,6,7,8}} },"
               " { cellType = 'tet4', cellList = {{2,9,3,6}} }}");
    }
};

TEST_F(EfemFrontTet, TetrahedralFacesAreRefused)
{
    ASSERT_EQ(m->numCells(), 2);
    const arma::mat piece = {{-1, 1, 1, -1}, {-1, -1, 1, 1}, {0, 0, 0, 0}};
    ASSERT_GE(m->addSubElement(m->element(0), new EfemSubElement(OV_QUAD4, true, piece), 0), 0);
    arma::mat patch = {{1, 0, 0.5}, {5, 0, 0.5}, {5, 1, 0.5}, {1, 1, 0.5}};
    QList<arma::mat> points;
    int element = -1;
    bool stop = false;
    EXPECT_FALSE(tools->traceFrontPatch3D(m, m->cell(0), {1}, {0, 0, 1}, patch, patch, points, element, stop));
    EXPECT_TRUE(model.logged("Element 2: faces with 3 corners are not supported.")) << model.log();
    EXPECT_FALSE(stop);
    EXPECT_FALSE(tools->intersectFractureElement(m, nullptr, {1}, {0, 0, 1}, patch, patch, points, element, stop));
    EXPECT_EQ(QString::fromStdString(model.log()).count("Element 2: faces with 3 corners are not supported."), 2);
    EXPECT_FALSE(stop);
}

TEST_F(EfemFrontTet, TriangularFacesRecordNoSegments)
{
    // Every face of the tetrahedron named as facing the hexahedron: two
    // edges never fill a face of three nodes.
    m->addElementNeighbours({1});
    m->addElementNeighbours({0});
    m->addElementFaceNeighbours({});
    QList<QPair<int, QList<int>>> faces;
    for (int f = 0; f < 4; ++f)
        faces.append(qMakePair(f, QList<int>{0, 2}));
    m->addElementFaceNeighbours(faces);
    addFracture();
    cut(1, 0, {0, 1, 2});
    ASSERT_TRUE(tools->setFractureConnectivity(m)) << model.log();
    EXPECT_EQ(m->naturalFractures()[0]->indexLists,
              (QList<QList<int>>{{1, linear(0), linear(1), linear(2)}}));
    EXPECT_TRUE(data(1)->auxNodeLists.isEmpty());
    // Every edge lies on a face towards the uncut hexahedron.
    EXPECT_EQ(pairs(1).size(), 6);
    checkInvariants();
}

// ---- Fracture/volume intersection

const arma::mat unitCube = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
const arma::vec hexNodes = arma::regspace<arma::vec>(1, 8);

// The square z = h wider than the cube.
arma::vec level(double h) { return {-1, -1, h, 2, -1, h, 2, 2, h, -1, 2, h}; }

TEST_F(EfemFront3D, FractureVolumeSlices)
{
    arma::mat points;
    QList<arma::mat> slices;
    // A quadratic element list is skipped: the hexahedron counts as element 1.
    ASSERT_TRUE(tools->intersectVolume(unitCube, {arma::regspace<arma::vec>(1, 20), hexNodes},
                                       {level(0.5), level(0.25)}, points, slices))
        << model.log();
    EXPECT_TRUE(model.logged("Intersection produced 2 slices.")) << model.log();
    EXPECT_TRUE(model.logged("Time to perform intersections: ")) << model.log();
    // Four points per level, numbered by their exact coordinates.
    const arma::mat want = {{0, 0, 0.25}, {0, 0, 0.5}, {0, 1, 0.25}, {0, 1, 0.5},
                            {1, 0, 0.25}, {1, 0, 0.5}, {1, 1, 0.25}, {1, 1, 0.5}};
    EXPECT_TRUE(arma::approx_equal(points, want, "absdiff", 1e-7)) << points;
    ASSERT_EQ(slices.size(), 2);
    for (int k = 0; k < 2; ++k) {
        const arma::vec r = arma::vectorise(slices[k]);
        ASSERT_EQ(r.n_elem, 11u) << "3 + 2 x 4 values";
        EXPECT_EQ(r[0], 1.0) << "element";
        EXPECT_EQ(r[1], k + 1.0) << "fractures in order";
        EXPECT_NEAR(r[2], 1.0, 1e-6) << "area";
        for (int q = 0; q < 4; ++q) {
            const arma::rowvec p = points.row(arma::uword(r[4 + 2 * q]) - 1);
            EXPECT_NEAR(p[2], k == 0 ? 0.5 : 0.25, 1e-7) << "slice point " << q;
        }
    }

    // A rejected only polygon: nothing written.
    points = arma::mat(1, 1, arma::fill::value(7.0));
    slices = {points};
    EXPECT_FALSE(tools->intersectVolume(unitCube, {hexNodes}, {arma::vec{0, 0, 0, 1, 1, 1, 2, 2, 2}}, points, slices));
    EXPECT_TRUE(model.logged("Error creating volumeMesh in EfemTools::intersectVolume.")) << model.log();
    EXPECT_EQ(points(0, 0), 7.0);
    EXPECT_EQ(slices.size(), 1);
}

TEST_F(EfemFront3D, FracturePatchCutWithTheElementItEnters)
{
    QList<arma::mat> points;
    int element = -1;
    bool stop = false;
    const arma::mat patch = {{1, 0, 0.5}, {5, 0, 0.5}, {5, 1, 0.5}, {1, 1, 0.5}};
    ASSERT_TRUE(tools->intersectFractureElement(m, nullptr, {1}, {0, 0, 1}, patch, patch, points, element, stop))
        << model.log();
    EXPECT_FALSE(stop);
    EXPECT_EQ(element, 1);
    ASSERT_EQ(points.size(), 4);
    // The corners of [1,2]x[0,1] at z = 0.5, in order round the cut.
    QSet<QPair<int, int>> corners;
    for (int q = 0; q < 4; ++q) {
        const arma::vec p = arma::vectorise(points[q]), next = arma::vectorise(points[(q + 1) % 4]);
        EXPECT_NEAR(p[2], 0.5, 1e-7);
        corners.insert({int(std::lround(p[0])), int(std::lround(p[1]))});
        EXPECT_NEAR(arma::norm(next - p), 1.0, 1e-6) << "neighbouring corners " << q;
    }
    EXPECT_EQ(corners, (QSet<QPair<int, int>>{{1, 0}, {2, 0}, {2, 1}, {1, 1}}));

    // A patch ending inside the element cuts it in another corner count, as
    // does one beside the first candidate that holds its ends (cell 0, which
    // ends the search); one entering no candidate leaves the list alone.
    const arma::mat shorter = {{1, 0, 0.5}, {1.5, 0, 0.5}, {1.5, 1, 0.5}, {1, 1, 0.5}};
    const arma::mat away = {{3, 0, 0.5}, {5, 0, 0.5}, {5, 1, 0.5}, {3, 1, 0.5}};
    struct Case {
        arma::mat patch;
        QList<int> candidates;
    };
    for (const Case& c : {Case{shorter, {1}}, Case{patch, {0, 1}}, Case{away, {1}}}) {
        points.clear();
        element = -1;
        stop = false;
        ASSERT_TRUE(tools->intersectFractureElement(m, nullptr, c.candidates, {0, 0, 1}, c.patch, c.patch, points,
                                                    element, stop));
        EXPECT_TRUE(stop);
        EXPECT_TRUE(points.isEmpty());
        EXPECT_EQ(element, -1);
    }
}

// ---- Fracture connectivity

TEST_F(EfemFront3D, OneFractureThroughBothCells)
{
    addFracture();
    cut(0, 0, {0, 1, 2, 3});
    cut(1, 0, {1, 4, 5, 2});
    ASSERT_TRUE(tools->setFractureConnectivity(m)) << model.log();
    const EfemFracture* f = m->naturalFractures()[0];
    EXPECT_EQ(f->indexLists, (QList<QList<int>>{{0, linear(0), linear(1), linear(2), linear(3)},
                                                {1, linear(1), linear(4), linear(5), linear(2)}}));
    // The outer faces have no neighbour and the shared one is cut on both
    // sides: no node is on the front.
    ASSERT_EQ(f->elementPairs.size(), 6);
    for (const EfemFracture::ElementFlag& e : f->elementPairs)
        EXPECT_FALSE(e.second) << e.first;
    EXPECT_TRUE(pairs(0).isEmpty());
    EXPECT_TRUE(pairs(1).isEmpty());
    // The segment along the shared face, from each side.
    EXPECT_EQ(data(0)->auxNodeLists, (QList<QList<int>>{{linear(1), linear(2), 1}}));
    EXPECT_EQ(data(1)->auxNodeLists, (QList<QList<int>>{{linear(2), linear(1), 0}}));
    checkInvariants();
    // A second run lists the paths again but finds the segments recorded.
    ASSERT_TRUE(tools->setFractureConnectivity(m));
    EXPECT_EQ(f->indexLists.size(), 4);
    EXPECT_EQ(f->elementPairs.size(), 6);
    EXPECT_EQ(data(0)->auxNodeLists.size(), 1);
    EXPECT_EQ(data(1)->auxNodeLists.size(), 1);
    checkInvariants();
}

TEST_F(EfemFront3D, TablesOfThePreProcessingReadTheSame)
{
    m->clearRegionLists();
    EfemPre pre(m, EfemSolverOptions(), model.data(), QList<OvpFemPhysics*>(), log);
    ASSERT_TRUE(pre.buildAdjacency3D(m));
    EXPECT_EQ(m->elementFaceNeighbours(0), (QList<QPair<int, QList<int>>>{qMakePair(2, QList<int>{1, 4})}));
    addFracture();
    cut(0, 0, {0, 1, 2, 3});
    ASSERT_TRUE(tools->setFractureConnectivity(m));
    EXPECT_EQ(pairs(0).size(), 4) << "the front on x = 1";
    EXPECT_EQ(data(0)->auxNodeLists, (QList<QList<int>>{{linear(1), linear(2), 1}}));
    checkInvariants();
}

TEST_F(EfemFront3D, FrontNodesWhereTheNeighbourIsNotCut)
{
    struct Case {
        const char* what;
        bool neighbourEnriched;
        int neighbourFracture;
        bool front;
    };
    const Case cases[] = {
        {"neighbour not enriched", false, -1, true},
        {"neighbour cut by another fracture only", true, 1, true},
        {"neighbour cut by the same fracture", true, 0, false},
    };
    for (const Case& c : cases) {
        m->clearEnrichedData();
        m->clearNaturalFractures();
        addFracture();
        addFracture();
        cut(0, 0, {0, 1, 2, 3});
        if (c.neighbourEnriched)
            cut(1, c.neighbourFracture, {1, 4, 5, 2}, false);
        // Entries recorded before: an active one stays active, an inactive
        // one on the front becomes active.
        EfemFracture* f = m->naturalFractures()[0];
        f->appendElementPair({linear(0), true});
        f->appendElementPair({linear(1), false});
        ASSERT_TRUE(tools->setFractureConnectivity(m)) << c.what;
        const QList<EfemFracture::ElementFlag> want = {
            {linear(0), true}, {linear(1), c.front}, {linear(2), c.front}, {linear(3), false}};
        EXPECT_EQ(f->elementPairs, want) << c.what;
        // The edges x = 1, y = 0 (local nodes 1, 5) and y = 1 (2, 6).
        const QList<QPair<int, int>> edges = {{linear(1), 1}, {linear(1), 5}, {linear(2), 2}, {linear(2), 6}};
        EXPECT_EQ(pairs(0), (c.front ? edges : QList<QPair<int, int>>())) << c.what;
        EXPECT_EQ(data(0)->auxNodeLists, (QList<QList<int>>{{linear(1), linear(2), 1}})) << c.what;
        checkInvariants();
    }
}

// Cell 2 = [1,2] x [-1,0] x [0,1] shares only the edge x = 1, y = 0 with
// cell 0. The front of a fracture in cell 0 on z = 0.5 runs along x = 1:
// zone "tip" evaluates the cell across that face, the other zones every
// cell around the front edges' nodes. Every point of those unit cells lies
// within three lengths of the front nodes.
TEST_F(EfemFront3D, RegionsOfTheTipZoneLieAcrossTheFrontFace)
{
    load3D("coordinateDim = 3, useGhostNodes = true,"
           " nodeData = {{0,0,0},{1,0,0},{2,0,0},{0,1,0},{1,1,0},{2,1,0},"
           "{0,0,1},{1,0,1},{2,0,1},{0,1,1},{1,1,1},{2,1,1},{1,-1,0},{2,-1,0},{1,-1,1},{2,-1,1}},"
           " ghostData = {{0,0,0.5},{1,0,0.5},{1,1,0.5},{0,1,0.5}},"
           " cellData = {{ cellType = 'hex8', cellList = {{1,2,5,4,7,8,11,10},"
           "{2,3,6,5,8,9,12,11},{13,14,3,2,15,16,9,8}} }}");
    EfemPre pre(m, EfemSolverOptions(), model.data(), QList<OvpFemPhysics*>(), log);
    ASSERT_TRUE(pre.buildAdjacency3D(m));
    addFracture();
    cut(0, 0, {0, 1, 2, 3});
    ASSERT_TRUE(tools->setFractureConnectivity(m)) << model.log();
    const int points = m->enrichedElementIntegrationRule(m->cell(1), 0)->numPoints();
    ASSERT_EQ(points, m->enrichedElementIntegrationRule(m->cell(2), 0)->numPoints());
    const auto item = [&](int node, int cell) {
        arma::vec v(arma::uword(points + 2));
        v[0] = node;
        v[1] = cell;
        for (int k = 0; k < points; ++k)
            v[arma::uword(k + 2)] = k;
        return arma::mat(v);
    };
    const auto groups = [&](const QList<arma::mat>& items) {
        const QList<QList<arma::mat>> got = m->naturalFractures()[0]->pathGroups;
        // One group; its items in any order (the cells around a node come
        // in the topology's order).
        bool same = got.size() == 1 && got[0].size() == items.size();
        for (int k = 0; same && k < items.size(); ++k)
            same = std::any_of(got[0].begin(), got[0].end(), [&](const arma::mat& r) {
                return r.n_elem == items[k].n_elem && arma::all(arma::vectorise(r) == arma::vectorise(items[k]));
            });
        return same;
    };
    const auto dump = [&] {
        std::string out;
        for (const QList<arma::mat>& g : m->naturalFractures()[0]->pathGroups) {
            out += "group:\n";
            for (const arma::mat& r : g) {
                std::ostringstream o;
                o << arma::vectorise(r).t();
                out += o.str();
            }
        }
        return out;
    };
    struct Case {
        EfemSolverOptions::EvaluationZone zone;
        QList<arma::mat> items;
    };
    const Case cases[] = {
        {EfemSolverOptions::Tip, {item(linear(1), 1), item(linear(2), 1)}},
        {EfemSolverOptions::Centroid,
         {item(linear(1), 1), item(linear(1), 2), item(linear(2), 1), item(linear(2), 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.zone));
        m->naturalFractures()[0]->pathGroups.clear();
        EfemSolverOptions options;
        options.evaluationZone = c.zone;
        EfemPos pos(m, options, model.data(), QList<OvpFemPhysics*>(), log);
        ASSERT_TRUE(pos.setRegionsToCheck(m)) << model.log();
        EXPECT_TRUE(groups(c.items)) << dump();
        // A second pass finds the front nodes listed and adds nothing.
        ASSERT_TRUE(c.zone == EfemSolverOptions::Tip ? pos.setRegionsToCheckTip3D(m) : pos.setRegionsToCheck3D(m));
        EXPECT_TRUE(groups(c.items));
    }
}

TEST_F(EfemFront3D, WithoutNeighbourTablesNoFaceDecides)
{
    m->clearRegionLists();
    addFracture();
    cut(0, 0, {0, 1, 2, 3});
    ASSERT_TRUE(tools->setFractureConnectivity(m));
    ASSERT_TRUE(tools->updateFractureConnectivity(m, {0}));
    for (const EfemFracture::ElementFlag& e : m->naturalFractures()[0]->elementPairs)
        EXPECT_FALSE(e.second) << e.first;
    EXPECT_TRUE(pairs(0).isEmpty());
    EXPECT_TRUE(data(0)->auxNodeLists.isEmpty());
}

TEST_F(EfemFront3D, NodesSharedWithLaterFracturesAreLeftOut)
{
    for (int i = 0; i < 4; ++i)
        addFracture();
    // Node 0 in the paths of three later fractures counts 4: left out.
    cut(0, 0, {0, 1, 2, 3});
    for (int f = 1; f <= 3; ++f)
        cut(0, f, {0}, true);
    // A path of node 0 alone leaves an empty list, which the tests skip.
    cut(1, 0, {0}, true);
    ASSERT_TRUE(tools->setFractureConnectivity(m)) << model.log();
    const EfemFracture* f = m->naturalFractures()[0];
    EXPECT_EQ(f->indexLists, (QList<QList<int>>{{0, linear(1), linear(2), linear(3)}, {}}));
    EXPECT_EQ(f->elementPairs.size(), 3);
    // The later fractures count only fractures after them.
    for (int h = 1; h <= 3; ++h)
        EXPECT_EQ(m->naturalFractures()[h]->indexLists, (QList<QList<int>>{{0, linear(0)}})) << h;
    checkInvariants();
}

TEST_F(EfemFront3D, UpdateAfterTheFrontEntersTheNeighbour)
{
    addFracture();
    cut(0, 0, {0, 1, 2, 3});
    ASSERT_TRUE(tools->setFractureConnectivity(m));
    ASSERT_EQ(pairs(0).size(), 4) << "the front on x = 1";
    // The front advanced into cell 1.
    cut(1, 0, {1, 4, 5, 2});
    ASSERT_TRUE(tools->updateFractureConnectivity(m, {1})) << model.log();
    EfemFracture* f = m->naturalFractures()[0];
    EXPECT_TRUE(pairs(0).isEmpty()) << "cell 0's front edges are gone";
    EXPECT_EQ(f->indexLists.last(), (QList<int>{1, linear(1), linear(4), linear(5), linear(2)}));
    // The new nodes lie on outer faces: recorded, not on the front.
    ASSERT_EQ(f->elementPairs.size(), 6);
    EXPECT_EQ(f->elementPairs[4], EfemFracture::ElementFlag(linear(4), false));
    EXPECT_EQ(f->elementPairs[5], EfemFracture::ElementFlag(linear(5), false));
    EXPECT_EQ(data(1)->auxNodeLists, (QList<QList<int>>{{linear(2), linear(1), 0}}));
    checkInvariants();
}

TEST_F(EfemFront3D, UpdateMarksNodesOfFourCrackPathsInterior)
{
    addFracture();
    EfemFracture* f = m->naturalFractures()[0];
    // Node 1 lies in four crack paths of the fracture, node 2 in two.
    cut(0, 0, {0, 1, 2, 3});
    cut(1, 0, {1, 4, 5, 2});
    f->appendCrackPath({0, EfemTools::ghostRef(1)}, true);
    f->appendCrackPath({1, EfemTools::ghostRef(1)}, true);
    f->appendElementPair({linear(1), true});
    ASSERT_TRUE(tools->updateFractureConnectivity(m, {0})) << model.log();
    EXPECT_EQ(f->elementPairs[0], EfemFracture::ElementFlag(linear(1), false));
    // Node 4 of cell 1 in four paths, never recorded: recorded inactive.
    f->appendCrackPath({1, EfemTools::ghostRef(4)}, true);
    f->appendCrackPath({1, EfemTools::ghostRef(4)}, true);
    f->appendCrackPath({1, EfemTools::ghostRef(4)}, true);
    ASSERT_TRUE(tools->updateFractureConnectivity(m, {1}));
    bool seen = false;
    for (const EfemFracture::ElementFlag& e : f->elementPairs)
        if (e.first == linear(4)) {
            EXPECT_FALSE(e.second);
            seen = true;
        }
    EXPECT_TRUE(seen);
    checkInvariants();
}

}  // namespace
