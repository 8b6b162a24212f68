// Element calls of the enriched mechanics on a 100 x 100 quad4 plate loaded
// through the driver, 500 of its cells cut at mid width by hand-made
// enrichment data: the solid plugin's "PlaneStrain" element over the same
// plate (the baseline of the run), the enriched physics' uncut elements
// (within 1.2 times the baseline) and its cut ones with one segment
// (within 4 times the uncut ones). Reported per element. Run by hand.
//
// BM_CoupledElementCall: the enriched hydro-mechanics on a plate of the same
// size, 500 cells cut at mid width by a crack between ghost nodes. Its
// baselines, measured in the same run: the enriched mechanics' uncut element
// (0) and the flow plugin's "Flow" element (1) on the same plate. Then the
// plain (2 uncut, 3 cut), thermal (4, 5) and two-phase (6, 7) kernels.
// Targets: an uncut plain element within 1.3 times (0) + (1), a cut one
// within 5 times an uncut one.

#include "mesh/EfemEnrichedElementData.h"
#include "mesh/EfemOrvaMesh.h"
#include "mesh/EfemSubElement.h"
#include "physics/EfemHMCoupled.h"
#include "physics/EfemMechanic.h"
#include "tests/EfemCoupledCut.h"
#include "tests/EfemElementSets.h"
#include "tests/EfemQuadGrid.h"
#include "EfemBenchmarkPlate.h"

#include "model/OvElementDof.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "testsupport/OvModelHarness.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>
#include "OrvaTestPaths.h"

namespace {

constexpr int kSide = 100;
constexpr int kCut = 500;

QByteArray plateModel()
{
    const EfemQuadGrid grid = efemQuadGrid(kSide, kSide);
    const QByteArray geometry = "coordinateDim = 2, coordinateUnit = 'm', cellProperties = { 'mat' }, nodeData = {" +
                                grid.nodes +
                                "}, cellData = {{ cellType = 'quad4', cellGroup = 'all', mat = 1, cellList = {" +
                                grid.cells + "} }}";
    return OvModelHarness::withScript(
        "Simulation{ name = 'plate', options = { maxThreads = 0 } }\n"
        "StateVar{ id = 'u', unit = 'm', dim = 2 }\nStateVar{ id = 'a1', unit = 'm', dim = 2 }\n" +
        QByteArray(efemPlateRockPropertySet) +
        "Mesh{ id = 's', typeName = 'OrvaMesh.elem', stateVars = { 'u' }, " + geometry + " }\n"
        "Mesh{ id = 'e', typeName = 'Efem.mesh', stateVars = { 'u', 'a1' }, " + geometry + " }\n"
        "PhysicalMethod{ id = 'solid', typeName = 'SolidFemPhysics.PlaneStrain', type = 'fem', mesh = 's', "
        "materials = 'elastic' }\n"
        "PhysicalMethod{ id = 'p', typeName = 'Efem.PlaneStrain', type = 'fem', mesh = 'e', materials = 'elastic' }\n",
        "");
}

// The cell cut at natural x = 0: local nodes 0 and 3 on side -1, the crack's
// top face the left one.
bool cutAtMidWidth(EfemOrvaMesh* m, EfemElement* e)
{
    if (m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, arma::mat{{-1, 0, 0, -1}, {-1, -1, 1, 1}}), 0) < 0 ||
        m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, arma::mat{{0, 1, 1, 0}, {-1, -1, 1, 1}}), 0) < 0 ||
        m->addSubElement(e, new EfemSubElement(OV_BAR2, true, arma::mat{{0, 0}, {-1, 1}}), 0) < 0)
        return false;
    EfemEnrichedElementData* data = m->enrichedData(e);
    data->appendElementMatrix(arma::mat(arma::rowvec{0.0, 1.0}));
    data->setCutPointCount(1, 0);
    data->setNodeLists({{-1}, {1}, {1}, {-1}});
    for (int p = 0; p < data->rule->numPoints(); ++p)
        data->appendFractureNodeList({{data->rule->subElementIndex(p) == 0 ? -1 : 1}});
    data->appendTopNodeList({{-1}});
    data->appendBottomNodeList({{1}});
    data->addSidePair(0, 0, true);
    data->addFlag(false, true);
    return true;
}

