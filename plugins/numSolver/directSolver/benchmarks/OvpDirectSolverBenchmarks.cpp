// Solve times of the direct solver on 3-D Poisson 7-point systems, against
// SuperLU's dgssvx on the same compressed columns with each column ordering,
// pivot threshold and BLAS thread count, against CHOLMOD's Cholesky
// factorisation on one and eight BLAS threads, and of dense mode against
// arma::solve with one and eight BLAS threads; the symbolic factorisation of
// the hex8 cube (CubeAnalysis: the factor of sizes too large to run beside
// other work), and its numeric one on one thread, CHOLMOD's against the
// multifrontal one (CubeFactor), and on several threads by each schedule
// (CubeSchedule); what a kept factor is recognised by, the digest of the
// cube's matrix against copies of it made and compared (CubeRecognise).
// One iteration per case; run
// one case per process for its peak memory:
//   directSolver_benchmarks --benchmark_filter='^PoissonSolve/compressed/50/50/40'

#include "OvpArmadilloMatrix.h"
#include "OvpDenseMatrix.h"
#include "OvpBlasThreads.h"
#include "OvpCholmodSolver.h"
#include "OvpDirectSolver.h"
#include "OvpMatrixDigest.h"
#include "OvpSuperLUSolver.h"
#include "OvpSupernodalCholesky.h"

#include "log/OvLog.h"
#include "solver/OvArmadilloSparseSolverMatrix.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <benchmark/benchmark.h>

#include <suitesparse/cholmod.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The layout statistics and Armadillo's notes would interleave with the table.
const bool quiet = (OvSetLogLevels({{"*", false}}), true);

// The interior unknowns of an nx x ny x nz grid, u = 0 around it: column by
// column, rows ascending, as a layout holds them.
struct Poisson {
    Poisson(int nx, int ny, int nz) : n(nx * ny * nz)
    {
        colPtr.push_back(0);
        const int strides[3] = {1, nx, nx * ny};
        const int counts[3] = {nx, ny, nz};
        for (int c = 0; c < n; ++c) {
            const int at[3] = {c % nx, (c / nx) % ny, c / (nx * ny)};
            // Rows of column c in ascending order: -z, -y, -x, diagonal, +x, +y, +z.
            for (int d = 2; d >= 0; --d)
                if (at[d] > 0)
                    push(c - strides[d], -1.0);
            push(c, 6.0);
            for (int d = 0; d < 3; ++d)
                if (at[d] + 1 < counts[d])
                    push(c + strides[d], -1.0);
            colPtr.push_back(quint64(rows.size()));
        }
        rhs.ones(static_cast<size_t>(n));
    }
    void push(int row, double v)
    {
        rows.push_back(quint64(row));
        values.push_back(v);
    }

    int n;
    std::vector<quint64> colPtr, rows;
    std::vector<double> values;
    arma::vec rhs;
};

std::unique_ptr<OvpDirectSolver> makeSolver(const char* mode, bool sparse)
{
    Q_UNUSED(quiet);
    auto solver = std::make_unique<OvpDirectSolver>(nullptr, "s", "", OvPanicLogger());
    AutoLuaEnv env;
    LuaTable table(&env);
    table.setField("sparse", sparse);
    table.setField("matrixBuildMode", mode);
    solver->loadPrivateData(table);
    return solver;
}

// The compressed-column matrix filled from the system's arrays.
std::unique_ptr<OvSolverMatrix> fill(OvpDirectSolver& solver, const Poisson& p)
{
    std::unique_ptr<OvSolverMatrix> A(solver.newMatrix(p.n, p.n, nullptr, -1));
    if (A->supportsBatchInsert()) {
        A->beginBatchInsert(p.values.size());
    } else if (A->emptyLayout()) {
        OvSparseMatrixLayoutBuilder* builder = A->layoutBuilder();
        builder->begin(p.n, 7);
        for (int c = 0; c < p.n; ++c)
            for (quint64 k = p.colPtr[c]; k < p.colPtr[c + 1]; ++k)
                builder->addEntry(int(p.rows[k]), c);
        builder->end();
    }
    for (int c = 0; c < p.n; ++c)
        for (quint64 k = p.colPtr[c]; k < p.colPtr[c + 1]; ++k)
            A->add(int(p.rows[k]), c, p.values[k]);
    if (A->supportsBatchInsert())
        A->endBatchInsert(false);
    return A;
}

