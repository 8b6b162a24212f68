// The heat element routine on one distorted hex8 of a model loaded through
// the driver, against femRun's diffusion test physics on the same element
// (the baseline of the same run): time and heap blocks per element.

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "heat/OvpHeatFemPhysics.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvSolutionData.h"
#include "testsupport/OvAllocationCounter.h"
#include "testsupport/OvModelHarness.h"

#include "OvpDiffusionTestPhysics.h"

#include <benchmark/benchmark.h>

#include <memory>
#include "OrvaTestPaths.h"

namespace {

const char* const kModel =
    "Simulation{ name = 'heat', options = { maxThreads = 1 } }\n"
    "StateVar{ id = 'T', unit = 'K' }\n"
    "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'k' } }, "
    "values = {{ id = 'one', k = 2 }} }\n"
    "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'T' }, "
    "cellProperties = { 'mat' }, nodeData = { {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, "
    "{1.1, 1.1, 1.1}, {0, 1.2, 1} }, cellData = {{ cellType = 'hex8', cellGroup = 'all', mat = 1, "
    "cellList = { {1, 2, 3, 4, 5, 6, 7, 8} } }} }\n"
    "PhysicalMethod{ id = 'p', typeName = 'HeatFemPhysics.heat', type = 'fem', mesh = 'm' }\n";

struct Sets {
    Sets()
    {
        // What a linear solve asks: K and the external vector.
        vectors.initTypes(OvpFemVectorSet::MatchingVectors, 1, int(OVP_FEM_FORCE_VECTOR));
        vectors.adjustSizes(0, 0, 64);
        vectors.prepareSet(8);
        matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 1, int(OVP_FEM_K_MATRIX));
        matrices.adjustSizes(0, 64, false);
        matrices.prepareSet(8);
    }
    OvpFemVectorSet vectors;
    OvpFemMatrixSet matrices;
};

void run(benchmark::State& state, bool heat)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    if (!model.loadModel(OvModelHarness::withScript(kModel, ""))) {
        state.SkipWithError("model not loaded");
        return;
    }
    auto* mesh = dynamic_cast<OvElementMesh*>(model.mesh("m"));
    OvpFemPhysics* physics = dynamic_cast<OvpHeatFemPhysics*>(model.data()->solutionData()->physics().value("p"));
    std::unique_ptr<OvpDiffusionTestPhysics> diffusion;
    if (!heat) {
        diffusion.reset(new OvpDiffusionTestPhysics(model.data(), "d", mesh, 0, 2.0, 0.0));
        physics = diffusion.get();
    }
    if (!physics || !mesh) {
        state.SkipWithError("no physics");
        return;
    }
    const OvElement* e = static_cast<const OvElement*>(mesh->cell(0));
    Sets sets;
    physics->beforeElementStiffnessLoop(sets.matrices, sets.vectors);
    physics->fillElementData(e, sets.matrices, sets.vectors);
    const long before = OvAllocationCount();
    long calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(physics->fillElementData(e, sets.matrices, sets.vectors));
        ++calls;
    }
    state.counters["allocs/element"] = double(OvAllocationCount() - before) / double(std::max(calls, 1L));
}

void BM_HeatHex8(benchmark::State& state) { run(state, true); }
void BM_DiffusionHex8(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_DiffusionHex8);
BENCHMARK(BM_HeatHex8);
