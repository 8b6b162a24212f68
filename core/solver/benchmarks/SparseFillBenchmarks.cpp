// Gathering and building of sparse matrices from several threads, against
// std::sort plus one compression pass and Armadillo's batch constructor.
// Default problem: 10^7 triplets over n = 10^6 lines, columns within 50 of
// the line, about 20% repeated positions; ORVA_BENCH_TRIPLETS overrides the count.

#include <benchmark/benchmark.h>

#include <QVariant>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "log/OvLog.h"
#include "solver/OvArmadilloSparseSolverMatrix.h"
#include "solver/OvCliquePattern.h"
#include "solver/OvRadixSort.h"
#include "solver/OvSparseMatrix.h"
#include "thread/OvThread.h"
#include "thread/OvThreadManager.h"
#include "thread/OvThreadTask.h"

namespace {

using Matrix = OvSparseMatrix<int, 1>;
using Triplet = OvSparseMatrixTripletData<1>;

constexpr int numLines = 1000000;
// The largest thread count that problem() has a cache place for; a benchmark argument above 8
// needs this raised.
constexpr int maxThreads = 8;

// Default level rules: the workers' extinfo messages stay off.
const bool logReady = (OvLogInit(), true);

quint64 tripletCount()
{
    // The count is read as a decimal number, and text that doesn't start with one gives 0.
    const char* text = std::getenv("ORVA_BENCH_TRIPLETS");
    return text ? std::strtoull(text, nullptr, 10) : 10000000ull;
}

// The same triplets twice, as shares and as a whole, so that no benchmark has to split or join
// them while it is timed.
struct Problem
{
    std::vector<std::vector<Triplet>> perThread;  // one share per worker
    std::vector<Triplet> all;
};

// Builds the triplets for a thread count on first use and keeps them until the program ends, so
// repeated runs don't pay for it. The count must lie between 1 and maxThreads: it is both an index
// into the cache and the divisor that deals out the shares.
const Problem& problem(int threads)
{
    static std::vector<std::unique_ptr<Problem>> cache(maxThreads + 1);
    if (!cache[threads]) {
        auto p = std::make_unique<Problem>();
        const quint64 count = tripletCount();
        // The fixed seed gives the same triplets in each run and for each thread count, so that
        // the timings can be compared.
        std::mt19937_64 gen(42);
        std::uniform_int_distribution<int> line(0, numLines - 1);
        std::uniform_int_distribution<int> offset(-50, 50);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        p->all.reserve(count);
        for (quint64 k = 0; k < count; ++k) {
            // About one triplet in five takes the position of an earlier one with a new value. The
            // first has no predecessor, hence the test of k.
            if (k > 0 && chance(gen) < 0.2) {
                const Triplet& earlier = p->all[std::uniform_int_distribution<quint64>(0, k - 1)(gen)];
                p->all.emplace_back(earlier.ptr(), earlier.index(), value(gen));
                continue;
            }
            const int r = line(gen);
            const int c = std::clamp(r + offset(gen), 0, numLines - 1);
            p->all.emplace_back(r, c, value(gen));
        }
        p->perThread.resize(threads);
        // Dealt out in turn, so the shares differ by one triplet at most; with 8 threads the first
        // worker gets triplets 0, 8, 16 and so on.
        for (quint64 k = 0; k < count; ++k)
            p->perThread[k % quint64(threads)].push_back(p->all[k]);
        cache[threads] = std::move(p);
    }
    return *cache[threads];
}

// Queues one task for each of the workers 1 to n and runs them. The body receives the worker's id,
// which starts at 1, so callers subtract 1 to index their shares. The callers' lambdas refer to
// local variables and the clock is read right afterwards, so they rely on the tasks being done
// when runTasks returns.
void runOnWorkers(OvThreadManager& manager, int n, const std::function<void(int)>& body)
{
    struct Task : OvThreadTask
    {
        explicit Task(const std::function<void(int)>& f) : body(f) {}
        OvThreadTaskResult run(const OvThread*) override
        {
            body(OvThreadManager::currentId());
            return OvTaskSuccess;
        }
        std::function<void(int)> body;
    };
    for (int worker = 1; worker <= n; ++worker)
        manager.addTask(new Task(body), worker);
    manager.runTasks(n);
}

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Args: threads, strategy, lowMemory.
void BM_GatherAndBuild(benchmark::State& state)
{
    const int threads = int(state.range(0));
    OvThreadManager manager(nullptr, QVariant(threads));
    const Problem& p = problem(threads);
    OvSparseMatrixOptions options(tripletList);
    // The argument is the enum value itself: 0 is concat_pCopySort and 1 is inplaceSort_merge.
    options.setTripletSortStrategy(OvSparseMatrixTripletBufferSortStrategy(state.range(1)));
    options.setLowMemory(state.range(2) != 0);
    // The manager already exists at this point, so the count is checked against its maximum.
    options.setNumThreads(threads);
    double gather = 0.0, build = 0.0;
    for (auto _ : state) {
        Matrix m(numLines, nullptr, options, false);
        // The clock starts after the matrix is constructed, so the two counters leave out
        // construction and destruction, which the benchmark's own time includes.
        const auto start = std::chrono::steady_clock::now();
        m.beginBatchInsert(p.all.size());
        runOnWorkers(manager, threads, [&](int id) {
            // Each worker reads just its own share, but different workers may add to the same
            // position, which the build then has to sum.
            for (const Triplet& t : p.perThread[id - 1])
                m.add(t.ptr(), t.index(), t.value());
        });
        gather += seconds(start);
        const auto mid = std::chrono::steady_clock::now();
        if (!m.endBatchInsert(false))
            state.SkipWithError("build failed");
        build += seconds(mid);
        benchmark::DoNotOptimize(m.values());
    }
    // kAvgIterations divides the summed seconds by the number of iterations.
    state.counters["gather_s"] = benchmark::Counter(gather, benchmark::Counter::kAvgIterations);
    state.counters["build_s"] = benchmark::Counter(build, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(qint64(state.iterations()) * qint64(p.all.size()));
}
// Real time is used because the work runs on the manager's threads, which the CPU time of the
// calling thread wouldn't show.
BENCHMARK(BM_GatherAndBuild)
    ->ArgsProduct({{1, 8}, {0, 1}, {0, 1}})
    ->ArgNames({"threads", "strategy", "lowMemory"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Baseline: std::sort by key and one pass that sums duplicates.
void BM_StdSortAndCompress(benchmark::State& state)
{
    const Problem& p = problem(1);
    for (auto _ : state) {
        // Sorting changes the array, so each iteration needs a fresh copy; making it is part of
        // the measured time.
        std::vector<Triplet> t = p.all;
        std::sort(t.begin(), t.end());
        std::vector<int> linePtr(numLines + 1, 0), indices;
        std::vector<double> values;
        indices.reserve(t.size());
        values.reserve(t.size());
        for (size_t k = 0; k < t.size(); ++k) {
            // After the sort, equal keys are neighbours, so comparing with the one before finds
            // each repeat. Keys (0,3), (0,3), (1,2) leave the indices 3, 2 and two values, the
            // first being a sum.
            if (k > 0 && t[k].key() == t[k - 1].key()) {
                values.back() += t[k].value();
                continue;
            }
            indices.push_back(t[k].index());
            values.push_back(t[k].value());
            ++linePtr[t[k].ptr() + 1];
        }
        for (int l = 0; l < numLines; ++l)
            linePtr[l + 1] += linePtr[l];
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(qint64(state.iterations()) * qint64(p.all.size()));
}
BENCHMARK(BM_StdSortAndCompress)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: Armadillo's batch constructor on the same locations and values.
void BM_ArmadilloBatchConstructor(benchmark::State& state)
{
    const Problem& p = problem(1);
    // Armadillo expects one column per value, with the row in the first entry and the column in
    // the second. The arrays are filled once, outside the timed loop.
    arma::umat locations(2, p.all.size());
    arma::vec values(p.all.size());
    for (size_t k = 0; k < p.all.size(); ++k) {
        locations(0, k) = arma::uword(p.all[k].ptr());
        locations(1, k) = arma::uword(p.all[k].index());
        values[k] = p.all[k].value();
    }
    for (auto _ : state) {
        // The first flag sums repeated locations, as the other builds do; the last two ask for
        // sorting and leave out the check for zeros.
        arma::sp_mat m(true, locations, values, numLines, numLines, true, false);
        benchmark::DoNotOptimize(m.values);
    }
    state.SetItemsProcessed(qint64(state.iterations()) * qint64(p.all.size()));
}
BENCHMARK(BM_ArmadilloBatchConstructor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Armadillo-backed matrix gathering from the workers.
void BM_ArmadilloMatrixGatherAndBuild(benchmark::State& state)
{
    const int threads = int(state.range(0));
    OvThreadManager manager(nullptr, QVariant(threads));
    const Problem& p = problem(threads);
    OvSparseMatrixOptions options(armadilloMatrix);
    options.setNumThreads(threads);
    for (auto _ : state) {
        // Construction, gathering and building all fall into the measured time here, since no
        // timer is paused.
        OvArmadilloSparseSolverMatrix m(numLines, numLines, options);
        m.beginBatchInsert(p.all.size());
        runOnWorkers(manager, threads, [&](int id) {
            for (const Triplet& t : p.perThread[id - 1])
                m.add(t.ptr(), t.index(), t.value());
        });
        if (!m.endBatchInsert(false))
            state.SkipWithError("build failed");
    }
    state.SetItemsProcessed(qint64(state.iterations()) * qint64(p.all.size()));
}
BENCHMARK(BM_ArmadilloMatrixGatherAndBuild)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RadixSortTriplets(benchmark::State& state)
{
    const Problem& p = problem(1);
    for (auto _ : state) {
        state.PauseTiming();
        // The sort works in place, so without a new copy later iterations would get sorted input.
        // Copying is kept out of the time.
        std::vector<Triplet> t = p.all;
        state.ResumeTiming();
        OvPLsdRadixSortTriplets<1>(t.data(), t.size(), numLines, nullptr, true, int(state.range(0)), 0);
        benchmark::DoNotOptimize(t.data());
    }
    state.SetItemsProcessed(qint64(state.iterations()) * qint64(p.all.size()));
}
BENCHMARK(BM_RadixSortTriplets)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Builds a matrix from the whole problem on the calling thread, for benchmarks that need a
// finished one. None of them should call it with the timer running.
std::unique_ptr<Matrix> builtMatrix()
{
    const Problem& p = problem(1);
    OvSparseMatrixOptions options(tripletList);
    auto m = std::make_unique<Matrix>(numLines, nullptr, options, false);
    m->beginBatchInsert(p.all.size());
    for (const Triplet& t : p.all)
        m->add(t.ptr(), t.index(), t.value());
    m->endBatchInsert(false);
    return m;
}

void BM_SpMV(benchmark::State& state)
{
    // Built once before the loop, because the product only reads the matrix.
    const auto m = builtMatrix();
    const arma::vec x(numLines, arma::fill::ones);
    arma::vec y;
    for (auto _ : state) {
        m->mul(x, y);
        benchmark::DoNotOptimize(y.memptr());
    }
    // values, indices and the read of x per stored entry
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(m->layoutSize()) * (8 + 4 + 8));
}
BENCHMARK(BM_SpMV)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg: percentage of fixed lines; arg 2: keep layout.
void BM_ClearLineAndColumnSet(benchmark::State& state)
{
    QList<int> fixed;
    // A share of 1 percent gives step 100 and 10,000 fixed lines, 20 percent gives step 5 and
    // 200,000 lines. The share must lie between 1 and 100, and is met exactly only if it divides
    // 100.
    const int step = int(100 / state.range(0));
    for (int i = 0; i < numLines; i += step)
        fixed.append(i);
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing changes the matrix, so each iteration starts from a newly built one, with the
        // timer paused.
        auto m = builtMatrix();
        state.ResumeTiming();
        m->clearLineAndColumnSet(fixed, true, state.range(1) != 0);
    }
}
BENCHMARK(BM_ClearLineAndColumnSet)
    ->ArgsProduct({{1, 20}, {0, 1}})
    ->ArgNames({"percent", "keepLayout"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The batch build of the stiffness pattern of a cube of n^3 hex8 cells, 3
// dofs a node (n = 30: 89,373 equations, 15.6 million adds), on the calling
// thread, from element adds in cell order or colour by colour (the eight
// parities of the cell's position, each colour a phase of the adds, as the
// coloured assembly adds them): into a new matrix (the full build), or
// again into one matrix after two builds, as the assembly of every
// iteration after the second does (the adds summed by their slots).
// Timed: endBatchInsert alone.
void BM_HexCubeBuild(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool colours = state.range(1) != 0;
    const bool again = state.range(2) != 0;
    const int nodes = n + 1;
    const int rows = 3 * nodes * nodes * nodes;
    std::vector<int> cells;
    // Two cells of one colour lie at least two apart in some direction and share no node, so
    // within a colour an entry gets adds from a single cell.
    for (int colour = 0; colour < (colours ? 8 : 1); ++colour)
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    if (!colours || (i % 2) + 2 * (j % 2) + 4 * (k % 2) == colour)
                        cells.push_back(i + n * (j + n * k));
    OvSparseMatrixOptions options(armadilloMatrix);
    options.setNumThreads(1);
    auto gather = [&](OvArmadilloSparseSolverMatrix& m) {
        // Each cell adds a full block of 24 x 24 = 576 entries, from 8 nodes with 3 equations
        // each.
        m.beginBatchInsert(quint64(cells.size()) * 576);
        int eq[24];
        for (size_t e = 0; e < cells.size(); ++e) {
            const int c = cells[e];
            // Cell numbers rise within a colour and drop only where the next begins: for n = 30
            // the first colour ends with cell 26068 and the second starts with cell 1. Eight
            // colours thus give seven calls here.
            if (colours && e > 0 && cells[e - 1] > c)  // a new colour
                m.endAddPhase();
            const int i = c % n, j = (c / n) % n, k = c / (n * n);
            for (int v = 0; v < 8; ++v) {
                // The three bits of v are the steps in x, y and z. For n = 30, cell 0 and v = 7
                // give node 1 + 31 * (1 + 31) = 993, hence equations 2979 to 2981.
                const int node = (i + (v & 1)) + nodes * ((j + ((v >> 1) & 1)) + nodes * (k + (v >> 2)));
                for (int d = 0; d < 3; ++d)
                    eq[3 * v + d] = 3 * node + d;
            }
            for (int a = 0; a < 24; ++a)
                for (int b = 0; b < 24; ++b)
                    m.add(eq[a], eq[b], 1.0 + 1e-3 * (a + b));
        }
    };
    auto m = std::make_unique<OvArmadilloSparseSolverMatrix>(rows, rows, options);
    // These two builds happen before the loop, so that the first timed one is already the third
    // into this matrix.
    for (int k = 0; again && k < 2; ++k) {
        gather(*m);
        m->endBatchInsert(false);
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!again)
            m = std::make_unique<OvArmadilloSparseSolverMatrix>(rows, rows, options);
        gather(*m);
        state.ResumeTiming();
        if (!m->endBatchInsert(false))
            state.SkipWithError("build failed");
    }
    state.SetItemsProcessed(qint64(state.iterations()) * qint64(cells.size()) * 576);
}
BENCHMARK(BM_HexCubeBuild)
    ->ArgsProduct({{30}, {0, 1}, {0, 1}})
    ->ArgNames({"n", "colours", "again"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole build of the same cube's matrix on the calling thread, colour
// by colour: gathered (the adds, then endBatchInsert) or on the elements'
// pattern (the cliques laid out, the adds summed in place, the entries no
// add reached dropped). Counters: the seconds of each step.
void BM_HexCubeWholeBuild(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool onPattern = state.range(1) != 0;
    const int nodes = n + 1;
    const int rows = 3 * nodes * nodes * nodes;
    std::vector<std::vector<int>> colours(8);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                colours[size_t((i % 2) + 2 * (j % 2) + 4 * (k % 2))].push_back(i + n * (j + n * k));
    // The hex8 node order of the meshes: round each face, not by position.
    auto equations = [&](int c, int* eq) {
        const int i = c % n, j = (c / n) % n, k = c / (n * n);
        for (int v = 0; v < 8; ++v) {
            // The exclusive or makes v = 0 to 3 visit (0,0), (1,0), (1,1), (0,1); v = 4 to 7
            // repeat this one layer up.
            const int x = (v & 1) ^ ((v >> 1) & 1), y = (v >> 1) & 1;
            const int node = (i + x) + nodes * ((j + y) + nodes * (k + (v >> 2)));
            for (int d = 0; d < 3; ++d)
                eq[3 * v + d] = 3 * node + d;
        }
    };
    OvSparseMatrixOptions options(armadilloMatrix);
    options.setNumThreads(1);
    using Clock = std::chrono::steady_clock;
    double begin = 0.0, adds = 0.0, end = 0.0;
    for (auto _ : state) {
        auto m = std::make_unique<OvArmadilloSparseSolverMatrix>(rows, rows, options);
        const auto t0 = Clock::now();
        if (onPattern) {
            // The cliques use the same equations function as the adds below, so the pattern covers
            // each position that is added. It is destroyed before the adds begin, and that time
            // counts towards the first step.
            OvCliquePattern pattern;
            int eq[24];
            for (const std::vector<int>& colour : colours)
                for (int c : colour) {
                    equations(c, eq);
                    pattern.addClique(eq, 24);
                }
            m->beginPatternInsert(pattern);
        } else {
            // The first factor is widened so that the whole product is computed in 64 bits.
            m->beginBatchInsert(quint64(n) * n * n * 576);
        }
        const auto t1 = Clock::now();
        int eq[24];
        for (const std::vector<int>& colour : colours) {
            // Called before each colour, including the first, where no adds have been made yet.
            m->endAddPhase();
            for (int c : colour) {
                equations(c, eq);
                m->prefetchColumns(eq, 24);
                for (int a = 0; a < 24; ++a)
                    for (int b = 0; b < 24; ++b)
                        m->add(eq[a], eq[b], 1.0 + 1e-3 * (a + b));
            }
        }
        const auto t2 = Clock::now();
        if (!m->endBatchInsert(false))
            state.SkipWithError("build failed");
        const auto t3 = Clock::now();
        begin += std::chrono::duration<double>(t1 - t0).count();
        adds += std::chrono::duration<double>(t2 - t1).count();
        end += std::chrono::duration<double>(t3 - t2).count();
    }
    const double runs = double(state.iterations());
    state.counters["beginSeconds"] = begin / runs;
    state.counters["addSeconds"] = adds / runs;
    state.counters["endSeconds"] = end / runs;
}
BENCHMARK(BM_HexCubeWholeBuild)
    ->ArgsProduct({{30}, {0, 1}})
    ->ArgNames({"n", "pattern"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Adds per second into a complete layout (locked mode; rows split among threads).
void BM_LayoutAdds(benchmark::State& state)
{
    const int threads = int(state.range(0));
    OvThreadManager manager(nullptr, QVariant(threads));
    // The shares for one thread are enough, since the workers below pick their rows from the whole
    // list.
    const Problem& p = problem(1);
    OvSparseMatrixOptions options(OvSparseMatrixLayoutMode(state.range(1)));
    Matrix m(numLines, nullptr, options, false);
    OvSparseMatrixLayoutBuilder* builder = m.layoutBuilder();
    // By default a line gets 10^7 / 10^6 = 10 triplets on average, repeats included, so 12 slots
    // hold a typical line; in vector mode fuller lines go on in overflow arrays.
    builder->begin(numLines, 12);
    for (const Triplet& t : p.all)
        builder->addEntry(t.ptr(), t.index());
    builder->end();
    for (auto _ : state) {
        runOnWorkers(manager, threads, [&](int id) {
            for (const Triplet& t : p.all)
                if (t.ptr() % threads == id - 1)
                    m.add(t.ptr(), t.index(), t.value());
        });
    }
    state.SetItemsProcessed(qint64(state.iterations()) * qint64(p.all.size()));
}
// Only the two modes with a layout declared ahead are run, because the adds need the finished
// layout.
BENCHMARK(BM_LayoutAdds)
    ->ArgsProduct({{1, 2, 8}, {hashLayout, vectorLayout}})
    ->ArgNames({"threads", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
