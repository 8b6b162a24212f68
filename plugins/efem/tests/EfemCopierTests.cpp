// The copy of an enriched mesh into an element mesh: node numbering (nodes,
// ghost nodes, then new sub-element vertices shared within an element),
// cells grouped by type with the pieces in place of their element, values
// carried over and a linear field reproduced exactly at new nodes; refusals
// (pieceless elements, enrichment data that can not be read); the split's
// sectors at boundary ends, tips, crossings and T-junctions.

#include "copier/EfemMeshCopier.h"
#include "mesh/EfemFracture.h"
#include "mesh/EfemGaussAccessor.h"
#include "solver/EfemSolver.h"

#include "tests/EfemModelFixture.h"

#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "unit/Unit.h"

#include <QFile>

#include <functional>

#include <memory>
#include <vector>
#include "OrvaTestPaths.h"

namespace {

// Two unit quads with two ghost nodes and the linear field T = 2x + 3y + 1.
const QByteArray source = "coordinateDim = 2, useGhostNodes = true, stateVars = {'T'},"
                          " nodeData = {{0,0},{1,0},{2,0},{0,1},{1,1},{2,1}},"
                          " ghostData = {{0.5,0.5},{1.5,0.5}},"
                          " cellData = {{ cellType = 'quad4', cellList = {{1,2,5,4},{2,3,6,5}} }}";

// An enriched source "e" of the given keys and an empty destination "d",
// both with T, which holds T = 2x + 3y + 1 at the source's nodes; loaded
// into the fixture's model or the given one. The model also defines the
// enriched value a1 for sources that list it.
class EfemCopierFixture : public EfemMeshModel
{
protected:
    void loadSource(const QByteArray& keys, OvModelHarness* into = nullptr)
    {
        OvModelHarness& h = into ? *into : model;
        ASSERT_TRUE(h.loadModel(OvModelHarness::withScript(
            "Simulation{ name = 'test', options = { maxThreads = 0 } }\nStateVar{ id = 'T' }\n"
            "StateVar{ id = 'a1' }\n" +
                mesh("e", "Efem.mesh", keys) +
                mesh("d", "OrvaMesh.elem", "coordinateDim = 2, stateVars = {'T'}, nodeData = {}, cellData = {}"),
            "")))
            << h.log();
        m = dynamic_cast<EfemOrvaMesh*>(h.mesh("e"));
        dst = dynamic_cast<OvElementMesh*>(h.mesh("d"));
        ASSERT_NE(m, nullptr);
        ASSERT_NE(dst, nullptr);
        std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
        std::unique_ptr<OvValueAccessor> t(m->nodeValueAccessor("T", Unit(), log));
        for (int i = 0; i < m->numNodes(); ++i) {
            const double* p = x->valueAt(i, nullptr);
            const double v = 2 * p[0] + 3 * p[1] + 1;
            t->setValue(i, &v);
        }
    }
    void addHalves(int element)
    {
        EfemElement* e = m->element(element);
        ASSERT_GE(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, {{-1, 0, 0, -1}, {-1, -1, 1, 1}}), 0), 0);
        ASSERT_GE(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, {{0, 1, 1, 0}, {-1, -1, 1, 1}}), 0), 0);
    }
    std::vector<int> nodesOf(int cell) const
    {
        std::vector<int> nodes;
        for (int k = 0; k < dst->cell(cell)->numNodes(); ++k)
            nodes.push_back(dst->cell(cell)->nodeIndex(k));
        return nodes;
    }
    double value(const char* id, int node) const
    {
        std::unique_ptr<OvValueAccessor> a(id == QLatin1String("x") ? dst->nodeCoordAccessor(Unit(), log)
                                                                    : dst->nodeValueAccessor(id, Unit(), log));
        return a->valueAt(node, nullptr)[0];
    }
    const OvLogCategory log{QStringLiteral("test")};
    EfemOrvaMesh* m = nullptr;
    OvElementMesh* dst = nullptr;
};

class EfemCopierModel : public EfemCopierFixture
{
protected:
    void SetUp() override { loadSource(source); }
};

