// Loading a 100 x 100 x 100 hex8 element mesh (10^6 cells, 1 030 301 nodes)
// from a prepared Lua table and from row functions, against a bare loop that
// reads every number of the same tables; the memory the load adds per cell;
// and a save and restore of the loaded mesh into itself. Run by hand.

#include "OvpCellMeshBase.h"

#include "dump/OvStateDump.h"
#include "log/OvLogCategory.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const int n = 100;
const qint64 numCells = qint64(n) * n * n;
const qint64 numNodes = qint64(n + 1) * (n + 1) * (n + 1);

const OvLogCategory& logger()
{
    static const OvLogCategory category(QStringLiteral("benchmark.orvaMesh"));
    return category;
}

// Resident bytes of the process.
qint64 residentBytes()
{
    long pages = 0;
    long resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return qint64(resident) * sysconf(_SC_PAGESIZE);
}

// The Lua state with the prepared tables `nodes` and `cells`, and
// `makeDef(functions)`, a fresh definition over them (the loader clears the
// bulk keys of the table it reads).
LuaEnv& lua()
{
    static LuaEnv* env = nullptr;
    if (env)
        return *env;
    env = new LuaEnv;
    env->newState();
    QString error;
    const QString script = QStringLiteral(R"(
local n = %1
local floor = math.floor
local function id(i, j, k) return (k * (n + 1) + j) * (n + 1) + i + 1 end
nodes, cells = {}, {}
for k = 0, n do for j = 0, n do for i = 0, n do nodes[#nodes + 1] = {i, j, k} end end end
for k = 0, n - 1 do for j = 0, n - 1 do for i = 0, n - 1 do
  cells[#cells + 1] = {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                       id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)}
end end end
local function nodeRow(r)
  if r == nil then return #nodes end
  local m = r - 1
  return {m % (n + 1), floor(m / (n + 1)) % (n + 1), floor(m / ((n + 1) * (n + 1)))}
end
local function cellRow(r)
  if r == nil then return n * n * n end
  local m = r - 1
  local i, j, k = m % n, floor(m / n) % n, floor(m / (n * n))
  return {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
          id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)}
end
function makeDef(functions)
  return { coordinateDim = 3, nodeData = functions and nodeRow or nodes,
           cellData = {{ cellType = 'hex8', cellList = functions and cellRow or cells }} }
end
)")
                               .arg(n);
    if (!env->runScriptStr(script, QString(), error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return *env;
}

using Mesh = OvpOrvaElementMeshBase<OvSingleVector>;

// A new mesh loaded from makeDef(functions); null on failure.
std::unique_ptr<Mesh> load(bool functions)
{
    LuaEnv& env = lua();
    LuaStackBalancer balancer(&env);
    lua_getglobal(env.state(), "makeDef");
    lua_pushboolean(env.state(), functions);
    lua_call(env.state(), 1, 1);
    LuaTable def(&env, lua_absindex(env.state(), -1));
    auto mesh = std::make_unique<Mesh>(nullptr, QStringLiteral("m"), QString(), logger());
    if (!mesh->loadPrivateData(def))
        return nullptr;
    return mesh;
}

void loadBenchmark(benchmark::State& state, bool functions)
{
    lua();
    for (auto _ : state) {
        std::unique_ptr<Mesh> mesh = load(functions);
        if (!mesh || mesh->numCells() != numCells) {
            state.SkipWithError("load failed");
            return;
        }
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.counters["cells/s"] = benchmark::Counter(double(numCells), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadFromTable(benchmark::State& state) { loadBenchmark(state, false); }
void BM_LoadFromRowFunctions(benchmark::State& state) { loadBenchmark(state, true); }

// Every number of the prepared tables, read the way the loader reads rows.
void BM_BareReadOfTheTables(benchmark::State& state)
{
    lua_State* L = lua().state();
    for (auto _ : state) {
        double sum = 0;
        for (const char* name : {"nodes", "cells"}) {
            lua_getglobal(L, name);
            const int list = lua_absindex(L, -1);
            const int width = name[0] == 'n' ? 3 : 8;
            const int rows = int(lua_rawlen(L, list));
            for (int r = 1; r <= rows; ++r) {
                lua_rawgeti(L, list, r);
                for (int k = 1; k <= width; ++k) {
                    lua_rawgeti(L, -1, k);
                    sum += lua_tonumber(L, -1);
                    lua_pop(L, 1);
                }
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The resident memory a table load adds, per cell, once the tables exist.
void BM_MemoryGrowthPerCell(benchmark::State& state)
{
    lua();
    qint64 growth = 0;
    quint64 reported = 0;
    for (auto _ : state) {
        const qint64 before = residentBytes();
        std::unique_ptr<Mesh> mesh = load(false);
        growth = residentBytes() - before;
        reported = mesh ? mesh->cellMemory() : 0;
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.counters["bytes/cell"] = double(growth) / double(numCells);
    state.counters["target bytes/cell"] = (80.0 * double(numCells) + 26.0 * double(numNodes)) / double(numCells);
    state.counters["cellMemory/cell"] = double(reported) / double(numCells);
}

// Save into a memory dump and restore into the same mesh.
void BM_SaveAndRestore(benchmark::State& state)
{
    std::unique_ptr<Mesh> mesh = load(false);
    if (!mesh) {
        state.SkipWithError("load failed");
        return;
    }
    OvStateDump dump(nullptr);
    dump.setMode(OvDumpMemory);
    dump.setSaveAndRestoreSupport(true);
    if (dump.addGroupItem(mesh.get(), -1) != 0 || !dump.init()) {
        state.SkipWithError("dump set-up failed");
        return;
    }
    const quint64 generation = mesh->cellGeneration();
    for (auto _ : state) {
        if (!dump.save() || !dump.load()) {
            state.SkipWithError("save or restore failed");
            return;
        }
    }
    // A restore into the same mesh keeps its cell objects.
    if (mesh->cellGeneration() != generation)
        state.SkipWithError("the restore replaced cells");
}

BENCHMARK(BM_BareReadOfTheTables)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadFromTable)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadFromRowFunctions)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemoryGrowthPerCell)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveAndRestore)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
