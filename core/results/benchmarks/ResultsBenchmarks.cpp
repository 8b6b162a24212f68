// Monitored evaluation of a rule over a mesh of about 10^5 nodes: every node
// line and one interpolated line per cell centroid. Target: nothing
// allocated per line (the "allocations" counter stays at a few per
// evaluation, whatever the mesh size).

#include "OvTestMesh.h"

#include "log/OvLog.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "results/OvResultsData.h"
#include "results/OvResultsRule.h"
#include "testsupport/OvAllocationCounter.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void monitoredEvaluation(benchmark::State& state)
{
    OvLogInit();
    OvSetLogLevels({{"*", false}});
    const int side = int(state.range(0));
    QVariantMap constants, options;
    OvSimulationData sim(nullptr, nullptr, constants, options);
    auto* mesh = new OvTestMesh(2);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            mesh->addNode(i, j);
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i)
            mesh->addCell(OV_QUAD4, {j * side + i, j * side + i + 1, (j + 1) * side + i + 1, (j + 1) * side + i});
    auto* info = new OvValueInfo("u", "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 2, 1);
    info->setAllocMode(OV_ALLOC_FULL);
    mesh->addNodeValueSet(info, -1, -1);
    sim.modelData()->addMesh(mesh);

    AutoLuaEnv lua;
    QString error;
    lua.runScriptStr("t = {id = 'b', mesh = 'testMesh', nodeData = {'u'}, nodeEvalSet = {nodes = {'mesh'}, cells = "
                     "{'mesh'}}}",
                     QString(), error);
    LuaTable table = lua.getGlobal("t").value<LuaTable>();
    OvResultsData* data = sim.resultsData();
    OvResultsRule* rule = OvResultsRule::loadFromTable(table, true, &sim, data->logger(), data->logger());
    if (!rule || !data->addMonitorRule(rule)) {
        state.SkipWithError("rule not loaded");
        return;
    }
    data->enableMonitoring();
    rule->evalMonitoredData(data->logger());  // the index goes out once
    long allocations = 0;
    for (auto _ : state) {
        const long before = OvAllocationCount();
        rule->evalMonitoredData(data->logger());
        allocations = OvAllocationCount() - before;
    }
    state.counters["lines"] = double(rule->dataSrcSize(0));
    state.counters["allocations"] = double(allocations);
}

}  // namespace

BENCHMARK(monitoredEvaluation)->Arg(100)->Arg(317)->Unit(benchmark::kMillisecond);
