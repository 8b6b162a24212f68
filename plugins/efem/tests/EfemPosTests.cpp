// The fracture post-processing on small grids of unit quads whose "S",
// "Em" and "SPMax" are filled directly with closed-form fields: the tip
// checks, the regions and the criterion, the non-local weights, the growth
// direction and exit point, branches and junctions. The enrichment
// invariants are checked after the steps that change records.

#include "tools/EfemPos.h"

#include "tests/EfemGhostChecks.h"
#include "tests/EfemModelFixture.h"
#include "tests/EfemQuadGrid.h"
#include "tests/EfemSubElementChecks.h"

#include "log/OvLogCategory.h"
#include "geometry/OvIntegrationRule.h"
#include "mesh/EfemGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"
#include "unit/Unit.h"

#include <QSet>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// nx x ny unit quads from the origin (tests/EfemQuadGrid.h), every cell of
// material 1.
QByteArray gridOf(int nx, int ny)
{
    const EfemQuadGrid g = efemQuadGrid(nx, ny);
    return "coordinateDim = 2, useGhostNodes = true, cellProperties = { 'mat' }, nodeData = {" + g.nodes +
           "}, cellData = {{ cellType = 'quad4', mat = 1, cellList = {" + g.cells + "} }}";
}

using Field = std::function<arma::vec(const arma::vec&)>;

class EfemPosModel : public EfemMeshModel
{
protected:
    void loadGrid(int nx, int ny, double spMax = 100.0) { loadMesh(gridOf(nx, ny), spMax, 4); }
    // A mesh of material 1 with "SPMax" and the attributes "S" and "Em".
    void loadMesh(const QByteArray& keys, double spMax, int components)
    {
        const QByteArray text =
            "Simulation{ name = 'test', options = { maxThreads = 0 } }\nStateVar{ id = 'T', unit = 'degC' }\n"
            "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {{ id = 'SPMax', unit = 'kPa' }},"
            " values = {{ id = 'one', SPMax = " +
            QByteArray::number(spMax, 'g', 17) + " }} }\n" + mesh("e", "Efem.mesh", keys);
        ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(text, ""))) << model.log();
        m = efem();
        ASSERT_NE(m, nullptr);
        for (const char* id : {"S", "Em"}) {
            auto* info = new OvValueInfo(id, id, Unit(id[0] == 'S' ? "kPa" : ""), OV_VK_GAUSS_ATTRIBUTE,
                                         OV_DIM_VECTOR, components, 1);
            ASSERT_TRUE(m->addGaussAttributeSet(info)) << model.log();
        }
        makeTools();
    }
    // One unit hex8 and a fracture through it at mid height, no records.
    void loadCube()
    {
        ASSERT_TRUE(load(model, mesh("e", "Efem.mesh",
                                     "coordinateDim = 3, useGhostNodes = true, nodeData = {{0,0,0},{1,0,0},{1,1,0},"
                                     "{0,1,0},{0,0,1},{1,0,1},{1,1,1},{0,1,1}}, cellData = {{ cellType = 'hex8', "
                                     "cellList = {{1,2,3,4,5,6,7,8}} }}")))
            << model.log();
        m = efem();
        makeTools();
        m->addNaturalFracture(new EfemFracture(3, 3, {0, 0, 0.5, 1, 0, 0.5, 1, 1, 0.5}));
    }
    void makeTools()
    {
        tools = std::make_unique<EfemPos>(m, options, model.data(), QList<OvpFemPhysics*>(), log);
    }
    // Every integration point of every cell, in the enriched numbering.
    void fill(const char* id, const Field& field)
    {
        std::unique_ptr<EfemGaussAccessor> a(m->enrichedGaussAttributeAccessor(id, Unit(id[0] == 'S' ? "kPa" : ""),
                                                                               log));
        std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
        ASSERT_NE(a, nullptr);
        arma::mat X;
        for (int c = 0; c < m->numCells(); ++c) {
            const EfemElement* e = m->element(c);
            const OvIntegrationRule* rule = m->enrichedElementIntegrationRule(e, 0);
            e->fillNodeMatrix(x.get(), X, true, FILL_NODES);
            for (int k = 0; k < rule->numPoints(); ++k) {
                arma::vec nat, p;
                double w;
                rule->integrationPoint(k, nat, &w);
                e->shape()->naturalToCartesian(nat, X.rows(0, X.n_rows == 3 ? 2 : 1), p);
                const arma::vec v = field(p);
                ASSERT_TRUE(a->setValue(e, k, v.memptr()));
            }
        }
    }
    void fillStress(const Field& field) { fill("S", field); }
    void uniformStress(const arma::vec& s)
    {
        fillStress([s](const arma::vec&) { return s; });
    }

    arma::vec ghost(int g) const
    {
        std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
        const double* p = x->valueAt(OvMesh::setGhostFlag(g), nullptr);
        return {p[0], p[1]};
    }
    // A crack along the given points, located and enriched as the
    // pre-processing leaves it: paths, cut positions, ghost nodes, cut
    // points, segments, open natural pieces' side pairs and flags.
    EfemFracture* addCrack(std::vector<double> points, bool open = true)
    {
        auto* f = new EfemFracture(int(points.size()) / 2, 2, points, QStringLiteral("NaturalFrac"));
        m->addNaturalFracture(f);
        const int index = m->naturalFractures().size() - 1;
        const int firstPath = f->numCrackPaths();
        EXPECT_TRUE(tools->computeFracturePathPoints(m, f, tol));
        // Only this fracture's records are new.
        QList<EfemFracture*> others;
        for (EfemFracture* g : m->naturalFractures())
            if (g != f)
                others.append(g);
        for (int d = 0; d + 1 < f->numPathPoints; ++d) {
            arma::mat a, b;
            f->pathPoint(a, d);
            f->pathPoint(b, d + 1);
            arma::vec U;
            EXPECT_TRUE(tools->locateSegment(m, {{a[0], a[1]}, {b[0], b[1]}}, U, tol));
            f->appendElemCutPos(U, true);
            f->appendSegment(U, true);
        }
        const int base = m->numGhostNodes();
        EXPECT_GE(m->addGhostNodes(f->numPathPoints), 0);
        std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
        for (int p = 0; p < f->numPathPoints; ++p) {
            arma::mat q;
            f->pathPoint(q, p);
            x->setValue(OvMesh::setGhostFlag(base + p), q.memptr());
        }
        for (int u = 0; u < f->elemCutPositions.size(); ++u) {
            const arma::vec c = {f->elemCutPositions[u][0], EfemTools::ghostRef(base + u),
                                 EfemTools::ghostRef(base + u + 1)};
            f->appendCrackPath(c, true);
            f->appendSavedCrackPath(c, true);
            EfemElement* e = m->element(int(c[0]));
            for (int k = 1; k <= 2; ++k)
                e->addGhostNode(EfemTools::ghostIndex(c[k]));
            m->createEnrichedData(e);
            EfemEnrichedElementData* d = m->enrichedData(e);
            d->appendCutPoint(arma::vec{double(index), c[1], c[2]}, true);
            d->appendFractureSegment(arma::vec{double(index), c[1], c[2]}, true);
            d->addSidePair(0, open ? 1 : 0, true);
            d->addFlag(open, true);
        }
        EXPECT_EQ(f->numCrackPaths() - firstPath, f->elemCutPositions.size());
        return f;
    }
    // The rest of the pre-processing on the cracks added: the enriched
    // table, pieces with values, levels, side lists and neighbour tables.
    void enrich()
    {
        ASSERT_TRUE(tools->collectEnrichedElements(m));
        ASSERT_TRUE(tools->createSubElements2D(m));
        ASSERT_TRUE(tools->assignFractureLevels(m)) << model.log();
        for (int r = 0; r < m->numFracturedElements(); ++r)
            ASSERT_TRUE(tools->fillElementNodeLists(m, m->fracturedElement(r)[0]));
        ASSERT_TRUE(tools->updateCutElements(m));
    }
    // One post-processing pass as the solver runs it, with a fresh object.
    bool pass()
    {
        makeTools();
        return tools->checkFractureTips(m) && tools->setRegionsToCheck(m) && tools->checkPropagation(m) &&
               tools->updateGeomEnrich(m);
    }
    // The regular pieces of every enriched element tile it.
    void expectPiecesTile() const
    {
        std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
        arma::mat X;
        for (int c = 0; c < m->numCells(); ++c) {
            const EfemElement* e = m->element(c);
            const EfemEnrichedElementData* d = m->enrichedData(e);
            if (!d || d->subElements.isEmpty())
                continue;
            e->fillNodeMatrix(x.get(), X, true, FILL_NODES);
            double sum = 0;
            for (int i = 0; i < d->numRegularSubElements; ++i) {
                const EfemSubElement* s = d->subElements[i];
                arma::mat v(2, s->nodeCoordinates.n_cols);
                for (arma::uword k = 0; k < v.n_cols; ++k) {
                    arma::vec p;
                    e->shape()->naturalToCartesian(s->nodeCoordinates.col(k), X.rows(0, 1), p);
                    v.col(k) = p;
                }
                sum += efemCellMeasure(s->cellType(), v);
            }
            EXPECT_NEAR(sum, efemCellMeasure(e->type(), X.rows(0, 1)), 1e-12) << "cell " << c;
            EXPECT_EQ(d->numFractureSubElements(), d->fractureSegments.size()) << "cell " << c;
            EXPECT_EQ(d->sidePairs.size(), d->fractureSegments.size()) << "cell " << c;
        }
    }
    // The records of the enrichment in step with each other.
    void checkInvariants() const
    {
        for (int c = 0; c < m->numCells(); ++c) {
            const OvCell* cell = m->cell(c);
            const QSet<int> ghosts = distinctGhostNodes(cell, c);
            const EfemEnrichedElementData* d = m->enrichedData(m->element(c));
            if (!d)
                continue;
            EXPECT_EQ(d->sidePairs.size(), d->fractureSegments.size()) << c;
            EXPECT_EQ(d->flags.size(), d->fractureSegments.size()) << c;
            for (const arma::vec& r : d->cutPoints)
                for (arma::uword k = 1; k < r.n_elem; ++k)
                    EXPECT_TRUE(ghosts.contains(OvMesh::clearGhostFlag(EfemTools::ghostIndex(r[k]))) ||
                                ghosts.contains(EfemTools::ghostIndex(r[k])))
                        << "cut node not in cell " << c;
        }
        for (const EfemFracture* f : m->naturalFractures()) {
            EXPECT_EQ(f->crackPaths.size(), f->elemCutPositions.size());
            for (int u = 0; u < f->crackPaths.size(); ++u)
                EXPECT_EQ(f->crackPaths[u][0], f->elemCutPositions[u][0]) << u;
        }
    }

    const OvLogCategory log{QStringLiteral("test")};
    EfemSolverOptions options;
    EfemOrvaMesh* m = nullptr;
    std::unique_ptr<EfemPos> tools;
};

