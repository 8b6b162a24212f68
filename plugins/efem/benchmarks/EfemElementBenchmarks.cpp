// Element calls of the enriched mechanics on a 100 x 100 quad4 plate loaded
// through the driver, 500 of its cells cut at mid width by hand-made
// enrichment data: the solid plugin's "PlaneStrain" element over the same
// plate (the baseline of the run), the enriched physics' uncut elements
// (within 1.2 times the baseline) and its cut ones with one segment
// (within 4 times the uncut ones). Reported per element. Run by hand.

#include "mesh/EfemEnrichedElementData.h"
#include "mesh/EfemOrvaMesh.h"
#include "physics/EfemMechanic.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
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
    QByteArray nodes, cells;
    for (int j = 0; j <= kSide; ++j)
        for (int i = 0; i <= kSide; ++i)
            nodes += "{" + QByteArray::number(i) + "," + QByteArray::number(j) + "},";
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            const int a = j * (kSide + 1) + i + 1;
            cells += "{" + QByteArray::number(a) + "," + QByteArray::number(a + 1) + "," +
                     QByteArray::number(a + kSide + 2) + "," + QByteArray::number(a + kSide + 1) + "},";
        }
    const QByteArray geometry = "coordinateDim = 2, coordinateUnit = 'm', cellProperties = { 'mat' }, nodeData = {" +
                                nodes + "}, cellData = {{ cellType = 'quad4', cellGroup = 'all', mat = 1, cellList = {" +
                                cells + "} }}";
    return OvModelHarness::withScript(
        "Simulation{ name = 'plate', options = { maxThreads = 0 } }\n"
        "StateVar{ id = 'u', unit = 'm', dim = 2 }\nStateVar{ id = 'a1', unit = 'm', dim = 2 }\n"
        "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
        "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'SPMax', unit = 'kPa' }, "
        "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Gf', unit = 'kPa*m' }, "
        "{ id = 'Gap', unit = 'm' }, { id = 'Cf', unit = 'kPa' }, { id = 'Phif', unit = 'rad' }, "
        "{ id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' }}, values = {{ id = 'rock', E = 1e5, "
        "nu = 0.25, h = 1, SPMax = 100, Kn = 1e6, Ks = 1e5, Gf = 0.1, Gap = 1e-3, Cf = 10, Phif = 0.5, Psif = 0, "
        "Tcut = 20 }} }\n"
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
    OvpFemVectorSet vectors;
    vectors.initTypes(OvpFemVectorSet::MatchingVectors, 2, int(OVP_FEM_FORCE_VECTOR), int(OVP_FEM_INTERNAL_FORCE_VECTOR));
    vectors.adjustSizes(0, 0, 64);
    vectors.prepareSet(n);
    OvpFemMatrixSet matrices;
    matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 1, int(OVP_FEM_K_MATRIX));
    matrices.adjustSizes(0, 64, false);
    matrices.prepareSet(n);
    physics->beforeElementStiffnessLoop(matrices, vectors);
    for (auto _ : state)
        for (const OvElement* e : elements)
            benchmark::DoNotOptimize(physics->fillElementData(e, matrices, vectors));
    // A rate of elements per microsecond, inverted.
    state.counters["us/element"] = benchmark::Counter(double(elements.size()) * double(state.iterations()) / 1e6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// 0: the solid's element; 1: the enriched physics' uncut ones; 2: its cut ones.
BENCHMARK(BM_ElementCall)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
