// Element assembly of the hydro-mechanical physics against the solid's
// elastic element on the same cell, in one program: a quad8 and a hex20
// without mid-side pressures, a hex8 (K, C and the internal forces of the
// continuum), a quad4 (the continuum, and the dual-porosity physics against
// it) and an int3dl8 joint against the solid's interface; per point, the
// jointed continuum's conductivity against the solid's elastic call. Heap
// blocks per element (or point) call as counters.

#include "OvpHmTestSupport.h"

#include "materials/OvpCoupledHMMaterial.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterial.h"
#include "mechanics/OvpMechanicalPhysics.h"

#include "mesh/OvElementMesh.h"
#include "shape/OvShape.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "testsupport/OvAllocationCounter.h"
#include "testsupport/OvModelHarness.h"

#include <benchmark/benchmark.h>
#include "OrvaTestPaths.h"

namespace {

// Times single element assemblies and single material calls on one-cell models, and reports heap
// blocks per call beside the time. Text builders write a whole model script as a QByteArray, Model
// loads it, and the physics is then fetched by its id and asked directly for its element data or
// its material; no solver is run. Pairs of benchmarks differ in little but the physics and
// material names in the script, so the gap between their times is the cost of the coupling.
// Loading, lookup and sizing come before the allocation baseline is read and before the timed loop
// is entered.
class Model : public OvModelHarness
{
public:
    Model() : OvModelHarness(ORVA_PLUGIN_DIR) {}
};

// One element of physics id over the model; K, C and the internal forces.
void assembly(benchmark::State& state, const QByteArray& text, const char* id)
{
    // The model is local to the call. Google Benchmark may call the function again with another
    // iteration count, and each such call loads afresh, outside the timed loop.
    Model model;
    if (!model.loadModel(OvModelHarness::withScript(text, ""))) {
        // The return must follow, since SkipWithError only marks the run as failed and does not
        // leave the function.
        state.SkipWithError("model not loaded");
        return;
    }
    // The id has to match the PhysicalMethod in the text: "hm" for the column, cube and joint
    // scripts, "dp" for the dual-porosity ones.
    auto* p = dynamic_cast<OvpFemPhysicsCommon*>(model.data()->solutionData()->physics().value(id));
    const auto* e = static_cast<const OvElement*>(dynamic_cast<OvElementMesh*>(model.mesh("m"))->cell(0));
    const int nd = p->dofMapping(e)->numDof();
    OvpFemVectorSet vectors;
    vectors.initTypes(OvpFemVectorSet::MatchingVectors, 1, int(OVP_FEM_INTERNAL_FORCE_VECTOR));
    vectors.adjustSizes(0, 0, 64);
    OvpFemMatrixSet matrices;
    // Both physics of a pair get the same request, K and C together plus the internal forces, so
    // their times cover the same call. The number before the types is how many follow: 2 here, 1
    // for the vectors.
    matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 2, int(OVP_FEM_K_MATRIX), int(OVP_FEM_C_MATRIX));
    matrices.adjustSizes(0, 64, false);
    p->beforeElementStiffnessLoop(matrices, vectors);
    // Read last before the loop, so blocks taken by loading and by sizing the sets stay out of the
    // counter.
    const long before = OvAllocationCount();
    long calls = 0;
    for (auto _ : state) {
        // Both sets are prepared for the element's nd unknowns ahead of every fill. This happens
        // inside the timed loop, so its time and its heap blocks are part of the result.
        matrices.prepareSet(nd);
        vectors.prepareSet(nd);
        benchmark::DoNotOptimize(p->fillElementData(e, matrices, vectors));
        ++calls;
    }
    // An average over all passes: 5 blocks taken in the first pass alone show as 0.005 after 1000
    // passes, while 2 blocks in every pass show as 2. The max keeps the division defined when the
    // loop made no pass.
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
    // The swaps are literal, and replace leaves the text as it is when a pattern is absent. A
    // change of spelling or spacing in the column's text would therefore leave the coupled physics
    // in place without any error. The id stays "hm", which is why the solid benchmark asks for
    // that id too.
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
    // Values in braces hold one entry for each of the two sets, in the same order throughout: the
    // first has Knf 1e6, Ksf 1e6 and Dip 0.3, the second 2e6, 5e5 and 1.8.
    assembly(state,
             hmtest::dualPorosityModel("h = 1, K = 1e-7, gw = 10, Pht = 0.1, uf = 1e-6, shpFacType = 3, E = 1e7, "
                                       "nu = 0.25, Knf = {1e6, 2e6}, Ksf = {1e6, 5e5}, Sfr = {0.5, 1}, "
                                       "bfr = {1e-3, 2e-3}, Dip = {0.3, 1.8}, Strike = {0.3, 1.8}",
                                       false, ", permeabilityUpdate = true", "generalizedDualPorosity"),
             "dp");
}

