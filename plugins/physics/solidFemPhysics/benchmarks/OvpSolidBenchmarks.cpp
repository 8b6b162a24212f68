// Element kernels of the solid physics on models loaded through the driver:
// one elastic assembly of a quad8 (9 points) and of a hex20 (27 points)
// element (and of the hex20 with "porousElastic"), one constitutive call of
// "elastic", a Lua "umat1" elastic, "hyperelastic" and "hencky" in both
// large-strain forms, "porousElastic", "fluid" and of the test yield surfaces (von
// Mises elastic and one-pass plastic, the ellipse with golden-section
// searches), of the damage and jointed-rock materials, the bar, interface
// and large-displacement kernels per integration point; and the contact search of 10^4 slave edges against 10^4
// master edges.

#include "OvpKernelModels.h"
#include "OvpPlasticTestMaterials.h"

#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterial.h"
#include "mechanics/OvpMechanicalContact.h"
#include "shape/OvShape.h"
#include "testsupport/OvAllocationCounter.h"

#include <benchmark/benchmark.h>

namespace {

using namespace solidtest;

// One element of the type with its nodes placed through the linear shape
// of the unit square or cube.
Fixture oneElement(OvCellType type, OvCellType linear, int dim, const char* name)
{
    OvShape::initShapeFunctions();
    const OvShape* shape = OvShape::shapeFromElementType(type, 0, 0);
    const OvShape* lin = OvShape::shapeFromElementType(linear, 0, 0);
    const arma::mat X = dim == 2 ? arma::mat{{0, 1, 1.1, 0}, {0, 0, 1, 1.2}}
                                 : arma::mat{{0, 1, 1, 0, 0, 1, 1.1, 0}, {0, 0, 1, 1, 0, 0, 1, 1.2},
                                             {0, 0, 0, 0, 1, 1, 1.1, 1}};
    Fixture f;
    f.dim = dim;
    f.cellType = name;
    f.physicsType = dim == 2 ? "PlaneStrain" : "3D";
    std::vector<int> cell;
    arma::vec nat, L;
    for (int a = 0; a < shape->numFunctions(); ++a) {
        shape->nodeNaturalCoord(a, nat);
        lin->shapeValues(nat, L);
        const arma::vec x = X * L;
        f.nodes.push_back({x(0), x(1), dim == 3 ? x(2) : 0.0});
        cell.push_back(a);
    }
    f.cells = {cell};
    return f;
}

// The material's name, its properties and their values.
struct MaterialSetup {
    const char* name = "elastic";
    QByteArray properties = "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }";
    QByteArray constants = "E = 200, nu = 0.25, h = 1";
};

Fixture withMaterial(Fixture f, const MaterialSetup& m)
{
    f.properties = m.properties;
    f.constants = m.constants;
    f.physicsKeys = ", returnMappingInfo = true";
    return f;
}

QByteArray modelText(const Fixture& f, const MaterialSetup& m)
{
    return f.text().replace("materials = 'elastic'", "materials = '" + QByteArray(m.name) + "'");
}

void elementAssembly(benchmark::State& state, OvCellType type, OvCellType linear, int dim, const char* name,
                     const MaterialSetup& material = MaterialSetup())
{
    Model model;
    if (!model.load(modelText(withMaterial(oneElement(type, linear, dim, name), material), material))) {
        state.SkipWithError("model not loaded");
        return;
    }
    OvpMechanicalSolid* p = model.physics();
    const OvElement* e = element(model, 0);
    ElementSets sets(e->numNodes() * dim, true);
    OvpFemMatrixSet& matrices = sets.matrices;
    OvpFemVectorSet& vectors = sets.vectors;
    p->beforeElementStiffnessLoop(matrices, vectors);
    const long before = OvAllocationCount();
    long calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p->fillElementData(e, matrices, vectors));
        ++calls;
    }
    state.counters["allocs/element"] = double(OvAllocationCount() - before) / double(std::max(calls, 1L));
}

