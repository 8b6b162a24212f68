// What a direct solve holds at its peak, as the allocator hands it out:
// the factor and the caller's matrix, little beside. Its own binary, since
// the heap count takes over malloc for the whole process.

#include "OvpCholmodSolver.h"

#include "SolverTestAllocations.h"

#include "thread/OvThreadManager.h"

#include <qtaux/QtHardwareInfo.h>

#include <gtest/gtest.h>

#include <armadillo>

#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The pattern of the hex8 cube of n^3 cells with its base fixed and
// eliminated, 3 equations a node coupled to those of the 27 nodes around:
// values L (x) B, L the graph Laplacian of that neighbourhood (26 on the
// diagonal, strictly dominant where a node lacks neighbours) and B a 3 x 3
// positive definite block, so positive definite like an elastic stiffness.
arma::sp_mat cubeStiffness(int n)
{
    const int m = n + 1, layers = n;  // nodes a side; layers above the base
    auto node = [m](int i, int j, int k) { return i + m * (j + m * (k - 1)); };
    const double B[3][3] = {{4.0, 1.0, 0.5}, {1.0, 4.0, 1.0}, {0.5, 1.0, 4.0}};
    std::vector<arma::uword> rows, columns;
    std::vector<double> values;
    for (int k = 1; k <= layers; ++k)
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i)
                for (int c = k - 1; c <= k + 1; ++c)
                    for (int b = j - 1; b <= j + 1; ++b)
                        for (int a = i - 1; a <= i + 1; ++a) {
                            if (a < 0 || a >= m || b < 0 || b >= m || c < 1 || c > layers)
                                continue;
                            const bool self = a == i && b == j && c == k;
                            const double l = self ? 26.0 : -1.0;
                            for (int d = 0; d < 3; ++d)
                                for (int e = 0; e < 3; ++e) {
                                    rows.push_back(arma::uword(3 * node(a, b, c) + d));
                                    columns.push_back(arma::uword(3 * node(i, j, k) + e));
                                    values.push_back(l * B[d][e]);
                                }
                        }
    arma::umat at(2, rows.size());
    at.row(0) = arma::urowvec(rows);
    at.row(1) = arma::urowvec(columns);
    const arma::uword equations = arma::uword(3 * m * m * layers);
    arma::sp_mat K(at, arma::vec(values), equations, equations);
    K.sync();
    return K;
}

}  // namespace

// The hex8 cube at n = 12 (6,084 equations, CHOLMOD's factorisation below
// two grains of operations). After the solve the heap holds what the solver
// counts as kept, and of its factor no more than CHOLMOD's layout (the
// diagonal blocks' upper triangles, 3 MB beside 13 MB of entries): no copy
// of the matrix (12 bytes an entry, 5 MB). At its peak the solve holds
// beside that the upper triangle and CHOLMOD's permuted copy of it and its
// work arrays (9 MB, 1.4 times the matrix).
TEST(SolvePeak, ACubeSolveHoldsTheFactorAndLittleBeside)
{
    if (!SolverTestAllocations::available())
        GTEST_SKIP() << "the sanitizers own the allocator";
    const arma::sp_mat K = cubeStiffness(12);
    ASSERT_EQ(K.n_rows, 6084u);
    const arma::vec exact = arma::linspace(1.0, 2.0, K.n_rows), rhs = K * exact;
    arma::vec x(K.n_rows);
    const double matrix = 8.0 * double(K.n_cols + 1) + 16.0 * double(K.n_nonzero);
    OvpCholmodSolver solver;
    const std::int64_t base = SolverTestAllocations::current();
    SolverTestAllocations::resetPeak();
    const OvpCholmodSolver::Outcome out = solver.solve(static_cast<long long>(K.n_rows), K.col_ptrs, K.row_indices,
                                                       K.values, rhs.memptr(), x.memptr(), 0);
    ASSERT_EQ(out.result, OvpCholmodSolver::Solved);
    EXPECT_EQ(out.subtrees, 0) << "CHOLMOD's factorisation";
    EXPECT_LT(arma::abs(x - exact).max(), 1e-10 * arma::abs(exact).max());
    const double peak = double(SolverTestAllocations::peak() - base);
    const double held = double(SolverTestAllocations::current() - base), kept = double(solver.keptBytes());
    EXPECT_GT(held, 0.95 * kept);
    EXPECT_LT(held, 1.05 * kept);
    solver.release(true);
    const double factor = kept - double(solver.keptBytes());
    EXPECT_GT(factor, 8.0 * double(out.factorEntries));
    EXPECT_LT(factor - 8.0 * double(out.factorEntries), 0.6 * matrix);
    EXPECT_LT(peak - held, 1.5 * matrix);
}

