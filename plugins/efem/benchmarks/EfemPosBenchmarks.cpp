// One post-processing pass against one assembly's element calls on the same
// model: a 316 x 316 quad4 plate (about 10^5 cells) of the enriched
// "PlaneStrain" loaded through the driver, with ten cracks whose end tips
// each grow one element per pass under a uniform tension above "SPMax".
// The pass must stay within 0.1 times the element calls of every cell.
// Twenty passes, each on the grown state of the one before. Run by hand.

#include "mesh/EfemOrvaMesh.h"
#include "physics/EfemMechanic.h"
#include "tests/EfemElementSets.h"
#include "tests/EfemQuadGrid.h"
#include "tools/EfemPos.h"
#include "EfemBenchmarkPlate.h"

#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/EfemGaussAccessor.h"
#include "model/OvElementDof.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "testsupport/OvModelHarness.h"
#include "unit/Unit.h"

#include <benchmark/benchmark.h>

#include <memory>
#include "OrvaTestPaths.h"

namespace {

constexpr int kSide = 316;
constexpr int kCracks = 10;

QByteArray plateModel()
{
    const EfemQuadGrid grid = efemQuadGrid(kSide, kSide);
    return OvModelHarness::withScript(
        "Simulation{ name = 'plate', options = { maxThreads = 0 } }\n"
        "StateVar{ id = 'u', unit = 'm', dim = 2 }\nStateVar{ id = 'a1', unit = 'm', dim = 2 }\n" +
        QByteArray(efemPlateRockPropertySet) +
        "Mesh{ id = 'e', typeName = 'Efem.mesh', stateVars = { 'u', 'a1' }, useGhostNodes = true, "
        "coordinateDim = 2, coordinateUnit = 'm', cellProperties = { 'mat' }, nodeData = {" +
            grid.nodes + "}, cellData = {{ cellType = 'quad4', cellGroup = 'all', mat = 1, cellList = {" +
            grid.cells + "} }} }\n"
            "PhysicalMethod{ id = 'p', typeName = 'Efem.PlaneStrain', type = 'fem', mesh = 'e', materials = 'elastic' "
            "}\n",
        "");
}

struct Plate {
    Plate()
    {
        if (!model.loadModel(plateModel()))
            return;
        physics = dynamic_cast<EfemMechanic*>(model.data()->solutionData()->physics().value("p"));
        m = dynamic_cast<EfemOrvaMesh*>(model.mesh("e"));
        if (!physics || !m)
            return;
        EfemPos tools(m, EfemSolverOptions(), model.data(), {}, log);
        std::unique_ptr<OvValueAccessor> x(m->nodeCoordAccessor(Unit(), log));
        // Ten horizontal cracks from the left edge, two elements long, at
        // mid height of rows spread over the plate.
        for (int k = 0; k < kCracks; ++k) {
            const double y = 10.5 + 30 * k;
            auto* f = new EfemFracture(2, 2, {0, y, 2, y}, QStringLiteral("NaturalFrac"));
            m->addNaturalFracture(f);
            if (!tools.computeFracturePathPoints(m, f, 1e-6))
                return;
        }
        if (!tools.computeElemCutPositions(m) || !tools.collectEnrichedElements(m) || !tools.createPathGhostNodes(m))
            return;
        for (int k = 0; k < kCracks; ++k) {
            EfemFracture* f = m->naturalFractures()[k];
            for (const arma::vec& c : f->crackPaths) {
                f->appendSavedCrackPath(c, true);
                EfemEnrichedElementData* d = m->enrichedData(m->element(int(c[0])));
                d->appendCutPoint(arma::vec{double(k), c[1], c[2]}, true);
                d->appendFractureSegment(arma::vec{double(k), c[1], c[2]}, true);
                d->addSidePair(0, 1, true);
                d->addFlag(true, true);
            }
        }
        if (!tools.createSubElements2D(m) || !tools.assignFractureLevels(m))
            return;
        for (int r = 0; r < m->numFracturedElements(); ++r)
            if (!tools.fillElementNodeLists(m, m->fracturedElement(r)[0]))
                return;
        if (!tools.updateCutElements(m))
            return;
        ready = fillStress();
    }
    // Uniform tension above "SPMax" at every point of every cell.
    bool fillStress()
    {
        std::unique_ptr<EfemGaussAccessor> s(m->enrichedGaussAttributeAccessor("S", Unit("kPa"), log));
        if (!s)
            return false;
        const arma::vec v = {0, 200, 0, 0};
        for (int c = 0; c < m->numCells(); ++c) {
            const OvIntegrationRule* rule = m->enrichedElementIntegrationRule(m->element(c), 0);
            for (int k = 0; rule && k < rule->numPoints(); ++k)
                if (!s->setValue(m->element(c), k, v.memptr()))
                    return false;
        }
        return true;
    }
    OvModelHarness model{ORVA_PLUGIN_DIR};
    const OvLogCategory log{QStringLiteral("bench")};
    EfemMechanic* physics = nullptr;
    EfemOrvaMesh* m = nullptr;
    bool ready = false;
};

Plate& plate()
{
    static Plate p;
    return p;
}

// One stiffness and internal-force call of every cell.
void BM_AssemblyElementCalls(benchmark::State& state)
{
    Plate& p = plate();
    if (!p.ready) {
        state.SkipWithError(("model not set up\n" + p.model.log()).c_str());
        return;
    }
    const OvElement* first = p.m->element(kSide * kSide / 2);
    const int n = p.physics->dofMapping(first)->numDof();
    EfemElementSets sets(n);
    OvpFemVectorSet& vectors = sets.vectors;
    OvpFemMatrixSet& matrices = sets.matrices;
    p.physics->beforeElementStiffnessLoop(matrices, vectors);
    for (auto _ : state)
        for (int c = 0; c < p.m->numCells(); ++c) {
            const OvElement* e = p.m->element(c);
            if (!p.m->enrichedData(p.m->element(c)))
                benchmark::DoNotOptimize(p.physics->fillElementData(e, matrices, vectors));
        }
}

// One pass of the five steps, on the state the previous pass left.
void BM_PostProcessingPass(benchmark::State& state)
{
    Plate& p = plate();
    if (!p.ready) {
        state.SkipWithError(("model not set up\n" + p.model.log()).c_str());
        return;
    }
    // The element calls write the stresses of the zero displacement.
    if (!p.fillStress()) {
        state.SkipWithError("no stress attribute");
        return;
    }
    for (auto _ : state) {
        EfemPos tools(p.m, EfemSolverOptions(), p.model.data(), {}, p.log);
        const bool ok = tools.checkFractureTips(p.m) && tools.setRegionsToCheck(p.m) &&
                        tools.checkPropagation(p.m) && tools.updateGeomEnrich(p.m);
        benchmark::DoNotOptimize(tools.setUpdateAssembler(p.m));
        if (!ok) {
            state.SkipWithError(("pass failed\n" + p.model.log()).c_str());
            return;
        }
    }
    state.counters["tips grown"] = double(p.m->naturalFractures()[0]->numPathPoints - 3);
}

}  // namespace

BENCHMARK(BM_AssemblyElementCalls)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PostProcessingPass)->Unit(benchmark::kMillisecond)->Iterations(20);
