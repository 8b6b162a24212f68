// What the solver keeps between solves: its bytes as the solver counts
// them, given back on its owner's word, one of Cholesky's and LU's factors
// at a time; what decides that a factor or an analysis serves again; and
// the memory rule counting what the process keeps.

#include "OvpCholmodSolver.h"
#include "OvpDirectSolver.h"
#include "OvpSuperLUSolver.h"
#include "PoissonSystems.h"

#include "OvLogTestFixture.h"

#include "solver/OvKeptMemory.h"

#include <armadillo>
#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {


// The interior of the m^dim Poisson grid, of n equations.
std::vector<PoissonEntry> poisson(int dim, int m, int& n)
{
    std::vector<int> interior;
    std::vector<PoissonEntry> entries = interiorEntries(PoissonGrid(dim, m), interior);
    n = int(interior.size());
    return entries;
}

arma::sp_mat poissonMatrix(int dim, int m, int& n)
{
    const std::vector<PoissonEntry> entries = poisson(dim, m, n);
    return poissonCsc(n, entries);
}

OvpCholmodSolver::Outcome cholesky(OvpCholmodSolver& solver, const arma::sp_mat& M, const arma::vec& rhs,
                                   arma::vec& x, double multifrontalFlops = 2.0 * OvpCholmodSolver::flopsPerBlasThread)
{
    x.set_size(M.n_rows);
    return solver.solve(static_cast<long long>(M.n_rows), M.col_ptrs, M.row_indices, M.values, rhs.memptr(), x.memptr(), 1,
                        multifrontalFlops);
}

OvpSuperLUSolver::Outcome lu(OvpSuperLUSolver& solver, const arma::sp_mat& M, const arma::vec& rhs, arma::vec& x)
{
    x.set_size(M.n_rows);
    return solver.solve(int(M.n_rows), M.col_ptrs, M.row_indices, M.values, rhs.memptr(), x.memptr(),
                        OvpSuperLUSolver::Settings());
}

// A chain of nodes, each coupled in full to itself and its neighbours
// (diagonally dominant: positive definite), size[i] equations at node i.
arma::sp_mat nodeChain(const std::vector<int>& size)
{
    std::vector<int> first(size.size() + 1, 0);
    for (size_t i = 0; i < size.size(); ++i)
        first[i + 1] = first[i] + size[i];
    std::vector<PoissonEntry> entries;
    for (size_t i = 0; i < size.size(); ++i)
        for (size_t j = i > 0 ? i - 1 : 0; j < std::min(size.size(), i + 2); ++j)
            for (int a = first[i]; a < first[i + 1]; ++a)
                for (int b = first[j]; b < first[j + 1]; ++b)
                    entries.push_back({a, b, a == b ? 20.0 : (i == j ? 1.0 : -1.0)});
    return poissonCsc(first.back(), entries);
}

}  // namespace

class KeptFactor : public OvLogTest
{
};

// Through the solver's counter: a Cholesky factor and its copies after a
// solve, LU's in its place for a system flagged unsymmetric and the reverse;
// a next matrix that differs leaves the Cholesky analysis alone, which the
// next factorisation takes; solves done, nothing.
TEST_F(KeptFactor, OneFactorAtATimeGivenBackOnTheOwnersWord)
{
    OvSetLogLevels({{"*", true}, {"*.extinfo", false}});
    int n = 0;
    const std::vector<PoissonEntry> entries = poisson(3, 14, n);  // 1,728 equations
    static const OvLogCategory logger("plugin.DirectSolver");
    OvpDirectSolver solver(nullptr, "s", "", logger);
    std::unique_ptr<OvSolverMatrix> A(solver.newMatrix(n, n, nullptr, -1));
    fillSolverMatrix(*A, entries);
    const arma::vec exact = chosenSolution(n);
    arma::vec rhs(size_t(n), arma::fill::zeros);
    for (const PoissonEntry& e : entries)
        rhs[e.row] += e.value * exact[e.column];
    auto solve = [&](bool symmetric) {
        A->setSymmetric(symmetric);
        lines.clear();
        arma::vec x;
        ASSERT_TRUE(solver.solve(A.get(), rhs, x));
        EXPECT_LT(maxRelativeError(x, exact), 1e-10);
    };
    EXPECT_EQ(solver.keptBytes(), 0u);
    solve(true);
    const quint64 choleskyBytes = solver.keptBytes();
    EXPECT_TRUE(solver.cholesky().factorKept());
    EXPECT_EQ(solver.lu().keptBytes(), 0u);
    // The factor's values at least, 8 bytes an entry of L.
    EXPECT_GT(choleskyBytes, 8u * 20000u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        solve(false);
        EXPECT_GT(solver.lu().keptBytes(), 0u);
        EXPECT_FALSE(solver.cholesky().factorKept());
        EXPECT_LT(solver.cholesky().keptBytes(), choleskyBytes / 4);
        solve(true);
        EXPECT_TRUE(solver.cholesky().factorKept());
        EXPECT_EQ(solver.lu().keptBytes(), 0u);
        EXPECT_TRUE(logged("analysis kept")) << lines.join('\n').toStdString();
    }
    solver.releaseKept(OvNumSolver::NextMatrixDiffers);
    EXPECT_FALSE(solver.cholesky().factorKept());
    EXPECT_GT(solver.keptBytes(), 0u);
    EXPECT_LT(solver.keptBytes(), choleskyBytes / 4);
    solve(true);
    EXPECT_TRUE(logged("analysis kept")) << lines.join('\n').toStdString();
    EXPECT_EQ(solver.keptBytes(), choleskyBytes);
    solver.releaseKept(OvNumSolver::SolvesDone);
    EXPECT_EQ(solver.keptBytes(), 0u);
    solve(false);
    solver.releaseKept(OvNumSolver::SolvesDone);
    EXPECT_EQ(solver.keptBytes(), 0u);
}

