// Element kernels of the flow physics on models loaded through the driver:
// one "Flow" assembly (flow and storage matrices, internal vector) of a
// quad4, hex8 and tet10 element, one constitutive call of "saturated" and of
// "equivalentContinuum" with three fracture sets, and the neural-network
// quad4 kernel; "DualFlow" on a quad4 and a hex8, "Interface" on an int3dl8;
// "TwoPhaseFlow" on a quad4 and a hex8, "Brinkman" on a quad8 (against "Flow"
// on a quad8) and "Pipe" on a bar2; "EmbeddedFracture" on a quad4 host with
// four fracture cells (against "Flow" on the same quad4); per point the
// dual-porosity fracture permeability and shape factor, and the two-phase
// retention and mobilities; every element of 10^5 bar2 pipes against every
// element of 10^5 "Flow" quad4.
// Heap blocks (operator new) are counted per call.

#include "OvpFlowTestModel.h"

#include "hydraulics/OvpHydraulicTwoPhaseFlow.h"
#include "materials/OvpHydraulicMaterial.h"
#include "materials/OvpHydraulicMaterialDualPorosity.h"
#include "materials/OvpHydraulicMaterialMultiPhase.h"
#include "shape/OvShape.h"
#include "testsupport/OvAllocationCounter.h"

#include <benchmark/benchmark.h>

namespace {

using namespace flowtest;

// One element of the type, its nodes placed through the linear shape of a
// slightly distorted unit square or cube.
Fixture oneElement(OvCellType type, OvCellType linear, int dim, const char* name)
{
    OvShape::initShapeFunctions();
    const OvShape* shape = OvShape::shapeFromElementType(type, 0, 0);
    const OvShape* lin = OvShape::shapeFromElementType(linear, 0, 0);
    arma::mat X;
    if (dim == 2)
        X = arma::mat{{0, 1, 1.1, 0}, {0, 0, 1, 1.2}};
    else if (linear == OV_TET4)
        X = arma::mat{{0, 1, 0, 0}, {0, 0, 1.1, 0}, {0, 0, 0, 1.2}};
    else
        X = arma::mat{{0, 1, 1, 0, 0, 1, 1.1, 0}, {0, 0, 1, 1, 0, 0, 1, 1.2}, {0, 0, 0, 0, 1, 1, 1.1, 1}};
    Fixture f;
    f.dim = dim;
    f.cellType = name;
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

// dofs: the element's unknowns, dofsPerNode at every node when 0.
void runText(benchmark::State& state, const QByteArray& text, int dofsPerNode = 1, int dofs = 0)
{
    Model model;
    if (!model.load(text)) {
        state.SkipWithError("model not loaded");
        return;
    }
    OvpHydraulic* p = model.physics();
    const OvElement* e = model.element(0);
    ElementSets sets(dofs > 0 ? dofs : e->numNodes() * dofsPerNode, true, true, false, true);
    // An element that fails would time its error path.
    if (p->fillElementData(e, sets.matrices, sets.vectors) != OvpFemPhysics::FemOk) {
        state.SkipWithError("element failed");
        return;
    }
    const long before = OvAllocationCount();
    long calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p->fillElementData(e, sets.matrices, sets.vectors));
        ++calls;
    }
    state.counters["allocs/element"] = double(OvAllocationCount() - before) / double(std::max(calls, 1L));
}

void run(benchmark::State& state, const Fixture& f, int dofsPerNode = 1) { runText(state, f.text(), dofsPerNode); }

void BM_FlowQuad4(benchmark::State& state) { run(state, oneElement(OV_QUAD4, OV_QUAD4, 2, "quad4")); }
void BM_FlowHex8(benchmark::State& state) { run(state, oneElement(OV_HEX8, OV_HEX8, 3, "hex8")); }
void BM_FlowTet10(benchmark::State& state) { run(state, oneElement(OV_TET10, OV_TET4, 3, "tet10")); }
void BM_FlowQuad8(benchmark::State& state) { run(state, oneElement(OV_QUAD8, OV_QUAD4, 2, "quad8")); }

// "TwoPhaseFlow" with "vanGenuchten" at pc = 0.
Fixture twoPhase(Fixture f)
{
    f.physicsType = "TwoPhaseFlow";
    f.material = "vanGenuchten";
    f.stateVars = {"P", "Pg"};
    f.properties = "{ id = 'K', unit = 'm2' }, { id = 'Pht' }, { id = 'Uw' }, { id = 'Ug' }, { id = 'R' }, "
                   "{ id = 'T' }, { id = 'Mg' }, { id = 'Rhog' }, { id = 'Swr' }, { id = 'Sgr' }, { id = 'Pd' }, "
                   "{ id = 'nv' }, { id = 'h' }";
    f.constants = "K = 1e-12, Pht = 0.3, Uw = 1e-6, Ug = 2e-8, R = 8.314e-3, T = 293.15, Mg = 0.029, "
                  "Rhog = 1.19, Swr = 0.1, Sgr = 0.05, Pd = 10, nv = 2, h = 1";
    return f;
}

