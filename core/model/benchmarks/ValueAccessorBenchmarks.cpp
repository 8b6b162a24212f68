// Reads as they run in every assembly loop: a plain accessor against a raw
// array, a converting accessor (m -> mm) against UnitConverter::convert one
// value at a time, and 1 against 8 worker threads reading one converting
// accessor or one default-only storage (false sharing or a lock would show
// as less than 8x). Heap allocations inside the timed loops are counted;
// the target is none.

#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSet.h"

#include "log/OvLogCategory.h"
#include "thread/OvThreadManager.h"
#include "thread/OvThreadTask.h"

#include "unit/UnitConverter.h"

#include "testsupport/OvAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int N = 10000000;
constexpr int Workers = 8;

// Value objects size their per-thread tables when built: the manager first.
OvThreadManager& threads()
{
    static OvThreadManager manager(nullptr, QVariant(Workers));
    return manager;
}

// Built on first use and kept until exit, so it outlives the accessors that the benchmarks create
// with it.
OvLogCategory& logger()
{
    static OvLogCategory category(QStringLiteral("bench.values"));
    return category;
}

std::unique_ptr<OvValueSet> makeSet(OvAllocMode mode, int n, bool fill)
{
    // Called only for its side effect: it constructs the manager, if that has not happened yet,
    // before the value set exists.
    threads();
    auto* info = new OvValueInfo(QStringLiteral("x"), QString(), Unit(QStringLiteral("m")), OV_VK_NODE_ATTRIBUTE,
                                 OV_DIM_SCALAR, 1, 1);
    info->setAllocMode(mode);
    std::unique_ptr<OvValueSet> set(new OvValueSet(info, nullptr, nullptr));
    set->init(n, false);
    // Without fill nothing is written, so the entries keep the definition's default.
    if (fill) {
        std::unique_ptr<OvValueAccessor> a(set->accessor(Unit(), logger(), nullptr));
        // The values repeat every 1000 entries, from 0 to 0.999, the same pattern as in the raw
        // arrays below, so the loops sum the same numbers.
        for (int i = 0; i < n; ++i)
            a->setScalarValue(i, 0.001 * (i % 1000));
    }
    return set;
}

// Needs a count taken right before the timed loop, after the set and accessor are built. The
// counter is the total over all iterations, not a figure per iteration.
void report(benchmark::State& state, long before, long items)
{
    state.SetItemsProcessed(items);
    state.counters["allocs"] = double(OvAllocationCount() - before);
}

// The baseline for the plain accessor: the same values and the same sum, without a call per value.
void BM_RawArray(benchmark::State& state)
{
    std::vector<double> values(N);
    for (int i = 0; i < N; ++i)
        values[i] = 0.001 * (i % 1000);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < N; ++i) {
            // Passing the address out makes the compiler assume that memory may have changed, so
            // it has to load each element in turn and cannot vectorise the sum.
            benchmark::DoNotOptimize(values.data() + i);
            sum += values[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_RawArray)->Unit(benchmark::kMillisecond);

// Set, fill and accessor are made before the allocation count is read, so they show neither in the
// time nor in allocs.
void BM_PlainAccessor(benchmark::State& state)
{
    auto set = makeSet(OV_ALLOC_FULL, N, true);
    std::unique_ptr<OvValueAccessor> a(set->accessor(Unit(), logger(), nullptr));
    const long before = OvAllocationCount();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < N; ++i)
            sum += *a->valueAt(i, nullptr);
        benchmark::DoNotOptimize(sum);
    }
    report(state, before, state.iterations() * N);
}
BENCHMARK(BM_PlainAccessor)->Unit(benchmark::kMillisecond);

// The baseline for the converting accessor: one converter built up front and one convert call per
// value, so entry 500 turns 0.5 m into 500 mm.
void BM_ConverterOneByOne(benchmark::State& state)
{
    std::vector<double> values(N);
    for (int i = 0; i < N; ++i)
        values[i] = 0.001 * (i % 1000);
    UnitConverter converter(Unit(QStringLiteral("m")), Unit(QStringLiteral("mm")));
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < N; ++i)
            sum += converter.convert(values[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_ConverterOneByOne)->Unit(benchmark::kMillisecond);

// Differs from the plain accessor benchmark only in the requested unit, so the gap between the two
// is the cost of converting on read.
void BM_ConvertingAccessor(benchmark::State& state)
{
    auto set = makeSet(OV_ALLOC_FULL, N, true);
    std::unique_ptr<OvValueAccessor> a(set->accessor(Unit(QStringLiteral("mm")), logger(), nullptr));
    const long before = OvAllocationCount();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < N; ++i)
            sum += *a->valueAt(i, nullptr);
        benchmark::DoNotOptimize(sum);
    }
    report(state, before, state.iterations() * N);
}
BENCHMARK(BM_ConvertingAccessor)->Unit(benchmark::kMillisecond);

// Sums the first N / Workers entries, 1250000 of them, whichever worker runs it. The accessor is
// borrowed and must live until runTasks has returned; the sum is local, so the task itself writes
// nothing that workers share.
class ReadTask : public OvThreadTask
{
public:
    explicit ReadTask(const OvValueAccessor* a) : _a(a) {}
    OvThreadTaskResult run(const OvThread*) override
    {
        double sum = 0;
        for (int i = 0; i < N / Workers; ++i)
            sum += *_a->valueAt(i, nullptr);
        benchmark::DoNotOptimize(sum);
        return OvTaskSuccess;
    }

private:
    const OvValueAccessor* _a;
};

// Every worker reads N / 8 values: 8 workers should take about the time of 1.
void threadedReads(benchmark::State& state, OvAllocMode mode, const char* unit)
{
    const int n = int(state.range(0));
    // The set has exactly as many entries as one task reads. In automatic mode it is left
    // unfilled, which keeps the storage default-only.
    auto set = makeSet(mode, N / Workers, mode != OV_ALLOC_AUTO);
    std::unique_ptr<OvValueAccessor> a(set->accessor(Unit(QString::fromLatin1(unit)), logger(), nullptr));
    const long before = OvAllocationCount();
    long tasks = 0;
    for (auto _ : state) {
        // Worker ids start at 1, and each worker gets one task over the same entries.
        for (int w = 1; w <= n; ++w)
            threads().addTask(new ReadTask(a.get()), w);
        threads().runTasks(-1);
        // The work grows with n: one iteration reads 1250000 values with 1 worker and 10000000
        // with 8. Ideal scaling therefore shows as equal time and an eightfold item rate.
        tasks += n;
    }
    // Task objects and queue nodes count in allocs here.
    report(state, before, tasks * (N / Workers));
}

void BM_ThreadsConvertingAccessor(benchmark::State& state)
{
    threadedReads(state, OV_ALLOC_FULL, "mm");
}
// Real time, because the reads run on the workers while the benchmark's thread is not the one
// doing them.
BENCHMARK(BM_ThreadsConvertingAccessor)->Arg(1)->Arg(Workers)->UseRealTime()->Unit(benchmark::kMillisecond);

// The workers read entries that were never written, so this times the path for defaults instead of
// an array of values.
void BM_ThreadsDefaultOnly(benchmark::State& state)
{
    threadedReads(state, OV_ALLOC_AUTO, "");
}
BENCHMARK(BM_ThreadsDefaultOnly)->Arg(1)->Arg(Workers)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