// ---- Sequence

TEST_F(EfemPosModel, WithoutFracturesEveryStepSucceedsAndTheAssemblerStays)
{
    loadGrid(2, 1);
    EXPECT_TRUE(tools->checkFractureTips(m));
    EXPECT_TRUE(tools->setRegionsToCheck(m));
    EXPECT_TRUE(tools->checkPropagation(m));
    EXPECT_TRUE(tools->updateGeomEnrich(m));
    EXPECT_FALSE(tools->setUpdateAssembler(m));
    // A cut-element list, whatever propagated, asks for the update.
    addCrack({0, 0.5, 0.5, 0.5})->appendCutElements({0});
    EXPECT_TRUE(tools->setUpdateAssembler(m));
}

// ---- Tips

TEST_F(EfemPosModel, TipsOnTheBoundaryOrClosedAreWithdrawn)
{
    loadGrid(3, 2);
    // Start on the left boundary edge, end on the edge between cells 0 and 1.
    EfemFracture* a = addCrack({0, 0.5, 1, 0.5});
    // Closed piece: both tips lose their flags, the inner one too.
    EfemFracture* b = addCrack({1.5, 1.2, 1.5, 1.8}, false);
    // A vertex tip on the bottom boundary, node (2, 0) of cell 2.
    EfemFracture* c = addCrack({2, 0, 2.5, 1});
    EfemFracture* later = new EfemFracture(2, 2, {0, 0, 1, 1});
    m->addNaturalFracture(later);
    ASSERT_TRUE(tools->checkFractureTips(m));
    EXPECT_FALSE(a->startTipActive);
    EXPECT_TRUE(a->endTipActive);
    EXPECT_FALSE(b->startTipActive);
    EXPECT_FALSE(b->endTipActive);
    EXPECT_FALSE(c->startTipActive) << "vertex on the boundary";
    EXPECT_TRUE(c->endTipActive) << "on the edge between cells 2 and 5";
    EXPECT_TRUE(later->startTipActive && later->endTipActive) << "a fracture without a path is skipped";
}

TEST_F(EfemPosModel, ATipIsJudgedByItsOwnLastPieceInTheElement)
{
    loadGrid(3, 1);
    EfemFracture* a = addCrack({0.5, 0.5, 1, 0.5});
    // Another fracture's closed piece comes last in the tip element.
    EfemEnrichedElementData* d = m->enrichedData(m->element(0));
    d->appendFractureSegment(arma::vec{5, EfemTools::ghostRef(0), EfemTools::ghostRef(1)}, true);
    d->addSidePair(0, 0, true);
    d->addFlag(false, true);
    ASSERT_TRUE(tools->checkFractureTips(m));
    EXPECT_TRUE(a->endTipActive);
    EXPECT_TRUE(a->startTipActive) << "inside the element";
    // Without flags the tip counts as closed.
    d->flags.clear();
    ASSERT_TRUE(tools->checkFractureTips(m));
    EXPECT_FALSE(a->endTipActive);
    EXPECT_FALSE(a->startTipActive);
}

TEST_F(EfemPosModel, ThreeDimensionalTipFlagsAreLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(loadCube());
    EfemFracture* f = m->naturalFractures()[0];
    f->appendElemCutPos(arma::vec{0, 1, 2}, true);
    f->appendCrackPath(arma::vec{0, 0, 1}, true);
    ASSERT_TRUE(tools->checkFractureTips(m));
    EXPECT_TRUE(f->startTipActive && f->endTipActive);
}

// ---- Regions and criterion

TEST_F(EfemPosModel, TheTipRegionIsTheSquareAheadOfTheTip)
{
    loadGrid(3, 3);
    double area = 0;
    ASSERT_TRUE(tools->polygonArea({{0, 0}, {1, 0}, {0, 1}}, area));
    EXPECT_NEAR(area, 0.5, 5e-13);
    ASSERT_TRUE(tools->polygonArea({{0, 0}, {0, 1}, {1, 0}}, area));
    EXPECT_NEAR(area, 0.5, 5e-13);
    EXPECT_FALSE(tools->polygonArea({{0, 0}, {1, 1}, {2, 2}}, area));

    EfemFracture* f = addCrack({0, 1.5, 1, 1.5});
    arma::mat region;
    ASSERT_TRUE(tools->tipRegion2D(m, f->crackPaths.last(), region));
    EXPECT_TRUE(arma::approx_equal(region, arma::mat{{1, 1.5}, {1, 1}, {2, 1}, {2, 2}, {1, 2}}, "absdiff", 1e-12));
    ASSERT_TRUE(tools->checkFractureTips(m));
    ASSERT_TRUE(tools->setRegionsToCheck(m));
    // End tip: the four points of cell 4, the cell ahead; the start tip is on the boundary.
    ASSERT_FALSE(f->startMatrices.isEmpty());
    QSet<int> cells;
    for (const arma::mat& r : f->startMatrices) {
        cells.insert(int(r[0]));
        EXPECT_EQ(r.n_elem, 5u) << r[0];
    }
    EXPECT_EQ(cells, QSet<int>({4}));
    EXPECT_TRUE(f->endMatrices.isEmpty());
}

TEST_F(EfemPosModel, TheLargestPrincipalValueMustExceedSPMaxStrictly)
{
    loadGrid(3, 3);
    EfemFracture* f = addCrack({0, 1.5, 1, 1.5});
    ASSERT_TRUE(tools->checkFractureTips(m));
    ASSERT_TRUE(tools->setRegionsToCheck(m));
    struct Case {
        arma::vec s;
        bool grows;
        const char* what;
    };
    for (const Case& k : {Case{{0, 100, 0, 0}, false, "equal to SPMax"}, Case{{0, 100.01, 0, 0}, true, "1.0001 SPMax"},
                          Case{{50, 50, 0, 50}, false, "shear: 100 at 45 degrees"},
                          Case{{50, 50, 0, 50.01}, true, "shear above"},
                          Case{{10, 20, 150, 0}, true, "out of plane above, in-plane below"}}) {
        uniformStress(k.s);
        ASSERT_TRUE(tools->checkPropagation(m));
        EXPECT_EQ(f->endTipPropagated, k.grows) << k.what;
        EXPECT_FALSE(f->startTipPropagated) << k.what;
    }
}

