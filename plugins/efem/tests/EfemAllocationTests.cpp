// The cut element allocates nothing per integration point: the unit square
// (cube) cut at x = 1/2 costs as many heap blocks when its pieces and its
// crack are each split in two (twice the points) as when they are whole.
// Likewise the enriched hydro-mechanics' plain, thermal and two-phase kernels on the
// unit square, its crack between ghost nodes on x = 1/2.

#include "tests/EfemCoupledCut.h"
#include "tests/EfemElementSets.h"
#include "tests/EfemModelFixture.h"

#include "testsupport/OvAllocationCounter.h"
#include "OvpAlignedAllocationCounter.h"

#include "mesh/EfemEnrichedElementData.h"
#include "physics/EfemHMCoupled.h"
#include "physics/EfemMechanic.h"

#include "model/OvElementDof.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"

namespace {

// Ordinary and aligned blocks are counted separately; the sum also catches matrix storage obtained
// through the aligned allocator.
long heapAllocations() { return OvAllocationCount() + OvpAlignedAllocationCount(); }

// One script serves both dimensions: the field sizes, the cell with its nodes and the physics type
// follow dim, while the material stays the same. The displacement "u" and its enrichment "a1" have
// dim components each.
QByteArray modelText(int dim)
{
    const QByteArray d = QByteArray::number(dim);
    const QByteArray cell = dim == 2 ? "nodeData = {{0,0},{1,0},{1,1},{0,1}}, cellData = {{ cellType = 'quad4', "
                                       "cellGroup = 'all', mat = 1, cellList = {{1,2,3,4}} }}"
                                     : "nodeData = {{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},{1,1,1},{0,1,1}}, "
                                       "cellData = {{ cellType = 'hex8', cellGroup = 'all', mat = 1, "
                                       "cellList = {{1,2,3,4,5,6,7,8}} }}";
    return "Simulation{ name = 'efem', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'u', unit = 'm', dim = " + d + " }\nStateVar{ id = 'a1', unit = 'm', dim = " + d + " }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
           "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'SPMax', unit = 'kPa' }, "
           "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Kt', unit = 'kPa/m' }, "
           "{ id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Cf', unit = 'kPa' }, "
           "{ id = 'Phif', unit = 'rad' }, { id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' }}, "
           "values = {{ id = 'one', E = 1000, nu = 0.25, h = 0.5, SPMax = 100, Kn = 1e6, Ks = 1e5, Kt = 1e5, "
           "Gf = 0.1, Gap = 1e-3, Cf = 10, Phif = 0.5, Psif = 0, Tcut = 50 }} }\n"
           "Mesh{ id = 'e', typeName = 'Efem.mesh', coordinateDim = " + d + ", coordinateUnit = 'm', "
           "stateVars = { 'u', 'a1' }, cellProperties = { 'mat' }, " + cell + " }\n"
           "PhysicalMethod{ id = 'p', typeName = 'Efem." + (dim == 2 ? "PlaneStrain" : "3D") +
           "', type = 'fem', mesh = 'e', materials = 'elastic' }\n";
}

// The pieces left (-1) and right (+1) of x = 1/2 in the parent's natural
// coordinates, each cut into `parts` strips along y, and the crack likewise
// (in 3D the pieces span z).
bool cut(EfemOrvaMesh* m, EfemElement* e, int parts, int dim)
{
    // Rows are coordinates and columns are nodes. With parts = 2, strip 0 covers y from -1 to 0
    // and strip 1 from 0 to 1; with parts = 1 the single strip spans -1 to 1. In 3D the first four
    // nodes lie at z = -1 and the last four at z = 1.
    auto strip = [&](double x0, double x1, int k) {
        const double y0 = -1.0 + 2.0 * k / parts, y1 = -1.0 + 2.0 * (k + 1) / parts;
        if (dim == 2)
            return arma::mat{{x0, x1, x1, x0}, {y0, y0, y1, y1}};
        return arma::mat{{x0, x1, x1, x0, x0, x1, x1, x0}, {y0, y0, y1, y1, y0, y0, y1, y1}, {-1, -1, -1, -1, 1, 1, 1, 1}};
    };
    const OvCellType piece = dim == 2 ? OV_QUAD4 : OV_HEX8, crack = dim == 2 ? OV_BAR2 : OV_QUAD4;
    // Side 0 spans x from -1 to 0 and side 1 from 0 to 1. All left pieces are added before the
    // right ones, so sub-elements 0 to parts - 1 are the left ones; the node lists of the
    // integration points below depend on that.
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < parts; ++k)
            if (m->addSubElement(e, new EfemSubElement(piece, false, strip(side - 1.0, side, k)), 0) < 0)
                return false;
    EfemEnrichedElementData* data = m->enrichedData(e);
    // The crack pieces follow the volume pieces, since the point count later reads everything from
    // numRegularSubElements on as crack. Each piece lies at x = 0 and brings its own top and
    // bottom list, side pair and flag, so these lists grow with parts.
    for (int k = 0; k < parts; ++k) {
        const double y0 = -1.0 + 2.0 * k / parts, y1 = -1.0 + 2.0 * (k + 1) / parts;
        const arma::mat V = dim == 2 ? arma::mat{{0, 0}, {y0, y1}} : arma::mat{{0, 0, 0, 0}, {y0, y1, y1, y0}, {-1, -1, 1, 1}};
        if (m->addSubElement(e, new EfemSubElement(crack, true, V), 0) < 0)
            return false;
        data->appendTopNodeList({{-1}});
        data->appendBottomNodeList({{1}});
        data->addSidePair(0, 0, true);
        data->addFlag(false, true);
    }
    data->appendElementMatrix(arma::mat(arma::rowvec{0.0, 1.0}));
    data->setCutPointCount(1, 0);
    QList<QList<int>> sides;
    // Corners 0 and 3 of the quad have x = 0 and lie left of the cut; in the hex 4 and 7 join
    // them, which the remainder by 4 covers. The others get 1.
    for (int i = 0; i < e->numNodes(); ++i)
        sides << QList<int>{i % 4 == 0 || i % 4 == 3 ? -1 : 1};
    data->setNodeLists(sides);
    // One entry per volume integration point, with the side of the piece that holds it. With parts
    // = 2, points in pieces 0 and 1 get -1 and those in 2 and 3 get 1.
    for (int p = 0; p < data->rule->numPoints(); ++p)
        data->appendFractureNodeList({{data->rule->subElementIndex(p) < parts ? -1 : 1}});
    return true;
}