void reportMemory(benchmark::State& state, int n, double error)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakMB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["unknowns"] = n;
    state.counters["residual"] = error;
}

double residual(const OvSolverMatrix& A, const arma::vec& x, const arma::vec& rhs)
{
    arma::vec r;
    A.mul(x, r);
    return arma::abs(r - rhs).max() / arma::abs(rhs).max();
}

const Poisson& poissonOf(benchmark::State& state)
{
    static std::unique_ptr<Poisson> p;
    const int nx = int(state.range(0)), ny = int(state.range(1)), nz = int(state.range(2));
    if (!p || p->n != nx * ny * nz)
        p = std::make_unique<Poisson>(nx, ny, nz);
    return *p;
}

// OvpDirectSolver::solve in a sparse mode: vectorLayout gives an
// OvpArmadilloMatrix, solved on its layout's arrays, armadilloMatrix the
// core's OvArmadilloSparseSolverMatrix, solved on its own matrix.
void PoissonSolve(benchmark::State& state, const char* mode)
{
    const Poisson& p = poissonOf(state);
    auto solver = makeSolver(mode, true);
    std::unique_ptr<OvSolverMatrix> A = fill(*solver, p);
    arma::vec x;
    for (auto _ : state)
        solver->solve(A.get(), p.rhs, x);
    reportMemory(state, p.n, residual(*A, x, p.rhs));
}

// The copy of a layout matrix into an Armadillo matrix.
void PoissonCopy(benchmark::State& state)
{
    const Poisson& p = poissonOf(state);
    auto solver = makeSolver("vectorLayout", true);
    std::unique_ptr<OvSolverMatrix> A = fill(*solver, p);
    for (auto _ : state) {
        arma::sp_mat copy = static_cast<OvpArmadilloMatrix*>(A.get())->armadilloCopy();
        benchmark::DoNotOptimize(copy.n_nonzero);
    }
    reportMemory(state, p.n, 0.0);
}

// dgssvx on the same arrays through the solver's driver, with the ordering,
// symmetric mode and pivot threshold given and BLAS on the given threads:
// the factor's entries show the fill of each ordering.
void PoissonSuperLU(benchmark::State& state, OvpSuperLUSolver::Ordering ordering, bool symmetric, double pivot,
                    int threads)
{
    const Poisson& p = poissonOf(state);
    auto solver = makeSolver("vectorLayout", true);
    std::unique_ptr<OvSolverMatrix> M = fill(*solver, p);
    const auto* A = static_cast<OvpArmadilloMatrix*>(M.get());
    const int n = A->nlin();
    arma::vec x(static_cast<size_t>(n));
    OvpSuperLUSolver::Settings settings;
    settings.ordering = ordering;
    settings.symmetricMode = symmetric;
    settings.pivotThreshold = pivot;
    OvpSuperLUSolver::Outcome out;
    for (auto _ : state) {
        const OvpBlasThreads blas(threads);
        out = OvpSuperLUSolver().solve(n, A->layout()->linePtr(), A->layout()->indices(), A->values(),
                                        p.rhs.memptr(), x.memptr(), settings);
        if (out.info != 0)
            state.SkipWithError("dgssvx failed");
    }
    reportMemory(state, n, residual(*M, x, p.rhs));
    state.counters["factorMillions"] = double(out.factorEntries) / 1e6;
}

// The Cholesky factorisation on the same arrays, BLAS on the given threads.
void PoissonCholmod(benchmark::State& state, int threads)
{
    const Poisson& p = poissonOf(state);
    auto solver = makeSolver("vectorLayout", true);
    std::unique_ptr<OvSolverMatrix> M = fill(*solver, p);
    const auto* A = static_cast<OvpArmadilloMatrix*>(M.get());
    const int n = A->nlin();
    arma::vec x(static_cast<size_t>(n));
    OvpCholmodSolver::Outcome out;
    for (auto _ : state) {
        out = OvpCholmodSolver().solve(n, A->layout()->linePtr(), A->layout()->indices(), A->values(),
                                       p.rhs.memptr(), x.memptr(), threads);
        if (out.result != OvpCholmodSolver::Solved)
            state.SkipWithError("CHOLMOD failed");
    }
    reportMemory(state, n, residual(*M, x, p.rhs));
    state.counters["factorMillions"] = double(out.factorEntries) / 1e6;
}