class EfemPosStrain : public EfemPosModel, public ::testing::WithParamInterface<double>
{
};

TEST_P(EfemPosStrain, ComparesWithSPMaxAsANumber)
{
    const double spMax = GetParam();
    options.propagationCriterion = EfemSolverOptions::MaxPe;
    loadGrid(3, 3, spMax);
    EfemFracture* f = addCrack({0, 1.5, 1, 1.5});
    fill("Em", [](const arma::vec&) { return arma::vec{0, 2e-4, 0, 0}; });
    uniformStress({0, 1e6, 0, 0});
    ASSERT_TRUE(tools->checkFractureTips(m));
    ASSERT_TRUE(tools->setRegionsToCheck(m));
    ASSERT_TRUE(tools->checkPropagation(m));
    EXPECT_EQ(f->endTipPropagated, spMax < 1.0) << spMax;
}

INSTANTIATE_TEST_SUITE_P(StrainAgainstStrengthOrStress, EfemPosStrain, ::testing::Values(1e-4, 100.0));

TEST_F(EfemPosModel, AThreeDimensionalNodeListedTwiceKeepsOneState)
{
    ASSERT_NO_FATAL_FAILURE(loadCube());
    EfemFracture* f = m->naturalFractures()[0];
    f->appendElementPair(qMakePair(7, true));
    f->appendElementPair(qMakePair(7, false));
    f->appendElementPair(qMakePair(8, false));
    f->appendElementState(qMakePair(99, true));
    ASSERT_TRUE(tools->checkPropagation(m));
    ASSERT_EQ(f->elementStates.size(), 2) << "emptied, then one per node";
    EXPECT_EQ(f->elementStates[0], qMakePair(7, false));
    EXPECT_EQ(f->elementStates[1], qMakePair(8, false));
}

TEST_F(EfemPosModel, AMissingAttributeOrStrengthIsNamed)
{
    // The grid without "S", "Em" or the property set of "SPMax".
    QByteArray keys = gridOf(3, 3);
    keys.replace("cellProperties = { 'mat' }, ", "").replace("mat = 1, ", "");
    ASSERT_TRUE(load(model, mesh("e", "Efem.mesh", keys))) << model.log();
    m = efem();
    makeTools();
    EfemFracture* f = addCrack({0, 1.5, 1, 1.5});
    ASSERT_TRUE(tools->checkFractureTips(m));
    ASSERT_TRUE(tools->setRegionsToCheck(m));
    EXPECT_FALSE(tools->checkPropagation(m));
    EXPECT_TRUE(model.logged("The enriched mesh has no integration-point attribute \"S\".")) << model.log();
    EXPECT_FALSE(f->endTipPropagated);
}

// ---- Weights and the tip average

TEST_F(EfemPosModel, WeightFunctionsAgainstTheirClosedForms)
{
    loadGrid(3, 1);
    EfemFracture* f = addCrack({0, 0.5, 1, 0.5});
    const arma::vec tip = ghost(1);
    options.radius = 2.0;
    options.weightFunction = EfemSolverOptions::Cubic;
    makeTools();
    const double cubic[] = {2.0 / 3.0, 0.479167, 1.0 / 6.0, 0.020833, 0, 0};
    for (int i = 0; i < 6; ++i) {
        double w = -1;
        ASSERT_TRUE(tools->evaluateWeight(m, f, tip + arma::vec{0.5 * i, 0}, w, true));
        EXPECT_NEAR(w, cubic[i], 1e-6) << "r = " << 0.5 * i;
    }
    options.weightFunction = EfemSolverOptions::Gauss;
    makeTools();
    double w = 0;
    ASSERT_TRUE(tools->evaluateWeight(m, f, tip, w, true));
    EXPECT_NEAR(w, 0.0079367, 1e-7);
    ASSERT_TRUE(tools->evaluateWeight(m, f, tip + arma::vec{0, 2}, w, true));
    EXPECT_NEAR(w, 0.0048139, 1e-7);
    options.weightFunction = EfemSolverOptions::Uniform;
    makeTools();
    ASSERT_TRUE(tools->evaluateWeight(m, f, tip + arma::vec{100, 0}, w, true));
    EXPECT_EQ(w, 1.0);
}

TEST_F(EfemPosModel, TheTipAverageOfALinearFieldIsItsValueAtTheCentre)
{
    loadGrid(3, 3);
    EfemFracture* f = addCrack({0, 1.5, 1, 1.5});
    // One region: the four points of cell 4, symmetric about (1.5, 1.5).
    f->appendStartMatrices({arma::vec{4, 0, 1, 2, 3}});
    fillStress([](const arma::vec& x) { return arma::vec{x[0], 2 * x[1], 3, x[0] - x[1]}; });
    for (const int kind : {int(EfemSolverOptions::Uniform), int(EfemSolverOptions::Gauss)}) {
        options.weightFunction = kind;
        makeTools();
        arma::vec s;
        double mean = 0;
        ASSERT_TRUE(tools->averageTipStress(m, f, s, mean, true));
        // Gauss weights are symmetric about the tip (1, 1.5) only in y.
        if (kind == EfemSolverOptions::Uniform)
            expectVec(s, {1.5, 3, 3, 0}, 1e-12, "uniform");
        else
            EXPECT_NEAR(s[1], 3.0, 1e-12);
        EXPECT_NEAR(mean, 100.0, 1e-10);
    }
    // Every point beyond the radius: uniform weights, a finite value.
    options.weightFunction = EfemSolverOptions::Cubic;
    options.radius = 0.1;
    makeTools();
    arma::vec s;
    double mean = 0;
    ASSERT_TRUE(tools->averageTipStress(m, f, s, mean, true));
    expectVec(s, {1.5, 3, 3, 0}, 1e-12, "fallback");
    EXPECT_TRUE(s.is_finite());
}

// ---- Direction and exit point

TEST_F(EfemPosModel, TheTipGrowsAlongTheSmallestPrincipalDirectionAhead)
{
    loadGrid(3, 3);
    EfemFracture* f = addCrack({0, 1.5, 1, 1.5});
    struct Case {
        arma::vec s;
        arma::vec dir;
    };
    for (const Case& k : {Case{{0, 1, 0, 0}, {1, 0}}, Case{{1, 3, 0, 1}, {0.923880, -0.382683}},
                          Case{{0, 0, 0, 1}, {0.707107, -0.707107}}, Case{{1, 0, 0, 0}, {0, 1}}}) {
        arma::vec p(3), dir;
        arma::mat M;
        bool stop = false;
        ASSERT_TRUE(tools->principalValues2D(k.s, p));
        ASSERT_TRUE(tools->tipPropagationDirection(m, m->element(3), k.s, p, true, f->crackPaths.last(), false, M,
                                                   dir, stop));
        EXPECT_FALSE(stop);
        // Only the sign of a direction across the crack is free.
        if (k.dir[0] == 0)
            EXPECT_NEAR(std::fabs(dir[1]), 1.0, 1e-6);
        else
            expectVec(dir, k.dir, 1e-6, "direction");
    }
    // Growing along (0.923880, -0.382683) from (1, 1.5) through cell 4: the
    // ray leaves it through its right edge at y = 1.5 - tan(22.5 deg).
    QList<arma::vec> P;
    arma::mat N = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    ASSERT_TRUE(tools->findTipExitPoint(m, f, 4, N, {1, 1.5}, {0.923880, -0.382683}, P, true, f->crackPaths.last()));
    ASSERT_EQ(P.size(), 1);
    expectVec(P[0], {2, 1.5 - 0.382683 / 0.923880}, 1e-5, "right edge");
    // A probe that crosses no edge beyond the tip: straight on.
    ASSERT_TRUE(tools->findTipExitPoint(m, f, 4, N, {1, 1.5}, {-1, 0}, P, true, f->crackPaths.last()));
    ASSERT_EQ(P.size(), 1);
    expectVec(P[0], {2, 1.5}, 1e-9, "along the tip segment");
}