// The same matrix but for its last stored value, the last column's
// diagonal, is factorised again by either path, its solution its own.
TEST_F(KeptFactor, ALastStoredValueThatDiffersIsFactorisedAgain)
{
    int n = 0;
    const arma::sp_mat K = poissonMatrix(2, 24, n);
    arma::sp_mat changed = K;
    ASSERT_EQ(changed.row_indices[changed.n_nonzero - 1], arma::uword(n - 1));
    arma::access::rw(changed.values[changed.n_nonzero - 1]) *= 1.5;
    const arma::vec exact = chosenSolution(n);
    const arma::vec rhs = K * exact, rhsChanged = changed * exact;
    arma::vec x;
    OvpCholmodSolver c;
    ASSERT_EQ(cholesky(c, K, rhs, x).result, OvpCholmodSolver::Solved);
    const OvpCholmodSolver::Outcome again = cholesky(c, changed, rhsChanged, x);
    ASSERT_EQ(again.result, OvpCholmodSolver::Solved);
    EXPECT_TRUE(again.factorised);
    EXPECT_LT(maxRelativeError(x, exact), 1e-10);
    OvpSuperLUSolver s;
    ASSERT_EQ(lu(s, K, rhs, x).info, 0);
    const OvpSuperLUSolver::Outcome out = lu(s, changed, rhsChanged, x);
    ASSERT_EQ(out.info, 0);
    EXPECT_TRUE(out.factorised);
    EXPECT_FALSE(out.kept);
    EXPECT_LT(maxRelativeError(x, exact), 1e-10);
}

