// Element assembly of the hydro-mechanical physics against the solid's
// elastic element on the same cell, in one program: a quad8 without
// mid-side pressures (K, C and the internal forces of the continuum) and a
// quad4 (the continuum, and the dual-porosity physics against it). Heap
// blocks per element call as counters.

#include "OvpHmTestSupport.h"

#include "mesh/OvElementMesh.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "testsupport/OvAllocationCounter.h"
#include "testsupport/OvModelHarness.h"

#include <benchmark/benchmark.h>
#include "OrvaTestPaths.h"

namespace {

class Model : public OvModelHarness
{
public:
    Model() : OvModelHarness(ORVA_PLUGIN_DIR) {}
};

// One element of physics id over the model; K, C and the internal forces.
void assembly(benchmark::State& state, const QByteArray& text, const char* id)
{
    Model model;
    if (!model.loadModel(OvModelHarness::withScript(text, ""))) {
        state.SkipWithError("model not loaded");
        return;
    }
    auto* p = dynamic_cast<OvpFemPhysicsCommon*>(model.data()->solutionData()->physics().value(id));
    const auto* e = static_cast<const OvElement*>(dynamic_cast<OvElementMesh*>(model.mesh("m"))->cell(0));
    const int nd = p->dofMapping(e)->numDof();
    OvpFemVectorSet vectors;
    vectors.initTypes(OvpFemVectorSet::MatchingVectors, 1, int(OVP_FEM_INTERNAL_FORCE_VECTOR));
    vectors.adjustSizes(0, 0, 64);
    OvpFemMatrixSet matrices;
    matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 2, int(OVP_FEM_K_MATRIX), int(OVP_FEM_C_MATRIX));
    matrices.adjustSizes(0, 64, false);
    p->beforeElementStiffnessLoop(matrices, vectors);
    const long before = OvAllocationCount();
    long calls = 0;
    for (auto _ : state) {
        matrices.prepareSet(nd);
        vectors.prepareSet(nd);
        benchmark::DoNotOptimize(p->fillElementData(e, matrices, vectors));
        ++calls;
    }
    state.counters["allocs/element"] = double(OvAllocationCount() - before) / double(std::max(calls, 1L));
}

QByteArray continuum(bool quadratic)
{
    hmtest::Column c;
    c.cells = 1;
    c.quadratic = quadratic;
    return c.text();
}

// The same cell and material in the solid physics alone.
QByteArray solid(bool quadratic)
{
    return continuum(quadratic)
        .replace("HmCoupledFemPhysics.PlaneStrain", "SolidFemPhysics.PlaneStrain")
        .replace("materials = 'poroElastic'", "materials = 'elastic'")
        .replace("'supports', 'drained', 'load'", "'supports', 'load'")
        .replace(", isoParametric = false", "");
}

void BM_SolidElasticQuad8(benchmark::State& state) { assembly(state, solid(true), "hm"); }
void BM_HmQuad8(benchmark::State& state) { assembly(state, continuum(true), "hm"); }
void BM_HmQuad4(benchmark::State& state) { assembly(state, continuum(false), "hm"); }
void BM_DualPorosityQuad4(benchmark::State& state)
{
    assembly(state,
             hmtest::dualPorosityModel("h = 1, K = 1e-7, gw = 10, Pht = 0.1, uf = 1e-6, shpFacType = 3, Ksf = 1e7, "
                                       "E = 1e7, nu = 0.25, Knf = 1e6, Sx = 0.5, bx = 1e-3, Sy = 1, by = 1e-3"),
             "dp");
}
// Two sets of any orientation, the cubic law of the current apertures.
void BM_GeneralizedDualPorosityQuad4(benchmark::State& state)
{
    assembly(state,
             hmtest::dualPorosityModel("h = 1, K = 1e-7, gw = 10, Pht = 0.1, uf = 1e-6, shpFacType = 3, E = 1e7, "
                                       "nu = 0.25, Knf = {1e6, 2e6}, Ksf = {1e6, 5e5}, Sfr = {0.5, 1}, "
                                       "bfr = {1e-3, 2e-3}, Dip = {0.3, 1.8}, Strike = {0.3, 1.8}",
                                       false, ", permeabilityUpdate = true", "generalizedDualPorosity"),
             "dp");
}

}  // namespace

BENCHMARK(BM_SolidElasticQuad8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HmQuad8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HmQuad4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DualPorosityQuad4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeneralizedDualPorosityQuad4)->Unit(benchmark::kMicrosecond);
