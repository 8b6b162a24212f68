// The fracture pre-processing on small meshes with hand-computed answers:
// crossing fractures cut into T-junctions (the X, the T on either side,
// contacts at ends), the junction records and the split saved paths and
// segments, the whole 2D pipeline on an X, the 3D adjacency tables of two
// hexahedra, ghost nodes from polyline crossings, and the crack-growth
// tutorial end to end (pre-processing, enriched mechanics, growth).

#include "tools/EfemPre.h"

#include "tests/EfemModelFixture.h"
#include "tests/EfemSubElementChecks.h"

#include "physics/EfemMechanic.h"

#include "model/OvElementDof.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"

#include <QFile>

#include "discontinuity/OvDiscontinuitySet.h"
#include "log/OvLogCategory.h"
#include "model/OvModelData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "unit/Unit.h"

#include <QSet>

#include <cstdio>
#include <memory>

namespace {

// n x n unit quads over [0, n]^2, cell index row * n + column, nodes
// counter-clockwise (edges: 0 bottom, 1 right, 2 top, 3 left).
QByteArray squareGrid(int n, const QByteArray& extra = QByteArray())
{
    return "local nodes, cells, n = {}, {}, " + QByteArray::number(n) +
           "\n"
           "for j = 0, n do for i = 0, n do nodes[#nodes + 1] = {i, j} end end\n"
           "for j = 0, n - 1 do for i = 0, n - 1 do\n"
           "  local a = j * (n + 1) + i + 1\n"
           "  cells[#cells + 1] = {a, a + 1, a + n + 2, a + n + 1}\n"
           "end end\n" +
           mesh("e", "Efem.mesh",
                "coordinateDim = 2, useGhostNodes = true, " + extra +
                    "nodeData = nodes, cellData = {{ cellType = 'quad4', cellList = cells }}");
}

void expectVecExactly(const arma::vec& got, const arma::vec& want, double eps, const std::string& what)
{
    ASSERT_EQ(got.n_elem, want.n_elem) << what;
    for (arma::uword i = 0; i < want.n_elem; ++i)
        EXPECT_NEAR(got[i], want[i], eps) << what << " entry " << i;
}

class EfemPreModel : public EfemMeshModel
{
protected:
    void loadModel(const QByteArray& sections, const EfemSolverOptions& options = EfemSolverOptions())
    {
        ASSERT_TRUE(load(model, sections)) << model.log();
        m = efem();
        ASSERT_NE(m, nullptr);
        pre = std::make_unique<EfemPre>(m, options, model.data(), QList<OvpFemPhysics*>(), log);
    }
    void SetUp() override { loadModel(squareGrid(4)); }
    EfemFracture* addFracture(std::vector<double> points)
    {
        const int n = int(points.size()) / 2;
        auto* f = new EfemFracture(n, 2, std::move(points));
        m->addNaturalFracture(f);
        return f;
    }
    EfemFracture* fracture(int i) const { return m->naturalFractures()[i]; }
    QList<arma::vec> path(int i) const { return fracture(i)->pathPoints; }
    void expectPath(int i, const QList<arma::vec>& want, const std::string& what) const
    {
        const QList<arma::vec> got = path(i);
        ASSERT_EQ(got.size(), want.size()) << what;
        for (int k = 0; k < got.size(); ++k)
            expectVecExactly(got[k], want[k], 1e-12, what + " point " + std::to_string(k));
    }
    // The 2D steps up to the crack paths, as GeomEnrich runs them.
    void upToCrackPaths()
    {
        ASSERT_TRUE(pre->linesToFracPath(m)) << model.log();
        ASSERT_TRUE(pre->prepareFractures2D(m, {})) << model.log();
        ASSERT_TRUE(pre->createPathGhostNodes(m)) << model.log();
        ASSERT_TRUE(pre->registerCrackPaths(m, {})) << model.log();
    }
    const EfemEnrichedElementData* data(int element) const { return m->enrichedData(m->element(element)); }
    QList<arma::mat> junctions(int element) const
    {
        const EfemEnrichedElementData* d = data(element);
        return d ? d->elementCutPositions : QList<arma::mat>();
    }
    // The ghost reference of the newest path point at p.
    double ghostAt(const arma::vec& p) const
    {
        std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
        for (int g = m->numGhostNodes() - 1; g >= 0; --g) {
            const double* q = x->valueAt(OvMesh::setGhostFlag(g), nullptr);
            if (q[0] == p[0] && q[1] == p[1])
                return EfemTools::ghostRef(g);
        }
        ADD_FAILURE() << "no ghost node at (" << p[0] << ", " << p[1] << ")";
        return 0.0;
    }
    // What every crossed element must hold afterwards.
    void checkCrossedElements() const
    {
        for (const EfemFracture* f : m->naturalFractures())
            for (const arma::vec& c : f->crackPaths) {
                const EfemEnrichedElementData* d = data(int(c[0]));
                ASSERT_NE(d, nullptr) << c[0];
                EXPECT_FALSE(d->cutPoints.isEmpty()) << c[0];
                EXPECT_FALSE(d->fractureSegments.isEmpty()) << c[0];
            }
    }