void BM_ElasticAssemblyQuad8(benchmark::State& state) { elementAssembly(state, OV_QUAD8, OV_QUAD4, 2, "quad8"); }
void BM_ElasticAssemblyHex20(benchmark::State& state) { elementAssembly(state, OV_HEX20, OV_HEX8, 3, "hex20"); }

// The deformation gradient a large-displacement solid hands its material,
// and the form (updated, or total).
struct Deformation {
    arma::mat F;
    bool updated;
};

// One constitutive call at point 0 from rest to the strain; heap blocks
// (operator new and aligned) and return-mapping iterations per call.
// oldStress and oldHardening (when given) set the point's last accepted state;
// extra holds the sections the material needs (a user material's block);
// large makes the element one of "3DLD" and hands its F to the material.
void constitutiveCall(benchmark::State& state, const MaterialSetup& material, const arma::vec& strain,
                      const arma::vec& oldStress = arma::vec(), double oldHardening = 0.0,
                      const QByteArray& extra = QByteArray(), bool initialise = false,
                      const Deformation* large = nullptr)
{
    static const bool registered = registerTestMaterial("testVonMises", &create<TestVonMises>) >= 0 &&
                                   registerTestMaterial("testEllipse", &create<TestEllipse>) >= 0;
    Model model;
    Fixture f = withMaterial(oneElement(OV_HEX8, OV_HEX8, 3, "hex8"), material);
    f.extra = extra;
    if (large) {
        f.physicsType = "3DLD";
        f.physicsKeys = large->updated ? ", largeDisplacementReference = 'updatedLagrangian'"
                                       : ", largeDisplacementReference = 'totalLagrangian'";
    }
    // A user material's functions call the run's globals (Matrix): the model runs first.
    if (!registered || !model.load(modelText(f, material)) || (!extra.isEmpty() && !model.run())) {
        state.SkipWithError("model not loaded");
        return;
    }
    OvpMechanicalSolid* p = model.physics();
    const OvElement* e = element(model, 0);
    const auto* m = dynamic_cast<const OvpMechanicalMaterial*>(p->material(e));
    OvpMechanicPoint* mp = p->mechanicPoint();
    mp->ip = 0;
    arma::mat F;
    if (large) {
        F = large->F;
        mp->F = &F;
        mp->updatedLD = large->updated;
    }
    mp->savedAc(OvpMechanicPoint::newStrain)->setValue(e, 0, strain.memptr());
    const arma::vec nat0{0, 0, 0};
    if (initialise && !m->setInitialConditions(e, mp, &nat0, 63)) {
        state.SkipWithError("initial conditions refused");
        return;
    }
    if (!oldStress.is_empty()) {
        mp->savedAc(OvpMechanicPoint::oldStress)->setValue(e, 0, oldStress.memptr());
        m->gaussAttrAc(OvpMaterialElastoplastic::OldHardening)->setScalarValue(e, 0, oldHardening);
    }
    arma::mat D(6, 6);
    const arma::vec times{0, 0}, nat{0, 0, 0};
    // Never time a failing call.
    if ((!extra.isEmpty() || large) && !m->mechanicalConstitutiveModel(e, D, mp, &nat, times, 63, false)) {
        state.SkipWithError(model.log().c_str());
        return;
    }
    const long before = heapAllocations();
    long calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m->mechanicalConstitutiveModel(e, D, mp, &nat, times, 63, false));
        ++calls;
    }
    state.counters["allocs/call"] = double(heapAllocations() - before) / double(std::max(calls, 1L));
    if (OvGaussAccessor* iterations = mp->savedAc(OvpMechanicPoint::iteration))
        state.counters["iterations/call"] = iterations->scalarValueAt(e, 0, nullptr) / double(std::max(calls, 1L));
}

const arma::vec kRest(6, arma::fill::zeros);

MaterialSetup vonMisesSetup()
{
    return {"testVonMises", "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'Sy', unit = 'kPa' }",
            "E = 200000, nu = 0.3, Sy = 250"};
}