TEST_F(EfemCopierModel, UncutMeshCopiesAsIsWithGhostNodesAfterTheNodes)
{
    EfemMeshCopier copier(m, dst, nullptr, m->logger());
    ASSERT_TRUE(copier.copyAll(false)) << model.log();
    ASSERT_EQ(dst->numNodes(), 8);
    ASSERT_EQ(dst->numCells(), 2);
    EXPECT_EQ(nodesOf(1), std::vector<int>({1, 2, 5, 4}));
    EXPECT_NEAR(value("x", 6), 0.5, 5e-13);
    EXPECT_NEAR(value("T", 5), 2 * 2 + 3 * 1 + 1, 8e-12);
}

TEST_F(EfemCopierModel, PiecesReplaceTheirElementAndShareNewVertices)
{
    addHalves(0);
    EfemMeshCopier copier(m, dst, nullptr, m->logger());
    ASSERT_TRUE(copier.copy({"T"}, {}, false, false)) << model.log();
    // Six nodes, two ghost nodes, then the two mid-edge points of the
    // halves, shared by both.
    ASSERT_EQ(dst->numNodes(), 10);
    ASSERT_EQ(dst->numCells(), 3);
    EXPECT_EQ(nodesOf(0), std::vector<int>({0, 8, 9, 3}));
    EXPECT_EQ(nodesOf(1), std::vector<int>({8, 1, 4, 9}));
    EXPECT_EQ(nodesOf(2), std::vector<int>({1, 2, 5, 4}));
    // New nodes at (0.5, 0) and (0.5, 1): the linear field exactly.
    EXPECT_NEAR(value("x", 8), 0.5, 5e-13);
    EXPECT_NEAR(value("T", 8), 2 * 0.5 + 1, 1e-14);
    EXPECT_NEAR(value("T", 9), 2 * 0.5 + 3 + 1, 1e-14);
}

TEST_F(EfemCopierModel, SamePositionInTwoElementsGivesTwoNodes)
{
    addHalves(0);
    addHalves(1);
    EfemMeshCopier copier(m, dst, nullptr, m->logger());
    ASSERT_TRUE(copier.copyAll(false)) << model.log();
    EXPECT_EQ(dst->numNodes(), 12);
    EXPECT_EQ(dst->numCells(), 4);
}

TEST_F(EfemCopierModel, RefusesElementsWithoutRegularPieces)
{
    ASSERT_GE(m->addSubElement(m->element(1), new EfemSubElement(OV_BAR2, true, {{0, 0}, {-1, 1}}), 0), 0);
    {
        EfemMeshCopier copier(m, dst, nullptr, m->logger());
        EXPECT_FALSE(copier.copyAll(false));
    }
    EXPECT_TRUE(model.logged("EfemMeshCopier: enriched element 2 has no regular sub-elements.")) << model.log();
    // The failed copy leaves the destination empty.
    EXPECT_EQ(dst->numNodes(), 0);
    // Without fractures a split copy is the continuous one.
    m->clearSubElements();
    EfemMeshCopier copier(m, dst, nullptr, m->logger());
    EXPECT_TRUE(copier.copyAll(true));
    EXPECT_EQ(dst->numNodes(), 8);
}

// With a solver, the copy takes the enriched values from its node-value
// groups (T with a1 here): the first quad cut along y = 0.5 (the line of
// the two ghost nodes), a1 = 1. The new vertices (1, 0.5) and (0, 0.5) lie
// on the crack (sign +1), so the lower parent nodes, N = 1/2 each at sign
// -1, add 2 * 1/2 * a1 = 1 to the plain interpolation.
TEST_F(EfemCopierFixture, CopyWithASolverAddsTheJumpOfItsEnrichedValues)
{
    QByteArray keys = source;
    keys.replace("stateVars = {'T'}", "stateVars = {'T', 'a1'}");
    ASSERT_NO_FATAL_FAILURE(loadSource(keys));
    {
        std::unique_ptr<OvValueAccessor> a(m->nodeValueAccessor("a1", Unit(), log));
        const double one = 1.0;
        for (int i = 0; i < m->numNodes(); ++i)
            a->setValue(i, &one);
    }
    EfemElement* e = m->element(0);
    ASSERT_GE(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, {{-1, 1, 1, -1}, {-1, -1, 0, 0}}), 0), 0);
    ASSERT_GE(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, {{-1, 1, 1, -1}, {0, 0, 1, 1}}), 0), 0);
    EfemEnrichedElementData* data = m->enrichedData(e);
    data->appendCutPoint(arma::vec{0, 0, 1}, true);
    data->appendElementMatrix(arma::mat{{0, 1}});
    data->cutPointCounts = {1};
    const std::vector<double> plain = {2 * 1 + 3 * 0.5 + 1, 2 * 0 + 3 * 0.5 + 1};
    for (bool withSolver : {false, true}) {
        SCOPED_TRACE(withSolver ? "solver" : "none");
        EfemSolver solver(m, model.data(), {}, nullptr, OvpFemSolverOptions(), EfemSolverOptions(), log);
        EfemMeshCopier copier(m, dst, withSolver ? &solver : nullptr, m->logger());
        ASSERT_TRUE(copier.copyAll(false)) << model.log();
        ASSERT_EQ(dst->numNodes(), 10);
        EXPECT_EQ(nodesOf(0), std::vector<int>({0, 1, 8, 9}));
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(value("T", 8 + k), plain[k] + (withSolver ? 1.0 : 0.0), 1e-14) << k;
        dst->clear();
    }
}