// One cell of the type in the unit cube (its nodes placed through the
// trilinear shape), every node fixed, physics "SolidFemPhysics.3D" or
// "HmCoupledFemPhysics.3D" over the material; one horizontal-ish set for
// "equivalentContinuum".
QByteArray cube(OvCellType type, const char* cell, const QByteArray& physics, const QByteArray& material,
                const QByteArray& keys = "")
{
    // Has to precede the shape lookups below. When the text is an argument of assembly, it is
    // built before that function creates its Model, so the shapes cannot depend on a loaded model.
    OvShape::initShapeFunctions();
    const OvShape* shape = OvShape::shapeFromElementType(type, 0, 0);
    const OvShape* linear = OvShape::shapeFromElementType(OV_HEX8, 0, 0);
    // One column per corner. The seventh, (1.1, 1, 1.1), and the eighth, (0, 1.2, 1), are moved
    // off the unit cube, so the cell is slightly distorted and its Jacobian varies from point to
    // point.
    const arma::mat X{{0, 1, 1, 0, 0, 1, 1.1, 0}, {0, 0, 1, 1, 0, 0, 1, 1.2}, {0, 0, 0, 0, 1, 1, 1.1, 1}};
    QByteArray nodes, list;
    arma::vec nat, L;
    for (int a = 0; a < shape->numFunctions(); ++a) {
        shape->nodeNaturalCoord(a, nat);
        // The corner shape places every node, mid-side ones included, so edges stay straight: the
        // node halfway between corners 7 and 8 lands at (0.55, 1.1, 1.05).
        linear->shapeValues(nat, L);
        const arma::vec x = X * L;
        // 17 significant digits bring a double back unchanged when the script is read.
        nodes += "{" + QByteArray::number(x(0), 'g', 17) + ", " + QByteArray::number(x(1), 'g', 17) + ", " +
                 QByteArray::number(x(2), 'g', 17) + "}, ";
        // Script node numbers start at 1. Nodes are written in the shape's own order, so the same
        // list serves as the cell's connectivity and as the set of fixed nodes.
        list += QByteArray::number(a + 1) + ", ";
    }
    // One string gives both the property values and, through the split below, their declarations,
    // so the two cannot drift apart. The split is at every comma, so a braced list such as {1e6,
    // 2e6} would be cut into false names; scalars only.
    const QByteArray constants = "E = 1e4, nu = 0.25, h = 1, Pht = 0.3, K = 1e-7, gw = 10, Knf = 1e6, Ksf = 1e6, "
                                 "Sfr = 0.5, bfr = 1e-4, uf = 1e-6, Dip = 0.3, Strike = 0.3";
    QByteArray names;
    for (const QByteArray& item : constants.split(','))
        names += "{ id = '" + item.split('=').value(0).trimmed() + "' }, ";
    // The keys go straight behind the last entry of the PhysicalMethod table, so a non-empty
    // argument has to begin with a comma, as in ", permeabilityUpdate = true".
    return "Simulation{ name = 'hm', options = { maxThreads = 0 } }\n" + hmtest::declarations("'u', 'P'", 3) +
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { " + names +
           " }, values = {{ id = 'one', " + constants +
           " }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', "
           "stateVars = { 'u', 'P' }, cellProperties = { 'mat' }, nodeData = { " + nodes +
           " }, cellData = {{ cellType = '" + cell + "', cellGroup = 'all', mat = 1, cellList = { { " + list +
           " } } }}, nodeSetData = { { id = 'all', nodeList = { " + list + " } } } }\n"
           "BoundaryCondition{ id = 'fixed', type = 'node displacements', mesh = 'm', properties = { "
           "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 } }, "
           "nodeValues = { { 'all', 0, 0, 0 } } }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'hm', typeName = '" + physics + "', type = 'fem', mesh = 'm', materials = '" +
           material + "', boundaryConditions = { 'fixed' }" + keys + " }\n";
}

void BM_SolidElasticHex20(benchmark::State& state)
{
    assembly(state, cube(OV_HEX20, "hex20", "SolidFemPhysics.3D", "elastic"), "hm");
}
void BM_HmHex20(benchmark::State& state)
{
    assembly(state, cube(OV_HEX20, "hex20", "HmCoupledFemPhysics.3D", "poroElastic", ", isoParametric = false"),
             "hm");
}
void BM_SolidElasticHex8(benchmark::State& state)
{
    assembly(state, cube(OV_HEX8, "hex8", "SolidFemPhysics.3D", "elastic"), "hm");
}
void BM_HmHex8(benchmark::State& state)
{
    // No isoParametric key here: a hex8 has no mid-side nodes whose pressures could be left out.
    assembly(state, cube(OV_HEX8, "hex8", "HmCoupledFemPhysics.3D", "poroElastic"), "hm");
}

// A horizontal int3dl8 joint of 1 m2 (bottom 1-4, top 5-8), the bottom
// fixed, "elasticInterface" in physics type.
QByteArray joint(const QByteArray& physics)
{
    // Nodes 5 to 8 repeat the coordinates of 1 to 4, so the joint has no thickness in the mesh;
    // its opening comes from the Gap property, 1e-3 m. The top nodes carry no support, which does
    // not matter for assembly alone, as no system is solved.
    return "Simulation{ name = 'hm', options = { maxThreads = 0 } }\n" + hmtest::declarations("'u', 'P'", 3) +
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'Kn', unit = 'kPa/m' }, "
           "{ id = 'Ks', unit = 'kPa/m' }, { id = 'Kt', unit = 'kPa/m' }, { id = 'Gap', unit = 'm' }, { id = 'uf' }, "
           "{ id = 'h', unit = 'm' }, "
           "{ id = 'Iopen' } }, values = {{ id = 'one', Kn = 1e6, Ks = 1e6, Kt = 1e6, Gap = 1e-3, uf = 1e-6, "
           "h = 1, "
           "Iopen = 0 }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', "
           "stateVars = { 'u', 'P' }, cellProperties = { 'mat' }, nodeData = { {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, "
           "{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0} }, cellData = {{ cellType = 'int3dl8', "
           "cellGroup = 'all', mat = 1, cellList = { {1, 2, 3, 4, 5, 6, 7, 8} } }}, nodeSetData = { "
           "{ id = 'bottom', nodeList = { 1, 2, 3, 4 } } } }\n"
           "BoundaryCondition{ id = 'fixed', type = 'node displacements', mesh = 'm', properties = { "
           "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 } }, "
           "nodeValues = { { 'bottom', 0, 0, 0 } } }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'hm', typeName = '" + physics + "', type = 'fem', mesh = 'm', "
           "materials = 'elasticInterface', boundaryConditions = { 'fixed' } }\n";
}