TEST_F(EfemPosModel, PathPointsAreCodedByEdgeAndVertexBeforeInside)
{
    // A slanted quad: (0,0), (2,0), (1.5,1), (0,1); the point on the slanted
    // edge lies inside the box, coded by its edge.
    ASSERT_TRUE(load(model, mesh("e", "Efem.mesh",
                                 "coordinateDim = 2, useGhostNodes = true, nodeData = {{0,0},{2,0},{1.5,1},{0,1},{3,0}},"
                                 " cellData = {{ cellType = 'quad4', cellList = {{1,2,3,4}} },"
                                 " { cellType = 'tri3', cellList = {{2,5,3}} }}")))
        << model.log();
    m = efem();
    makeTools();
    struct Case {
        int cell;
        arma::vec p;
        int code;
    };
    for (const Case& k : {Case{0, {1.75, 0.5}, 2}, Case{0, {1, 0.5}, 100}, Case{0, {0, 0}, -1}, Case{0, {1.5, 1}, -3},
                          Case{0, {1, 0}, 1}, Case{0, {5, 5}, 0}, Case{1, {2.2, 0.2}, 100}, Case{1, {1.75, 0.5}, 3}}) {
        int code = 7;
        ASSERT_TRUE(tools->locatePathPoint(m, k.cell, k.p, code));
        EXPECT_EQ(code, k.code) << k.p.t();
    }
}

// ---- Branches and junctions

TEST_F(EfemPosModel, APropagatingInnerTipStartsABranch)
{
    loadGrid(3, 3);
    // A crack inside cell 4, end tip (1.6, 1.5) inside it.
    EfemFracture* f = addCrack({1.2, 1.5, 1.6, 1.5});
    ASSERT_EQ(f->elemCutPositions.last()[2], 100);
    uniformStress({0, 200, 0, 0});
    ASSERT_TRUE(tools->checkFractureTips(m));
    ASSERT_TRUE(tools->setRegionsToCheck(m));
    ASSERT_TRUE(tools->checkPropagation(m));
    ASSERT_TRUE(f->endTipPropagated);
    const int ghosts = m->numGhostNodes();
    // No closing phase on this path: one advance by hand.
    QList<arma::vec> P;
    int id = -1;
    bool stop = true;
    arma::vec G;
    double mean;
    ASSERT_TRUE(tools->averageTipStress(m, f, G, mean, true));
    ASSERT_TRUE(tools->advanceCrackTip(m, f, 100, 0, true, f->crackPaths.last(), G, P, id, stop));
    EXPECT_FALSE(stop);
    EXPECT_EQ(id, 4);
    ASSERT_EQ(P.size(), 1);
    expectVec(P[0], {2, 1.5}, 1e-9, "the cell's right edge");
    int index = 0, count = 0;
    ASSERT_TRUE(tools->createBranchFracture(m, f, f->crackPaths.last(), P, true, index, count));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(count, 2);
    const EfemFracture* b = m->naturalFractures()[1];
    EXPECT_FALSE(f->endTipActive);
    EXPECT_FALSE(f->endTipPropagated);
    ASSERT_EQ(b->numPathPoints, 2);
    expectVec(b->pathPoints[0], {1.6, 1.5}, 0, "tip");
    expectVec(b->pathPoints[1], {2, 1.5}, 0, "new point");
    EXPECT_FALSE(b->startTipActive);
    EXPECT_TRUE(b->endTipActive);
    EXPECT_EQ(b->type, "HydraFrac");
    EXPECT_EQ(m->numGhostNodes(), ghosts);
}

TEST_F(EfemPosModel, ATipMeetingAnotherFractureEndsOnItAndSplitsIt)
{
    loadGrid(3, 3);
    // Fracture 0 crosses cell 4 vertically at x = 1.5; fracture 1 ends at
    // (1, 1.25) on cell 4's left edge and grows along (1, 0).
    EfemFracture* cross = addCrack({1.5, 0.5, 1.5, 2.5});
    EfemFracture* growing = addCrack({0.5, 1.25, 1, 1.25});
    const int ghosts = m->numGhostNodes();
    EfemEnrichedElementData* d = m->enrichedData(m->element(4));
    ASSERT_EQ(d->fractureSegments.size(), 1);
    const int savedBefore = cross->savedCrackPaths.size();
    QList<arma::vec> P;
    int id = -1;
    bool stop = true;
    ASSERT_TRUE(tools->advanceCrackTip(m, growing, growing->elemCutPositions.last()[2], 1, true,
                                       growing->crackPaths.last(), {0, 1, 0, 0}, P, id, stop));
    ASSERT_FALSE(stop);
    EXPECT_EQ(id, 4);
    ASSERT_EQ(P.size(), 1);
    expectVec(P[0], {1.5, 1.25}, 1e-9, "the crossing");
    const double G = EfemTools::ghostRef(ghosts);
    ASSERT_EQ(cross->savedCrackPaths.size(), savedBefore + 1);
    ASSERT_EQ(d->fractureSegments.size(), 2);
    const arma::vec c = cross->crackPaths[1];
    ASSERT_EQ(c[0], 4);
    expectVec(arma::vectorise(d->fractureSegments[0]), {0, c[1], G}, 0, "first half");
    expectVec(arma::vectorise(d->fractureSegments[1]), {0, G, c[2]}, 0, "second half");
    EXPECT_EQ(d->sidePairs.size(), 2);
    EXPECT_EQ(d->flags.size(), 2);
    expectVec(arma::vectorise(cross->savedCrackPaths[1]), {4, c[1], G}, 0, "saved first half");
    expectVec(arma::vectorise(cross->savedCrackPaths[2]), {4, G, c[2]}, 0, "saved second half");
    const arma::vec e = cross->elemCutPositions[1];
    expectVec(arma::vectorise(cross->segments[1]), {4, e[1], 100}, 0, "segment first half");
    expectVec(arma::vectorise(cross->segments[2]), {4, 100, e[2]}, 0, "segment second half");
    // The tip (1, 1.25) lies left of the upward main fracture: not clockwise, side 0.
    ASSERT_EQ(d->elementCutPositions.size(), 1);
    expectVec(arma::vectorise(d->elementCutPositions[0]), {0, 1, 0}, 0, "junction");

    // The tip on another fracture without a branch: no junction.
    EfemEnrichedElementData* d7 = m->enrichedData(m->element(7));
    QList<arma::vec> Q = {arma::vec{1.9, 2.2}};
    ASSERT_TRUE(tools->splitFractureSegments(m, m->element(7), {1.5, 2.2}, d7, Q, 1, 1));
    EXPECT_TRUE(d7->elementCutPositions.isEmpty());
    expectVec(Q[0], {1.9, 2.2}, 0, "unchanged");
    // A branch starting there (index 2) gets the junction, on the side of its far point.
    ASSERT_TRUE(tools->splitFractureSegments(m, m->element(7), {1.5, 2.2}, d7, Q, 1, 2));
    ASSERT_EQ(d7->elementCutPositions.size(), 1);
    expectVec(arma::vectorise(d7->elementCutPositions[0]), {0, 2, 1}, 0, "branch junction");
}

TEST_F(EfemPosModel, ATipDoesNotEnterAnElementItsFractureCrosses)
{
    loadGrid(3, 3);
    // Through cell 3 into cell 4; the tip of cell 3's entry points into cell 4.
    EfemFracture* f = addCrack({0.5, 1.5, 1.5, 1.5});
    ASSERT_EQ(f->crackPaths[0][0], 3);
    const int ghosts = m->numGhostNodes();
    QList<arma::vec> P;
    int id = -1;
    bool stop = false;
    ASSERT_TRUE(tools->advanceCrackTip(m, f, 2, 0, true, f->crackPaths[0], {0, 1, 0, 0}, P, id, stop));
    EXPECT_TRUE(stop);
    EXPECT_EQ(id, 4);
    EXPECT_TRUE(P.isEmpty());
    EXPECT_EQ(m->numGhostNodes(), ghosts);
    EXPECT_TRUE(f->endTipActive) << "not a boundary stop";
}