// Gauss values go to the pieces point by point: piece k of the halved
// element gets the parent's points 4k .. 4k + 3, the plain element its own.
// A destination rule of another point count fails the copy and leaves the
// destination empty.
TEST_F(EfemCopierFixture, GaussValuesFollowTheirPiecesOrFailOnOtherPointCounts)
{
    for (int points : {2, 1}) {
        SCOPED_TRACE(points);
        OvModelHarness h(ORVA_PLUGIN_DIR);
        ASSERT_NO_FATAL_FAILURE(loadSource(source, &h));
        ASSERT_TRUE(dst->setElementIntegrationRule(
            OV_QUAD4, OvIntegrationRule::instance(OV_QUAD4, 0, 0, GaussRule, points, points, -1), 0));
        for (OvElementMesh* mesh : {static_cast<OvElementMesh*>(m), dst})
            ASSERT_TRUE(mesh->addGaussAttributeSet(
                new OvValueInfo("g", "g", Unit(), OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1, 1)))
                << h.log();
        addHalves(0);
        std::unique_ptr<EfemGaussAccessor> g(m->enrichedGaussAttributeAccessor("g", Unit(), log));
        for (int e = 0; e < 2; ++e)
            for (int p = 0; p < g->numPoints(m->element(e)); ++p) {
                const double v = 10 * e + p;
                ASSERT_TRUE(g->setValue(m->element(e), p, &v));
            }
        EfemMeshCopier copier(m, dst, nullptr, m->logger());
        if (points == 1) {
            EXPECT_FALSE(copier.copyAll(false));
            EXPECT_TRUE(h.logged("EfemMeshCopier: error copying attribute g from element 1, sub-element 1, mesh e "
                                 "to mesh d. Incompatible number of integration points."))
                << h.log();
            EXPECT_EQ(dst->numNodes(), 0);
            continue;
        }
        ASSERT_TRUE(copier.copyAll(false)) << h.log();
        std::unique_ptr<OvGaussAccessor> d(dst->gaussAttributeAccessor("g", Unit(), log));
        const std::vector<double> first = {0, 4, 10};
        for (int cell = 0; cell < 3; ++cell)
            for (int p = 0; p < 4; ++p)
                EXPECT_EQ(d->valueAt(dst->cell(cell), p, nullptr)[0], first[cell] + p) << cell << " " << p;
    }
}

// The unit square as two tri3 cut along y = 0.5 through the ghost nodes
// (0, 0.5), (0.5, 0.5) on the diagonal and (1, 0.5): each triangle gives a
// tri3 and a quad4 piece, and both share the ghost node on the diagonal.
TEST_F(EfemCopierFixture, TrianglesCutIntoTriangleAndQuadShareGhostNodes)
{
    ASSERT_NO_FATAL_FAILURE(loadSource(
        "coordinateDim = 2, useGhostNodes = true, stateVars = {'T'}, nodeData = {{0,0},{1,0},{1,1},{0,1}},"
        " ghostData = {{0,0.5},{0.5,0.5},{1,0.5}},"
        " cellData = {{ cellType = 'tri3', cellList = {{1,2,3, ghostNodes = {2,3}},{1,3,4, ghostNodes = {1,2}}} }},"
        " subElementData = {{ element = 1, cellType = 'quad4', 1, 2, -3, -2 },"
        " { element = 1, cellType = 'tri3', -2, -3, 3 }, { element = 2, cellType = 'tri3', 1, -2, -1 },"
        " { element = 2, cellType = 'quad4', -1, -2, 3, 4 }}"));
    EfemMeshCopier copier(m, dst, nullptr, m->logger());
    ASSERT_TRUE(copier.copyAll(false)) << model.log();
    // Every piece vertex is a node or a ghost node (4, 5, 6): no new node.
    ASSERT_EQ(dst->numNodes(), 7);
    ASSERT_EQ(dst->numCells(), 4);
    // quad4 before tri3, each in element order.
    EXPECT_EQ(nodesOf(0), std::vector<int>({0, 1, 6, 5}));
    EXPECT_EQ(nodesOf(1), std::vector<int>({4, 5, 2, 3}));
    EXPECT_EQ(nodesOf(2), std::vector<int>({5, 6, 2}));
    EXPECT_EQ(nodesOf(3), std::vector<int>({0, 5, 4}));
    EXPECT_NEAR(value("x", 5), 0.5, 5e-13);
}

