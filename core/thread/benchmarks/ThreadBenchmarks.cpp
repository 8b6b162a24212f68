// Task-run latency of the thread manager and the throughput of an element
// loop that fills per-thread element matrices.

#include "log/OvLog.h"
#include "thread/OvTaskManager.h"
#include "thread/OvThread.h"
#include "utils/OvMatrixSet.h"

#include <qtaux/QtHardwareInfo.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<OvThreadManager> manager(int maxThreads)
{
    OvLogInit();  // the default rules keep extinfo off, as in a simulation
    // May be local, as the manager reads the record in its constructor and keeps no pointer to it.
    QtHardwareInfo hw;
    QtGetHardwareInfo(hw);
    return std::make_unique<OvThreadManager>(&hw, QVariant(maxThreads));
}

class EmptyTask : public OvThreadTask
{
public:
    OvThreadTaskResult run(const OvThread*) override { return OvTaskSuccess; }
};

// Fills one dense 24 x 24 element matrix per index of its block.
class ElementTask : public OvThreadTask
{
public:
    ElementTask(OvMatrixSet* set, int first, int last) : _set(set), _first(first), _last(last) {}
    OvThreadTaskResult run(const OvThread* thread) override
    {
        for (int e = _first; e <= _last; ++e) {
            // Polls at multiples of 1024 only, which keeps the atomic reads out of the measured
            // cost.
            if ((e & 1023) == 0 && thread->cancelPending())
                return OvTaskCanceled;
            _set->prepareSet(24);
            arma::Mat<double>& k = _set->useMatrix(0, true, true);
            // Armadillo stores matrices by column, so the row index runs in the inner loop.
            for (arma::uword j = 0; j < 24; ++j)
                for (arma::uword i = 0; i < 24; ++i)
                    k(i, j) = double(e) * 1e-6 + double(i + j);
            benchmark::DoNotOptimize(k.memptr());
        }
        return OvTaskSuccess;
    }

private:
    OvMatrixSet* _set;
    int _first;
    int _last;
};

void BM_EmptyBatch(benchmark::State& state)
{
    const int tasks = static_cast<int>(state.range(0));
    auto tm = manager(8);
    // runTasks uses no more workers than there are unbound tasks, so it takes eight tasks to
    // create eight workers.
    for (int i = 0; i < 8; ++i)  // create the workers before timing
        tm->addTask(new EmptyTask, 0);
    tm->runTasks(8);
    for (auto _ : state) {
        for (int i = 0; i < tasks; ++i)
            tm->addTask(new EmptyTask, 0);
        // The batch size limits the workers here too: a batch of one task wakes one worker, not
        // eight.
        benchmark::DoNotOptimize(tm->runTasks(8));
    }
}
BENCHMARK(BM_EmptyBatch)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ElementLoop(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    constexpr int numElements = 1000000;
    auto tm = manager(workers);
    OvMatrixSet set(3, {QStringLiteral("K matrix"), QStringLiteral("C matrix"), QStringLiteral("M matrix")});
    set.init(24, 1, 0);
    // Both ends of a block are inclusive, as ElementTask expects: four workers get 0 to 249999,
    // 250000 to 499999 and so on.
    const auto blocks = OvTaskManager::sequentialBlocks(numElements, workers);
    for (auto _ : state) {
        for (const auto& b : blocks)
            tm->addTask(new ElementTask(&set, b.first, b.second), 0);
        benchmark::DoNotOptimize(tm->runTasks(workers));
    }
    // Counts elements, not tasks, so the rates for different numbers of workers compare directly.
    state.SetItemsProcessed(state.iterations() * numElements);
}
// The work is done in other threads, so the processor time of the benchmark thread would not show
// it; real time does.
BENCHMARK(BM_ElementLoop)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