// Dense mode against arma::solve on the same full, non-symmetric and
// diagonally dominant matrix (no band or symmetry for Armadillo to exploit),
// with BLAS on the given threads.
void DenseSolve(benchmark::State& state, bool direct)
{
    const int n = int(state.range(0));
    auto solver = makeSolver("armadilloMatrix", false);
    std::unique_ptr<OvSolverMatrix> A(solver->newMatrix(n, n, nullptr, -1));
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r)
            A->set(r, c, r == c ? double(n) : 1.0 / (1.0 + std::abs(r - c) + (r > c ? 0.5 : 0.0)));
    const arma::vec rhs(size_t(n), arma::fill::ones);
    const arma::mat& M = static_cast<OvpDenseMatrix*>(A.get())->armadilloMatrix();
    arma::vec x;
    for (auto _ : state) {
        if (direct) {
            const OvpBlasThreads blas(int(state.range(1)));
            benchmark::DoNotOptimize(arma::solve(x, M, rhs));
        } else {
            benchmark::DoNotOptimize(solver->solve(A.get(), rhs, x));
        }
    }
    reportMemory(state, n, residual(*A, x, rhs));
}

// CHOLMOD's view of a symmetric matrix by its upper triangle (x null: the
// pattern alone).
cholmod_sparse upperTriangle(long long n, SuiteSparse_long* p, SuiteSparse_long* i, double* x)
{
    cholmod_sparse A{};
    A.nrow = A.ncol = size_t(n);
    A.nzmax = size_t(p[n]);
    A.p = p;
    A.i = i;
    A.x = x;
    A.stype = 1;
    A.itype = CHOLMOD_LONG;
    A.xtype = x ? CHOLMOD_REAL : CHOLMOD_PATTERN;
    A.dtype = CHOLMOD_DOUBLE;
    A.sorted = 1;
    A.packed = 1;
    return A;
}

// CHOLMOD started for the solver's analysis: supernodal, METIS alone.
void startSupernodal(cholmod_common& c)
{
    cholmod_l_start(&c);
    c.print = 0;
    c.supernodal = CHOLMOD_SUPERNODAL;
    c.nmethods = 1;
    c.method[0].ordering = CHOLMOD_METIS;
    c.postorder = 1;
}