TEST_F(EfemPosModel, AVertexTipEntersTheCellItPointsInto)
{
    loadGrid(3, 3);
    // Ends at node (1, 1), growing along (1, 1) into cell 4.
    EfemFracture* f = addCrack({0.5, 0.5, 1, 1});
    ASSERT_LT(f->elemCutPositions.last()[2], 0);
    QList<arma::vec> P;
    int id = -1;
    bool stop = true;
    const arma::vec s = {1, 1, 0, -1};  // smallest principal along (1, 1)
    ASSERT_TRUE(tools->advanceCrackTip(m, f, int(f->elemCutPositions.last()[2]), 0, true, f->crackPaths.last(), s,
                                       P, id, stop));
    ASSERT_FALSE(stop);
    EXPECT_EQ(id, 4);
    ASSERT_EQ(P.size(), 1);
    expectVec(P[0], {2, 2}, 1e-9, "the far corner");
    // At the mesh corner node (0, 0) growing outwards: the tip stops, its flags cleared.
    EfemFracture* g = addCrack({0.5, 0.5, 0, 0});
    g->endTipPropagated = true;
    ASSERT_TRUE(tools->advanceCrackTip(m, g, int(g->elemCutPositions.last()[2]), 1, true, g->crackPaths.last(), s, P,
                                       id, stop));
    EXPECT_TRUE(stop);
    EXPECT_FALSE(g->endTipActive);
    EXPECT_FALSE(g->endTipPropagated);
}

// ---- Opening of closed pieces

TEST_F(EfemPosModel, ClosedPiecesOpenByTheirFlagOrANormalValueUpToAThirdOfSPMax)
{
    loadGrid(2, 1, 50);
    EfemFracture* f = addCrack({0, 0.5, 2, 0.5});
    enrich();
    EfemEnrichedElementData* d = m->enrichedData(m->element(0));
    ASSERT_EQ(d->numFractureSubElements(), 1);
    const EfemSubElement* piece = d->subElements[d->numRegularSubElements];
    std::unique_ptr<EfemGaussAccessor> S(m->enrichedGaussAttributeAccessor("S", Unit("kPa"), log));
    struct Case {
        quint8 kind;
        bool flag;
        double normal;
        quint8 open;
        const char* what;
    };
    for (const Case& k : {Case{1, false, 15, 1, "hydraulic at 0.3 SPMax"}, Case{1, false, 0, 1, "hydraulic at 0"},
                          Case{1, false, 15.01, 0, "hydraulic above"}, Case{1, false, -1, 0, "hydraulic in compression"},
                          Case{0, true, 1000, 1, "natural, flagged"}, Case{0, false, 15, 0, "natural, not flagged"}}) {
        d->setSidePair(k.kind, 0, 0);
        d->setFlag(k.flag, 0);
        for (int g = piece->firstGaussPoint; g < piece->firstGaussPoint + piece->numGaussPoints; ++g)
            ASSERT_TRUE(S->setValue(m->element(0), g, arma::vec{0, g == piece->firstGaussPoint ? k.normal : 1000, 0, 0}
                                                          .memptr()));
        ASSERT_TRUE(tools->updateSubElementOpening(m, f->crackPaths[0], d));
        EXPECT_EQ(d->sidePairs[0].first, k.kind) << k.what;
        EXPECT_EQ(d->sidePairs[0].second, k.open) << k.what;
        EXPECT_EQ(d->flags[0], k.flag) << "flags stay: " << k.what;
    }
}

// ---- Growth

TEST_F(EfemPosModel, ALinearlyFallingStressGrowsTheCrackOneElementPerStepUntilItFallsBelowSPMax)
{
    // sigma_yy = sigma0 (1 - x / 12), SPMax = sigma0 / 2: the last region
    // whose points (x = i + 0.211, i + 0.789) exceed it lies ahead of x = 5.
    const double sigma0 = 100;
    loadGrid(12, 3, 0.5 * sigma0);
    EfemFracture* f = addCrack({0, 1.5, 2, 1.5});
    enrich();
    const auto field = [&](const arma::vec& x) { return arma::vec{0, sigma0 * (1 - x[0] / 12), 0, 0}; };
    for (int step = 1; step <= 6; ++step) {
        fillStress(field);
        ASSERT_TRUE(pass()) << model.log();
        const bool grows = step <= 4;
        EXPECT_EQ(tools->setUpdateAssembler(m), grows) << step;
        ASSERT_EQ(f->numPathPoints, 3 + std::min(step, 4)) << step;
        const arma::vec& tip = f->pathPoints.last();
        EXPECT_NEAR(tip[0], 2 + std::min(step, 4), tol) << step;
        for (const arma::vec& p : f->pathPoints)
            EXPECT_NEAR(p[1], 1.5, tol) << step;
        EXPECT_EQ(f->crackPaths.last()[0], 12 + 1 + std::min(step, 4)) << step;
        EXPECT_NEAR(ghost(EfemTools::ghostIndex(f->crackPaths.last()[2]) & 0x7FFFFFFF)[0], tip[0], 0) << step;
        expectPiecesTile();
        checkInvariants();
    }
    EXPECT_EQ(m->naturalFractures().size(), 1);
    EXPECT_FALSE(f->startTipActive) << "on the boundary";
}

TEST_F(EfemPosModel, BothTipsGrowInOnePassEndTipFirst)
{
    loadGrid(12, 3, 50);
    EfemFracture* f = addCrack({5, 1.5, 7, 1.5});
    enrich();
    uniformStress({0, 100, 0, 0});
    const int g = m->numGhostNodes();
    ASSERT_TRUE(pass()) << model.log();
    ASSERT_EQ(f->numPathPoints, 5);
    expectVec(f->pathPoints.first(), {4, 1.5}, tol, "start tip");
    expectVec(f->pathPoints.last(), {8, 1.5}, tol, "end tip");
    // The end tip's node first, then the start tip's; each entry in path order.
    expectVec(f->crackPaths.last(), {19, f->crackPaths[f->crackPaths.size() - 2][2], EfemTools::ghostRef(g)}, 0,
              "end entry");
    expectVec(f->crackPaths.first(), {16, EfemTools::ghostRef(g + 1), f->crackPaths[1][1]}, 0, "start entry");
    expectVec(f->elemCutPositions.first(), {16, 4, 2}, 0, "start cut position");
    expectVec(f->elemCutPositions.last(), {19, 4, 2}, 0, "end cut position");
    EXPECT_EQ(f->cutElements, QList<int>({19, 16}));
    expectPiecesTile();
    checkInvariants();
}

TEST_F(EfemPosModel, AUniformStressAtSPMaxGrowsNothing)
{
    loadGrid(12, 3, 50);
    EfemFracture* f = addCrack({0, 1.5, 2, 1.5});
    enrich();
    uniformStress({0, 50, 0, 0});
    const int ghosts = m->numGhostNodes();
    ASSERT_TRUE(pass()) << model.log();
    EXPECT_FALSE(tools->setUpdateAssembler(m));
    EXPECT_EQ(f->numPathPoints, 3);
    EXPECT_EQ(m->numGhostNodes(), ghosts);
}

// ---- Rebuild

struct PointValue {
    arma::vec nat;
    arma::vec s;
};

