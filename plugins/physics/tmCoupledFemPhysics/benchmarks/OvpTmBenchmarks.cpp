// The monolithic TM element routine on one distorted quad8 of a model
// loaded through the driver, against the solid's plane-strain element on
// the same cell (the baseline of the same run): K and the internal vector,
// as a Newton iteration asks them; time and heap blocks per element. And
// the constitutive call at one point: the coupled material's (wrapping
// "elastic", and "isotropicTMDamage" on its loading branch) against the
// solid's elastic material's own call (and the wrapped "isotropicDamage"'s).

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "materials/OvpCoupledTMMaterial.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterial.h"
#include "mechanics/OvpMechanicalPhysics.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvSolutionData.h"
#include "model/OvValueInfo.h"
#include "physics/OvpFemPhysics.h"
#include "physics/OvpFemPhysicsCoupled.h"
#include "testsupport/OvAllocationCounter.h"
#include "testsupport/OvModelHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include "OrvaTestPaths.h"

namespace {

const char* const kModel =
    "Simulation{ name = 'tm', options = { maxThreads = 1 } }\n"
    "StateVar{ id = 'u', unit = 'm', dim = 2 }\n"
    "StateVar{ id = 'T', unit = 'K' }\n"
    "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'E' }, { id = 'nu' }, "
    "{ id = 'h' }, { id = 'k' }, { id = 'alpha' }, { id = 'DAMCRT' }, { id = 'DAMLAW' }, { id = 'A' }, { id = 'B' }, "
    "{ id = 'R0' }, { id = 'Td0' }, { id = 'TDLaw' } }, values = {{ id = 'one', E = 1e6, nu = 0.25, h = 1, k = 2, "
    "alpha = 1e-5, DAMCRT = 0, DAMLAW = 1, A = 0, B = 0, R0 = 1e-4, Td0 = 50, TDLaw = 1 }} }\n"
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

// The point's call of the coupled material of physics "tm" (made of
// material) at dT = 150, or of the elastic material it wraps; eps = (2e-3,
// -5e-4, 3e-4, 1e-3) loads the damage above R0 at every call.
void constitutive(benchmark::State& state, const char* material, bool coupled)
{
    QByteArray text(kModel);
    text.replace("materials = 'elastic', referenceT", "materials = '" + QByteArray(material) + "', referenceT");
    OvModelHarness model(ORVA_PLUGIN_DIR);
    if (!model.loadModel(OvModelHarness::withScript(text, ""))) {
        state.SkipWithError("model not loaded");
        return;
    }
    auto* mesh = dynamic_cast<OvElementMesh*>(model.mesh("m"));
    auto* tm = dynamic_cast<OvpFemPhysicsCoupled*>(model.data()->solutionData()->physics().value("tm"));
    auto* mech = tm ? dynamic_cast<OvpMechanicalPhysics*>(tm->auxPhysics().value(0)) : nullptr;
    if (!mesh || !mech) {
        state.SkipWithError("no physics");
        return;
    }
    const OvElement* e = static_cast<const OvElement*>(mesh->cell(0));
    const auto* m = dynamic_cast<const OvpCoupledTMMaterial*>(tm->material(e));
    if (!m || !m->mechanical()) {
        state.SkipWithError("no coupled material");
        return;
    }
    // One element call binds the point to the element.
    Sets sets(24);
    tm->beforeElementStiffnessLoop(sets.matrices, sets.vectors);
    tm->fillElementData(e, sets.matrices, sets.vectors);
    OvpMechanicPoint* mp = mech->mechanicPoint();
    mp->ip = 0;
    OvGaussAccessor* strain = mp->savedAc(OvpMechanicPoint::newStrain);
    arma::vec eps(std::max<arma::uword>(arma::uword(strain->info()->size()), 4), arma::fill::zeros);
    eps.head(4) = arma::vec{2e-3, -5e-4, 3e-4, 1e-3};
    strain->setValue(e, 0, eps.memptr());
    const unsigned int mask = mech->stress_state();
    const bool ps = mech->isPlaneStress();
    const arma::vec times = mech->timeSim(), nat{0.2, -0.3};
    arma::mat D(4, 4);
    const long before = OvAllocationCount();
    long calls = 0;
    for (auto _ : state) {
        if (coupled)
            benchmark::DoNotOptimize(m->thermoMechanicalConstitutiveModel(e, D, mp, &nat, times, 150.0, mask, ps));
        else
            benchmark::DoNotOptimize(m->mechanical()->mechanicalConstitutiveModel(e, D, mp, &nat, times, mask, ps));
        ++calls;
    }
    state.counters["allocs/call"] = double(OvAllocationCount() - before) / double(std::max(calls, 1L));
}

void BM_ElasticConstitutive(benchmark::State& state) { constitutive(state, "elastic", false); }
void BM_TmElasticConstitutive(benchmark::State& state) { constitutive(state, "elastic", true); }
void BM_TmDamageConstitutive(benchmark::State& state) { constitutive(state, "isotropicTMDamage", true); }
// The wrapped "isotropicDamage" alone: what the thermal damage adds.
void BM_DamageConstitutive(benchmark::State& state) { constitutive(state, "isotropicTMDamage", false); }

void BM_SolidPlaneStrainQuad8(benchmark::State& state) { run(state, "solid", 16); }
void BM_TmPlaneStrainQuad8(benchmark::State& state) { run(state, "tm", 24); }

}  // namespace

BENCHMARK(BM_SolidPlaneStrainQuad8);
BENCHMARK(BM_TmPlaneStrainQuad8);
BENCHMARK(BM_ElasticConstitutive);
BENCHMARK(BM_TmElasticConstitutive);
BENCHMARK(BM_TmDamageConstitutive);
BENCHMARK(BM_DamageConstitutive);