void BM_TwoPhaseFlowQuad4(benchmark::State& state) { run(state, twoPhase(oneElement(OV_QUAD4, OV_QUAD4, 2, "quad4")), 2); }
void BM_TwoPhaseFlowHex8(benchmark::State& state) { run(state, twoPhase(oneElement(OV_HEX8, OV_HEX8, 3, "hex8")), 2); }

// "Brinkman" on a quad8 with corner pressures: 20 unknowns.
void BM_BrinkmanQuad8(benchmark::State& state)
{
    Fixture f = oneElement(OV_QUAD8, OV_QUAD4, 2, "quad8");
    f.physicsType = "Brinkman";
    f.material = "brinkman";
    f.stateVars = {"P", "V"};
    f.properties = "{ id = 'K', unit = 'm2' }, { id = 'muf' }, { id = 'mufef' }, { id = 'h' }";
    f.constants = "K = 1e-6, muf = 1e-6, mufef = 1e-6, h = 1";
    f.physicsKeys = ", isoParametric = false";
    QByteArray text = f.text();
    text.replace("StateVar{ id = 'V', unit = 'kPa' }", "StateVar{ id = 'V', unit = 'm/s', dim = 2 }");
    runText(state, text, 1, 20);
}

// "Pipe" on a laminar bar2.
void BM_PipeBar2(benchmark::State& state)
{
    Fixture f;
    f.cellType = "bar2";
    f.nodes = {{0, 0, 0}, {1, 0.1, 0}};
    f.cells = {{0, 1}};
    f.physicsType = "Pipe";
    f.material = "pipeFlow";
    f.properties = "{ id = 'Dp' }, { id = 'uf' }, { id = 'gw' }, { id = 'wr' }, { id = 'rhow' }, { id = 'h' }";
    f.constants = "Dp = 0.01, uf = 1e-6, gw = 9.81, wr = 1e-4, rhow = 1000, h = 1";
    run(state, f);
}

// "DualFlow" with "dualPorosity" (three sets, Coats' shape factor).
Fixture dual(Fixture f)
{
    f.physicsType = "DualFlow";
    f.material = "dualPorosity";
    f.stateVars = {"P", "Pf"};
    f.properties += ", { id = 'uf' }, { id = 'shpFacType' }, { id = 'Sx' }, { id = 'Sy' }, { id = 'Sz' }, "
                    "{ id = 'bx' }, { id = 'by' }, { id = 'bz' }, { id = 'Bp' }";
    f.constants += ", uf = 1e-6, shpFacType = 3, Sx = 1, Sy = 1, Sz = 1, bx = 1e-4, by = 1e-4, bz = 1e-4, Bp = 1e-6";
    return f;
}

void BM_DualFlowQuad4(benchmark::State& state) { run(state, dual(oneElement(OV_QUAD4, OV_QUAD4, 2, "quad4")), 2); }
void BM_DualFlowHex8(benchmark::State& state) { run(state, dual(oneElement(OV_HEX8, OV_HEX8, 3, "hex8")), 2); }

// One open int3dl8 joint of "interfaceFlow" with leak-off and storage.
void BM_InterfaceInt3dl8(benchmark::State& state)
{
    Fixture f;
    f.dim = 3;
    f.cellType = "int3dl8";
    f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1.1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1.1, 0}, {0, 1, 0}};
    f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    f.physicsType = "Interface";
    f.material = "interfaceFlow";
    f.properties = "{ id = 'Gap' }, { id = 'uf' }, { id = 'Iopen' }, { id = 'Lkt' }, { id = 'Mfw' }";
    f.constants = "Gap = 1e-3, uf = 1e-6, Iopen = 1, Lkt = 1e-3, Mfw = 1e6";
    run(state, f);
}