// A 3 x 3 plate of unit quads whose middle cell is cut into four quads by
// two fractures crossing at its centre, ghost node 5 (1.5, 1.5); the four
// ends on the cell's sides have neighbours across them: inner tips.
const QByteArray crossing =
    "coordinateDim = 2, useGhostNodes = true, stateVars = {'T'},"
    " nodeData = {{0,0},{1,0},{2,0},{3,0},{0,1},{1,1},{2,1},{3,1},{0,2},{1,2},{2,2},{3,2},{0,3},{1,3},{2,3},{3,3}},"
    " ghostData = {{1.5,1},{2,1.5},{1.5,2},{1,1.5},{1.5,1.5}},"
    " cellData = {{ cellType = 'quad4', cellList = {{1,2,6,5},{2,3,7,6},{3,4,8,7},{5,6,10,9},"
    "{6,7,11,10, ghostNodes = {1,2,3,4,5}},{7,8,12,11},{9,10,14,13},{10,11,15,14},{11,12,16,15}} }},"
    " subElementData = {{ element = 5, cellType = 'quad4', 6, -1, -5, -4 },"
    " { element = 5, cellType = 'quad4', -1, 7, -2, -5 }, { element = 5, cellType = 'quad4', -5, -2, 11, -3 },"
    " { element = 5, cellType = 'quad4', -4, -5, -3, 10 }},"
    " naturalFractures = {{{1,1.5},{2,1.5}}, {{1.5,1},{1.5,2}}},"
    // {element, fracture, 0, side, point, side, point}; 100: inside.
    " fractureData = {{{1.5,1},{2,1.5},{1.5,2},{1,1.5},{1.5,1.5}}, {{5,1,0,4,4,100,5},{5,1,0,100,5,2,2},"
    "{5,2,0,1,1,100,5}";