// Matrices that differ from the one whose factor is kept in a few words of
// its arrays alone: the last stored value's last bit (the last column's
// diagonal), or the rows of the pattern where the column pointers and the
// values' sequence stay the same (equations 0 and 1 coupled to 2 and 3, then
// to 3 and 2). Either path factorises the second anew and solves it.
TEST_F(KeptFactor, AMatrixThatDiffersInALastBitOrInItsRowsAloneIsFactorisedAgain)
{
    int n = 0;
    const arma::sp_mat K = poissonMatrix(2, 24, n);
    arma::sp_mat lastBit = K;
    double& last = arma::access::rw(lastBit.values[lastBit.n_nonzero - 1]);
    last = std::nextafter(last, 2.0 * last);
    const arma::uvec colPtr = {0, 2, 4, 6, 8};
    const arma::vec values = {4.0, 1.0, 4.0, 1.0, 1.0, 4.0, 1.0, 4.0};
    const arma::sp_mat straight(arma::uvec{0, 2, 1, 3, 0, 2, 1, 3}, colPtr, values, 4, 4),
        crossed(arma::uvec{0, 3, 1, 2, 1, 2, 0, 3}, colPtr, values, 4, 4);
    ASSERT_EQ(arma::accu(arma::mat(straight) != arma::mat(crossed)), 8u);
    const struct {
        const char* name;
        const arma::sp_mat *kept, *next;
    } cases[] = {{"the last value's last bit", &K, &lastBit}, {"the couplings crossed", &straight, &crossed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const arma::vec exact = chosenSolution(int(c.kept->n_rows));
        const arma::vec rhs = *c.kept * exact, rhsNext = *c.next * exact;
        arma::vec x;
        OvpCholmodSolver cholmod;
        ASSERT_EQ(cholesky(cholmod, *c.kept, rhs, x).result, OvpCholmodSolver::Solved);
        ASSERT_TRUE(cholmod.factorKept());
        const OvpCholmodSolver::Outcome again = cholesky(cholmod, *c.next, rhsNext, x);
        ASSERT_EQ(again.result, OvpCholmodSolver::Solved);
        EXPECT_TRUE(again.factorised);
        EXPECT_LT(maxRelativeError(x, exact), 1e-10);
        EXPECT_FALSE(cholesky(cholmod, *c.next, rhsNext, x).factorised) << "the second matrix again";
        OvpSuperLUSolver superlu;
        ASSERT_EQ(lu(superlu, *c.kept, rhs, x).info, 0);
        const OvpSuperLUSolver::Outcome out = lu(superlu, *c.next, rhsNext, x);
        ASSERT_EQ(out.info, 0);
        EXPECT_TRUE(out.factorised);
        EXPECT_FALSE(out.kept);
        EXPECT_LT(maxRelativeError(x, exact), 1e-10);
        EXPECT_TRUE(lu(superlu, *c.next, rhsNext, x).kept) << "the second matrix again";
    }
}

// Two node chains whose blocks differ only in where the last one starts
// (two equations at every node, or three and one at the last two): the
// same graph of blocks, another analysis. Other values on the same blocks
// keep it.
TEST_F(KeptFactor, BlocksThatDifferOnlyInTheLastStartAreAnalysedAgain)
{
    std::vector<int> even(40, 2), shifted = even;
    shifted[38] = 3;
    shifted[39] = 1;
    const arma::sp_mat A = nodeChain(even), B = nodeChain(shifted), C = 2.0 * A;
    ASSERT_EQ(A.n_rows, B.n_rows);
    const arma::vec exact = chosenSolution(int(A.n_rows));
    const struct {
        const arma::sp_mat* M;
        bool analysed;
    } steps[] = {{&A, true}, {&C, false}, {&B, true}, {&A, true}};
    OvpCholmodSolver solver;
    for (const auto& step : steps) {
        arma::vec x;
        const arma::vec rhs = *step.M * exact;
        const OvpCholmodSolver::Outcome out = cholesky(solver, *step.M, rhs, x);
        ASSERT_EQ(out.result, OvpCholmodSolver::Solved);
        EXPECT_TRUE(out.blockOrdering);
        EXPECT_EQ(out.analysed, step.analysed);
        EXPECT_LT(maxRelativeError(x, exact), 1e-10);
    }
}

// A share kept elsewhere in the process (another solver's factor, the
// sparse build's slots) counts against the 60 % of the memory: where it
// leaves too little, CHOLMOD factorises instead of the multifrontal
// factorisation, the solution the same to rounding.
TEST_F(KeptFactor, TheMemoryRuleCountsWhatTheProcessKeeps)
{
    int n = 0;
    const arma::sp_mat K = poissonMatrix(3, 14, n);
    const arma::vec exact = chosenSolution(n), rhs = K * exact;
    const std::string meminfo = "MemTotal: 1000000 kB\nMemAvailable: 1000000 kB\n";  // 1.024e9 bytes
    auto subtrees = [&] {
        OvpCholmodSolver solver([&](const std::string& path) {
            return path == "/proc/meminfo" ? meminfo : std::string();
        });
        arma::vec x;
        const OvpCholmodSolver::Outcome out = cholesky(solver, K, rhs, x, 0.0);
        EXPECT_EQ(out.result, OvpCholmodSolver::Solved);
        EXPECT_LT(maxRelativeError(x, exact), 1e-10);
        return out.subtrees;
    };
    EXPECT_GT(subtrees(), 0);
    {
        OvKeptMemory elsewhere;
        elsewhere.set(quint64(0.6 * 1.024e9));
        EXPECT_EQ(subtrees(), 0);
    }
    EXPECT_GT(subtrees(), 0);
}

namespace {

// /proc/meminfo of a machine of that many bytes, all of them available, or
// with keptTaken all but what the process keeps when it is read; no cgroup
// and no address-space limit.
OvAvailableMemory::Reader machineOf(const double& bytes, bool keptTaken = false)
{
    return [&bytes, keptTaken](const std::string& path) {
        auto kB = [](double b) { return std::to_string(static_cast<long long>(b / 1024.0)) + " kB\n"; };
        const double available = keptTaken ? bytes - double(OvKeptMemory::total()) : bytes;
        return path == "/proc/meminfo" ? "MemTotal: " + kB(bytes) + "MemAvailable: " + kB(available) : std::string();
    };
}

// What the multifrontal factorisation of the Poisson cube on two threads
// keeps and needs beside its factor, measured on a machine without limits.
struct FactorBytes {
    double factor = 0.0, analysis = 0.0, work = 0.0;
};

FactorBytes factorBytes(const arma::sp_mat& K, const arma::vec& rhs)
{
    const double unlimited = 1e15;
    OvpCholmodSolver solver(machineOf(unlimited));
    arma::vec x(K.n_rows);
    const OvpCholmodSolver::Outcome out =
        solver.solve(static_cast<long long>(K.n_rows), K.col_ptrs, K.row_indices, K.values, rhs.memptr(),
                     x.memptr(), 2, 0.0);
    EXPECT_GT(out.subtrees, 0);
    FactorBytes bytes;
    bytes.work = out.workBytes;
    const double kept = double(solver.keptBytes());
    solver.release(true);
    bytes.analysis = double(solver.keptBytes());
    bytes.factor = kept - bytes.analysis;
    return bytes;
}

}  // namespace

// The memory of a machine that holds what the process keeps besides, one
// solver's analysis, the factorisation's arrays and one and a half factors:
// one factor with its copies fits beside the arrays, two do not. Each
// factorisation, of two solvers one after the other or of one solver's two
// matrices in turn, takes the multifrontal path on its two threads asked by
// bins and levels: the kept factor of the other solver, or the solver's own old one, goes
// before it allocates. With memory for both, the other's stays.
TEST_F(KeptFactor, AKeptFactorGoesBeforeAFactorisationThatWouldNotFitBesideIt)
{
    int n = 0;
    const arma::sp_mat K = poissonMatrix(3, 14, n), K2 = 2.0 * K;  // 1,728 equations
    const arma::vec exact = chosenSolution(n), rhs = K * exact, rhs2 = K2 * exact;
    const FactorBytes bytes = factorBytes(K, rhs);
    ASSERT_GT(bytes.factor, 0.0);
    double machine = (double(OvKeptMemory::total()) + bytes.analysis + bytes.work + 1.5 * bytes.factor) / 0.6;
    auto solve = [&](OvpCholmodSolver& solver, const arma::sp_mat& M, const arma::vec& b) {
        arma::vec x(M.n_rows);
        const OvpCholmodSolver::Outcome out = solver.solve(static_cast<long long>(M.n_rows), M.col_ptrs,
                                                           M.row_indices, M.values, b.memptr(), x.memptr(), 2, 0.0);
        EXPECT_EQ(out.result, OvpCholmodSolver::Solved);
        EXPECT_TRUE(out.factorised);
        EXPECT_GT(out.subtrees, 0) << "the multifrontal factorisation";
        EXPECT_EQ(out.blasThreads, 2);
        EXPECT_FALSE(out.frontsInSequence) << "bins and levels, as with nothing kept";
        EXPECT_LT(maxRelativeError(x, exact), 1e-10);
    };
    {
        SCOPED_TRACE("two solvers, memory for one factor");
        OvpCholmodSolver first(machineOf(machine)), second(machineOf(machine));
        solve(first, K, rhs);
        ASSERT_TRUE(first.factorKept());
        solve(second, K2, rhs2);
        EXPECT_FALSE(first.factorKept());
        EXPECT_GT(first.keptBytes(), 0u) << "the analysis stays";
        EXPECT_TRUE(second.factorKept());
    }
    {
        SCOPED_TRACE("one solver, two matrices in turn");
        OvpCholmodSolver solver(machineOf(machine));
        solve(solver, K, rhs);
        solve(solver, K2, rhs2);
        solve(solver, K, rhs);
    }
    {
        SCOPED_TRACE("two solvers, memory for both");
        machine = (double(OvKeptMemory::total()) + 2.0 * bytes.analysis + bytes.work + 2.5 * bytes.factor) / 0.6;
        OvpCholmodSolver first(machineOf(machine)), second(machineOf(machine));
        solve(first, K, rhs);
        solve(second, K2, rhs2);
        EXPECT_TRUE(first.factorKept());
        EXPECT_TRUE(second.factorKept());
    }
}

// Before an assembly (80 bytes a stored entry of the kept system), on a
// machine whose memory is taken by what the process keeps: the kept factors
// stay where the assembly fits beside them in 60 % of the machine; where it
// does not, the oldest of the process goes first, whichever solver asks,
// then the next, until it fits. Under a limit of the process's own, all it
// takes counts; on the host, what it keeps. Cholesky's factors, and LU's of
// the same systems flagged unsymmetric.
TEST_F(KeptFactor, ANextAssemblyKeepsTheFactorsThatFitBesideItTheOldestGoingFirst)
{
    int n = 0;
    const std::vector<PoissonEntry> entries = poisson(3, 12, n);  // 1,000 equations
    static const OvLogCategory logger("plugin.DirectSolver");
    const arma::vec exact = chosenSolution(n);
    arma::vec rhs(size_t(n), arma::fill::zeros);
    for (const PoissonEntry& e : entries)
        rhs[e.row] += e.value * exact[e.column];
    for (bool symmetric : {true, false}) {
        SCOPED_TRACE(symmetric ? "Cholesky" : "LU");
        double machine = 1e15;
        std::vector<std::unique_ptr<OvpDirectSolver>> solvers;
        std::unique_ptr<OvSolverMatrix> A;
        auto factorKept = [symmetric](const OvpDirectSolver& s) {
            return symmetric ? s.cholesky().factorKept() : s.lu().keptBytes() > 0;
        };
        for (int k = 0; k < 3; ++k) {
            solvers.emplace_back(new OvpDirectSolver(nullptr, "s", "", logger));
            solvers.back()->setMemoryReader(machineOf(machine, true));
            if (!A) {
                A.reset(solvers.back()->newMatrix(n, n, nullptr, -1));
                fillSolverMatrix(*A, entries);
                A->setSymmetric(symmetric);
            }
            arma::vec x;
            ASSERT_TRUE(solvers.back()->solve(A.get(), rhs, x));
            EXPECT_LT(maxRelativeError(x, exact), 1e-10);
            ASSERT_TRUE(factorKept(*solvers.back()));
        }
        const quint64 keptEntries =
            symmetric ? solvers[0]->cholesky().keptEntries() : solvers[0]->lu().keptEntries();
        const double assembly = OvpDirectSolver::assemblyBytesPerEntry * double(keptEntries);
        const double factor = double(solvers[0]->keptBytes());  // with the analysis: an upper bound
        auto kept = [&] {
            std::vector<bool> k;
            for (const auto& s : solvers)
                k.push_back(factorKept(*s));
            return k;
        };
        solvers[2]->releaseKept(OvNumSolver::NextAssembly);
        EXPECT_EQ(kept(), std::vector<bool>({true, true, true})) << "fits";
        // Room for the assembly where one factor goes, then where two do.
        machine = (double(OvKeptMemory::total()) - 0.5 * factor + assembly) / 0.6;
        solvers[2]->releaseKept(OvNumSolver::NextAssembly);
        EXPECT_EQ(kept(), std::vector<bool>({false, true, true}));
        machine = (double(OvKeptMemory::total()) - 1.5 * factor + assembly) / 0.6;
        solvers[1]->releaseKept(OvNumSolver::NextAssembly);
        EXPECT_EQ(kept(), std::vector<bool>({false, false, false}));
        EXPECT_EQ(solvers[2]->keptBytes() > 0, symmetric) << "only a Cholesky analysis stays";

        // What the process takes beside its kept factor, 0.6 of the memory
        // less half the assembly: under its address-space limit it counts,
        // and the factor goes; on a host whose other processes take as
        // much, it stays.
        arma::vec x;
        ASSERT_TRUE(solvers[0]->solve(A.get(), rhs, x));
        const double limit = 1e9, size = 0.6 * limit - 0.5 * assembly;
        for (bool own : {false, true}) {
            SCOPED_TRACE(own ? "address-space limit" : "host");
            solvers[0]->setMemoryReader([&](const std::string& path) {
                auto kB = [](double b) { return std::to_string(static_cast<long long>(b / 1024.0)) + " kB\n"; };
                if (path == "/proc/meminfo")
                    return own ? "MemTotal: " + kB(4 * limit) + "MemAvailable: " + kB(4 * limit)
                               : "MemTotal: " + kB(limit) + "MemAvailable: " + kB(limit - size);
                if (path == "/proc/self/limits" && own)
                    return "Max address space " + std::to_string(static_cast<long long>(limit)) +
                           " unlimited bytes\n";
                if (path == "/proc/self/status" && own)
                    return "VmSize: " + kB(size);
                return std::string();
            });
            solvers[0]->releaseKept(OvNumSolver::NextAssembly);
            EXPECT_EQ(factorKept(*solvers[0]), !own);
        }
    }
}

// Every stored value changed in turn (with its partner across the diagonal,
// for Cholesky), the last one included: the next solve factorises again,
// and the one after, of the first matrix again, too.
TEST_F(KeptFactor, EveryStoredValueThatDiffersIsFactorisedAgain)
{
    int n = 0;
    const arma::sp_mat K = poissonMatrix(2, 8, n);  // 36 equations
    const arma::vec exact = chosenSolution(n), rhs = K * exact;
    OvpCholmodSolver c;
    OvpSuperLUSolver s;
    arma::vec x;
    ASSERT_EQ(cholesky(c, K, rhs, x).result, OvpCholmodSolver::Solved);
    ASSERT_EQ(lu(s, K, rhs, x).info, 0);
    for (arma::uword k = 0; k < K.n_nonzero; ++k) {
        SCOPED_TRACE(k);
        arma::uword column = 0;
        while (K.col_ptrs[column + 1] <= k)
            ++column;
        const arma::uword row = K.row_indices[k];
        // Weaker couplings or a stiffer diagonal: still positive definite.
        const double factor = row == column ? 1.5 : 0.5;
        arma::sp_mat one = K, pair = K;
        one(row, column) *= factor;
        pair(row, column) *= factor;
        if (row != column)
            pair(column, row) *= factor;
        ASSERT_EQ(one.n_nonzero, K.n_nonzero);
        const OvpCholmodSolver::Outcome changed = cholesky(c, pair, arma::vec(pair * exact), x);
        EXPECT_EQ(changed.result, OvpCholmodSolver::Solved);
        EXPECT_TRUE(changed.factorised);
        EXPECT_LT(maxRelativeError(x, exact), 1e-10);
        EXPECT_TRUE(cholesky(c, K, rhs, x).factorised);
        const OvpSuperLUSolver::Outcome out = lu(s, one, arma::vec(one * exact), x);
        EXPECT_EQ(out.info, 0);
        EXPECT_TRUE(out.factorised && !out.kept);
        EXPECT_LT(maxRelativeError(x, exact), 1e-10);
        EXPECT_TRUE(lu(s, K, rhs, x).factorised);
    }
    EXPECT_FALSE(cholesky(c, K, rhs, x).factorised) << "the same matrix again";
}

namespace {

// In an address space of the process's size and 200 MB (room for the
// arenas and stacks that threads may still reserve): a share of 320 MB that
// its holder gives back on request, and a dense matrix of 288 MB. The
// share's block is reserved, not touched.
bool matrixTakesThePlaceOfWhatIsKept()
{
    static const OvLogCategory logger("plugin.DirectSolver");
    const size_t bytes = size_t(320) << 20;
    struct Holder {
        std::unique_ptr<char[]> block;
        OvKeptMemory share{[this] {
            block.reset();
            share.set(0);
            return true;
        }};
    } holder;
    holder.block.reset(new char[bytes]);
    holder.share.set(bytes);
    OvpDirectSolver solver(nullptr, "s", "", logger);
    AutoLuaEnv env;
    LuaTable table(&env);
    table.setField("sparse", false);
    if (!solver.loadPrivateData(table))
        return false;
    std::string status;
    std::getline(std::ifstream("/proc/self/status"), status, '\0');
    const size_t vm = status.find("VmSize:");
    if (vm == std::string::npos)
        return false;
    const rlim_t size = rlim_t(std::stoll(status.substr(vm + 7))) * 1024;
    const rlimit limit{size + (rlim_t(200) << 20), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    std::unique_ptr<OvSolverMatrix> A(solver.newMatrix(6000, 6000, nullptr, -1));
    return A && !holder.block && holder.share.bytes() == 0;
}

}  // namespace

// Where a matrix cannot be allocated beside what is kept, the kept factors
// go and the allocation is tried again. Not under the sanitizers, whose
// shadow memory an address-space limit leaves no room for.
TEST_F(KeptFactor, AMatrixThatDoesNotFitBesideWhatIsKeptTakesItsPlace)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space limit";
#endif
    EXPECT_EXIT(std::_Exit(matrixTakesThePlaceOfWhatIsKept() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