void BM_ElasticConstitutiveCall(benchmark::State& state) { constitutiveCall(state, MaterialSetup(), kRest); }
// Linear elasticity written in Lua ("umat1"): target at most 30 times the elastic call.
// Most of its time is the memory check of Matrix(ns, ns), which reads the
// machine's memory figures at every call.
void BM_LuaElasticConstitutiveCall(benchmark::State& state)
{
    const QByteArray block = R"(
MechanicalFemUserMaterial{
  id = 'umat1',
  metadataMap = { properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' } } },
  constitutiveModel = function(input, output)
    local E, nu, ns = input.properties.E, input.properties.nu, input.ns
    local l, g = E * nu / ((1 + nu) * (1 - 2 * nu)), E / (2 * (1 + nu))
    local D = Matrix(ns, ns)
    for i = 1, 3 do
      for j = 1, 3 do D:set(i, j, l) end
      D:set(i, i, l + 2 * g)
    end
    for i = 4, ns do D:set(i, i, g) end
    local mp = input.mp
    output.De = D
    output.mp.newStress = mp.oldStress + D * (mp.newStrain - mp.oldStrain)
  end,
}
)";
    MaterialSetup lua;
    lua.name = "umat1";
    constitutiveCall(state, lua, kRest, arma::vec(), 0.0, block);
}
void BM_PorousElasticConstitutiveCall(benchmark::State& state)
{
    constitutiveCall(state, {"porousElastic", "{ id = 'E' }, { id = 'nu' }, { id = 'ksc' }", "E = 200, nu = 0.25, ksc = 1"},
                     kRest);
}
void BM_FluidConstitutiveCall(benchmark::State& state)
{
    constitutiveCall(state, {"fluid", "{ id = 'Bf' }", "Bf = 1e-6"}, kRest);
}
void BM_VonMisesElasticCall(benchmark::State& state)
{
    constitutiveCall(state, vonMisesSetup(), arma::vec{1e-4, 0, 0, 1e-4, 0, 0});
}
// Pure shear: one Newton pass.
void BM_VonMisesPlasticCall(benchmark::State& state)
{
    constitutiveCall(state, vonMisesSetup(), arma::vec{0, 0, 0, 0.01, 0, 0});
}
// The single-surface models of the registry: 0 elastic, 1 plastic, for
// "vonMises" (K > 0), "druckerPrager" (implicit, closed form), "mohrCoulomb",
// "modifiedMohrCoulomb" and "modifiedCamClay" (from p = pc = 200 kPa).
void BM_PlasticModelCall(benchmark::State& state)
{
    const char* const frictional = "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'Coh', unit = 'kPa' }, "
                                   "{ id = 'Phi', unit = 'rad' }, { id = 'Psi', unit = 'rad' }, "
                                   "{ id = 'returnAlgorithm' }";
    const MaterialSetup setups[] = {
        {"vonMises",
         "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'Sy0', unit = 'kPa' }, { id = 'K', unit = 'kPa' }",
         "E = 200000, nu = 0.3, Sy0 = 250, K = 10000"},
        {"druckerPrager", frictional, "E = 2e5, nu = 0.25, Coh = 50, Phi = 0.5236, Psi = 0.5236, returnAlgorithm = 2"},
        {"druckerPrager", frictional, "E = 2e5, nu = 0.25, Coh = 50, Phi = 0.5236, Psi = 0.5236, returnAlgorithm = 5"},
        {"mohrCoulomb", frictional, "E = 2e5, nu = 0.25, Coh = 50, Phi = 0.5236, Psi = 0, returnAlgorithm = 2"},
        {"modifiedMohrCoulomb", frictional,
         "E = 2e5, nu = 0.25, Coh = 50, Phi = 0.5236, Psi = 0, returnAlgorithm = 2"},
        {"modifiedCamClay", "{ id = 'E' }, { id = 'nu' }, { id = 'M' }, { id = 'l' }, { id = 'k' }, { id = 'e0' }",
         "E = 1e4, nu = 0.3, M = 1.2, l = 0.2, k = 0.04, e0 = 1"},
    };
    const arma::vec strains[] = {{1e-5, 0, 0, 1e-5, 0, 0}, {-0.002, 0.0005, -0.0003, 0.001, -0.0004, 0.0002}};
    if (state.range(0) == 5)
        constitutiveCall(state, setups[5], strains[state.range(1)], arma::vec{-200, -200, -200, 0, 0, 0}, -200.0);
    else
        constitutiveCall(state, setups[state.range(0)], strains[state.range(1)]);
}
// The other single-surface models, argument 0 the model ("extendedDruckerPrager",
// "ladeKim", "generalYieldSurface"), 1 elastic (0) or plastic (1): targets, no
// heap block and at most 10 times the elastic call.
void BM_SurfaceModelCall(benchmark::State& state)
{
    const QByteArray deg30 = QByteArray::number(M_PI / 6, 'g', 17);
    const MaterialSetup setups[] = {
        {"extendedDruckerPrager",
         "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'Coh', unit = 'kPa' }, { id = 'Phi', unit = 'rad' }, "
         "{ id = 'Psi', unit = 'rad' }, { id = 'K' }",
         "E = 2e5, nu = 0.25, Coh = 50, Phi = 0.5, Psi = 0.2, K = 0.8"},
        {"ladeKim",
         "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'Coh', unit = 'kPa' }, { id = 'Phi', unit = 'rad' }, "
         "{ id = 'Psi', unit = 'rad' }",
         "E = 2e5, nu = 0.25, Coh = 50, Phi = " + deg30 + ", Psi = " + deg30},
        {"generalYieldSurface",
         "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'Coh', unit = 'kPa' }, { id = 'Phi', unit = 'rad' }, "
         "{ id = 'Psi', unit = 'rad' }, { id = 'Alpha' }, { id = 'Beta' }, { id = 'Gamma' }, { id = 'A', unit = 'kPa' }",
         "E = 1e5, nu = 0.3, Coh = 10, Phi = 0.5, Psi = 0.2, Alpha = 1, Beta = 0.9, Gamma = 0.2, A = 5"},
    };
    const arma::vec strains[] = {{1e-6, 0, 0, 1e-6, 0, 0}, {-0.002, 0.0005, -0.0003, 0.001, -0.0004, 0.0002}};
    const arma::vec shear{0, 0, 0, 0.002, 0, 0};
    const int model = int(state.range(0));
    constitutiveCall(state, setups[model], model == 2 && state.range(1) == 1 ? shear : strains[state.range(1)]);
}
void BM_EllipseGoldenSectionCall(benchmark::State& state)
{
    constitutiveCall(state,
                     {"testEllipse", "{ id = 'E' }, { id = 'nu' }, { id = 'M' }, { id = 'pc' }, { id = 'lineSearch' }",
                      "E = 200000, nu = 0.3, M = 1, pc = 200, lineSearch = 1"},
                     arma::vec{-0.0008, -0.0002, -0.0004, 0.0006, 0, 0});
}
void BM_PorousElasticAssemblyHex20(benchmark::State& state)
{
    elementAssembly(state, OV_HEX20, OV_HEX8, 3, "hex20",
                    {"porousElastic", "{ id = 'E' }, { id = 'nu' }, { id = 'ksc' }", "E = 200, nu = 0.25, ksc = 1"});
}