// The symbolic factorisation of the hex8 cube of cubePressure.lua (n cells a
// side, 3 dofs per node, the base nodes' dofs held by their diagonal alone)
// as the Cholesky path orders it (METIS, supernodal): the factor's entries,
// the numeric factorisation's operations, the factor's values, its largest
// update matrix and its integer structure in MB, so that a size too large
// to run beside others can be sized first. With
// dofsPerNode 1 the node graph alone, a ninth of the work.
void CubeAnalysis(benchmark::State& state)
{
    const int n = int(state.range(0)), dofs = int(state.range(1));
    const int side = n + 1;
    const SuiteSparse_long nodes = SuiteSparse_long(side) * side * side;
    const SuiteSparse_long N = nodes * dofs;
    std::vector<SuiteSparse_long> ptr(size_t(N) + 1, 0), ind;
    ind.reserve(size_t(N) * size_t(14 * dofs));
    // Column by column the rows at or above the diagonal: the nodes of the
    // cells around the column's node with an index not above it.
    for (SuiteSparse_long c = 0; c < N; ++c) {
        const SuiteSparse_long node = c / dofs;
        const int i = int(node % side), j = int((node / side) % side), k = int(node / (SuiteSparse_long(side) * side));
        if (k == 0) {
            ind.push_back(c);
        } else {
            for (int dk = -1; dk <= 1; ++dk)
                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di) {
                        const int a = i + di, b = j + dj, z = k + dk;
                        if (a < 0 || b < 0 || z < 1 || a >= side || b >= side || z >= side)
                            continue;
                        const SuiteSparse_long other = a + SuiteSparse_long(side) * (b + SuiteSparse_long(side) * z);
                        for (int d = 0; d < dofs; ++d) {
                            const SuiteSparse_long r = other * dofs + d;
                            if (r <= c)
                                ind.push_back(r);
                        }
                    }
        }
        ptr[size_t(c) + 1] = SuiteSparse_long(ind.size());
    }
    cholmod_sparse A = upperTriangle(N, ptr.data(), ind.data(), nullptr);
    double lnz = 0.0, flops = 0.0, update = 0.0, structure = 0.0;
    const int teams[] = {1, 2, 4, 8};
    double multifrontalBytes[4] = {}, sequenceBytes[4] = {};
    for (auto _ : state) {
        cholmod_common c;
        startSupernodal(c);
        cholmod_factor* L = cholmod_l_analyze(&A, &c);
        if (!L)
            state.SkipWithError("analysis failed");
        lnz = c.lnz;
        flops = c.fl;
        // The numeric factorisation's largest update matrix, and the row
        // indices of the supernodes.
        update = L ? double(L->maxcsize) * 8.0 : 0.0;
        structure = L ? double(L->ssize + L->nsuper * 3 + N * 4) * 8.0 : 0.0;
        // What the multifrontal factorisation on 1, 2, 4 and 8 threads
        // holds beside the factor, the top fronts a level and one at a time.
        if (L) {
            const OvpSupernodalCholesky multifrontal(*L, ind.size());
            for (int t = 0; t < 4; ++t) {
                multifrontalBytes[t] = multifrontal.peakBytes(teams[t]);
                sequenceBytes[t] = multifrontal.peakBytes(teams[t], OvpSupernodalCholesky::Sequence);
            }
        }
        cholmod_l_free_factor(&L, &c);
        cholmod_l_finish(&c);
    }
    reportMemory(state, int(N), 0.0);
    state.counters["factorMillions"] = lnz / 1e6;
    state.counters["factorMB"] = lnz * 8.0 / 1e6;
    state.counters["GFlop"] = flops / 1e9;
    state.counters["updateMB"] = update / 1e6;
    state.counters["structureMB"] = structure / 1e6;
    for (int t = 0; t < 4; ++t) {
        state.counters["multifrontal" + std::to_string(teams[t]) + "MB"] = multifrontalBytes[t] / 1e6;
        if (t > 0)
            state.counters["inSequence" + std::to_string(teams[t]) + "MB"] = sequenceBytes[t] / 1e6;
    }
}

// The hex8 cube's stiffness pattern (as CubeAnalysis, both triangles) with
// the values of a vector Laplacian: each cell's trilinear Laplace and mass
// matrices, coupled between a node's three dofs by 0.5 (I + ones), the base
// nodes' dofs unit rows. SPD like the elastic stiffness; the factorisation's
// cost is its pattern's.
struct Cube {
    explicit Cube(int cells) : n(cells)
    {
        const int side = n + 1;
        const long long nodes = (long long)side * side * side;
        N = nodes * 3;
        colPtr.push_back(0);
        // Of two corners of a cell by the axes in which they differ: 0 to 3.
        const double stiffness[4] = {1.0 / 3.0, 0.0, -1.0 / 12.0, -1.0 / 12.0};
        const double mass[4] = {8.0 / 216.0, 4.0 / 216.0, 2.0 / 216.0, 1.0 / 216.0};
        // The cells along an axis that hold a node at at.
        auto cellsOn = [&](int at, int offset) { return offset != 0 ? 1 : int(at > 0) + int(at < n); };
        for (long long c = 0; c < N; ++c) {
            const long long node = c / 3;
            const int i = int(node % side), j = int((node / side) % side), k = int(node / ((long long)side * side));
            if (k == 0)
                push(c, 1.0);
            for (int dk = -1; dk <= 1 && k > 0; ++dk)
                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di) {
                        const int a = i + di, b = j + dj, z = k + dk;
                        if (a < 0 || b < 0 || z < 1 || a >= side || b >= side || z >= side)
                            continue;
                        // The cells holding both nodes.
                        const int shared = cellsOn(i, di) * cellsOn(j, dj) * cellsOn(k, dk);
                        const int d = std::abs(di) + std::abs(dj) + std::abs(dk);
                        const double v = shared * (stiffness[d] + 0.1 * mass[d]);
                        const long long other = a + (long long)side * (b + (long long)side * z);
                        for (int r = 0; r < 3; ++r)
                            push(other * 3 + r, v * (r == c % 3 ? 1.0 : 0.5));
                    }
            colPtr.push_back(quint64(rows.size()));
        }
        rhs.ones(size_t(N));
    }
    void push(long long row, double v)
    {
        rows.push_back(quint64(row));
        values.push_back(v);
    }
    // max |A x - rhs| / max |rhs|
    double residual(const std::vector<double>& x) const
    {
        std::vector<double> r(size_t(N), 0.0);
        for (long long c = 0; c < N; ++c)
            for (quint64 k = colPtr[size_t(c)]; k < colPtr[size_t(c) + 1]; ++k)
                r[rows[k]] += values[k] * x[size_t(c)];
        double largest = 0.0;
        for (long long i = 0; i < N; ++i)
            largest = std::max(largest, std::abs(r[size_t(i)] - rhs[arma::uword(i)]));
        return largest / arma::abs(rhs).max();
    }

    int n;
    long long N = 0;
    std::vector<quint64> colPtr, rows;
    std::vector<double> values;
    arma::vec rhs;
};