// Four crack edges at the crossing give three new nodes, three (the upper
// arm left out: a T-junction) two; the tips none. Every copy sits on the
// centre with the field's value there.
TEST_F(EfemCopierFixture, SplitGivesOneNodePerSectorAtCrossingsAndJunctions)
{
    // sectors: per piece (lower left, lower right, upper right, upper left)
    // the sector it lies in.
    const struct {
        const char* what;
        const char* lastRecords;
        int nodes;
        std::vector<int> sectors;
    } cases[] = {{"crossing", ",{5,2,0,100,5,3,3}}}", 24, {0, 1, 2, 3}},
                 {"T-junction", "}}", 23, {0, 1, 2, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OvModelHarness h(ORVA_PLUGIN_DIR);
        ASSERT_NO_FATAL_FAILURE(loadSource(crossing + c.lastRecords, &h));
        EfemMeshCopier copier(m, dst, nullptr, m->logger());
        ASSERT_TRUE(copier.copyAll(true)) << h.log();
        EXPECT_EQ(dst->numNodes(), c.nodes);
        // Cells 4 .. 7 are the pieces; each holds the centre once.
        std::unique_ptr<OvValueAccessor> x(dst->nodeCoordAccessor(Unit(), log));
        std::vector<int> centre;
        for (int cell = 4; cell < 8; ++cell)
            for (int node : nodesOf(cell))
                if (x->valueAt(node, nullptr)[0] == 1.5 && x->valueAt(node, nullptr)[1] == 1.5)
                    centre.push_back(node);
        ASSERT_EQ(centre.size(), 4u);
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                EXPECT_EQ(centre[i] == centre[j], c.sectors[i] == c.sectors[j]) << i << " " << j;
        for (int node : centre)
            EXPECT_NEAR(value("T", node), 2 * 1.5 + 3 * 1.5 + 1, 1e-14) << node;
    }
}

// Enrichment data the evaluations cannot read fail the copy before the
// destination gets anything. Element 1's halves carry one path through both
// ghost nodes and its record, which each case spoils.
TEST_F(EfemCopierModel, RefusesEnrichmentDataItCannotRead)
{
    struct Case {
        const char* what;
        std::function<void(EfemEnrichedElementData*)> spoil;
    };
    const Case cases[] = {
        {"path of one point", [](EfemEnrichedElementData* d) { d->cutPoints[0] = {0, 0}; }},
        {"path to no ghost node", [](EfemEnrichedElementData* d) { d->cutPoints[0] = {0, 0, 2}; }},
        {"negative point", [](EfemEnrichedElementData* d) { d->cutPoints[0] = {0, 0, -1}; }},
        {"record without its number", [](EfemEnrichedElementData* d) { d->elementMatrices[0] = arma::mat{0.0}; }},
        {"short junction", [](EfemEnrichedElementData* d) { d->appendElementCutPosition(arma::mat{0, 0}.t(), true); }},
        {"more counted than records",
         [](EfemEnrichedElementData* d) {
             d->appendCutPoint({1, 0, 1}, true);
             d->cutPointCounts = {2};
         }},
        {"more counted than paths",
         [](EfemEnrichedElementData* d) {
             d->appendElementMatrix(arma::mat{{1, 2}});
             d->cutPointCounts = {2};
         }},
        {"negative count", [](EfemEnrichedElementData* d) { d->cutPointCounts = {-1}; }},
    };
    const QString message = QStringLiteral("EfemMeshCopier: invalid enrichment data in element 1.");
    const auto times = [&] { return QString::fromStdString(model.log()).count(message); };
    const auto enrich = [&] {
        m->clearSubElements();
        addHalves(0);
        EfemEnrichedElementData* d = m->enrichedData(m->element(0));
        // Ghost node 0 as the flagged signed number the processing writes.
        d->appendCutPoint({0, -2147483648.0, 1}, true);
        d->appendElementMatrix(arma::mat{{0, 1}});
        d->appendElementCutPosition(arma::mat{0, 0, 1}.t(), true);
        d->cutPointCounts = {1};
        return d;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(enrich());
        const int before = times();
        EfemMeshCopier copier(m, dst, nullptr, m->logger());
        EXPECT_FALSE(copier.copy({"T"}, {}, false, false));
        EXPECT_GT(times(), before) << model.log();
        EXPECT_EQ(dst->numNodes(), 0);
        EXPECT_EQ(dst->numCells(), 0);
    }
    // The same data unspoilt copy, split or not.
    enrich();
    for (bool split : {false, true}) {
        EfemMeshCopier copier(m, dst, nullptr, m->logger());
        ASSERT_TRUE(copier.copy({"T"}, {}, false, split)) << model.log();
        EXPECT_EQ(dst->numNodes(), 10);
        dst->clear();
    }
}

TEST(EfemFieldEvaluation, SidesSignsCentroidsAndJunctions)
{
    const arma::mat line = {{0, 0}, {1, 0}};
    EXPECT_EQ(EfemMeshCopier::fractureSideSign({0.5, 1}, line), 1.0);
    EXPECT_EQ(EfemMeshCopier::fractureSideSign({0.5, -1}, line), -1.0);
    // On the line: +1.
    EXPECT_EQ(EfemMeshCopier::fractureSideSign({3, 0}, line), 1.0);
    const arma::vec c = EfemMeshCopier::polygonCentroid({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
    EXPECT_NEAR(c[0], 1.0, 1e-15);
    EXPECT_NEAR(c[1], 0.5, 1e-15);
    const arma::vec t = EfemMeshCopier::polygonCentroid({{0, 0}, {3, 0}, {0, 3}});
    EXPECT_NEAR(t[0], 1.0, 1e-15);
    // (A, B, 1): B zeroed where A is positive; (A, B, 0): where A is negative.
    arma::mat signs = {{1, -1}, {1, 1}};
    EfemMeshCopier::applyJunctionRule({arma::vec{7, 9, 1}}, {7, 9}, signs);
    EXPECT_EQ(signs(1, 0), 0.0);
    EXPECT_EQ(signs(1, 1), 1.0);
    signs = {{1, -1}, {1, 1}};
    EfemMeshCopier::applyJunctionRule({arma::vec{7, 9, 0}}, {7, 9}, signs);
    EXPECT_EQ(signs(1, 0), 1.0);
    EXPECT_EQ(signs(1, 1), 0.0);
}

}  // namespace

namespace {

// The plate of the efem-split example: a straight fracture across it, from
// the left to the right boundary. The copies are made by the tests, not by
// the example's script.
void loadPlate(OvModelHarness& model)
{
    QFile file(QStringLiteral(EFEM_EXAMPLE_DIR "/efem-split/split.lua"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    text.replace("function ProcessScript()", "function ExampleScript()");
    ASSERT_TRUE(model.loadModel(text + "\nfunction ProcessScript() end\n")) << model.log();
}

TEST(EfemSplit, FaceOfTheFractureGetsItsOwnNodesConsistently)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    ASSERT_NO_FATAL_FAILURE(loadPlate(model));
    auto* plate = dynamic_cast<EfemMesh*>(model.mesh("plate"));
    auto* split = dynamic_cast<OvElementMesh*>(model.mesh("split"));
    ASSERT_TRUE(plate && split);
    EfemMeshCopier copier(plate, split, nullptr, plate->logger());
    ASSERT_TRUE(copier.copyAll(true)) << model.log();
    // 25 nodes, 6 cut points, one copy of each: the interior ones have two
    // crack edges, the end points lie on the boundary.
    ASSERT_EQ(split->numNodes(), 37);
    std::unique_ptr<OvValueAccessor> x(split->nodeCoordAccessor(Unit(), plate->logger()));
    // Every cell lies on one side of y = 1.3 + 0.2 x. At the interior cut
    // points the cells above keep the own nodes and those below take the
    // copies; an end point on the boundary gives its copy to the cells
    // counterclockwise of its crack edge: above at the left end (node 25,
    // copy 31), below at the right end.
    for (int c = 0; c < split->numCells(); ++c) {
        const OvCell* cell = split->cell(c);
        double cx = 0, cy = 0;
        for (int k = 0; k < cell->numNodes(); ++k) {
            const double* p = x->valueAt(cell->nodeIndex(k), nullptr);
            cx += p[0] / cell->numNodes();
            cy += p[1] / cell->numNodes();
        }
        const bool below = cy < 1.3 + 0.2 * cx;
        for (int k = 0; k < cell->numNodes(); ++k) {
            const int n = cell->nodeIndex(k);
            if (n < 25)
                continue;
            const bool copy = n >= 31;
            EXPECT_EQ(n == 25 || n == 31 ? !copy : copy, below) << "cell " << c << " node " << n;
        }
    }
    // Each copy sits on the point it copies.
    for (int n = 31; n < 37; ++n) {
        const double* p = x->valueAt(n, nullptr);
        EXPECT_NEAR(p[1], 1.3 + 0.2 * p[0], 1e-12) << n;
    }
}

// The processing's saved paths keep their cut codes as given: only 1 .. n
// name a side. With the left end of the plate's fracture coded by side 4
// (the boundary) it is split off; coded 0 or by vertex 2 (-2) it counts as
// a point inside, a tip: no copy.
TEST(EfemSplit, CutCodesOtherThanSidesAreInsidePoints)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    ASSERT_NO_FATAL_FAILURE(loadPlate(model));
    auto* plate = dynamic_cast<EfemMesh*>(model.mesh("plate"));
    auto* split = dynamic_cast<OvElementMesh*>(model.mesh("split"));
    ASSERT_TRUE(plate && split);
    EfemFracture* fracture = plate->naturalFractures().value(0);
    ASSERT_NE(fracture, nullptr);
    for (const arma::vec& path : fracture->crackPaths)
        fracture->appendSavedCrackPath(path, true);
    for (const arma::vec& cut : fracture->elemCutPositions)
        fracture->appendSegment(cut, true);
    // Record 1: the left end, cut point 1, in element 5.
    ASSERT_EQ(fracture->segments[0](1), 4.0);
    const struct {
        double code;
        int nodes;
    } cases[] = {{4, 37}, {0, 36}, {-2, 36}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        fracture->segments[0](1) = c.code;
        EfemMeshCopier copier(plate, split, nullptr, plate->logger());
        ASSERT_TRUE(copier.copyAll(true)) << model.log();
        EXPECT_EQ(split->numNodes(), c.nodes);
        split->clear();
    }
}

}  // namespace

namespace {

// The first quad of the copier's plate cut along y = 0.5 between the two
// ghost nodes, with the enriched value a1 = 1 of enrichment record 1.
TEST_F(EfemMeshModel, EnrichedFieldJumpsAcrossTheCrack)
{
    QByteArray keys = source;
    keys.replace("stateVars = {'T'}", "stateVars = {'T', 'a1', 'Pa2'}");
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(
        "Simulation{ name = 'test', options = { maxThreads = 0 } }\nStateVar{ id = 'T' }\nStateVar{ id = 'a1' }\n"
        "StateVar{ id = 'Pa2' }\n" + mesh("e", "Efem.mesh", keys), "")))
        << model.log();
    EfemOrvaMesh* m = efem();
    const OvLogCategory& log = m->logger();
    std::unique_ptr<OvValueAccessor> u(m->nodeValueAccessor("T", Unit(), log));
    std::unique_ptr<OvValueAccessor> a(m->nodeValueAccessor("a1", Unit(), log));
    std::unique_ptr<OvValueAccessor> pa(m->nodeValueAccessor("Pa2", Unit(), log));
    std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
    const auto field = [](const double* p) { return 2 * p[0] + 3 * p[1] + 1; };
    for (int i = 0; i < m->numNodes(); ++i) {
        const double t = field(x->valueAt(i, nullptr)), one = 1.0;
        u->setValue(i, &t);
        a->setValue(i, &one);
    }
    EfemElement* e = m->element(0);
    ASSERT_EQ(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, {{-1, 1, 1, -1}, {-1, -1, 0, 0}}), 0), 0);
    ASSERT_EQ(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, {{-1, 1, 1, -1}, {0, 0, 1, 1}}), 0), 1);
    EfemEnrichedElementData* data = m->enrichedData(e);
    // Path of fracture 0 through ghost nodes 0 and 1; records 1 and 2.
    data->appendCutPoint(arma::vec{0, 0, 1}, true);
    data->appendCutPoint(arma::vec{1, 0, 1}, true);
    data->appendElementMatrix(arma::mat{{0, 1}});
    data->appendElementMatrix(arma::mat{{0, 2}});
    data->cutPointCounts = {2};

    EfemMeshCopier copier(m, m, nullptr, log);
    const QList<QPair<OvValueAccessor*, int>> owned = copier.ownedEnrichment(data, {a.get(), pa.get()});
    ASSERT_EQ(owned.size(), 2);
    EXPECT_EQ(owned[0].second, 0);
    EXPECT_EQ(owned[1].second, 1);  // "Pa2" belongs to record 2

    arma::vec out(1);
    // At a parent node the jump term vanishes.
    copier.enrichedValueAt(e, u.get(), {a.get()}, arma::vec{-1, -1}, out);
    EXPECT_NEAR(out[0], 1.0, 1e-14);
    // Above the crack at (0.5, 0.75): H = +1, the two lower nodes -1 with
    // N = 1/8 each: the jump adds 2 (1/8 + 1/8) = 0.5.
    copier.enrichedValueAt(e, u.get(), {a.get()}, arma::vec{0, 0.5}, out);
    EXPECT_NEAR(out[0], 2 * 0.5 + 3 * 0.75 + 1 + 0.5, 1e-14);
    // Without enriched values: the plain interpolation.
    copier.enrichedValueAt(e, u.get(), {}, arma::vec{0, 0.5}, out);
    EXPECT_NEAR(out[0], 2 * 0.5 + 3 * 0.75 + 1, 1e-14);
    // Node 0 seen from the pieces below and above differ by 2 a.
    arma::vec lower(1), upper(1);
    copier.enrichedSideValueAt(u.get(), {a.get()}, 0, {0, 0}, lower);
    copier.enrichedSideValueAt(u.get(), {a.get()}, 0, {0, 1}, upper);
    EXPECT_NEAR(lower[0], 1.0 - 1.0, 1e-14);
    EXPECT_NEAR(upper[0] - lower[0], 2.0, 1e-14);
    // No piece: zeros.
    copier.enrichedSideValueAt(u.get(), {a.get()}, 0, {-1, -1}, upper);
    EXPECT_EQ(upper[0], 0.0);
}

}  // namespace
