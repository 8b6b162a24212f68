// The "heatFlow" element routine on one distorted hex8 of a model loaded
// through the driver, against a "Flow" and a heat element on the same cell
// (the baselines of the same run): K, C and the internal vector, time and
// heap blocks per element.

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvSolutionData.h"
#include "physics/OvpFemPhysics.h"
#include "testsupport/OvAllocationCounter.h"
#include "testsupport/OvModelHarness.h"

#include <benchmark/benchmark.h>
#include "OrvaTestPaths.h"

namespace {

// The three methods share one mesh and one property row, so their timings compare routines on
// equal input. Nodes 7 and 8 lie off the unit cube, which makes the Jacobian change from point to
// point. run() finds the methods by the ids 'th', 'flow' and 'heat', so a renamed id has to change
// in both places.
const char* const kModel =
    "Simulation{ name = 'th', options = { maxThreads = 1 } }\n"
    "StateVar{ id = 'P', unit = 'kPa' }\n"
    "StateVar{ id = 'T', unit = 'K' }\n"
    "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'K' }, { id = 'gw' }, "
    "{ id = 'Pht' }, { id = 'Kww' }, { id = 'k' }, { id = 'kF' }, { id = 'alpha' }, { id = 'alphaF' }, "
    "{ id = 'rhoF' }, { id = 'cpF' }, { id = 'rho' }, { id = 'cp' } }, values = {{ id = 'one', K = 1e-6, gw = 10, "
    "Pht = 0.25, Kww = 2.2e6, k = 2, kF = 0.6, alpha = 1e-5, alphaF = 2e-4, rhoF = 1000, cpF = 4000, rho = 2600, "
    "cp = 800 }} }\n"
    "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'P', 'T' }, "
    "cellProperties = { 'mat' }, nodeData = { {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, "
    "{1.1, 1.1, 1.1}, {0, 1.2, 1} }, cellData = {{ cellType = 'hex8', cellGroup = 'all', mat = 1, "
    "cellList = { {1, 2, 3, 4, 5, 6, 7, 8} } }} }\n"
    "PhysicalMethod{ id = 'th', typeName = 'ThCoupledFemPhysics.heatFlow', type = 'fem', mesh = 'm', "
    "materials = 'thermoPorous' }\n"
    "PhysicalMethod{ id = 'flow', typeName = 'FlowFemPhysics.Flow', type = 'fem', mesh = 'm', "
    "materials = 'saturated' }\n"
    "PhysicalMethod{ id = 'heat', typeName = 'HeatFemPhysics.heat', type = 'fem', mesh = 'm' }\n";

// What a transient step asks: K, C and the internal vector.
struct Sets {
    // n is the dof count of the element: 8 for one dof per vertex of a hex8, 16 for P and T
    // together. K, C and the internal vector are all registered, so the coupled routine runs its
    // storage branch as well as its flow branch.
    explicit Sets(int n)
    {
        vectors.initTypes(OvpFemVectorSet::MatchingVectors, 1, int(OVP_FEM_INTERNAL_FORCE_VECTOR));
        vectors.adjustSizes(0, 0, 64);
        vectors.prepareSet(n);
        matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 2, int(OVP_FEM_K_MATRIX),
                           int(OVP_FEM_C_MATRIX));
        matrices.adjustSizes(0, 64, false);
        matrices.prepareSet(n);
    }
    OvpFemVectorSet vectors;
    OvpFemMatrixSet matrices;
};

// A missing model, mesh or physics ends in SkipWithError, so a broken setup shows as a skipped
// benchmark and not as a very short time.
void run(benchmark::State& state, const char* id, int dofs)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    if (!model.loadModel(OvModelHarness::withScript(kModel, ""))) {
        state.SkipWithError("model not loaded");
        return;
    }
    auto* mesh = dynamic_cast<OvElementMesh*>(model.mesh("m"));
    auto* physics = dynamic_cast<OvpFemPhysics*>(model.data()->solutionData()->physics().value(id));
    if (!physics || !mesh) {
        state.SkipWithError("no physics");
        return;
    }
    const OvElement* e = static_cast<const OvElement*>(mesh->cell(0));
    Sets sets(dofs);
    physics->beforeElementStiffnessLoop(sets.matrices, sets.vectors);
    // One untimed call lets buffers kept between elements grow to their size. The block count is
    // read after it, so these first allocations stay out of allocs/element.
    physics->fillElementData(e, sets.matrices, sets.vectors);
    const long before = OvAllocationCount();
    long calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(physics->fillElementData(e, sets.matrices, sets.vectors));
        ++calls;
    }
    // 30 blocks over 10 calls give 3 per element; the max keeps the divisor at 1 or more if the
    // loop never ran.
    state.counters["allocs/element"] = double(OvAllocationCount() - before) / double(std::max(calls, 1L));
}

void BM_FlowHex8(benchmark::State& state) { run(state, "flow", 8); }
void BM_HeatHex8(benchmark::State& state) { run(state, "heat", 8); }
void BM_HeatFlowHex8(benchmark::State& state) { run(state, "th", 16); }

}  // namespace

BENCHMARK(BM_FlowHex8);
BENCHMARK(BM_HeatHex8);
BENCHMARK(BM_HeatFlowHex8);