TEST_F(EfemPosModel, ReSplitElementsTakeTheirValuesFromTheirOldPieces)
{
    loadGrid(3, 3, 50);
    // A crosses column 1 at x = 1.5; B ends on cell 4's left edge and grows
    // into it, meeting A (a junction); C lies inside the corner cell 8 and
    // branches from its start tip (a re-split without junction records; its
    // end tip has no cell ahead).
    EfemFracture* a = addCrack({1.5, 0, 1.5, 3});
    EfemFracture* b = addCrack({0, 1.25, 1, 1.25});
    addCrack({2.2, 2.5, 2.6, 2.5});
    enrich();
    fillStress([](const arma::vec& x) { return arma::vec{x[0], 100 + x[1], 0, 0}; });
    // Ordinary values of the cut cells are stale: never to be read.
    std::unique_ptr<OvGaussAccessor> ordinary(m->OvElementMesh::gaussAttributeAccessor("S", Unit("kPa"), log));
    for (int c : {4, 8})
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(ordinary->setValue(m->element(c), k, arma::vec{1000, 1000, 1000, 1000}.memptr()));
    std::unique_ptr<EfemGaussAccessor> S(m->enrichedGaussAttributeAccessor("S", Unit("kPa"), log));
    const auto regularPoints = [&](int c, int first, int last) {
        const EfemEnrichedElementData* d = m->enrichedData(m->element(c));
        const OvIntegrationRule* rule = m->enrichedElementIntegrationRule(m->element(c), 0);
        QList<PointValue> out;
        for (int i = first; i < last; ++i)
            for (int g = d->subElements[i]->firstGaussPoint;
                 g < d->subElements[i]->firstGaussPoint + d->subElements[i]->numGaussPoints; ++g) {
                arma::vec nat;
                double w;
                rule->integrationPoint(g, nat, &w);
                out.append({nat, arma::vec(S->valueAt(m->element(c), g, nullptr), 4)});
            }
        return out;
    };
    const QList<PointValue> old8 = regularPoints(8, 0, m->enrichedData(m->element(8))->numRegularSubElements);
    const EfemEnrichedElementData* d4 = m->enrichedData(m->element(4));
    ASSERT_EQ(d4->numFractureSubElements(), 1);
    const EfemSubElement* oldA = d4->subElements[d4->numRegularSubElements];
    const arma::vec oldAValue(S->valueAt(m->element(4), oldA->firstGaussPoint, nullptr), 4);
    const int ghosts = m->numGhostNodes();

    ASSERT_TRUE(pass()) << model.log();
    S.reset(m->enrichedGaussAttributeAccessor("S", Unit("kPa"), log));
    ASSERT_EQ(m->naturalFractures().size(), 4) << "a branch of C";
    EXPECT_EQ(m->numGhostNodes(), ghosts + 2);
    const EfemFracture* branch = m->naturalFractures()[3];
    ASSERT_EQ(branch->numPathPoints, 2);
    expectVec(branch->pathPoints[0], {2, 2.5}, tol, "new point");
    expectVec(branch->pathPoints[1], {2.2, 2.5}, tol, "C's start tip");
    EXPECT_FALSE(m->naturalFractures()[2]->startTipActive);
    EXPECT_EQ(branch->cutElements, QList<int>({8}));
    EXPECT_EQ(b->numPathPoints, 3);
    expectVec(b->pathPoints.last(), {1.5, 1.25}, tol, "B ends on A");
    EXPECT_EQ(a->segments.size(), 4) << "A's segment in cell 4 split";
    expectPiecesTile();
    checkInvariants();

    // Cell 8: each new regular point holds the value of the nearest old one.
    const EfemEnrichedElementData* d8 = m->enrichedData(m->element(8));
    const QList<PointValue> new8 = regularPoints(8, 0, d8->numRegularSubElements);
    ASSERT_FALSE(new8.isEmpty());
    for (const PointValue& p : new8) {
        const PointValue* best = nullptr;
        for (const PointValue& q : old8)
            if (!best || arma::norm(q.nat - p.nat) < arma::norm(best->nat - p.nat))
                best = &q;
        expectVec(p.s, best->s, 0, "nearest old point");
        EXPECT_LT(p.s[0], 1000);
    }
    // Cell 4: the average of A's old pieces on each side, 1.25 left and
    // 1.75 right; the branch piece of B takes the left one in its frame;
    // A's two new pieces carry A's old values.
    ASSERT_EQ(d4->elementCutPositions.size(), 1);
    expectVec(arma::vectorise(d4->elementCutPositions[0]), {0, 1, 0}, 0, "junction");
    std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
    arma::mat X;
    m->element(4)->fillNodeMatrix(x.get(), X, true, FILL_NODES);
    for (const PointValue& p : regularPoints(4, 0, d4->numRegularSubElements)) {
        arma::vec c;
        m->element(4)->shape()->naturalToCartesian(p.nat, X.rows(0, 1), c);
        expectVec(p.s, {c[0] < 1.5 ? 1.25 : 1.75, 101.5, 0, 0}, 1e-12, "side average");
    }
    ASSERT_EQ(d4->fractureSegments.size(), 3);
    ASSERT_EQ(d4->numFractureSubElements(), 3);
    for (int j = 0; j < 3; ++j) {
        const EfemSubElement* piece = d4->subElements[d4->numRegularSubElements + j];
        const arma::vec v(S->valueAt(m->element(4), piece->firstGaussPoint, nullptr), 4);
        if (d4->fractureSegments[j][0] == 1)
            expectVec(v, {1.25, 101.5, 0, 0}, 1e-12, "branch piece");
        else
            expectVec(v, oldAValue, 0, "A's piece");
    }
}

// A split at a junction inserts a segment ahead of another fracture's: the
// old pieces still stand in the order of the segments before the split.
TEST_F(EfemPosModel, AJunctionSplitKeepsEachFracturesOldValuesWithItsPieces)
{
    loadGrid(3, 3, 50);
    // Cell 4 holds A (x = 1.5) and the closed D, which ends inside it; B
    // grows into cell 4 and meets A, whose segment there is split.
    addCrack({1.5, 0, 1.5, 3});
    addCrack({3, 1.8, 1.7, 1.8}, false);
    addCrack({0, 1.25, 1, 1.25});
    enrich();
    fillStress([](const arma::vec& x) { return arma::vec{x[0], 100 + x[1], 0, 0}; });
    EfemElement* e4 = m->element(4);
    const EfemEnrichedElementData* d4 = m->enrichedData(e4);
    ASSERT_EQ(d4->numFractureSubElements(), 2);
    std::unique_ptr<EfemGaussAccessor> S(m->enrichedGaussAttributeAccessor("S", Unit("kPa"), log));
    // Old piece values that name their fracture.
    for (int j = 0; j < 2; ++j) {
        const EfemSubElement* piece = d4->subElements[d4->numRegularSubElements + j];
        const double f = d4->fractureSegments[j][0];
        for (int g = piece->firstGaussPoint; g < piece->firstGaussPoint + piece->numGaussPoints; ++g)
            ASSERT_TRUE(S->setValue(e4, g, arma::vec{500 + f, 600 + f, 0, 700 + f}.memptr()));
    }

    ASSERT_TRUE(pass()) << model.log();
    S.reset(m->enrichedGaussAttributeAccessor("S", Unit("kPa"), log));
    ASSERT_EQ(d4->fractureSegments.size(), 4) << "A split, D, B";
    ASSERT_EQ(d4->numFractureSubElements(), 4);
    for (int j = 0; j < 4; ++j) {
        const double f = d4->fractureSegments[j][0];
        if (f == 2)
            continue;  // B is new here
        const EfemSubElement* piece = d4->subElements[d4->numRegularSubElements + j];
        const arma::vec v(S->valueAt(e4, piece->firstGaussPoint, nullptr), 4);
        expectVec(v, {500 + f, 600 + f, 0, 700 + f}, 0, "old value of its own fracture");
    }
}

// ---- Hydraulic seed

TEST_F(EfemPosModel, ASeedCutsTheMostOverstressedCellThroughItsCentroid)
{
    loadGrid(3, 3);
    // Nothing above SPMax: nothing seeded.
    uniformStress({0, 90, 0, 0});
    ASSERT_TRUE(tools->createHydraulicFracture(m));
    EXPECT_TRUE(m->naturalFractures().isEmpty());
    // Cell 4 the most: a horizontal seed through (1.5, 1.5), edges 4 and 2.
    fillStress([](const arma::vec& x) {
        const bool centre = x[0] > 1 && x[0] < 2 && x[1] > 1 && x[1] < 2;
        return arma::vec{0, centre ? 300.0 : 150.0, 0, 0};
    });
    const int ghosts = m->numGhostNodes();
    ASSERT_TRUE(tools->createHydraulicFracture(m));
    ASSERT_EQ(m->naturalFractures().size(), 1);
    const EfemFracture* f = m->naturalFractures()[0];
    EXPECT_EQ(f->type, "HydraFrac");
    ASSERT_EQ(f->numPathPoints, 2);
    expectVec(f->pathPoints[0], {1, 1.5}, 1e-12, "first");
    expectVec(f->pathPoints[1], {2, 1.5}, 1e-12, "second");
    expectVec(f->elemCutPositions[0], {4, 4, 2}, 0, "codes");
    expectVec(f->crackPaths[0], {4, EfemTools::ghostRef(ghosts), EfemTools::ghostRef(ghosts + 1)}, 0, "path");
    expectVec(ghost(ghosts + 1), {2, 1.5}, 0, "ghost");
    ASSERT_EQ(m->enrichedData(m->element(4))->cutPoints.size(), 1) << "one record for the segment";
    checkInvariants();
}

TEST_F(EfemPosModel, ASeedThroughNodesCrossesTwice)
{
    loadGrid(3, 3);
    // Smallest principal direction along (1, 1): the seed runs corner to corner.
    fillStress([](const arma::vec& x) {
        const bool centre = x[0] > 1 && x[0] < 2 && x[1] > 1 && x[1] < 2;
        return centre ? arma::vec{100, 100, 0, -100} : arma::vec{0, 0, 0, 0};
    });
    ASSERT_TRUE(tools->createHydraulicFracture(m));
    ASSERT_EQ(m->naturalFractures().size(), 1);
    const EfemFracture* f = m->naturalFractures()[0];
    ASSERT_EQ(f->numPathPoints, 2);
    expectVec(f->pathPoints[0], {1, 1}, 1e-12, "first node");
    expectVec(f->pathPoints[1], {2, 2}, 1e-12, "opposite node");
    expectVec(f->elemCutPositions[0], {4, -1, -3}, 0, "vertex codes");
}