// One solve's pass that recognises the matrix of a kept factor: its digest,
// or (copies) the pattern and values compared with copies of them and
// copied again for the next, 12 bytes an entry, as the factor was once
// kept beside them. The matrix is the same each time: the whole of it read.
void CubeRecognise(benchmark::State& state, bool copies)
{
    const Cube cube(int(state.range(0)));
    const unsigned long long* ptr = cube.colPtr.data();
    const unsigned long long* ind = cube.rows.data();
    const double* val = cube.values.data();
    const size_t entries = cube.rows.size();
    std::vector<unsigned long long> keptPtr(ptr, ptr + cube.N + 1);
    std::vector<uint32_t> keptRows(ind, ind + entries);
    std::vector<double> keptValues(val, val + entries);
    for (auto _ : state) {
        if (copies) {
            bool same = std::equal(keptPtr.begin(), keptPtr.end(), ptr) &&
                        std::equal(keptRows.begin(), keptRows.end(), ind,
                                   [](uint32_t a, unsigned long long b) { return a == b; }) &&
                        std::memcmp(keptValues.data(), val, entries * sizeof(double)) == 0;
            keptPtr.assign(ptr, ptr + cube.N + 1);
            keptRows.assign(ind, ind + entries);
            keptValues.assign(val, val + entries);
            benchmark::DoNotOptimize(same);
        } else {
            const OvpMatrixDigest digest(cube.N, ptr, ind, val);
            benchmark::DoNotOptimize(digest.entries());
        }
    }
    state.counters["entries"] = double(entries);
    state.counters["keptMB"] = copies ? (12.0 * double(entries) + 8.0 * double(cube.N + 1)) / 1048576.0
                                      : double(sizeof(OvpMatrixDigest)) / 1048576.0;
}

// The processor seconds of the calling thread so far, user and system (a
// page fault is the kernel's): unlike the wall time, not the machine's load.
double threadSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The numeric factorisation of the hex8 cube on one thread, CHOLMOD's or the
// multifrontal one, on the same analysis: its seconds, the processor
// seconds of the whole solve (the same analysis and solves on both paths)
// and the process's peak memory (one case per process).
void CubeFactor(benchmark::State& state, bool multifrontal)
{
    const Cube cube(int(state.range(0)));
    std::vector<double> x(size_t(cube.N));
    OvpCholmodSolver::Outcome out;
    double cpu = 0.0;
    for (auto _ : state) {
        cpu = -threadSeconds();
        out = OvpCholmodSolver().solve(cube.N, cube.colPtr.data(), cube.rows.data(), cube.values.data(),
                                       cube.rhs.memptr(), x.data(), 1,
                                       multifrontal ? 0.0 : std::numeric_limits<double>::infinity());
        cpu += threadSeconds();
        if (out.result != OvpCholmodSolver::Solved)
            state.SkipWithError("not solved");
        state.SetIterationTime(out.factorSeconds);
    }
    reportMemory(state, int(cube.N), cube.residual(x));
    state.counters["factorSeconds"] = out.factorSeconds;
    state.counters["solveCpuSeconds"] = cpu;
    state.counters["factorMillions"] = double(out.factorEntries) / 1e6;
}

