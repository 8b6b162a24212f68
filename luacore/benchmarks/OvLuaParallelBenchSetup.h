#pragma once
// What the parallel-call benchmarks share: one simulation per process (the
// worker count is fixed per process) with 8 workers and prepared states,
// optionally holding a 1000 x 1000 quad4 mesh ("testMesh", as m) whose
// cells push element objects, as the mesh plugin's cells do.

#include <benchmark/benchmark.h>

#include <lauxlib.h>

#include <memory>
#include <vector>

#include "OvLuaElement.h"
#include "OvLuaElementMesh.h"
#include "OvLuaEnvironment.h"
#include "log/OvLogCategory.h"
#include "mesh/tests/OvTestMesh.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "thread/OvThreadManager.h"

namespace
{
OvLogCategory benchLogger("luacoreBench");

constexpr int numWorkers = 8;
constexpr int gridSide = 1000;  // 10^6 quad4 cells

// A cell that pushes its element object, as the mesh plugin's cells do.
class BenchCell : public OvTestCell
{
public:
    using OvTestCell::OvTestCell;
    void pushProxy(lua_State* L, const OvLogCategory& logger) override
    {
        OvLuaObject::pushNew(L, new OvLuaElement(this, logger));
    }
};

// The in-test mesh with the benchmark's cells in place of its own.
class BenchMesh : public OvTestMesh
{
public:
    BenchMesh() : OvTestMesh(2)
    {
        const int nodes = gridSide + 1;
        for (int j = 0; j < nodes; ++j)
            for (int i = 0; i < nodes; ++i)
                addNode(i, j);
        _cells.reserve(size_t(gridSide) * gridSide);
        for (int j = 0; j < gridSide; ++j)
            for (int i = 0; i < gridSide; ++i) {
                const int n = nodes * j + i;
                _cells.emplace_back(
                    new BenchCell(this, int(_cells.size()), OV_QUAD4, {n, n + 1, n + nodes + 1, n + nodes}));
            }
        _types[OV_QUAD4] = int(_cells.size());
    }
    void pushProxy(lua_State* L, const OvLogCategory& logger) override
    {
        OvLuaObject::pushNew(L, new OvLuaElementMesh(this, logger));
    }
    int numCells() const override { return int(_cells.size()); }
    int numActiveCells() const override { return int(_cells.size()); }
    OvCell* cell(int i) override { return _cells[size_t(i)].get(); }
    const OvCell* cell(int i) const override { return _cells[size_t(i)].get(); }
    const int* numCellTypes() const override { return _types; }
    const int* numActiveCellTypes() const override { return _types; }

private:
    std::vector<std::unique_ptr<BenchCell>> _cells;
    int _types[OV_NUM_CELL_TYPES] = {};
};

struct Setup
{
    explicit Setup(bool withMesh)
    {
        simulation = std::make_unique<OvSimulationData>(nullptr, nullptr, constants, options);
        simulation->setSimulationGlobalInfo("bench", "", QVariantMap(), QVariantMap{{"maxThreads", numWorkers}});
        simulation->init();
        manager.reset(simulation->threadManager());
        QList<LuaEnv*> workerEnvs;
        for (int i = 0; i < numWorkers; ++i) {
            workers.emplace_back(std::make_unique<AutoLuaEnv>());
            workerEnvs << workers.back().get();
        }
        manager->setWorkerThreadLuaEnv(&main, workerEnvs);
        if (withMesh)
            simulation->modelData()->addMesh(new BenchMesh);
        OvLuaPrepareEnvironment(&main, simulation.get(), benchLogger, true);
        for (LuaEnv* e : workerEnvs)
            OvLuaPrepareEnvironment(e, simulation.get(), benchLogger, false);
        const char* shared = "function noop(v) end "
                             "function visit(cells) local n = 0 for c in cells() do n = n + 1 end visited = n end";
        for (LuaEnv* e : QList<LuaEnv*>{&main} + workerEnvs)
            luaL_dostring(e->state(), shared);
        if (withMesh)
            luaL_dostring(main.state(), "m = modelData:mesh('testMesh')");
    }

    // Runs code in the main state; false (and the message) on a Lua error.
    bool run(benchmark::State& state, const char* code)
    {
        lua_State* L = main.state();
        if (luaL_dostring(L, code) == LUA_OK)
            return true;
        state.SkipWithError(lua_tostring(L, -1));
        lua_settop(L, 0);
        return false;
    }

    const QVariantMap constants, options;
    std::unique_ptr<OvSimulationData> simulation;
    std::unique_ptr<OvThreadManager> manager;
    AutoLuaEnv main;
    std::vector<std::unique_ptr<AutoLuaEnv>> workers;
};

}  // namespace