// One element of each kernel with its case's rule: time per point, heap
// blocks (operator new and aligned) per element.
void BM_Kernel(benchmark::State& state)
{
    const KernelCase c = kernelCases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    KernelElement k;
    if (!k.load(c, c.rule) || k.fill() != OvpFemPhysics::FemOk) {
        state.SkipWithError("kernel not loaded");
        return;
    }
    const long before = heapAllocations();
    long calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(k.fill());
        ++calls;
    }
    state.counters["allocs/element"] = double(heapAllocations() - before) / double(std::max(calls, 1L));
    state.counters["points"] = k.points();
    state.counters["s/point"] =
        benchmark::Counter(double(calls) * k.points(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Two wavy polylines of n edges each, the slave one 0.05 above the master
// and shifted by a third of an edge: every slave node finds its edge.
void BM_ContactSearch(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::vector<OvpMechanicalContact::Edge> master(n), slave(n);
    auto line = [](std::vector<OvpMechanicalContact::Edge>& edges, int first, double shift, double lift) {
        for (int i = 0; i < int(edges.size()); ++i) {
            OvpMechanicalContact::Edge& e = edges[i];
            e.node1 = first + i;
            e.node2 = first + i + 1;
            e.x1 = {i + shift, lift + 0.2 * std::sin(0.01 * (i + shift))};
            e.x2 = {i + 1 + shift, lift + 0.2 * std::sin(0.01 * (i + 1 + shift))};
        }
    };
    line(master, 0, 0.0, 0.0);
    line(slave, n + 1, 0.3, 0.05);
    const OvpMechanicalContact contact;
    std::vector<OvpMechanicalContact::Pair> pairs;
    for (auto _ : state) {
        pairs.clear();
        contact.nodeToSurfaceSearch(master, slave, pairs);
        benchmark::DoNotOptimize(pairs.data());
    }
    state.counters["pairs"] = double(pairs.size());
}

// The large-strain materials at a stretched and sheared F: argument 0 the
// total form (Green-Lagrange strain), 1 the updated one (Euler-Almansi).
// Targets: "hyperelastic" at most 2 times BM_ElasticConstitutiveCall,
// "hencky" at most 10 times, in both forms.
void largeStrainCall(benchmark::State& state, const char* name)
{
    const Deformation d{{{1.2, 0.1, 0.05}, {0.02, 1.1, -0.04}, {0.03, 0.06, 0.9}}, state.range(0) == 1};
    const arma::mat I = arma::eye(3, 3);
    const arma::mat E = d.updated ? arma::mat(0.5 * (I - arma::inv(d.F * d.F.t()))) : arma::mat(0.5 * (d.F.t() * d.F - I));
    MaterialSetup material;
    material.name = name;
    constitutiveCall(state, material, {E(0, 0), E(1, 1), E(2, 2), 2 * E(0, 1), 2 * E(0, 2), 2 * E(1, 2)},
                     arma::vec(), 0.0, QByteArray(), false, &d);
}
void BM_HyperelasticConstitutiveCall(benchmark::State& state) { largeStrainCall(state, "hyperelastic"); }
void BM_HenckyConstitutiveCall(benchmark::State& state) { largeStrainCall(state, "hencky"); }

BENCHMARK(BM_Kernel)->DenseRange(0, int(kernelCases().size()) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContactSearch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElasticAssemblyQuad8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ElasticAssemblyHex20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ElasticConstitutiveCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaElasticConstitutiveCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HyperelasticConstitutiveCall)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HenckyConstitutiveCall)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlasticModelCall)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurfaceModelCall)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PorousElasticConstitutiveCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FluidConstitutiveCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VonMisesElasticCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VonMisesPlasticCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EllipseGoldenSectionCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PorousElasticAssemblyHex20)->Unit(benchmark::kMicrosecond);

