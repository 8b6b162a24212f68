// Adding sub-elements one by one (amortised constant time per point: the
// time per sub-element must not grow with their number), and loading a
// 316 x 316 quad4 mesh (about 10^5 cells) as an enriched mesh against the
// same mesh as "OrvaMesh.elem", with the topology of each. Run by hand.

#include "mesh/EfemOrvaMesh.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCellMeshTopology.h"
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
)")
                               .arg(n);
    if (!env->runScriptStr(script, QString(), error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return *env;
}

template <class Mesh>
std::unique_ptr<Mesh> load()
{
    LuaEnv& env = lua();
    LuaStackBalancer balancer(&env);
    lua_getglobal(env.state(), "makeDef");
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

// state.range(0) sub-elements, two triangles per element in turn.
void BM_AddSubElements(benchmark::State& state)
{
    std::unique_ptr<EfemOrvaMesh> mesh = load<EfemOrvaMesh>();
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

}  // namespace

BENCHMARK(BM_LoadPlainMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEnrichedMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndTopologyPlainMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndTopologyEnrichedMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSubElements)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