void BM_SolidInterfaceInt3dl8(benchmark::State& state) { assembly(state, joint("SolidFemPhysics.Interface"), "hm"); }
void BM_HmInterfaceInt3dl8(benchmark::State& state) { assembly(state, joint("HmCoupledFemPhysics.Interface"), "hm"); }

// Point 0 of the cube's hex8 at rest; the model's physics as P.
template <class P>
P* pointModel(benchmark::State& state, Model& model, const QByteArray& text, const OvElement*& e)
{
    // A failed load, an unknown id and a physics of another type all end as null and give the same
    // message. The caller then has to return at once, with e still unset.
    auto* p = model.loadModel(OvModelHarness::withScript(text, ""))
                  ? dynamic_cast<P*>(model.data()->solutionData()->physics().value("hm"))
                  : nullptr;
    if (!p) {
        state.SkipWithError("model not loaded");
        return nullptr;
    }
    // Both e and the returned physics belong to the model, so the caller declares the model first
    // and keeps it alive through its loop.
    e = static_cast<const OvElement*>(dynamic_cast<OvElementMesh*>(model.mesh("m"))->cell(0));
    return p;
}

// The solid's elastic call, from rest, all six components.
void BM_SolidElasticCall(benchmark::State& state)
{
    Model model;
    const OvElement* e = nullptr;
    auto* p = pointModel<OvpMechanicalPhysics>(state, model, cube(OV_HEX8, "hex8", "SolidFemPhysics.3D", "elastic"), e);
    if (!p)
        return;
    const auto* m = dynamic_cast<const OvpMechanicalMaterial*>(p->material(e));
    OvpMechanicPoint* mp = p->mechanicPoint();
    mp->ip = 0;
    // Created before the baseline is read: 36 doubles exceed Armadillo's small in-object buffer,
    // so this matrix takes a heap block that must not count towards the calls.
    arma::mat D(6, 6);
    const arma::vec times{0, 0}, nat{0, 0, 0};
    const long before = OvAllocationCount();
    long calls = 0;
    for (auto _ : state) {
        // 63 is binary 111111, one bit for each of the six components.
        benchmark::DoNotOptimize(m->mechanicalConstitutiveModel(e, D, mp, &nat, times, 63, false));
        ++calls;
    }
    state.counters["allocs/call"] = double(OvAllocationCount() - before) / double(std::max(calls, 1L));
}