// The damage and jointed-rock materials, one 3D call on a loading strain
// (from rest: every call loads); targets as ratios to the elastic call.
MaterialSetup isotropicDamageSetup(int criterion)
{
    return {"isotropicDamage",
            "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'DAMCRT' }, { id = 'DAMLAW' }, { id = 'R0' }, "
            "{ id = 'Gf', unit = 'kN/m' }, { id = 'Kappa' }",
            "E = 3e7, nu = 0.2, DAMLAW = 4, R0 = 1e-4, Gf = 1, Kappa = 10, DAMCRT = " + QByteArray::number(criterion)};
}
const arma::vec kDamaging{2e-4, -0.3e-4, 0.5e-4, 1.2e-4, 0.4e-4, -0.6e-4};

void BM_IsotropicDamageCall(benchmark::State& state)
{
    constitutiveCall(state, isotropicDamageSetup(int(state.range(0))), kDamaging);
}
void BM_CrackingCrushingDamageCall(benchmark::State& state)
{
    constitutiveCall(state,
                     {"crackingCrushingDamage",
                      "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'Fcm', unit = 'kPa' }, { id = 'Rcm' }, "
                      "{ id = 'Ft0', unit = 'kPa' }, { id = 'Fbt', unit = 'kPa' }, { id = 'Ftc', unit = 'kPa' }, "
                      "{ id = 'Fc0', unit = 'kPa' }, { id = 'Fbc', unit = 'kPa' }, { id = 'Rho' }, "
                      "{ id = 'Gf', unit = 'kN/m' }, { id = 'Gc', unit = 'kN/m' }, { id = 'Lch', unit = 'm' }",
                      "E = 3e7, nu = 0.2, Fcm = 30000, Rcm = 0.002, Ft0 = 3000, Fbt = 3480, Ftc = 12000, "
                      "Fc0 = 10000, Fbc = 34800, Rho = 0.6, Gf = 0.1, Gc = 10, Lch = 0.1"},
                     kDamaging);
}
// Argument: 0 an elastic call, 1 cracking on the shear surface, 2 crushing on
// the cap (one plastic substep each).
void BM_CrackingCrushingPlasticDamageCall(benchmark::State& state)
{
    const arma::vec strains[] = {{1e-6, -0.2e-6, 0.3e-6, 0.1e-6, 0, 0},
                                 {2.25e-4, 0.45e-4, -0.3e-4, 0.75e-4, 0.15e-4, -0.45e-4},
                                 {-6e-4, -5e-4, -5.5e-4, 1e-4, 0, 0.5e-4}};
    constitutiveCall(
        state,
        {"crackingCrushingPlasticDamage",
         "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'Fcm', unit = 'kPa' }, { id = 'Rcm' }, "
         "{ id = 'Ft0', unit = 'kPa' }, { id = 'Fbt', unit = 'kPa' }, { id = 'Ftc', unit = 'kPa' }, "
         "{ id = 'Fc0', unit = 'kPa' }, { id = 'Fbc', unit = 'kPa' }, { id = 'Rho' }, "
         "{ id = 'Gf', unit = 'kN/m' }, { id = 'Gc', unit = 'kN/m' }, { id = 'Lch', unit = 'm' }, "
         "{ id = 'Coh', unit = 'kPa' }, { id = 'Phi', unit = 'rad' }, { id = 'Psi', unit = 'rad' }, { id = 'Alpha' }, "
         "{ id = 'Beta' }, { id = 'Gamma' }, { id = 'A', unit = 'kPa' }, { id = 'InitialCenter', unit = 'kPa' }, "
         "{ id = 'Ratio' }, { id = 'MaxVolStrain' }, { id = 'VolStrainRate', unit = '1/kPa' }",
         "E = 3e7, nu = 0.2, Fcm = 30000, Rcm = 0.0022, Ft0 = 3000, Fbt = 3480, Ftc = 12000, Fc0 = 10000, "
         "Fbc = 34800, Rho = 0.6, Gf = 0.1, Gc = 20, Lch = 0.1, Coh = 3000, Phi = 0.5, Psi = 0.3, Alpha = 1, "
         "Beta = 0.9, Gamma = 0.2, A = 10, InitialCenter = -1e4, Ratio = 2, MaxVolStrain = 0.05, "
         "VolStrainRate = 1e-4"},
        strains[state.range(0)], arma::vec(), 0.0, QByteArray(), true);
}
// Argument: the number of fracture sets (1 or 4).
void BM_EquivalentContinuumCall(benchmark::State& state)
{
    const bool four = state.range(0) == 4;
    const QByteArray dim = four ? ", dim = 4" : "";
    const QByteArray properties = "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'Knf', unit = 'kPa/m'" + dim +
                                  " }, { id = 'Ksf', unit = 'kPa/m'" + dim + " }, { id = 'Sfr', unit = 'm'" + dim +
                                  " }, { id = 'Dip', unit = 'rad'" + dim + " }, { id = 'Strike', unit = 'rad'" + dim +
                                  " }";
    const QByteArray constants =
        four ? "E = 1e6, nu = 0.2, Knf = {1e5, 2e5, 3e5, 4e5}, Ksf = {5e4, 6e4, 7e4, 8e4}, Sfr = {1, 2, 1, 2}, "
               "Dip = {0.1, 0.5, 0.9, 1.3}, Strike = {0, 0.7, 1.4, 2.1}"
             : "E = 1e6, nu = 0.2, Knf = 1e5, Ksf = 5e4, Sfr = 1, Dip = 0.5, Strike = 0.7";
    constitutiveCall(state, {"equivalentContinuum", properties, constants}, kDamaging);
}
void BM_IsotropicDamageAssemblyHex20(benchmark::State& state)
{
    elementAssembly(state, OV_HEX20, OV_HEX8, 3, "hex20", isotropicDamageSetup(0));
}

