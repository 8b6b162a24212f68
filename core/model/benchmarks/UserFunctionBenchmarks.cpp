// A Lua node function of three parameters (time, coordinate, a node
// attribute) evaluated over 10^6 nodes, on 1 and on N worker threads that
// split the nodes (N workers should take about 1/N of the time of one).
// Heap allocations inside the timed loops are counted; the target is none
// besides the task objects.

#include "../../mesh/tests/OvTestMesh.h"

#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvUserFunction.h"
#include "model/OvUserFunctionEvaluator.h"

#include "log/OvLogCategory.h"
#include "thread/OvThreadManager.h"
#include "thread/OvThreadTask.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaFunction.h"

#include "testsupport/OvAllocationCounter.h"

#include <lauxlib.h>
#include <lua.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int N = 1000000;
constexpr int Workers = 8;

// Holds what the timed loop reads. Members are constructed in declaration order: the thread
// manager comes first, and the evaluator follows the simulation and mesh it is bound to, so it is
// also destroyed before them.
struct Fixture
{
    Fixture() : threads(nullptr, QVariant(Workers)), envs(Workers + 1), mesh(2)
    {
        // A grid of 1000 by 1000 nodes, 0.001 apart: node 2500 lies at (0.5, 0.002).
        for (int i = 0; i < N; ++i)
            mesh.addNode(0.001 * (i % 1000), 0.001 * (i / 1000));
        auto* h = new OvValueInfo("h", "head", Unit("m", false), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
        h->setAllocMode(OV_ALLOC_FULL);
        mesh.addNodeValueSet(h, -1, -1);
        auto* out = new OvValueInfo("out", "result", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
        out->setAllocMode(OV_ALLOC_FULL);
        mesh.addNodeValueSet(out, -1, -1);

        function = new OvUserFunction("f", OV_NODE_FUNCTION);
        // A Lua state must not be run by several threads at once, so each id from 0 to Workers
        // gets its own state and its own copy of the function, hence Workers + 1 environments.
        for (int t = 0; t <= Workers; ++t) {
            LuaEnv& env = envs[size_t(t)];
            env.newState();
            luaL_loadstring(env.state(), "return function(t, x, h) return t + x[1] * x[2] + h end");
            // Running the chunk leaves the function it returns on top of the stack, at index -1,
            // where LuaFunction is pointed to it before the pop.
            lua_pcall(env.state(), 0, 1, 0);
            function->setLuaMethod(t, new LuaFunction(&env, -1, true));
            lua_pop(env.state(), 1);
        }
        function->addParameter("time", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
        function->addParameter("coordinate", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
        // Requested in mm while the value set h is declared in m.
        function->addParameter("h", Unit("mm", false), -1, 0, OV_INTERP_DEFAULT, QVariant());
        sim.modelData()->addUserFunction(function);
        evaluator.reset(new OvUserFunctionEvaluator(function));
        QString err;
        evaluator->bind(mesh.nodeValueInfo("out", -1), &sim, &mesh, logger, err);
    }

    OvThreadManager threads;
    std::vector<LuaEnv> envs;
    QVariantMap constants;
    QVariantMap options;
    OvSimulationData sim{nullptr, nullptr, constants, options};
    OvTestMesh mesh;
    OvUserFunction* function = nullptr;
    std::unique_ptr<OvUserFunctionEvaluator> evaluator;
    OvLogCategory logger{QStringLiteral("bench.userFunctions")};
};

// Built on the first call and then shared, so both worker counts run on the same nodes and
// evaluator.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

double evaluateRange(const OvUserFunctionEvaluator* e, int begin, int end)
{
    QString err;
    double sum = 0;
    for (int i = begin; i < end; ++i)
        sum += *e->evaluate(i, nullptr, -1, err);
    return sum;
}

class EvaluateTask : public OvThreadTask
{
public:
    EvaluateTask(const OvUserFunctionEvaluator* e, int begin, int end) : _e(e), _begin(begin), _end(end) {}
    OvThreadTaskResult run(const OvThread*) override
    {
        benchmark::DoNotOptimize(evaluateRange(_e, _begin, _end));
        return OvTaskSuccess;
    }

private:
    const OvUserFunctionEvaluator* _e;
    int _begin;
    int _end;
};

void BM_LuaNodeFunction(benchmark::State& state)
{
    Fixture& f = fixture();
    const int n = int(state.range(0));
    // Read after the fixture exists, which keeps its allocations out of the count.
    const long before = OvAllocationCount();
    for (auto _ : state) {
        // Ids start at 1. With n = 8, task 2 covers nodes 125000 up to 250000; the last task ends
        // at N, so a remainder of N / n would still be evaluated.
        for (int w = 1; w <= n; ++w)
            f.threads.addTask(new EvaluateTask(f.evaluator.get(), N / n * (w - 1), w == n ? N : N / n * w), w);
        f.threads.runTasks(-1);
    }
    state.SetItemsProcessed(state.iterations() * N);
    state.counters["allocs"] = double(OvAllocationCount() - before);
}
// Wall-clock time is what counts here, as the work runs on the workers and not on the benchmark's
// own thread.
BENCHMARK(BM_LuaNodeFunction)->Arg(1)->Arg(Workers)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
