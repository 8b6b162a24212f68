// Adding sub-elements one by one (amortised constant time per point: the
// time per sub-element must not grow with their number), without and with
// three Gauss attributes; loading a 316 x 316 quad4 mesh (about 10^5 cells)
// as an enriched mesh against the same mesh as "OrvaMesh.elem", with the
// topology of each; and copying it into an element mesh, plain, with 10^3
// elements in two halves, and those split; one fracture-law call per point
// (closure, cohesive, natural with return), against the solid plugin's
// BM_ElasticConstitutiveCall of the same run. Run by hand.

#include "copier/EfemMeshCopier.h"
#include "mesh/EfemOrvaMesh.h"
#include "physics/EfemFractureLaw.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCellMeshTopology.h"
#include "model/OvValueInfo.h"
#include "unit/Unit.h"
#include "shape/OvShape.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const int n = 316;

const OvLogCategory& logger()
{
    static const OvLogCategory category(QStringLiteral("benchmark.efem"));
    return category;
}

// The Lua state with makeDef(), a fresh definition of the n x n grid.
LuaEnv& lua()
{
    static LuaEnv* env = nullptr;
    if (env)
        return *env;
    OvShape::initShapeFunctions();
    env = new LuaEnv;
    env->newState();
    QString error;
    const QString script = QStringLiteral(R"(
local n = %1
local function id(i, j) return j * (n + 1) + i + 1 end
nodes, cells = {}, {}
for j = 0, n do for i = 0, n do nodes[#nodes + 1] = {i, j} end end
for j = 0, n - 1 do for i = 0, n - 1 do
  cells[#cells + 1] = {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)}
end end
function makeDef()
  return { coordinateDim = 2, nodeData = nodes, cellData = {{ cellType = 'quad4', cellList = cells }} }
end
function makeEmpty()
  return { coordinateDim = 2, nodeData = {}, cellData = {} }
end
)")
                               .arg(n);
    if (!env->runScriptStr(script, QString(), error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return *env;
}

template <class Mesh>
std::unique_ptr<Mesh> load(const char* maker = "makeDef")
{
    LuaEnv& env = lua();
    LuaStackBalancer balancer(&env);
    lua_getglobal(env.state(), maker);
    lua_call(env.state(), 0, 1);
    LuaTable def(&env, lua_absindex(env.state(), -1));
    auto mesh = std::make_unique<Mesh>(nullptr, QStringLiteral("m"), QString(), logger());
    if (!mesh->loadPrivateData(def))
        return nullptr;
    return mesh;
}

template <class Mesh>
void loadBenchmark(benchmark::State& state, bool topology)
{
    lua();
    for (auto _ : state) {
        std::unique_ptr<Mesh> mesh = load<Mesh>();
        if (!mesh || mesh->numCells() != n * n) {
            state.SkipWithError("load failed");
            return;
        }
        if (topology && !mesh->topology(true)) {
            state.SkipWithError("no topology");
            return;
        }
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
}

void BM_LoadPlainMesh(benchmark::State& s) { loadBenchmark<OvpOrvaElementMeshBase<OvSingleVector>>(s, false); }
void BM_LoadEnrichedMesh(benchmark::State& s) { loadBenchmark<EfemOrvaMesh>(s, false); }
void BM_LoadAndTopologyPlainMesh(benchmark::State& s)
{
    loadBenchmark<OvpOrvaElementMeshBase<OvSingleVector>>(s, true);
}
void BM_LoadAndTopologyEnrichedMesh(benchmark::State& s) { loadBenchmark<EfemOrvaMesh>(s, true); }

// state.range(0) sub-elements, two triangles per element in turn;
// state.range(1) Gauss attributes.
void BM_AddSubElements(benchmark::State& state)
{
    std::unique_ptr<EfemOrvaMesh> mesh = load<EfemOrvaMesh>();
    for (int g = 0; g < state.range(1); ++g) {
        auto* info = new OvValueInfo(QStringLiteral("g%1").arg(g), QString(), Unit(), OV_VK_GAUSS_ATTRIBUTE,
                                     OV_DIM_SCALAR, 1, 1);
        if (!mesh->addGaussAttributeSet(info)) {
            delete info;
            state.SkipWithError("no Gauss attribute");
            return;
        }
    }
    const arma::mat lower = {{-1, 1, 1}, {-1, -1, 1}};
    const int count = int(state.range(0));
    for (auto _ : state) {
        for (int k = 0; k < count; ++k)
            mesh->addSubElement(mesh->element(k / 2 % mesh->numCells()), new EfemSubElement(OV_TRI3, false, lower), 0);
        state.PauseTiming();
        mesh->clearEnrichedData();
        state.ResumeTiming();
    }
    state.counters["per sub-element"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// state.range(0): 0 plain, 1 with 10^3 elements in two halves, 2 those
// split along a fracture (none given: the split finds no crack).
void BM_Copy(benchmark::State& state)
{
    std::unique_ptr<EfemOrvaMesh> source = load<EfemOrvaMesh>();
    if (!source) {
        state.SkipWithError("load failed");
        return;
    }
    if (state.range(0) > 0)
        for (int e = 0; e < 1000; ++e) {
            EfemElement* element = source->element(e * 97 % source->numCells());
            source->addSubElement(element, new EfemSubElement(OV_QUAD4, false, {{-1, 0, 0, -1}, {-1, -1, 1, 1}}), 0);
            source->addSubElement(element, new EfemSubElement(OV_QUAD4, false, {{0, 1, 1, 0}, {-1, -1, 1, 1}}), 0);
        }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<OvpOrvaElementMeshBase<OvSingleVector>> target =
            load<OvpOrvaElementMeshBase<OvSingleVector>>("makeEmpty");
        state.ResumeTiming();
        if (!target || !EfemMeshCopier(source.get(), target.get(), nullptr, logger()).copyAll(state.range(0) == 2)) {
            state.SkipWithError("copy failed");
            return;
        }
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
}

}  // namespace

// Tangent and update at one 2D point of each law.
void BM_FractureLawCall(benchmark::State& state)
{
    EfemFractureProperties p;
    p.gap = 1e-3;
    p.kn = 1e6;
    p.ks = 1e5;
    p.cohesion = 10.0;
    p.friction = 0.46;
    p.cutOff = 20.0;
    p.energy = 0.1;
    const int law = int(state.range(0));
    const arma::mat R = arma::eye(2, 2);
    arma::mat Dl(2, 2), Dg(2, 2);
    arma::vec t(2), tg(2);
    const arma::vec w0 = {0, 0}, t0 = law == 1 ? arma::vec{0, 50} : arma::vec{0, -100};
    const arma::vec w = law == 0 ? arma::vec{1e-5, -1e-5} : law == 1 ? arma::vec{1e-5, 5e-4} : arma::vec{1e-3, 0};
    bool yielded = false;
    for (auto _ : state) {
        if (law == 2) {
            EfemFractureLaw::naturalTangent(p, false, w, t0, R, Dl, Dg);
            EfemFractureLaw::naturalReturn(p, false, t0, Dl, w, w0, R, t, tg, yielded);
        } else {
            EfemFractureLaw::cohesiveTangent(p, 100.0, false, w, t0, R, Dl, Dg);
            EfemFractureLaw::cohesiveReturn(p, 100.0, false, t0, Dl, w, w0, R, t, tg);
        }
        benchmark::DoNotOptimize(tg.memptr());
    }
}

BENCHMARK(BM_FractureLawCall)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlainMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEnrichedMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndTopologyPlainMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndTopologyEnrichedMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSubElements)->Args({1000, 0})->Args({10000, 0})->Args({10000, 3})->Unit(benchmark::kMillisecond);