namespace {

// The process's resident memory now and at most since the last reset, in
// bytes (Linux: VmRSS and VmHWM; writing 5 to clear_refs resets the mark).
struct Resident {
    double now = 0.0, peak = 0.0;
};
bool resetResidentPeak()
{
    std::ofstream refs("/proc/self/clear_refs");
    return bool(refs << "5");
}
Resident resident()
{
    Resident r;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        double* to = line.rfind("VmRSS:", 0) == 0 ? &r.now : line.rfind("VmHWM:", 0) == 0 ? &r.peak : nullptr;
        if (to)
            *to = 1024.0 * std::stod(line.substr(6));
    }
    return r;
}

// Why the resident peak can not be read as the heap hands it out, or null.
const char* residentPeakUnreadable()
{
    if (!SolverTestAllocations::available())
        return "the sanitizers own the allocator";
    return resetResidentPeak() ? nullptr : "no resident peak to reset";
}

// The hex8 cube at n = 20 (26,460 equations) solved by the multifrontal
// factorisation on the given threads, from a reset resident mark, with
// availableKiB of memory (0: the machine's): the resident memory before,
// after and at the peak, the factor's entries and what the solver keeps in
// bytes, the memory rule's work bytes and whether the threads went through
// the sequence.
struct CubePeak {
    Resident before, after;
    double entries = 0.0, kept = 0.0, work = 0.0;
    bool inSequence = false;
};
CubePeak solveCubeAt20(int threads, long long availableKiB = 0)
{
    const arma::sp_mat K = cubeStiffness(20);
    const arma::vec exact = arma::linspace(1.0, 2.0, K.n_rows), rhs = K * exact;
    arma::vec x(K.n_rows);
    const std::string meminfo =
        "MemTotal: 1000000000 kB\nMemAvailable: " + std::to_string(availableKiB) + " kB\n";
    OvpCholmodSolver solver;
    if (availableKiB > 0)
        solver.setMemoryReader(
            [meminfo](const std::string& path) { return path == "/proc/meminfo" ? meminfo : std::string(); });
    CubePeak p;
    EXPECT_TRUE(resetResidentPeak());
    p.before = resident();
    const OvpCholmodSolver::Outcome out = solver.solve(static_cast<long long>(K.n_rows), K.col_ptrs, K.row_indices,
                                                       K.values, rhs.memptr(), x.memptr(), threads, 0.0);
    p.after = resident();
    EXPECT_EQ(out.result, OvpCholmodSolver::Solved);
    EXPECT_GT(out.subtrees, 0) << "the multifrontal factorisation";
    EXPECT_EQ(out.blasThreads, threads);
    EXPECT_LT(arma::abs(x - exact).max(), 1e-10 * arma::abs(exact).max());
    p.entries = 8.0 * double(out.factorEntries);
    p.kept = double(solver.keptBytes());
    p.work = out.workBytes;
    p.inSequence = out.frontsInSequence;
    return p;
}

}  // namespace

// On one thread: what the solve holds at its peak beyond what stays with
// the kept factor (the factor as it lies in memory, resident, and the
// condition estimate's vectors) is its updates and work arrays. A parent's
// columns are not touched before its children's updates are taken into
// them, and each child's columns give their pages back once taken, so that
// little comes beside the factor: under 10 % of its entries (measured 6 %;
// 14 % where a parent's columns took each child's update as soon as the
// child was done).
TEST(SolvePeak, TheMultifrontalFactorisationHoldsLittleBesideTheFactor)
{
    if (const char* why = residentPeakUnreadable())
        GTEST_SKIP() << why;
    // Freed blocks go back to the kernel at once (no threshold that rises
    // with them, keeping them in the heap), so that what stays is what is
    // held.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const CubePeak p = solveCubeAt20(1);
    EXPECT_GT(p.after.now - p.before.now, p.entries);
    EXPECT_LT(p.after.peak - p.after.now, 0.1 * p.entries) << "of the factor's " << p.entries << " bytes";
}