// "capModel" with returns 2 (implicit), 3 (Newton-Krylov) and 4
// (complementarity): 0 an elastic call, 1 a hydrostatic compaction beyond
// the cap at kappa0 (the tutorial's constants).
void BM_CapModelCall(benchmark::State& state)
{
    const QByteArray algorithm = QByteArray::number(int(state.range(0)));
    const MaterialSetup cap{"capModel",
                            "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'returnAlgorithm' }, { id = 'Alpha' }, "
                            "{ id = 'Beta' }, { id = 'Lambda' }, { id = 'Theta' }, { id = 'InitialCenter' }, "
                            "{ id = 'Ratio' }, { id = 'CutOff' }, { id = 'MaxVolStrain' }, { id = 'VolStrainRate' }",
                            "E = 2e5, nu = 0.25, Alpha = 1000, Beta = 1e-4, Lambda = 800, Theta = 0.1, "
                            "InitialCenter = -1000, Ratio = 2, CutOff = 1000, MaxVolStrain = 0.05, "
                            "VolStrainRate = 1e-4, returnAlgorithm = " + algorithm};
    const arma::vec strains[] = {{-1e-4, 0, 0, 1e-4, 0, 0}, {-3e-3, -3e-3, -3e-3, 0, 0, 0}};
    constitutiveCall(state, cap, strains[state.range(1)], kRest, -1000.0);
}
BENCHMARK(BM_CapModelCall)->ArgsProduct({{2, 3, 4}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The other cap models, argument 0 the model ("capGeneralYieldSurface",
// "capMohrCoulomb"), 1 elastic (0) or a hydrostatic compaction beyond the
// cap (1): targets, no heap block and at most 10 times the elastic call.
void BM_CapSurfaceModelCall(benchmark::State& state)
{
    const MaterialSetup setups[] = {
        {"capGeneralYieldSurface",
         "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'Coh', unit = 'kPa' }, { id = 'Phi', unit = 'rad' }, "
         "{ id = 'Psi', unit = 'rad' }, { id = 'Alpha' }, { id = 'Beta' }, { id = 'Gamma' }, { id = 'A', unit = 'kPa' }, "
         "{ id = 'InitialCenter', unit = 'kPa' }, { id = 'Ratio' }, { id = 'MaxVolStrain' }, "
         "{ id = 'VolStrainRate', unit = '1/kPa' }",
         "E = 2e5, nu = 0.25, Coh = 100, Phi = 0.3, Psi = 0.3, Alpha = 1, Beta = 0.9, Gamma = 0.2, A = 10, "
         "InitialCenter = -1000, Ratio = 2, MaxVolStrain = 0.05, VolStrainRate = 1e-4"},
        {"capMohrCoulomb",
         "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'Coh', unit = 'kPa' }, { id = 'Phi', unit = 'rad' }, "
         "{ id = 'Psi', unit = 'rad' }, { id = 'Pa', unit = 'kPa' }, { id = 'R' }",
         "E = 1e5, nu = 0.3, Coh = 10, Phi = 0.5, Psi = 0.2, Pa = 300, R = 2"},
    };
    const arma::vec strains[] = {{-1e-5, 0, 0, 1e-5, 0, 0}, {-3e-3, -3e-3, -3e-3, 0, 0, 0}};
    constitutiveCall(state, setups[state.range(0)], strains[state.range(1)], arma::vec(), 0.0, QByteArray(), true);
}
BENCHMARK(BM_CapSurfaceModelCall)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_IsotropicDamageCall)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrackingCrushingDamageCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrackingCrushingPlasticDamageCall)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EquivalentContinuumCall)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsotropicDamageAssemblyHex20)->Unit(benchmark::kMicrosecond);

}  // namespace
