// The monolithic TM element routine on one distorted quad8 of a model
// loaded through the driver, against the solid's plane-strain element on
// the same cell (the baseline of the same run): K and the internal vector,
// as a Newton iteration asks them; time and heap blocks per element.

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

const char* const kModel =
    "Simulation{ name = 'tm', options = { maxThreads = 1 } }\n"
    "StateVar{ id = 'u', unit = 'm', dim = 2 }\n"
    "StateVar{ id = 'T', unit = 'K' }\n"
    "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'E' }, { id = 'nu' }, "
    "{ id = 'h' }, { id = 'k' }, { id = 'alpha' } }, values = {{ id = 'one', E = 1e6, nu = 0.25, h = 1, k = 2, "
    "alpha = 1e-5 }} }\n"
    "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', stateVars = { 'u', 'T' }, "
    "cellProperties = { 'mat' }, nodeData = { {0, 0}, {2, 0}, {2.2, 1.1}, {0, 1}, {1, 0.05}, {2.1, 0.5}, {1.1, 1.1}, "
    "{0, 0.5} }, cellData = {{ cellType = 'quad8', cellGroup = 'all', mat = 1, "
    "cellList = { {1, 2, 3, 4, 5, 6, 7, 8} } }} }\n"
    "PhysicalMethod{ id = 'tm', typeName = 'TmCoupledFemPhysics.TMPlaneStrain', type = 'fem', mesh = 'm', "
    "materials = 'elastic', referenceT = 0 }\n"
    "PhysicalMethod{ id = 'solid', typeName = 'SolidFemPhysics.PlaneStrain', type = 'fem', mesh = 'm', "
    "materials = 'elastic' }\n";

struct Sets {
    explicit Sets(int n)
    {
        vectors.initTypes(OvpFemVectorSet::MatchingVectors, 1, int(OVP_FEM_INTERNAL_FORCE_VECTOR));
        vectors.adjustSizes(0, 0, 64);
        vectors.prepareSet(n);
        matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 1, int(OVP_FEM_K_MATRIX));
        matrices.adjustSizes(0, 64, false);
        matrices.prepareSet(n);
    }
    OvpFemVectorSet vectors;
    OvpFemMatrixSet matrices;
};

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
    physics->fillElementData(e, sets.matrices, sets.vectors);
    const long before = OvAllocationCount();
    long calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(physics->fillElementData(e, sets.matrices, sets.vectors));
        ++calls;
    }
    state.counters["allocs/element"] = double(OvAllocationCount() - before) / double(std::max(calls, 1L));
}

void BM_SolidPlaneStrainQuad8(benchmark::State& state) { run(state, "solid", 16); }
void BM_TmPlaneStrainQuad8(benchmark::State& state) { run(state, "tm", 24); }

}  // namespace

BENCHMARK(BM_SolidPlaneStrainQuad8);
BENCHMARK(BM_TmPlaneStrainQuad8);
