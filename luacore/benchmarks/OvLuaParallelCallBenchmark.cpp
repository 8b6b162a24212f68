// parallelCall with 10^4 trivial tasks: time and allocations per task (the
// allocation counter replaces operator new of this program).

#include "OvLuaParallelBenchSetup.h"
#include "testsupport/OvAllocationCounter.h"

static void ParallelCallTrivialTasks(benchmark::State& state)
{
    static Setup* s = new Setup(false);  // workers keep running until the process ends
    const int tasks = 10000;
    long allocations = 0;
    for (auto _ : state) {
        const long before = OvAllocationCount();
        if (!s->run(state, "assert(parallelCall('noop', 8, 10000))"))
            break;
        allocations += OvAllocationCount() - before;
    }
    state.SetItemsProcessed(state.iterations() * tasks);
    state.counters["allocs/task"] = double(allocations) / double(state.iterations() * tasks);
}
BENCHMARK(ParallelCallTrivialTasks)->Unit(benchmark::kMillisecond)->UseRealTime();