struct Plate {
    Plate()
    {
        if (!model.loadModel(plateModel()))
            return;
        solid = dynamic_cast<OvpFemPhysics*>(model.data()->solutionData()->physics().value("solid"));
        efem = dynamic_cast<EfemMechanic*>(model.data()->solutionData()->physics().value("p"));
        auto* m = dynamic_cast<EfemOrvaMesh*>(model.mesh("e"));
        auto* s = static_cast<OvCellMesh*>(model.mesh("s"));
        if (!solid || !efem || !m)
            return;
        // Every 20th cell is cut.
        for (int c = 0; c < m->numCells(); ++c) {
            if (c % (kSide * kSide / kCut) == 0) {
                if (!cutAtMidWidth(m, m->element(c)))
                    return;
                cut.push_back(m->element(c));
            } else {
                uncut.push_back(m->element(c));
            }
            plain.push_back(static_cast<const OvElement*>(s->cell(c)));
        }
        ready = true;
    }
    OvModelHarness model{ORVA_PLUGIN_DIR};
    OvpFemPhysics* solid = nullptr;
    EfemMechanic* efem = nullptr;
    std::vector<const OvElement*> plain, uncut, cut;
    bool ready = false;
};

Plate& plate()
{
    static Plate p;
    return p;
}

// One stiffness and internal-force call of each element of the group.
void BM_ElementCall(benchmark::State& state)
{
    Plate& p = plate();
    if (!p.ready) {
        state.SkipWithError(("model not loaded\n" + p.model.log()).c_str());
        return;
    }
    const int group = int(state.range(0));
    OvpFemPhysics* physics = group == 0 ? p.solid : p.efem;
    const std::vector<const OvElement*>& elements = group == 0 ? p.plain : group == 1 ? p.uncut : p.cut;
    const int n = physics->dofMapping(elements.front())->numDof();
    EfemElementSets sets(n);
    OvpFemVectorSet& vectors = sets.vectors;
    OvpFemMatrixSet& matrices = sets.matrices;
    physics->beforeElementStiffnessLoop(matrices, vectors);
    for (auto _ : state)
        for (const OvElement* e : elements)
            benchmark::DoNotOptimize(physics->fillElementData(e, matrices, vectors));
    efemCountElementTime(state, double(elements.size()));
}