// ---- 3D front

// Two unit hexahedra sharing the face x = 1; a fracture at z = 0.5 through
// the first, its corners ghost nodes 0-3, its front on that face.
const QByteArray frontHexes = "coordinateDim = 3, useGhostNodes = true, cellProperties = { 'mat' },"
                              " nodeData = {{0,0,0},{1,0,0},{2,0,0},{0,1,0},{1,1,0},{2,1,0},"
                              "{0,0,1},{1,0,1},{2,0,1},{0,1,1},{1,1,1},{2,1,1}},"
                              " ghostData = {{0,0,0.5},{1,0,0.5},{1,1,0.5},{0,1,0.5}},"
                              " cellData = {{ cellType = 'hex8', mat = 1, cellList = {{1,2,5,4,7,8,11,10},"
                              "{2,3,6,5,8,9,12,11}} }}";

class EfemPosFront : public EfemPosModel
{
protected:
    void SetUp() override { loadFront(4); }
    // The crack polygon of cell 0 through its first `corners` ghost nodes:
    // the square, or its triangle (0,0), (1,0), (1,1).
    void loadFront(int corners)
    {
        loadMesh(frontHexes, 50, 6);
        ASSERT_EQ(tools->dimension(), 3);
        m->addElementNeighbours({1});
        m->addElementNeighbours({0});
        m->addElementFaceNeighbours({qMakePair(2, QList<int>{1, 4})});
        m->addElementFaceNeighbours({qMakePair(4, QList<int>{0, 2})});
        const std::vector<double> points = {0, 0, 0.5, 1, 0, 0.5, 1, 1, 0.5, 0, 1, 0.5};
        f = new EfemFracture(corners, 3, std::vector<double>(points.begin(), points.begin() + 3 * corners),
                             QStringLiteral("NaturalFrac"));
        m->addNaturalFracture(f);
        arma::vec r(arma::uword(corners + 1));
        r[0] = 0;
        for (int g = 0; g < corners; ++g)
            r[arma::uword(g + 1)] = EfemTools::ghostRef(g);
        f->appendCrackPath(r, true);
        f->appendSavedCrackPath(r, true);
        EfemElement* e = m->element(0);
        for (int g = 0; g < corners; ++g)
            e->addGhostNode(OvMesh::setGhostFlag(g));
        m->createEnrichedData(e);
        EfemEnrichedElementData* d = m->enrichedData(e);
        d->appendCutPoint(r, true);
        d->appendFractureSegment(r, true);
        d->addSidePair(0, 1, true);
        d->addFlag(true, true);
        d->setCutPointCount(1, 0);
        m->addFracturedElements({arma::vec{0, 1}});
        ASSERT_TRUE(tools->createSubElements3D(m)) << model.log();
        ASSERT_TRUE(tools->setFractureConnectivity(m)) << model.log();
    }
    int linear(int ghost) const { return m->numNodes() + ghost; }
    EfemFracture* f = nullptr;
};

// The front advances along its outward direction (row 0 of the frame)
// with the component along the largest principal stress taken out.
TEST_F(EfemPosFront, TheFrontAdvancesNormalToTheLargestPrincipalStress)
{
    struct Case {
        const char* what;
        arma::vec stress, direction;
        double tol, largest;
    };
    const Case cases[] = {
        // sigma = [[3,1,0],[1,2,0],[0,0,1]]: largest eigenvalue 3.618 along
        // n1 = (0.850651, 0.525731, 0); (1, 0, 0) less its component along
        // n1 is (0.525731, -0.850651, 0) once normalised.
        {"inclined principal stress", {3, 2, 1, 1, 0, 0}, {0.525731, -0.850651, 0}, 1e-5, 2.5 + std::sqrt(1.25)},
        // A tension across the crack's plane z = 0.5 opens it in mode I: it
        // grows straight on in that plane.
        {"tension across the crack", {0, 0, 1, 0, 0, 0}, {1, 0, 0}, 1e-12, 1.0},
    };
    std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
    const double h = m->element(0)->characteristicLength(x.get(), GEOMETRY_DEFAULT);
    const int node = linear(1);
    f->appendPathGroups({{arma::vec{double(node), 1, 0, 1, 2, 3, 4, 5, 6, 7}}});
    arma::vec values;
    arma::mat vectors;
    bool noPoints = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillStress([&c](const arma::vec&) { return c.stress; });
        ASSERT_TRUE(tools->averageFrontStress3D(m, f, node, arma::mat(), values, vectors, noPoints));
        ASSERT_FALSE(noPoints);
        EXPECT_NEAR(values.max(), c.largest, 1e-12);
        for (const double side : {1.0, -1.0}) {
            arma::mat frame = arma::eye(3, 3) * side, corners, patch(0, 3);
            arma::vec normal;
            QList<int> nodes;
            ASSERT_TRUE(tools->advanceFrontNode3D(m, m->element(0), node, frame, values, vectors, corners, normal,
                                                  patch, nodes));
            ASSERT_EQ(patch.n_rows, 2u);
            expectVec(patch.row(1).t(), arma::vec{1, 0, 0.5} + 4 * h * side * c.direction, c.tol, "advance point");
            // The same node again: a quad without area, dropped.
            ASSERT_TRUE(tools->advanceFrontNode3D(m, m->element(0), node, frame, values, vectors, corners, normal,
                                                  patch, nodes));
            ASSERT_EQ(patch.n_rows, 2u);
            EXPECT_EQ(nodes, QList<int>({node}));
            expectVec(patch.row(0).t(), {1, 0, 0.5}, 1e-12, "restarts from the node");
        }
    }
    // A frame that is no 3 x 3 matrix is refused.
    arma::mat corners, patch(0, 3);
    arma::vec normal;
    QList<int> nodes;
    EXPECT_FALSE(tools->advanceFrontNode3D(m, m->element(0), node, arma::mat(2, 2, arma::fill::eye), values, vectors,
                                           corners, normal, patch, nodes));
    // Without region points for a node: noPoints, the outputs untouched.
    ASSERT_TRUE(tools->averageFrontStress3D(m, f, linear(0), arma::mat(), values, vectors, noPoints));
    EXPECT_TRUE(noPoints);
}

TEST_F(EfemPosFront, AFrontNodeListedTwicePropagatesWhenEitherEntryDoes)
{
    // sigma_xx 60 against SPMax 50, only in the second cell.
    fillStress([](const arma::vec& x) { return arma::vec{x[0] > 1 ? 60.0 : 0.0, 0, 0, 0, 0, 0}; });
    const int node = linear(1);
    f->elementPairs = {qMakePair(node, false), qMakePair(node, true), qMakePair(linear(2), true)};
    f->pathGroups = {{arma::vec{double(node), 1, 0, 1}, arma::vec{double(linear(2)), 0, 0, 1}}};
    ASSERT_TRUE(tools->checkPropagation(m));
    ASSERT_EQ(f->elementStates.size(), 2);
    EXPECT_EQ(f->elementStates[0], qMakePair(node, true));
    EXPECT_EQ(f->elementStates[1], qMakePair(linear(2), false)) << "its points lie in the unstressed cell";
}

TEST_F(EfemPosFront, TheFrameOfAFrontNode)
{
    arma::mat frame;
    bool degenerate = true;
    ASSERT_TRUE(tools->frontNodeFrame3D(m, f, linear(1), frame, degenerate));
    ASSERT_FALSE(degenerate);
    // Corner (1, 0) of the loop: ahead along (1, -1) / sqrt 2, normal +-z.
    expectVec(frame.row(0).t(), {M_SQRT1_2, -M_SQRT1_2, 0}, 1e-12, "advance");
    EXPECT_NEAR(std::fabs(frame(2, 2)), 1.0, 1e-12);
    EXPECT_EQ(frame(2, 0), 0.0);
    EXPECT_EQ(frame(2, 1), 0.0);
    // A node in no index list has no frame.
    ASSERT_TRUE(tools->frontNodeFrame3D(m, f, 12345, frame, degenerate));
    EXPECT_TRUE(degenerate);
    // The triangle's corner (1, 0) has the neighbours (0, 0) and (1, 1):
    // ahead along (1, -1) / sqrt 2 again, and the normal of the same side
    // from the triangle itself.
    const double normal = frame(2, 2);
    loadFront(3);
    ASSERT_TRUE(tools->frontNodeFrame3D(m, f, linear(1), frame, degenerate));
    ASSERT_FALSE(degenerate) << "a triangular cut gives the front its normal";
    expectVec(frame.row(0).t(), {M_SQRT1_2, -M_SQRT1_2, 0}, 1e-12, "advance");
    EXPECT_NEAR(frame(2, 2), normal, 1e-12);
}