// The jointed continuum's conductivity at a point: the rock's and the
// set's cubic law at its current aperture.
void BM_HydroMechanicalCall(benchmark::State& state)
{
    Model model;
    const OvElement* e = nullptr;
    auto* p = pointModel<OvpFemPhysicsCommon>(
        state, model,
        cube(OV_HEX8, "hex8", "HmCoupledFemPhysics.3D", "equivalentContinuum", ", permeabilityUpdate = true"), e);
    if (!p)
        return;
    const auto* m = dynamic_cast<const OvpCoupledHMMaterial*>(p->material(e));
    arma::mat K(3, 3);
    const arma::vec nat{0, 0, 0};
    // One untimed call first checks that the material has the coupled interface and yields a
    // conductivity; the null test has to come before the call. Blocks taken only on a first call
    // fall before the baseline and are not counted, unlike in the elastic benchmark, which has no
    // such call.
    if (!m || !m->hydroMechanicalConstitutiveModel(e, &nat, 0, K)) {
        state.SkipWithError("no conductivity");
        return;
    }
    const long before = OvAllocationCount();
    long calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m->hydroMechanicalConstitutiveModel(e, &nat, 0, K));
        ++calls;
    }
    state.counters["allocs/call"] = double(OvAllocationCount() - before) / double(std::max(calls, 1L));
}

}  // namespace

// Each solid element is registered next to its coupled counterpart, so the two stand together in
// the report. The point calls use the same unit as the elements, so they can be set against the
// assembly times directly.
BENCHMARK(BM_SolidElasticQuad8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HmQuad8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HmQuad4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DualPorosityQuad4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeneralizedDualPorosityQuad4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolidElasticHex20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HmHex20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolidElasticHex8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HmHex8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolidInterfaceInt3dl8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HmInterfaceInt3dl8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolidElasticCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HydroMechanicalCall)->Unit(benchmark::kMicrosecond);