// The heap blocks of the second of two calls of cut element e, and the
// points it visits (its volume and crack points).
std::pair<long, int> secondCallAllocations(OvpFemPhysics* p, const EfemOrvaMesh* m, const EfemElement* e,
                                           EfemElementSets& sets, const OvModelHarness& model)
{
    // The loop preparation runs once, then the same element is filled twice. The first call may
    // allocate storage that is kept for later ones, so its blocks are not counted.
    EXPECT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    EXPECT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    const long before = heapAllocations();
    EXPECT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    // Taken straight after the second call, before the point count below can add anything of its
    // own.
    const long count = heapAllocations() - before;
    const EfemEnrichedElementData* data = m->enrichedData(e);
    // The integration rule counts the volume points; crack pieces carry their own number of
    // points, added one by one.
    int points = data->rule->numPoints();
    for (int k = data->numRegularSubElements; k < data->subElements.size(); ++k)
        points += data->subElements[k]->numGaussPoints;
    return {count, points};
}

// The heap blocks of a second element call, and the points it visited.
std::pair<long, int> allocationsOfACall(int parts, int dim)
{
    // Each call loads a fresh model, so that the whole and the split element start from the same
    // state and neither finds storage left by the other.
    OvModelHarness model(ORVA_PLUGIN_DIR);
    EXPECT_TRUE(model.loadModel(OvModelHarness::withScript(modelText(dim), ""))) << model.log();
    auto* p = dynamic_cast<EfemMechanic*>(model.data()->solutionData()->physics().value("p"));
    auto* m = dynamic_cast<EfemOrvaMesh*>(model.mesh("e"));
    if (!p || !m)
        return {-1, 0};
    EfemElement* e = m->element(0);
    EXPECT_TRUE(cut(m, e, parts, dim));
    // Two fields of dim components at each node: 2 * 2 * 4 = 16 equations for the quad and 2 * 3 *
    // 8 = 48 for the hex. The size does not depend on parts, so the element arrays cost the same
    // in both runs.
    EfemElementSets sets(2 * dim * e->numNodes());
    return secondCallAllocations(p, m, e, sets, model);
}