    const OvLogCategory log{QStringLiteral("test")};
    EfemOrvaMesh* m = nullptr;
    std::unique_ptr<EfemPre> pre;
};

// ---- Crossings

TEST_F(EfemPreModel, XCrossingCutsTheLaterFractureOnceAtTheCrossing)
{
    addFracture({0.5, 1.5, 3.5, 1.5});
    addFracture({1.5, 0.5, 1.5, 3.5});
    ASSERT_TRUE(pre->linesToFracPath(m));
    ASSERT_TRUE(pre->splitCrossingFractures(m));
    ASSERT_EQ(m->naturalFractures().size(), 3);
    expectPath(0, {{0.5, 1.5}, {1, 1.5}, {2, 1.5}, {3, 1.5}, {3.5, 1.5}}, "the earlier one whole");
    expectPath(1, {{1.5, 0.5}, {1.5, 1}, {1.5, 1.5}}, "the later one ends at the crossing");
    expectPath(2, {{1.5, 1.5}, {1.5, 2}, {1.5, 3}, {1.5, 3.5}}, "its copy starts there");
    const QList<QList<arma::vec>> before = {path(0), path(1), path(2)};
    ASSERT_TRUE(pre->splitCrossingFractures(m));
    ASSERT_EQ(m->naturalFractures().size(), 3) << "a second call changes nothing";
    for (int i = 0; i < 3; ++i)
        expectPath(i, before[i], "second call, fracture " + std::to_string(i));
}

TEST_F(EfemPreModel, CrossedOneSegmentFractureKeepsItsFirstPointItsCopyTheSecond)
{
    addFracture({0.5, 1.5, 3.5, 1.5});
    addFracture({1.5, 1.2, 1.5, 1.8});
    ASSERT_TRUE(pre->linesToFracPath(m));
    ASSERT_TRUE(pre->splitCrossingFractures(m));
    ASSERT_EQ(m->naturalFractures().size(), 3);
    expectPath(1, {{1.5, 1.2}, {1.5, 1.5}}, "cut fracture");
    expectPath(2, {{1.5, 1.5}, {1.5, 1.8}}, "copy: the crossing and the old second point");
}

TEST_F(EfemPreModel, ThreeCrossingsCutEachLaterFractureOnce)
{
    // Two verticals over one horizontal that comes last: it is cut twice,
    // its second piece once more.
    addFracture({1.5, 0.5, 1.5, 3.5});
    addFracture({2.5, 0.5, 2.5, 3.5});
    addFracture({0.5, 1.5, 3.5, 1.5});
    ASSERT_TRUE(pre->linesToFracPath(m));
    ASSERT_TRUE(pre->splitCrossingFractures(m));
    ASSERT_EQ(m->naturalFractures().size(), 5);
    expectPath(2, {{0.5, 1.5}, {1, 1.5}, {1.5, 1.5}}, "first piece");
    expectPath(3, {{1.5, 1.5}, {2, 1.5}, {2.5, 1.5}}, "middle piece");
    expectPath(4, {{2.5, 1.5}, {3, 1.5}, {3.5, 1.5}}, "last piece");
}

TEST_F(EfemPreModel, XCrossingBecomesTwoJunctionsWithOneSplit)
{
    addFracture({0.5, 1.5, 3.5, 1.5});
    addFracture({1.5, 0.5, 1.5, 3.5});
    upToCrackPaths();
    // The crossing lies inside cell 5 ([1, 2] x [1, 2]).
    const QList<arma::mat> J = junctions(5);
    ASSERT_EQ(J.size(), 2);
    expectVecExactly(arma::vectorise(J[0]), {0, 1, 1}, 0, "the lower piece on the right of the horizontal");
    expectVecExactly(arma::vectorise(J[1]), {0, 2, 0}, 0, "the upper piece on its left");
    const double P = ghostAt({1.5, 1.5});
    const EfemFracture* h = fracture(0);
    ASSERT_EQ(h->crackPaths.size(), 4);
    ASSERT_EQ(h->savedCrackPaths.size(), 5) << "the crossed piece split";
    expectVecExactly(arma::vectorise(h->savedCrackPaths[1]), {5, h->crackPaths[1][1], P}, 0, "first half");
    expectVecExactly(arma::vectorise(h->savedCrackPaths[2]), {5, P, h->crackPaths[1][2]}, 0, "second half");
    // Left edge (code 4) to the inside, the inside to the right edge (code 2).
    ASSERT_EQ(h->segments.size(), 5);
    expectVecExactly(arma::vectorise(h->segments[1]), {5, 4, 100}, 0, "first segment half");
    expectVecExactly(arma::vectorise(h->segments[2]), {5, 100, 2}, 0, "second segment half");
    // The two tips at the crossing no longer grow; the free ends do.
    EXPECT_FALSE(fracture(1)->endTipActive);
    EXPECT_FALSE(fracture(2)->startTipActive);
    EXPECT_TRUE(fracture(1)->startTipActive);
    EXPECT_TRUE(fracture(2)->endTipActive);
    EXPECT_TRUE(h->startTipActive && h->endTipActive);
    // Cell 5: three cut points, four fracture segments (two halves of the
    // horizontal, one of each piece).
    const EfemEnrichedElementData* d = data(5);
    ASSERT_EQ(d->cutPoints.size(), 3);
    ASSERT_EQ(d->fractureSegments.size(), 4);
    expectVecExactly(arma::vectorise(d->fractureSegments[0]), {0, h->crackPaths[1][1], P}, 0, "segment 0");
    expectVecExactly(arma::vectorise(d->fractureSegments[1]), {0, P, h->crackPaths[1][2]}, 0, "segment 1");
    EXPECT_EQ(d->fractureSegments[2][0], 1.0);
    EXPECT_EQ(d->fractureSegments[3][0], 2.0);
    checkCrossedElements();
}

TEST_F(EfemPreModel, TJunctionSideAndSplitWhicheverFractureComesFirst)
{
    struct Case {
        std::vector<double> through, ending;
        bool endingFirst;
        double side;
        const char* what;
    };
    // The through-going fracture runs along +x at y = 1.5; the ending one
    // touches it at (1.5, 1.5) in cell 5.
    const Case cases[] = {
        {{0.5, 1.5, 3.5, 1.5}, {1.5, 0.5, 1.5, 1.5}, false, 1, "ends from below: right"},
        {{0.5, 1.5, 3.5, 1.5}, {1.5, 2.5, 1.5, 1.5}, false, 0, "ends from above: left"},
        {{0.5, 1.5, 3.5, 1.5}, {1.5, 1.5, 1.5, 0.5}, false, 1, "starts on it, goes below"},
        {{0.5, 1.5, 3.5, 1.5}, {1.5, 0.5, 1.5, 1.5}, true, 1, "ending one first, from below"},
        {{0.5, 1.5, 3.5, 1.5}, {1.5, 1.5, 1.5, 2.5}, true, 0, "ending one first, starts on it above"},
        {{3.5, 1.5, 0.5, 1.5}, {1.5, 0.5, 1.5, 1.5}, false, 0, "reversed through-going: below is left"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m->clearNaturalFractures();
        m->clearFracturedElements();
        m->clearEnrichedData();
        if (k.endingFirst) {
            addFracture(k.ending);
            addFracture(k.through);
        } else {
            addFracture(k.through);
            addFracture(k.ending);
        }
        const int t = k.endingFirst ? 1 : 0, e = 1 - t;
        upToCrackPaths();
        ASSERT_EQ(m->naturalFractures().size(), 2) << "no split at a touch";
        const QList<arma::mat> J = junctions(5);
        ASSERT_EQ(J.size(), 1);
        expectVecExactly(arma::vectorise(J[0]), {double(t), double(e), k.side}, 0, "junction");
        const EfemFracture* T = fracture(t);
        const double j = ghostAt({1.5, 1.5});
        const int q = T->crackPaths[1][0] == 5 ? 1 : 2;
        ASSERT_EQ(T->savedCrackPaths.size(), T->crackPaths.size() + 1);
        expectVecExactly(arma::vectorise(T->savedCrackPaths[q]), {5, T->crackPaths[q][1], j}, 0, "first half");
        expectVecExactly(arma::vectorise(T->savedCrackPaths[q + 1]), {5, j, T->crackPaths[q][2]}, 0, "second half");
        // A single junction clears no tip.
        EXPECT_TRUE(fracture(e)->startTipActive && fracture(e)->endTipActive);
        checkCrossedElements();
    }
}

TEST_F(EfemPreModel, ContactsAtSegmentEndsAreNoJunctions)
{
    struct Case {
        std::vector<double> a, b;
        const char* what;
    };
    const Case cases[] = {
        {{0.5, 1.5, 1.5, 1.5}, {1.5, 1.5, 1.5, 2.5}, "end to end"},
        {{0.5, 1.5, 1.5, 1.5}, {1.5, 1.5 + 1e-7, 1.5, 2.5}, "within the tolerance of an end"},
        {{0.5, 1.5, 2.5, 1.5}, {2, 1.5, 2, 2.5}, "on a path point of the other (a cell edge)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m->clearNaturalFractures();
        m->clearFracturedElements();
        m->clearEnrichedData();
        addFracture(k.a);
        addFracture(k.b);
        upToCrackPaths();
        EXPECT_EQ(m->naturalFractures().size(), 2);
        for (int c = 0; c < m->numCells(); ++c)
            EXPECT_TRUE(junctions(c).isEmpty()) << c;
        for (const EfemFracture* f : m->naturalFractures())
            EXPECT_EQ(f->savedCrackPaths.size(), f->crackPaths.size());
    }
}

TEST_F(EfemPreModel, GeomEnrichRunsThe2DStepsOnAnX)
{
    addFracture({0.5, 1.5, 3.5, 1.5});
    addFracture({1.5, 0.5, 1.5, 3.5});
    ASSERT_TRUE(pre->linesToFracPath(m)) << model.log();
    ASSERT_TRUE(pre->GeomEnrich(m, {})) << model.log();
    ASSERT_EQ(m->naturalFractures().size(), 3);
    // Cells 4..7 on the horizontal, 1, 5, 9, 13 on the vertical pieces.
    QSet<int> listed;
    for (int r = 0; r < m->numFracturedElements(); ++r)
        listed.insert(int(m->fracturedElement(r)[0]));
    EXPECT_EQ(listed, (QSet<int>{1, 4, 5, 6, 7, 9, 13}));
    checkCrossedElements();
    // Three fractures in cell 5: three levels, and side lists for its nodes.
    const EfemEnrichedElementData* d = data(5);
    ASSERT_EQ(d->elementMatrices.size(), 3);
    QSet<double> levels;
    for (const arma::mat& r : d->elementMatrices)
        levels.insert(r[1]);
    EXPECT_EQ(levels.size(), 3);
    ASSERT_EQ(d->nodeLists.size(), 4);
    EXPECT_EQ(d->nodeLists[0].size(), 3);
    // Pieces: four fracture pieces in the crossing cell, one elsewhere; the
    // regular ones tile each cell.
    EXPECT_EQ(d->numFractureSubElements(), 4);
    std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
    for (int c : listed) {
        SCOPED_TRACE(c);
        expectSubElementInvariants(m, m->element(c), x.get());
        if (c != 5) {
            EXPECT_EQ(data(c)->numFractureSubElements(), 1);
        }
    }
}


TEST_F(EfemPreModel, JunctionElementsReachTheirEnrichedNeighbours)
{
    // The T of the table's first case: cell 5 holds the junction.
    addFracture({0.5, 1.5, 3.5, 1.5});
    addFracture({1.5, 0.5, 1.5, 1.5});
    ASSERT_TRUE(pre->linesToFracPath(m));
    ASSERT_TRUE(pre->GeomEnrich(m, {})) << model.log();
    for (int c : {1, 4, 6})
        m->enrichedData(m->element(c))->keyedNodeLists.clear();
    ASSERT_TRUE(pre->processJunctionElements(m)) << model.log();
    ASSERT_TRUE(pre->enrichJunctionElements(m)) << model.log();
    // Each enriched cell sharing a node with cell 5 is keyed at that node.
    for (int c : {1, 4, 6})
        EXPECT_FALSE(data(c)->keyedNodeLists.isEmpty()) << c;
    EXPECT_TRUE(data(7)->keyedNodeLists.isEmpty()) << "cell 7 shares no node with cell 5";
}

TEST_F(EfemPreModel, EnrichElementsStopsAtTheFirstFailure)
{
    addFracture({0.5, 1.5, 1.5, 1.5});
    upToCrackPaths();
    m->clearFracturedElements();
    m->addFracturedElements({arma::vec{4, 1}, arma::vec{99, 1}, arma::vec{5, 1}});
    EXPECT_FALSE(pre->enrichElements(m));
    EXPECT_TRUE(model.logged("Element 100 is not in the enriched mesh.")) << model.log();
    EXPECT_FALSE(data(4)->nodeLists.isEmpty());
    EXPECT_TRUE(data(5)->nodeLists.isEmpty()) << "after the failure";
}

TEST_F(EfemPreModel, FractureWithoutPathIsSkipped)
{
    addFracture({0.5, 1.5, 3.5, 1.5});
    upToCrackPaths();
    // Added after the path steps, as a script may: nothing to read.
    addFracture({1.5, 0.5, 1.5, 3.5});
    ASSERT_TRUE(pre->registerCrackPaths(m, {})) << model.log();
    EXPECT_TRUE(fracture(1)->savedCrackPaths.isEmpty());
}

TEST_F(EfemPreModel, SaturationAttributeForMultiphasicIsothermalModelsOnly)
{
    EfemSolverOptions options;
    EXPECT_TRUE(pre->addSaturationAttribute(m));
    EXPECT_EQ(m->gaussAttributeInfo("Sw"), nullptr) << "not multiphasic";
    options.multiPhasic = true;
    options.nonIsoThermal = true;
    EfemPre hot(m, options, model.data(), {}, log);
    EXPECT_TRUE(hot.addSaturationAttribute(m));
    EXPECT_EQ(m->gaussAttributeInfo("Sw"), nullptr) << "not isothermal";
    options.nonIsoThermal = false;
    EfemPre wet(m, options, model.data(), {}, log);
    ASSERT_TRUE(wet.addSaturationAttribute(m)) << model.log();
    const OvValueInfo* sw = m->gaussAttributeInfo("Sw");
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->description(), "Gauss Points wetting fluid saturation");
    EXPECT_EQ(sw->size(), 1);
    // The physics' accessor was mapped at load: a scalar one there stays.
    EXPECT_TRUE(wet.addSaturationAttribute(m)) << model.log();
    EXPECT_EQ(m->gaussAttributeInfo("Sw"), sw);
}

// ---- 3D adjacency

class EfemPreHex : public EfemPreModel
{
protected:
    void SetUp() override {}
    // The unit hex8 from the origin, then the given nodes and cells.
    void loadHexes(const QByteArray& moreNodes = {}, const QByteArray& moreCells = {})
    {
        loadModel(mesh("e", "Efem.mesh",
                       "coordinateDim = 3, nodeData = {{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},{1,1,1},"
                       "{0,1,1}" + moreNodes + "}, cellData = {{ cellType = 'hex8', cellList = {{1,2,3,4,5,6,7,8}" +
                           moreCells + "} }}"));
    }
};

TEST_F(EfemPreHex, AdjacencyOfTwoHexahedraSharingAFace)
{
    // Written out: cell 1's nodes 0, 3, 4, 7 are cell 0's 1, 2, 5, 6.
    loadHexes(",{2,0,0},{2,1,0},{2,0,1},{2,1,1}", ",{2,9,10,3,6,11,12,7}");
    ASSERT_TRUE(pre->buildAdjacency3D(m));
    EXPECT_EQ(m->nodeElements(0), QList<int>{0});
    EXPECT_EQ(m->nodeElements(1), (QList<int>{0, 1}));
    EXPECT_EQ(m->nodeElements(8), QList<int>{1});
    EXPECT_EQ(m->elementNeighbours(0), QList<int>{1});
    EXPECT_EQ(m->elementNeighbours(1), QList<int>{0});
    const QSet<int> shared = {1, 2, 5, 6};
    for (int c : {0, 1}) {
        const QList<QPair<int, QList<int>>> faces = m->elementFaceNeighbours(c);
        ASSERT_EQ(faces.size(), 1) << c;
        const int other = 1 - c;
        ASSERT_EQ(faces[0].second.size(), 2);
        EXPECT_EQ(faces[0].second[0], other);
        // Both faces are the shared one.
        const auto faceSet = [&](int cell, int face) {
            const OvCell* x = m->cell(cell);
            QSet<int> s;
            for (int j = 0; j < x->geometry().numFaceNodes(face); ++j)
                s.insert(x->nodeIndex(x->geometry().faceNode(face, j)));
            return s;
        };
        EXPECT_EQ(faceSet(c, faces[0].first), shared) << c;
        EXPECT_EQ(faceSet(other, faces[0].second[1]), shared) << c;
    }
}

TEST_F(EfemPreHex, HexahedraSharingAnEdgeAreNeighboursWithoutAFacePair)
{
    loadHexes(",{2,1,0},{2,2,0},{1,2,0},{2,1,1},{2,2,1},{1,2,1}", ",{3,9,10,11,7,12,13,14}");
    ASSERT_TRUE(pre->buildAdjacency3D(m));
    EXPECT_EQ(m->nodeElements(2), (QList<int>{0, 1}));
    EXPECT_EQ(m->nodeElements(6), (QList<int>{0, 1}));
    EXPECT_EQ(m->elementNeighbours(0), QList<int>{1});
    EXPECT_EQ(m->elementNeighbours(1), QList<int>{0});
    EXPECT_TRUE(m->elementFaceNeighbours(0).isEmpty());
    EXPECT_TRUE(m->elementFaceNeighbours(1).isEmpty());
    // The 3D path steps leave fractures to the loaded paths.
    EXPECT_TRUE(pre->linesToFracPath(m));
}

TEST_F(EfemPreHex, A3DStepThatFailsEndsGeomEnrichBeforeTheTables)
{
    loadHexes();
    auto* f = new EfemFracture(3, 3, {0, 0, 0.5, 1, 0, 0.5, 1, 1, 0.5});
    f->appendElemCutPos(arma::vec{7, 0, 0}, true);
    m->addNaturalFracture(f);
    EXPECT_FALSE(pre->GeomEnrich(m, {}));
    EXPECT_TRUE(model.logged("Element 8 is not in the enriched mesh.")) << model.log();
    EXPECT_EQ(m->elementNeighbours(0).size(), 0) << "no adjacency tables";
}

TEST_F(EfemPreHex, GeomEnrichCutsTheHexagonOfAnInclinedPlane)
{
    // The plane x + y + z = 1.5 cuts the unit cube in a regular hexagon of
    // side sqrt(2)/2, its corners given around it as fracture data.
    loadModel(mesh("e", "Efem.mesh",
                   "coordinateDim = 3, useGhostNodes = true, nodeData = {{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},"
                   "{1,0,1},{1,1,1},{0,1,1}}, cellData = {{ cellType = 'hex8', cellList = {{1,2,3,4,5,6,7,8}} }},"
                   " naturalFractures = {{{0,0,1.5},{1.5,0,0}, 'NaturalFrac', 'Closed'}},"
                   " fractureData = {{{1,0.5,0},{1,0,0.5},{0.5,0,1},{0,0.5,1},{0,1,0.5},{0.5,1,0}},"
                   " {{1, 1, 0, 1,1, 1,2, 1,3, 1,4, 1,5, 1,6}}}"));
    ASSERT_TRUE(pre->linesToFracPath(m));
    testing::internal::CaptureStdout();
    const bool enriched = pre->GeomEnrich(m, {});
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "TetGen runs quietly";
    ASSERT_TRUE(enriched) << model.log();
    EXPECT_EQ(m->numGhostNodes(), 6);
    const EfemEnrichedElementData* d = data(0);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->numFractureSubElements(), 6) << "a fan of six triangles";
    std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
    expectSubElementInvariants(m, m->element(0), x.get());
    double area = 0.0;
    arma::vec moment;
    efemFractureMoments(m, m->element(0), x.get(), area, moment);
    EXPECT_NEAR(area, 3.0 * std::sqrt(3.0) / 4.0, 1e-12);
    EXPECT_LT(arma::abs(moment / area - 0.5).max(), 1e-12) << "centroid at the cube's centre";
    // The tetrahedra on the origin's side fill half the cube.
    arma::mat X;
    m->element(0)->fillNodeMatrix(x.get(), X, true, FILL_NODES);
    double below = 0.0;
    for (int k = 0; k < d->numRegularSubElements; ++k) {
        const EfemSubElement* piece = d->subElements[k];
        ASSERT_EQ(piece->cellType(), OV_TET4);
        arma::mat corners(3, 4);
        for (arma::uword c = 0; c < 4; ++c) {
            arma::vec y;
            m->element(0)->shape()->naturalToCartesian(piece->nodeCoordinates.col(c), X, y);
            corners.col(c) = y;
        }
        if (arma::accu(arma::mean(corners, 1)) < 1.5)
            below += efemCellMeasure(OV_TET4, corners);
    }
    EXPECT_NEAR(below, 0.5, 1e-12);
    // Sides against the normal of the first three crack points, which points
    // to the origin: +1 where x + y + z < 1.5.
    ASSERT_EQ(d->nodeLists.size(), 8);
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(d->nodeLists[n], QList<int>{arma::accu(X.col(arma::uword(n))) < 1.5 ? 1 : -1}) << n;
    EXPECT_EQ(d->sidePairs.size(), 6);
    EXPECT_EQ(d->elementMatrices.size(), 1) << "one level";
}

// ---- Polyline crossings

class EfemPrePolylines : public EfemPreModel
{
protected:
    // The 3 x 2 grid of unit quads with two ghost nodes; two polylines that
    // share the end point (1.5, 0.5) inside cell 1.
    void SetUp() override
    {
        loadModel(mesh("e", "Efem.mesh", "useGhostNodes = true, ghostData = {{9,9},{8,8}}, " + grid) +
                  "DiscontinuitySet{ id = 'd', mesh = 'e', discontinuityData = {"
                  " { id = 'p', polyline = {{0.5, 0.5}, {1.5, 0.5}} },"
                  " { id = 'q', polyline = {{1.5, 0.5}, {1.5, 1.5}} } } }\n");
        set = model.data()->modelData()->discontinuitySets().value("d");
        ASSERT_NE(set, nullptr);
        if (set->cell2DPolylineIntersections(m->cell(0)).isEmpty()) {
            ASSERT_TRUE(set->buildIntersectionMaps(log)) << model.log();
        }
    }
    arma::vec ghost(int g) const
    {
        std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
        const double* p = x->valueAt(OvMesh::setGhostFlag(g), nullptr);
        return {p[0], p[1]};
    }
    QList<int> ghostsOf(int c) const
    {
        QList<int> out;
        for (int k = m->cell(c)->numNodes(); k < m->cell(c)->totalNumNodes(); ++k)
            out.append(OvMesh::clearGhostFlag(m->cell(c)->nodeIndex(k)));
        std::sort(out.begin(), out.end());
        return out;
    }