// The distorted quad4 host of "EmbeddedFracture" with four bar2 fracture
// cells ("interfaceFlow", Gap 1e-3): three across it, one diagonal.
void BM_EmbeddedFractureQuad4(benchmark::State& state)
{
    Fixture f = oneElement(OV_QUAD4, OV_QUAD4, 2, "quad4");
    const double ends[4][4] = {{0.1, 0.2, 0.9, 0.2}, {0.1, 0.4, 0.9, 0.4}, {0.1, 0.6, 0.9, 0.6}, {0.1, 0.1, 0.9, 0.9}};
    QByteArray fractures;
    for (const auto& e : ends) {
        const int first = int(f.nodes.size());
        f.nodes.push_back({e[0], e[1], 0});
        f.nodes.push_back({e[2], e[3], 0});
        fractures += "{" + QByteArray::number(first + 1) + "," + QByteArray::number(first + 2) + "},";
    }
    f.physicsType = "EmbeddedFracture";
    // The cell property "material" is each row's material type id (saturated 0, interfaceFlow 2).
    f.properties += ", { id = 'Gap' }, { id = 'uf' }, { id = 'material' }";
    f.constants += ", Gap = 1e-3, uf = 1e-6, material = 0";
    f.moreRows = "{ id = 'two', K = 1e-6, gw = 10, Pht = 0.3, h = 1, Gap = 1e-3, uf = 1e-6, material = 2 }";
    f.moreCellData = "{ cellType = 'bar2', cellGroup = 'cracks', mat = 2, cellList = {" + fractures + "} }";
    f.physicsKeys = ", materials = { 'saturated', 'interfaceFlow' }, embeddedElementData = {{ {1, 2, 3, 4, 5} }}";
    runText(state, f.text(), 1, 4);
}

// Every element's flow and storage matrices and internal vector, one after
// the other, on a model of many cells (built once).
void walk(benchmark::State& state, const QByteArray& text)
{
    Model model;
    if (!model.load(text)) {
        state.SkipWithError("model not loaded");
        return;
    }
    OvpHydraulic* p = model.physics();
    const int cells = model.mesh()->numCells();
    ElementSets sets(model.element(0)->numNodes(), true, true, false, true);
    for (int i = 0; i < cells; ++i)
        if (p->fillElementData(model.element(i), sets.matrices, sets.vectors) != OvpFemPhysics::FemOk) {
            state.SkipWithError("element failed");
            return;
        }
    const long before = OvAllocationCount();
    for (auto _ : state)
        for (int i = 0; i < cells; ++i)
            benchmark::DoNotOptimize(p->fillElementData(model.element(i), sets.matrices, sets.vectors));
    state.counters["allocs/element"] =
        double(OvAllocationCount() - before) / double(std::max<long>(state.iterations() * cells, 1));
    state.SetItemsProcessed(state.iterations() * cells);
}

// 10^5 laminar bar2 pipes in a line, rising 1 in 10.
void BM_PipeBar2Walk(benchmark::State& state)
{
    const int n = 100000;
    Fixture f;
    f.cellType = "bar2";
    for (int i = 0; i <= n; ++i)
        f.nodes.push_back({0.01 * i, 0.001 * i, 0});
    for (int i = 0; i < n; ++i)
        f.cells.push_back({i, i + 1});
    f.physicsType = "Pipe";
    f.material = "pipeFlow";
    f.properties = "{ id = 'Dp' }, { id = 'uf' }, { id = 'gw' }, { id = 'wr' }, { id = 'rhow' }, { id = 'h' }";
    f.constants = "Dp = 0.01, uf = 1e-6, gw = 9.81, wr = 1e-4, rhow = 1000, h = 1";
    walk(state, f.text());
}

// 400 x 250 unit quad4 of "Flow": 10^5 cells.
void BM_FlowQuad4Walk(benchmark::State& state)
{
    const int nx = 400, ny = 250;
    Fixture f;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            f.nodes.push_back({double(i), double(j), 0});
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = j * (nx + 1) + i;
            f.cells.push_back({a, a + 1, a + nx + 2, a + nx + 1});
        }
    walk(state, f.text());
}

// A linear 7 -> n network of zero weights.
QByteArray network(int n)
{
    QByteArray w, b, in, out;
    for (int i = 0; i < n; ++i) {
        w += "{0,0,0,0,0,0,0},";
        b += "{0.1},";
        out += "{-1, 1},";
    }
    for (int i = 0; i < 7; ++i)
        in += "{-4, 4},";
    return "{ {{7, " + QByteArray::number(n) + "}, {'linear'}}, {{" + w + "}}, {{" + b + "}}, {" + in + "}, {" + out +
           "} }";
}

void BM_NeuralNetworkQuad4(benchmark::State& state)
{
    Fixture f = oneElement(OV_QUAD4, OV_QUAD4, 2, "quad4");
    f.physicsType = "NeuralNetworkFlow";
    f.physicsKeys = ", netK = " + network(6) + ", netC = " + network(8);
    run(state, f);
}

void constitutiveCall(benchmark::State& state, Fixture f)
{
    Model model;
    if (!model.load(f.text())) {
        state.SkipWithError("model not loaded");
        return;
    }
    OvpHydraulic* p = model.physics();
    const OvElement* e = model.element(0);
    const OvpHydraulicMaterial* m = p->hydraulicMaterial(e);
    const arma::vec nat{0, 0, 0};
    arma::mat K(3, 3, arma::fill::zeros);
    const long before = OvAllocationCount();
    long calls = 0;
    for (auto _ : state) {
        m->hydraulicConstitutiveModel(e, &nat, 0, p->hydraulicMaterialPoint(), K);
        benchmark::DoNotOptimize(K.memptr());
        ++calls;
    }
    state.counters["allocs/call"] = double(OvAllocationCount() - before) / double(std::max(calls, 1L));
}