TEST(EfemMechanicKernel, NoAllocationPerIntegrationPoint)
{
    for (int dim : {2, 3}) {
        SCOPED_TRACE(dim);
        const auto whole = allocationsOfACall(1, dim);
        const auto split = allocationsOfACall(2, dim);
        // Shows that the split really doubled the work; without it, equal block counts would say
        // nothing about the cost per point.
        EXPECT_EQ(split.second, 2 * whole.second);
        // An allocation made per point would appear here as a larger count for the split element.
        EXPECT_EQ(split.first, whole.first);
        std::printf("cut %s: %d points %ld allocations, %d points %ld\n", dim == 2 ? "quad4" : "hex8", whole.second,
                    whole.first, split.second, split.first);
    }
}


// The enriched hydro-mechanics: pore pressures on the nodes, fracture
// pressures (and temperatures) on three ghost nodes on x = 1/2 whatever the
// parts (the same element arrays): the crack's ends first when it is whole
// (the third unused), bottom to top when it is split in two.
QByteArray coupledText(int parts)
{
    // The ghost node numbers stay 1, 2, 3 and their positions change. Split in two, the crack runs
    // through them in order, with (0.5, 0.5) as the joint; whole, it runs from the first to the
    // second and the midpoint comes last.
    const QByteArray ghosts = "1,2,3", data = parts == 1 ? "{0.5,0},{0.5,1},{0.5,0.5}" : "{0.5,0},{0.5,0.5},{0.5,1}";
    // All fields and material values for the three kinds are declared at once, so that the same
    // script serves plain, thermal and two-phase runs; the switches set on the mesh after loading
    // select the kind.
    return "Simulation{ name = 'hm', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'u', unit = 'm', dim = 2 }\nStateVar{ id = 'a1', unit = 'm', dim = 2 }\n"
           "StateVar{ id = 'P', unit = 'kPa' }\nStateVar{ id = 'Pa1', unit = 'kPa' }\n"
           "StateVar{ id = 'Pf', unit = 'kPa', affectedNodes = 'both' }\nStateVar{ id = 'T', unit = 'K' }\n"
           "StateVar{ id = 'Ta1', unit = 'K' }\nStateVar{ id = 'Td', unit = 'K', affectedNodes = 'both' }\n"
           "StateVar{ id = 'Pa2', unit = 'kPa' }\nStateVar{ id = 'Pa3', unit = 'kPa' }\n"
           "StateVar{ id = 'Pfnw', unit = 'kPa', affectedNodes = 'both' }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
           "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'K', unit = 'm/s' }, "
           "{ id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'SPMax', unit = 'kPa' }, "
           "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Gf', unit = 'kPa*m' }, "
           "{ id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' }, { id = 'Lkt', unit = 'm/(kPa*s)' }, "
           "{ id = 'Lkb', unit = 'm/(kPa*s)' }, { id = 'Bts', unit = '1/K' }, { id = 'Kts', unit = 'W/(m.K)' }, "
           "{ id = 'rhos', unit = 'kg/m3' }, { id = 'cts', unit = 'J/(kg.K)' }, { id = 'Siw' }, { id = 'Srw' }, "
           "{ id = 'Pbb', unit = 'kPa' }, { id = 'Ufnw', unit = 'kPa*s' }, { id = 'gnw', unit = 'kN/m3' }, "
           "{ id = 'Kim', unit = 'm2' }}, values = {{ id = 'one', E = 1000, "
           "nu = 0.25, h = 0.5, K = 1e-5, gw = 10, Pht = 0.2, SPMax = 100, Kn = 1e6, Ks = 1e5, Gf = 0.1, "
           "Gap = 1e-3, Ufw = 1e-6, Lkt = 1e-6, Lkb = 1e-6, Bts = 3e-5, Kts = 2, rhos = 2000, cts = 1000, Siw = 0.3, "
           "Srw = 0.2, Pbb = 10, Ufnw = 2e-5, gnw = 8, Kim = 1e-12 }} }\n"
           "Mesh{ id = 'e', typeName = 'Efem.mesh', useGhostNodes = true, coordinateDim = 2, coordinateUnit = 'm', "
           "stateVars = { 'u', 'a1', 'P', 'Pa1', 'Pf', 'T', 'Ta1', 'Td', 'Pa2', 'Pa3', 'Pfnw' }, "
           "gaussAttributes = {{ id = 'Sw' }}, cellProperties = { 'mat' }, "
           "nodeData = {{0,0},{1,0},{1,1},{0,1}}, cellData = {{ cellType = 'quad4', cellGroup = 'all', mat = 1, "
           "cellList = {{1,2,3,4, ghostNodes = {" + ghosts + "}}} }}, ghostData = {" + data + "} }\n"
           "PhysicalMethod{ id = 'p', typeName = 'Efem.HydroMechanic', type = 'fem', mesh = 'e', "
           "materials = 'poroElastic', gaussAttributes = { Sw = 'Sw' } }\n";
}