// On four threads, the heap as it comes: the subtrees' updates on each
// thread's stack, and their roots' in mappings of their own, give their
// pages back whichever thread frees them, where the heap kept the blocks
// other threads freed. The resident peak beyond the start and the factor's
// entries (the analysis, the solve's arrays and the updates): under 0.75
// of the entries (measured 0.58, one thread 0.40; 0.99 where every update
// had a heap block of its own).
TEST(SolvePeak, SeveralThreadsGiveBackTheUpdatesTheyFree)
{
    if (const char* why = residentPeakUnreadable())
        GTEST_SKIP() << why;
    const CubePeak p = solveCubeAt20(4);
    EXPECT_LT(p.after.peak - p.before.now - p.entries, 0.75 * p.entries) << "of the factor's " << p.entries << " bytes";
}

// Eight threads where their bins and levels do not fit in memory go
// through the sequence: between the top fronts each thread's stack is
// empty and gives its pages back, as the memory rule counts it, so that
// the resident peak is one thread's and the threads' maps of rows (1.7
// MB). Beyond one thread's peak: under 0.12 of the factor's entries
// (measured -0.16 to 0.06 with the heap left by the tests before; 0.17 to
// 0.23 where the stacks kept their pages beside the top fronts). The
// heap's large blocks go back when freed, as in the one-thread test.
TEST(SolvePeak, ThreadsInSequenceHoldNoStackBesideTheTopFronts)
{
    if (const char* why = residentPeakUnreadable())
        GTEST_SKIP() << why;
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const CubePeak roomy = solveCubeAt20(8);
    ASSERT_FALSE(roomy.inSequence);
    // Less memory than the bins and levels take beside the factor.
    CubePeak p;
    for (double f = 0.99; f > 0.7 && !p.inSequence; f -= 0.02)
        p = solveCubeAt20(8, (long long)(f * (roomy.kept + roomy.work) / 0.9 / 1024.0));
    ASSERT_TRUE(p.inSequence);
    const CubePeak one = solveCubeAt20(1);
    EXPECT_LT((p.after.peak - p.before.now) - (one.after.peak - one.before.now), 0.12 * p.entries)
        << "of the factor's " << p.entries << " bytes";
}

// The thread rule on eight cores: the cube at n = 16 (3.4e9 operations),
// whose operations do not pay for the updates the bins and levels hold,
// never goes through the sequence on several threads (as fast on one,
// each thread a map of rows more): one thread, or where fewer processors
// are idle, as many as pay for bins and levels. The bits of eight threads
// asked for.
TEST(SolvePeak, ThreadsThatDoNotPayRunNoSequence)
{
    QtHardwareInfo hw;
    hw.numLogicalProcessors = hw.numPhysicalProcessors = 8;
    hw.cacheLineSize = 64;
    OvThreadManager manager(&hw, QVariant(8));
    const arma::sp_mat K = cubeStiffness(16);
    const arma::vec exact = arma::linspace(1.0, 2.0, K.n_rows), rhs = K * exact;
    arma::vec x(K.n_rows), x8(K.n_rows);
    OvpCholmodSolver solver, eight;
    const OvpCholmodSolver::Outcome rule = solver.solve(static_cast<long long>(K.n_rows), K.col_ptrs, K.row_indices,
                                                        K.values, rhs.memptr(), x.memptr(), 0);
    const OvpCholmodSolver::Outcome asked = eight.solve(static_cast<long long>(K.n_rows), K.col_ptrs, K.row_indices,
                                                        K.values, rhs.memptr(), x8.memptr(), 8);
    ASSERT_EQ(rule.result, OvpCholmodSolver::Solved);
    ASSERT_EQ(asked.result, OvpCholmodSolver::Solved);
    EXPECT_GT(rule.subtrees, 0) << "the multifrontal factorisation";
    EXPECT_LT(rule.flops, OvpCholmodSolver::sequenceFlops);
    EXPECT_FALSE(rule.frontsInSequence) << rule.blasThreads << " threads through the sequence";
    EXPECT_FALSE(asked.frontsInSequence);
    EXPECT_EQ(std::memcmp(x.memptr(), x8.memptr(), sizeof(double) * x.n_elem), 0);
}