// The multifrontal factorisation of the hex8 cube on several threads, the
// top fronts a level at a time after the bins or one at a time after the
// subtrees below each (the schedule where a level's updates do not fit):
// its seconds, the bytes the schedule counts and the process's peak.
void CubeSchedule(benchmark::State& state, OvpSupernodalCholesky::Schedule schedule)
{
    const Cube cube(int(state.range(0)));
    const int threads = int(state.range(1));
    // Both triangles stored; CHOLMOD and the factorisation read the upper.
    std::vector<SuiteSparse_long> p(cube.colPtr.begin(), cube.colPtr.end()), i(cube.rows.begin(), cube.rows.end());
    std::vector<double> v(cube.values);
    cholmod_sparse A = upperTriangle(cube.N, p.data(), i.data(), v.data());
    cholmod_common c;
    startSupernodal(c);
    cholmod_factor* L = cholmod_l_analyze(&A, &c);
    if (!L) {
        state.SkipWithError("analysis failed");
        cholmod_l_finish(&c);
        return;
    }
    const OvpSupernodalCholesky multifrontal(*L, cube.values.size() / 2);
    OvpBlasThreads blas(1);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (multifrontal.factorize(A, *L, c, blas, threads, schedule) != OvpSupernodalCholesky::Factorised)
            state.SkipWithError("not factorised");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    reportMemory(state, int(cube.N), 0.0);
    state.counters["factorSeconds"] = seconds;
    state.counters["scheduleMB"] = multifrontal.peakBytes(threads, schedule) / 1e6;
    cholmod_l_free_factor(&L, &c);
    cholmod_l_finish(&c);
}

void poissonSizes(benchmark::internal::Benchmark* b)
{
    b->Args({20, 20, 20})->Args({50, 50, 40})->Args({10, 10, 10000});
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK_CAPTURE(PoissonSolve, compressed, "vectorLayout")->Apply(poissonSizes);
BENCHMARK(CubeAnalysis)
    ->ArgsProduct({{20, 30, 40, 60}, {1, 3}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(CubeFactor, cholmod, false)
    ->DenseRange(20, 40, 10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(CubeFactor, multifrontal, true)
    ->DenseRange(20, 40, 10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(CubeSchedule, levels, OvpSupernodalCholesky::Levels)
    ->ArgsProduct({{30, 40}, {1, 8}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(CubeSchedule, sequence, OvpSupernodalCholesky::Sequence)
    ->ArgsProduct({{30, 40}, {8}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(CubeRecognise, digest, false)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(CubeRecognise, copies, true)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PoissonCopy)->Apply(poissonSizes);
using Ordering = OvpSuperLUSolver::Ordering;
BENCHMARK_CAPTURE(PoissonSuperLU, colamd, Ordering::Colamd, false, 1.0, 1)->Apply(poissonSizes);
BENCHMARK_CAPTURE(PoissonSuperLU, colamd_blas8, Ordering::Colamd, false, 1.0, 8)->Apply(poissonSizes);
BENCHMARK_CAPTURE(PoissonSuperLU, metis, Ordering::NestedDissection, false, 1.0, 1)->Apply(poissonSizes);
BENCHMARK_CAPTURE(PoissonSuperLU, metis_blas8, Ordering::NestedDissection, false, 1.0, 8)->Apply(poissonSizes);
BENCHMARK_CAPTURE(PoissonSuperLU, metis_symmetric, Ordering::NestedDissection, true, 1.0, 1)->Apply(poissonSizes);
BENCHMARK_CAPTURE(PoissonSuperLU, metis_symmetric_pivot0001, Ordering::NestedDissection, true, 0.001, 1)
    ->Apply(poissonSizes);
BENCHMARK_CAPTURE(PoissonCholmod, blas1, 1)->Apply(poissonSizes);
BENCHMARK_CAPTURE(PoissonCholmod, blas8, 8)->Apply(poissonSizes);
BENCHMARK_CAPTURE(PoissonSolve, armadilloMatrix, "armadilloMatrix")->Apply(poissonSizes);
BENCHMARK_CAPTURE(DenseSolve, ours, false)->Args({2000, 0})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DenseSolve, arma, true)
    ->ArgsProduct({{2000}, {1, 8}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