// kind: 0 plain, 1 thermal, 2 two-phase.
std::pair<long, int> coupledAllocationsOfACall(int parts, int kind)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    EXPECT_TRUE(model.loadModel(OvModelHarness::withScript(coupledText(parts), ""))) << model.log();
    auto* p = dynamic_cast<EfemHMCoupled*>(model.data()->solutionData()->physics().value("p"));
    auto* m = dynamic_cast<EfemOrvaMesh*>(model.mesh("e"));
    if (!p || !m)
        return {-1, 0};
    // The second switch turns on the two-phase kernel and the third the thermal one; kind 0 leaves
    // both off. They are set before the element is cut and its dofs are mapped, so that both steps
    // see the chosen kind.
    m->setOptionCopies(true, kind == 2, kind == 1, 0);
    EfemElement* e = m->element(0);
    EXPECT_TRUE(efemCutCoupled(m, e, parts));
    const OvElementDof* map = p->dofMapping(e);
    EXPECT_NE(map, nullptr) << model.log();
    // The expectation above records a failure but does not stop the function, so the null map has
    // to be caught before its size is read.
    if (!map)
        return {-1, 0};
    // The size comes from the physics' own mapping, because the number of active fields varies
    // with the kind and the fracture fields sit on ghost nodes; a formula like the mechanical one
    // would not fit.
    EfemElementSets sets(map->numDof(), true);
    return secondCallAllocations(p, m, e, sets, model);
}

TEST(EfemHMCoupledKernel, NoAllocationPerIntegrationPoint)
{
    // Each kind is compared with itself, whole against split. Block counts may differ between
    // kinds, and the test makes no claim about that.
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        const auto whole = coupledAllocationsOfACall(1, kind);
        const auto split = coupledAllocationsOfACall(2, kind);
        EXPECT_EQ(split.second, 2 * whole.second);
        EXPECT_EQ(split.first, whole.first);
        std::printf("cut coupled %s: %d points %ld allocations, %d points %ld\n",
                    kind == 0 ? "plain" : kind == 1 ? "thermal" : "two-phase",
                    whole.second, whole.first, split.second, split.first);
    }
}

}  // namespace