// The coupled plate: mesh 'e' and the enriched mechanics 'mech', mesh 'f'
// and the flow physics 'flow', mesh 'h' (ghost nodes on the cut cells) and
// the coupled physics 'hm'.
QByteArray coupledPlateModel(const std::vector<int>& cutCells)
{
    const EfemQuadGrid grid = efemQuadGrid(kSide, kSide);
    QByteArray cutList, ghosts;
    size_t next = 0;
    for (int c = 0; c < kSide * kSide; ++c) {
        const int i = c % kSide, j = c / kSide;
        const int a = j * (kSide + 1) + i + 1;
        const QByteArray quad = QByteArray::number(a) + "," + QByteArray::number(a + 1) + "," +
                                QByteArray::number(a + kSide + 2) + "," + QByteArray::number(a + kSide + 1);
        if (next < cutCells.size() && cutCells[next] == c) {
            const int g = 2 * int(next) + 1;
            cutList += "{" + quad + ", ghostNodes = {" + QByteArray::number(g) + "," + QByteArray::number(g + 1) + "}},";
            ghosts += "{" + QByteArray::number(i + 0.5) + "," + QByteArray::number(j) + "},{" +
                      QByteArray::number(i + 0.5) + "," + QByteArray::number(j + 1) + "},";
            ++next;
        } else {
            cutList += "{" + quad + "},";
        }
    }
    const QByteArray head = "coordinateDim = 2, coordinateUnit = 'm', cellProperties = { 'mat' }, nodeData = {" +
                            grid.nodes + "}, cellData = {{ cellType = 'quad4', cellGroup = 'all', mat = 1, cellList = {";
    return OvModelHarness::withScript(
        "Simulation{ name = 'plate', options = { maxThreads = 0 } }\n"
        "StateVar{ id = 'u', unit = 'm', dim = 2 }\nStateVar{ id = 'a1', unit = 'm', dim = 2 }\n"
        "StateVar{ id = 'P', unit = 'kPa' }\nStateVar{ id = 'Pa1', unit = 'kPa' }\n"
        "StateVar{ id = 'Pf', unit = 'kPa', affectedNodes = 'both' }\nStateVar{ id = 'T', unit = 'K' }\n"
        "StateVar{ id = 'Ta1', unit = 'K' }\nStateVar{ id = 'Td', unit = 'K', affectedNodes = 'both' }\n"
        "StateVar{ id = 'Pa2', unit = 'kPa' }\nStateVar{ id = 'Pa3', unit = 'kPa' }\n"
        "StateVar{ id = 'Pfnw', unit = 'kPa', affectedNodes = 'both' }\n"
        "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
        "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'K', unit = 'm/s' }, "
        "{ id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'Kww', unit = 'kPa' }, { id = 'SPMax', unit = 'kPa' }, "
        "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Gf', unit = 'kPa*m' }, "
        "{ id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' }, { id = 'Lkt', unit = 'm/(kPa*s)' }, "
        "{ id = 'Lkb', unit = 'm/(kPa*s)' }, { id = 'Bts', unit = '1/K' }, { id = 'Kts', unit = 'W/(m.K)' }, "
        "{ id = 'rhos', unit = 'kg/m3' }, { id = 'cts', unit = 'J/(kg.K)' }, { id = 'Siw' }, { id = 'Srw' }, "
        "{ id = 'Pbb', unit = 'kPa' }, { id = 'Ufnw', unit = 'kPa*s' }, { id = 'gnw', unit = 'kN/m3' }, "
        "{ id = 'Kim', unit = 'm2' }}, values = {{ id = 'rock', E = 1e5, nu = 0.25, h = 1, K = 1e-5, gw = 10, "
        "Pht = 0.2, Kww = 2.2e6, SPMax = 100, Kn = 1e6, Ks = 1e5, Gf = 0.1, Gap = 1e-3, Ufw = 1e-6, Lkt = 1e-6, "
        "Lkb = 1e-6, Bts = 3e-5, Kts = 2, rhos = 2000, cts = 1000, Siw = 0.3, Srw = 0.2, Pbb = 10, Ufnw = 2e-5, "
        "gnw = 8, Kim = 1e-12 }} }\n"
        "Mesh{ id = 'e', typeName = 'Efem.mesh', stateVars = { 'u', 'a1' }, " + head + grid.cells + "} }} }\n"
        "Mesh{ id = 'f', typeName = 'OrvaMesh.elem', stateVars = { 'P' }, " + head + grid.cells + "} }} }\n"
        "Mesh{ id = 'h', typeName = 'Efem.mesh', useGhostNodes = true, stateVars = { 'u', 'a1', 'P', 'Pa1', 'Pf', "
        "'T', 'Ta1', 'Td', 'Pa2', 'Pa3', 'Pfnw' }, gaussAttributes = {{ id = 'Sw' }}, " + head + cutList +
        "} }}, ghostData = {" + ghosts + "} }\n"
        "PhysicalMethod{ id = 'mech', typeName = 'Efem.PlaneStrain', type = 'fem', mesh = 'e', materials = 'elastic' }\n"
        "PhysicalMethod{ id = 'flow', typeName = 'FlowFemPhysics.Flow', type = 'fem', mesh = 'f', "
        "materials = 'saturated' }\n"
        "PhysicalMethod{ id = 'hm', typeName = 'Efem.HydroMechanic', type = 'fem', mesh = 'h', "
        "materials = 'poroElastic', gaussAttributes = { Sw = 'Sw' } }\n",
        "");
}