void BM_SaturatedConstitutiveCall(benchmark::State& state)
{
    constitutiveCall(state, oneElement(OV_HEX8, OV_HEX8, 3, "hex8"));
}

void BM_EquivalentContinuumConstitutiveCall(benchmark::State& state)
{
    Fixture f = oneElement(OV_HEX8, OV_HEX8, 3, "hex8");
    f.material = "equivalentContinuum";
    f.properties += ", { id = 'Sfr', dim = 3 }, { id = 'bfr', dim = 3 }, { id = 'Dip', dim = 3 }, "
                    "{ id = 'Strike', dim = 3 }, { id = 'uf' }";
    f.constants += ", Sfr = {1, 2, 3}, bfr = {1e-4, 2e-4, 1e-4}, Dip = {0, 0.5, 1}, Strike = {0, 1, 2}, uf = 1e-6";
    constitutiveCall(state, f);
}

// fillFracturePermeability and fillShapeFactor of "dualPorosity" (three
// sets, Coats) at one point of a hex8.
void BM_DualPorosityFracturePropertiesCall(benchmark::State& state)
{
    Model model;
    if (!model.load(dual(oneElement(OV_HEX8, OV_HEX8, 3, "hex8")).text())) {
        state.SkipWithError("model not loaded");
        return;
    }
    const OvElement* e = model.element(0);
    const auto* m = dynamic_cast<const OvpHydraulicMaterialDualPorosity*>(model.physics()->material(e));
    if (!m) {
        state.SkipWithError("no dual-porosity material");
        return;
    }
    const arma::vec nat{0, 0, 0};
    const arma::mat Km = arma::eye(3, 3) * 1e-7;
    arma::mat K(3, 3);
    double sigma = 0.0;
    const long before = OvAllocationCount();
    long calls = 0;
    for (auto _ : state) {
        K.zeros();
        benchmark::DoNotOptimize(m->fillFracturePermeability(e, K, &nat, 0));
        benchmark::DoNotOptimize(m->fillShapeFactor(e, sigma, Km, &nat, 0));
        benchmark::DoNotOptimize(K.memptr());
        ++calls;
    }
    state.counters["allocs/call"] = double(OvAllocationCount() - before) / double(std::max(calls, 1L));
}

// The van Genuchten saturation at pc 20 and both mobilities at it, at one
// point of a "TwoPhaseFlow" hex8.
void BM_TwoPhaseRetentionAndMobilitiesCall(benchmark::State& state)
{
    Model model;
    if (!model.load(twoPhase(oneElement(OV_HEX8, OV_HEX8, 3, "hex8")).text())) {
        state.SkipWithError("model not loaded");
        return;
    }
    auto* p = dynamic_cast<OvpHydraulicTwoPhaseFlow*>(model.physics());
    const OvElement* e = model.element(0);
    const OvpHydraulicMaterialMultiPhase* m = p ? p->twoPhaseMaterial(e) : nullptr;
    if (!m) {
        state.SkipWithError("no two-phase material");
        return;
    }
    const arma::vec nat{0, 0, 0};
    arma::mat Kw(3, 3), Kg(3, 3);
    const long before = OvAllocationCount();
    long calls = 0;
    for (auto _ : state) {
        const double sw = m->waterSaturation(e, &nat, 0, 20.0);
        Kw.zeros();
        Kg.zeros();
        m->hydraulicConstitutiveModel(e, &nat, 0, Kw, Kg, sw, p->hydraulicMaterialPoint(), 3);
        benchmark::DoNotOptimize(Kw.memptr());
        benchmark::DoNotOptimize(Kg.memptr());
        ++calls;
    }
    state.counters["allocs/call"] = double(OvAllocationCount() - before) / double(std::max(calls, 1L));
}

BENCHMARK(BM_FlowQuad4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlowHex8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlowTet10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlowQuad8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoPhaseFlowQuad4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoPhaseFlowHex8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrinkmanQuad8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PipeBar2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DualFlowQuad4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DualFlowHex8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterfaceInt3dl8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmbeddedFractureQuad4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PipeBar2Walk)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowQuad4Walk)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NeuralNetworkQuad4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaturatedConstitutiveCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EquivalentContinuumConstitutiveCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DualPorosityFracturePropertiesCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoPhaseRetentionAndMobilitiesCall)->Unit(benchmark::kMicrosecond);

}  // namespace