TEST_F(EfemPosFront, AStressedFrontAdvancesIntoTheNextElement)
{
    // A tension across the crack's plane: it grows in that plane.
    fillStress([](const arma::vec&) { return arma::vec{0, 0, 100, 0, 0, 0}; });
    const int ghosts = m->numGhostNodes();
    ASSERT_TRUE(pass()) << model.log();
    EXPECT_TRUE(tools->setUpdateAssembler(m));
    ASSERT_EQ(f->crackPaths.size(), 2) << model.log();
    const arma::vec c = f->crackPaths.last();
    ASSERT_EQ(c[0], 1);
    ASSERT_EQ(c.n_elem, 5u);
    EXPECT_EQ(m->numGhostNodes(), ghosts + 2);
    QList<arma::vec> corners;
    for (arma::uword k = 1; k < c.n_elem; ++k) {
        std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
        const double* p = x->valueAt(EfemTools::ghostIndex(c[k]), nullptr);
        corners.append(arma::vec{p[0], p[1], p[2]});
    }
    // The front nodes (1, 0) and (1, 1) reused, the far face reached.
    for (const arma::vec& want : {arma::vec{1, 0, 0.5}, arma::vec{1, 1, 0.5}, arma::vec{2, 0, 0.5}, arma::vec{2, 1, 0.5}}) {
        bool found = false;
        for (const arma::vec& p : corners)
            found = found || arma::norm(p - want) < tol;
        EXPECT_TRUE(found) << want.t();
    }
    const EfemEnrichedElementData* d = m->enrichedData(m->element(1));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cutPoints.size(), 1);
    EXPECT_GT(d->numFractureSubElements(), 0);
    EXPECT_EQ(f->cutElements, QList<int>({1}));
}

TEST_F(EfemPosFront, NearFrontTheNodesFindTheirOwnPointsAcrossTheFront)
{
    // sigma_xx 60 against SPMax 50: exceeding in the cell ahead, the front
    // element's own points never count.
    const int a = linear(1), b = linear(2);
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "stress ahead" : "stress behind");
        fillStress([ahead](const arma::vec& x) { return arma::vec{(x[0] > 1) == ahead ? 60.0 : 0.0, 0, 0, 0, 0, 0}; });
        f->pathGroups.clear();
        f->elementPairs = {qMakePair(a, true), qMakePair(b, true)};
        f->elementStates = {qMakePair(99, true)};
        ASSERT_TRUE(tools->checkPropagationNearFront3D(m)) << model.log();
        EXPECT_EQ(f->elementStates, QList<EfemFracture::ElementFlag>({qMakePair(99, true), qMakePair(a, ahead),
                                                                       qMakePair(b, ahead)}))
            << "states added to, no stored region needed";
    }
}

TEST_F(EfemPosFront, NearFrontANodeWithoutAFrontEntryIsSkipped)
{
    fillStress([](const arma::vec&) { return arma::vec{60, 0, 0, 0, 0, 0}; });
    // Only b has an entry, inactive: a records nothing rather than b's flag.
    const int a = linear(1), b = linear(2);
    ASSERT_FALSE(f->indexLists.isEmpty());
    ASSERT_TRUE(f->indexLists[0].contains(a));
    f->elementPairs = {qMakePair(b, false)};
    ASSERT_TRUE(tools->checkPropagationNearFront3D(m)) << model.log();
    EXPECT_EQ(f->elementStates, QList<EfemFracture::ElementFlag>({qMakePair(b, false)}));
}

TEST_F(EfemPosFront, NearNodeTheExceedingPointsAreAveragedInTheFrame)
{
    // Points with x > 1.5 hold 20 [[3,1,0],[1,2,0],[0,0,1]] (largest value
    // 72.36 against SPMax 50), the others sigma_xx = 10, below it.
    fillStress([](const arma::vec& x) {
        return x[0] > 1.5 ? arma::vec{60, 40, 20, 20, 0, 0} : arma::vec{10, 0, 0, 0, 0, 0};
    });
    const int node = linear(1);
    // The frame turned 90 degrees about z: the average reads
    // [[40,-20,0],[-20,60,0],[0,0,20]], its largest vector (0.525731, -0.850651, 0).
    const arma::mat frame = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    arma::vec values;
    arma::mat vectors;
    bool noPoints = true;
    ASSERT_TRUE(tools->averageStressNearNode3D(m, m->element(0), node, frame, values, vectors, noPoints))
        << model.log();
    ASSERT_FALSE(noPoints);
    expectVec(values, {20, 20 * (2.5 - std::sqrt(1.25)), 20 * (2.5 + std::sqrt(1.25))}, 1e-9, "eigenvalues");
    const arma::vec v = vectors.col(2);
    expectVec(arma::abs(v), {0.525731, 0.850651, 0}, 1e-6, "eigenvector");
    EXPECT_LT(v[0] * v[1], 0.0);
    // Nothing exceeds: noPoints, the outputs as they were; a frame that is
    // no 3 x 3 matrix is refused.
    uniformStress({10, 0, 0, 0, 0, 0});
    ASSERT_TRUE(tools->averageStressNearNode3D(m, m->element(0), node, frame, values, vectors, noPoints));
    EXPECT_TRUE(noPoints);
    EXPECT_NEAR(values[2], 20 * (2.5 + std::sqrt(1.25)), 1e-9);
    EXPECT_FALSE(tools->averageStressNearNode3D(m, m->element(0), node, arma::mat(), values, vectors, noPoints));
    EXPECT_TRUE(model.logged(QStringLiteral("The frame of front node %1 is not a 3 x 3 matrix.").arg(node)))
        << model.log();
}

TEST_F(EfemPosFront, InFrameTheAdvancePointFollowsFrameRowZero)
{
    std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
    const double h = m->element(0)->characteristicLength(x.get(), GEOMETRY_DEFAULT);
    // The eigenvectors point along x; the frame's row 0 decides.
    const arma::vec values = {1, 2, 3};
    const arma::mat vectors = arma::fliplr(arma::eye(3, 3));
    const arma::mat frame = {{0.6, 0.8, 0}, {-0.8, 0.6, 0}, {0, 0, 1}};
    arma::mat corners, patch(0, 3);
    arma::vec normal;
    QList<int> nodes;
    ASSERT_TRUE(tools->advanceFrontNodeInFrame3D(m, m->element(0), linear(1), frame, values, vectors, corners, normal,
                                                 patch, nodes));
    ASSERT_EQ(patch.n_rows, 2u);
    expectVec(patch.row(1).t(), {1 + 2.4 * h, 3.2 * h, 0.5}, 1e-12, "advance point");
    ASSERT_EQ(corners.n_rows, 4u) << "corners at the first call already";
    expectVec(corners.row(2).t(), {1, 1, 0.5}, 1e-12, "corner 2");
    // The second node closes the quad P1, A1, A2, P2 in the plane z = 0.5.
    ASSERT_TRUE(tools->advanceFrontNodeInFrame3D(m, m->element(0), linear(2), frame, values, vectors, corners, normal,
                                                 patch, nodes));
    ASSERT_EQ(patch.n_rows, 4u);
    expectVec(patch.row(2).t(), {1 + 2.4 * h, 1 + 3.2 * h, 0.5}, 1e-12, "second advance point");
    expectVec(patch.row(3).t(), {1, 1, 0.5}, 1e-12, "second node");
    ASSERT_EQ(normal.n_elem, 3u);
    EXPECT_NEAR(std::fabs(normal[2]), 1.0, 1e-12);
    EXPECT_FALSE(tools->advanceFrontNodeInFrame3D(m, m->element(0), linear(1), arma::mat(1, 3, arma::fill::ones),
                                                  values, vectors, corners, normal, patch, nodes));
}

}  // namespace