struct CoupledPlate {
    CoupledPlate()
    {
        std::vector<int> cutCells;
        for (int c = 0; c < kSide * kSide; c += kSide * kSide / kCut)
            cutCells.push_back(c);
        if (!model.loadModel(coupledPlateModel(cutCells)))
            return;
        const auto& physics = model.data()->solutionData()->physics();
        mech = dynamic_cast<OvpFemPhysics*>(physics.value("mech"));
        flow = dynamic_cast<OvpFemPhysics*>(physics.value("flow"));
        hm = dynamic_cast<EfemHMCoupled*>(physics.value("hm"));
        mesh = dynamic_cast<EfemOrvaMesh*>(model.mesh("h"));
        auto* e = dynamic_cast<EfemOrvaMesh*>(model.mesh("e"));
        auto* f = static_cast<OvCellMesh*>(model.mesh("f"));
        if (!mech || !flow || !hm || !mesh || !e || !f)
            return;
        size_t next = 0;
        for (int c = 0; c < mesh->numCells(); ++c) {
            if (next < cutCells.size() && cutCells[next] == c) {
                if (!efemCutCoupled(mesh, mesh->element(c)))
                    return;
                cut.push_back(mesh->element(c));
                ++next;
            } else {
                uncut.push_back(mesh->element(c));
                mechUncut.push_back(e->element(c));
                flowCells.push_back(static_cast<const OvElement*>(f->cell(c)));
            }
        }
        ready = true;
    }
    OvModelHarness model{ORVA_PLUGIN_DIR};
    OvpFemPhysics *mech = nullptr, *flow = nullptr;
    EfemHMCoupled* hm = nullptr;
    EfemOrvaMesh* mesh = nullptr;
    std::vector<const OvElement*> mechUncut, flowCells, uncut, cut;
    bool ready = false;
};

CoupledPlate& coupledPlate()
{
    static CoupledPlate p;
    return p;
}

// One stiffness, damping and internal-force call of each element of the group.
void BM_CoupledElementCall(benchmark::State& state)
{
    CoupledPlate& p = coupledPlate();
    if (!p.ready) {
        state.SkipWithError(("model not loaded\n" + p.model.log()).c_str());
        return;
    }
    const int group = int(state.range(0));
    OvpFemPhysics* physics = group == 0 ? p.mech : group == 1 ? p.flow : p.hm;
    const std::vector<const OvElement*>& elements =
        group == 0 ? p.mechUncut : group == 1 ? p.flowCells : group % 2 == 0 ? p.uncut : p.cut;
    if (group >= 2) {
        p.mesh->setOptionCopies(false, group >= 6, group == 4 || group == 5, 0);
        // A cut element keeps the layout of its first call: laid out anew.
        for (const OvElement* e : p.cut) {
            EfemEnrichedElementData* data = p.mesh->enrichedData(static_cast<const EfemElement*>(e));
            delete data->elementDof;
            data->elementDof = nullptr;
        }
    }
    const OvElementDof* map = physics->dofMapping(elements.front());
    if (!map) {
        state.SkipWithError(("no layout\n" + p.model.log()).c_str());
        return;
    }
    const int n = map->numDof();
    EfemElementSets sets(n, true);
    OvpFemVectorSet& vectors = sets.vectors;
    OvpFemMatrixSet& matrices = sets.matrices;
    physics->beforeElementStiffnessLoop(matrices, vectors);
    for (auto _ : state)
        for (const OvElement* e : elements)
            if (physics->fillElementData(e, matrices, vectors) != OvpFemPhysics::FemOk) {
                state.SkipWithError(("element call failed\n" + p.model.log()).c_str());
                return;
            }
    efemCountElementTime(state, double(elements.size()));
}

}  // namespace

// 0: the solid's element; 1: the enriched physics' uncut ones; 2: its cut ones.
BENCHMARK(BM_ElementCall)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
// 0: the enriched mechanics' uncut element; 1: the flow element; then the
// coupled physics' uncut and cut elements of its plain (2, 3), thermal (4, 5)
// and two-phase (6, 7) kernels.
BENCHMARK(BM_CoupledElementCall)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