    OvDiscontinuitySet* set = nullptr;
};

TEST_F(EfemPrePolylines, GhostNodesFollowTheMeshsOwnAndEachCellHoldsItsNodesOnce)
{
    QList<arma::vec> points;
    QList<int> ids;
    ASSERT_TRUE(pre->collectIntersectionPoints(set, points, ids)) << model.log();
    // p: (0.5, 0.5), (1, 0.5), (1.5, 0.5); q: (1.5, 0.5), (1.5, 1), (1.5, 1.5).
    ASSERT_EQ(points.size(), 5) << "the shared end point once";
    EXPECT_EQ(ids, (QList<int>{0, 1, 2, 2, 4, 5, 0, 1, 2, 2, 3, 4}));

    ASSERT_TRUE(pre->addIntersectionGhostNodes(m, set)) << model.log();
    ASSERT_EQ(m->numGhostNodes(), 7);
    expectVecExactly(ghost(0), {9, 9}, 0, "old node 0 kept");
    expectVecExactly(ghost(1), {8, 8}, 0, "old node 1 kept");
    const QList<arma::vec> want = {{0.5, 0.5}, {1, 0.5}, {1.5, 0.5}, {1.5, 1}, {1.5, 1.5}};
    for (int i = 0; i < want.size(); ++i)
        expectVecExactly(ghost(2 + i), want[i], 0, "new node " + std::to_string(2 + i));
    EXPECT_EQ(ghostsOf(0), (QList<int>{2, 3}));
    EXPECT_EQ(ghostsOf(1), (QList<int>{3, 4, 5})) << "both polylines' nodes, the shared one once";
    EXPECT_EQ(ghostsOf(4), (QList<int>{5, 6}));
    EXPECT_TRUE(ghostsOf(2).isEmpty());

    // Cut counts: cell 1 is crossed by both polylines.
    ASSERT_TRUE(pre->countPolylineCuts(m, m->cell(1), set));
    int count = 0;
    data(1)->cutPointCount(count, 0);
    EXPECT_EQ(count, 2);
    ASSERT_TRUE(pre->countPolylineCuts(m, m->cell(2), set));
    EXPECT_EQ(data(2), nullptr) << "an uncrossed cell gets no enriched data";
}

// ---- End to end

// The crack-growth tutorial's plate, run by its own script: 12 x 5 unit
// squares, an open edge crack from (0, 2.5) to (2, 2.5), six steps.
void runGrowth(OvModelHarness& model, bool compression)
{
    QFile file(QStringLiteral(EFEM_EXAMPLE_DIR "/efem-crack-growth/growth.lua"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray params = compression ? "userParams = { compression = true }\n" : "userParams = {}\n";
    // The harness has no script folder: the libraries come from the source
    // tree's; no restart state is saved.
    params += "userNoDumpRequested = true\nlocal load = dofile\nfunction dofile(f)\n"
              "  local lib = f:match('([%w]+%.lua)$')\n"
              "  if lib == 'errorChecks.lua' or lib == 'stateDumps.lua' then return load('" EFEM_EXAMPLE_DIR
              "/../scriptsLib/' .. lib) end\n  return load(f)\nend\n";
    ASSERT_TRUE(model.loadModel(params + file.readAll())) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
}

TEST(EfemPreGrowth, AnEdgeCrackGrowsStraightOneElementPerStepUnderTensionOnly)
{
    for (bool compression : {false, true}) {
        SCOPED_TRACE(compression ? "compression" : "tension");
        OvModelHarness model(ORVA_PLUGIN_DIR);
        ASSERT_NO_FATAL_FAILURE(runGrowth(model, compression));
        auto* m = dynamic_cast<EfemMesh*>(model.mesh("plate"));
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->naturalFractures().size(), 1);
        const EfemFracture* f = m->naturalFractures()[0];
        const int grown = compression ? 0 : 6;
        // Path points at x = 0, 1, ..., 2 + grown on the crack's line.
        ASSERT_EQ(f->numPathPoints, 3 + grown);
        for (int i = 0; i < f->numPathPoints; ++i) {
            EXPECT_NEAR(f->pathPoints[i][0], double(i), 1e-6) << i;
            EXPECT_NEAR(f->pathPoints[i][1], 2.5, 1e-6) << i;
        }
        // One crack path per cell of the row y in [2, 3], in order.
        ASSERT_EQ(f->numCrackPaths(), 2 + grown);
        for (int i = 0; i < f->numCrackPaths(); ++i)
            EXPECT_EQ(f->crackPaths[i][0], 24 + i) << i;
        // The tip element's tip edge carries no enriched dofs.
        auto* p = dynamic_cast<EfemMechanic*>(model.data()->solutionData()->physics().value("growth"));
        ASSERT_NE(p, nullptr);
        const EfemElement* tipElement = m->element(24 + 1 + grown);
        const OvElementDof* map = p->dofMapping(tipElement);
        ASSERT_NE(map, nullptr);
        for (int i = 0; i < tipElement->numNodes(); ++i) {
            const bool onTipEdge = i == 1 || i == 2;
            EXPECT_EQ(map->nodeDofList(i).size(), onTipEdge ? 2 : 4) << "node " << i;
        }
    }
}

}  // namespace
