// The fracture pre-processing's scaling: the 3D adjacency tables of 10^6
// hex8 against the mesh topology build of the same mesh (within 3 times,
// and within 10 s); cutting crossing fractures and registering the crack
// paths for 10^3 fractures against 10^2 (the larger within 15 times: the
// fractures lie at constant density, so each crosses about one other and a
// sweep over segment boxes stays linear); the geometric 3D pre-processing
// of one planar crack through N = 10^3 and 10^4 cut hex8 (growth no faster
// than N log N: the larger within 13.3 times). Run by hand.

#include "benchmarks/EfemBenchmarkLua.h"
#include "mesh/EfemOrvaMesh.h"
#include "tools/EfemPre.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCellMeshTopology.h"
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

const OvLogCategory& logger()
{
    static const OvLogCategory category(QStringLiteral("benchmark.efem.pre"));
    return category;
}

// makeGrid(m) and makeHex(m), m x m x m unit hex8 from the origin.
LuaEnv& lua()
{
    static LuaEnv* env = efemBenchmarkLua(QString(efemMakeGridScript) + QStringLiteral(R"(
function makeHex(m)
  local function id(i, j, k) return (k * (m + 1) + j) * (m + 1) + i + 1 end
  local ns, cs = {}, {}
  for k = 0, m do for j = 0, m do for i = 0, m do ns[#ns + 1] = {i, j, k} end end end
  for k = 0, m - 1 do for j = 0, m - 1 do for i = 0, m - 1 do
    cs[#cs + 1] = {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                   id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)}
  end end end
  return { coordinateDim = 3, nodeData = ns, cellData = {{ cellType = 'hex8', cellList = cs }} }
end

-- m x m unit hex8 in one layer, cut through by the plane z = 0.4 on their
-- vertical edges (codes 5 .. 8), corners counter-clockwise about +z.
function makeCutSlab(m)
  local function id(i, j, k) return (k * (m + 1) + j) * (m + 1) + i + 1 end
  local function pid(i, j) return j * (m + 1) + i + 1 end
  local ns, cs, ps, rs = {}, {}, {}, {}
  for k = 0, 1 do for j = 0, m do for i = 0, m do ns[#ns + 1] = {i, j, k} end end end
  for j = 0, m do for i = 0, m do ps[#ps + 1] = {i, j, 0.4} end end
  for j = 0, m - 1 do for i = 0, m - 1 do
    cs[#cs + 1] = {id(i, j, 0), id(i + 1, j, 0), id(i + 1, j + 1, 0), id(i, j + 1, 0),
                   id(i, j, 1), id(i + 1, j, 1), id(i + 1, j + 1, 1), id(i, j + 1, 1)}
    rs[#rs + 1] = {#cs, 1, 0, 5, pid(i, j), 6, pid(i + 1, j), 7, pid(i + 1, j + 1), 8, pid(i, j + 1)}
  end end
  return { coordinateDim = 3, useGhostNodes = true, nodeData = ns, cellData = {{ cellType = 'hex8', cellList = cs }},
           naturalFractures = {{ {0, 0, 0.4}, {m, m, 0.4}, 'NaturalFrac', 'Closed' }}, fractureData = { ps, rs } }
end
)"));
    return *env;
}

std::unique_ptr<EfemOrvaMesh> loadMesh(const char* maker, int side)
{
    std::unique_ptr<EfemOrvaMesh> mesh = efemLoadDefinition<EfemOrvaMesh>(lua(), maker, {side}, logger());
    // The definition of 10^6 cells is garbage once loaded.
    lua_gc(lua().state(), LUA_GCCOLLECT, 0);
    return mesh;
}

// 100^3 hex8, loaded once for both benchmarks.
EfemOrvaMesh* hexMesh()
{
    static std::unique_ptr<EfemOrvaMesh> mesh = loadMesh("makeHex", 100);
    return mesh.get();
}

void BM_Topology(benchmark::State& state)
{
    EfemOrvaMesh* mesh = hexMesh();
    if (!mesh) {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state) {
        mesh->clearTopology();
        if (!mesh->topology(true)) {
            state.SkipWithError("no topology");
            return;
        }
    }
}

// One run: the mesh's tables only grow.
void BM_BuildAdjacency3D(benchmark::State& state)
{
    EfemOrvaMesh* mesh = hexMesh();
    if (!mesh) {
        state.SkipWithError("load failed");
        return;
    }
    EfemPre pre(mesh, EfemSolverOptions(), nullptr, {}, logger());
    for (auto _ : state)
        pre.buildAdjacency3D(mesh);
    state.counters["cells"] = mesh->numCells();
}

// state.range(0) fractures of three cells, half along x and half along y,
// spread over a grid of side 2 sqrt(n) + 4; fresh mesh per run.
// state.range(1): 0 times the cutting, 1 the crack-path registration after it.
void BM_Crossings(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int side = int(2 * std::sqrt(double(count))) + 4;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<EfemOrvaMesh> mesh = loadMesh("makeGrid", side);
        if (!mesh) {
            state.SkipWithError("load failed");
            return;
        }
        unsigned seed = 12345u;
        const auto next = [&seed](int range) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) % unsigned(range));
        };
        for (int f = 0; f < count; ++f) {
            const double a = next(side - 4) + 0.5 + 0.01 * next(40), b = next(side - 4) + 0.3 + 0.01 * next(40);
            std::vector<double> ends =
                f % 2 ? std::vector<double>{a, b, a + 3, b} : std::vector<double>{b, a, b, a + 3};
            mesh->addNaturalFracture(new EfemFracture(2, 2, ends));
        }
        EfemPre pre(mesh.get(), EfemSolverOptions(), nullptr, {}, logger());
        bool ok = pre.linesToFracPath(mesh.get());
        if (state.range(1) == 0) {
            state.ResumeTiming();
            ok = ok && pre.splitCrossingFractures(mesh.get());
            state.PauseTiming();
        } else {
            ok = ok && pre.prepareFractures2D(mesh.get(), {}) && pre.createPathGhostNodes(mesh.get());
            state.ResumeTiming();
            ok = ok && pre.registerCrackPaths(mesh.get(), {});
            state.PauseTiming();
        }
        if (!ok) {
            state.SkipWithError("pre-processing failed");
            return;
        }
        state.counters["fractures after cutting"] = mesh->naturalFractures().size();
        mesh.reset();
        state.ResumeTiming();
    }
}

// The geometric steps of the 3D pre-processing of a crack through
// state.range(0)^2 cut cells: crack paths, enriched elements, ghost nodes,
// adjacency, connectivity and sub-elements (TetGen per cell); the levels
// after them need a model's state variables. Fresh mesh per run.
void BM_PlanarCrack3D(benchmark::State& state)
{
    const int side = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<EfemOrvaMesh> mesh = loadMesh("makeCutSlab", side);
        if (!mesh) {
            state.SkipWithError("load failed");
            return;
        }
        EfemPre pre(mesh.get(), EfemSolverOptions(), nullptr, {}, logger());
        state.ResumeTiming();
        EfemOrvaMesh* m = mesh.get();
        const bool ok = pre.linesToFracPath(m) && pre.collectEnrichedElements(m) && pre.createCrackGhostNodes(m) &&
                        pre.buildAdjacency3D(m) && pre.setFractureConnectivity(m) && pre.createSubElements3D(m);
        state.PauseTiming();
        if (!ok) {
            state.SkipWithError("pre-processing failed");
            return;
        }
        state.counters["cut cells"] = mesh->numFracturedElements();
        mesh.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_PlanarCrack3D)->Arg(32)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Topology)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAdjacency3D)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crossings)
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
