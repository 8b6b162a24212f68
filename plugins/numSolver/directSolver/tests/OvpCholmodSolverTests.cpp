// The Cholesky path: the closed-form solutions of the difference systems and
// SuperLU's to rounding, on one and several BLAS threads; the systems it
// leaves to LU (indefinite, unsymmetric, singular), and through the solver
// the LU fallback that solves them.

#include "OvpBlasThreads.h"
#include "OvpCholmodSolver.h"
#include "OvpDirectSolver.h"
#include "OvpSuperLUSolver.h"
#include "OvpSupernodalCholesky.h"
#include "OvpSupernodalTree.h"
#include "PoissonSystems.h"

#include "OvLogTestFixture.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <armadillo>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A system of compressed columns from a triplet list.
struct System {
    System(int n, const std::vector<PoissonEntry>& entries) : n(n)
    {
        M = poissonCsc(n, entries);
    }
    // multifrontal: on one thread too, as a system large enough for several.
    OvpCholmodSolver::Outcome cholesky(const arma::vec& rhs, arma::vec& x, int threads = 1,
                                       bool multifrontal = false) const
    {
        OvpCholmodSolver solver;
        return cholesky(solver, rhs, x, threads, multifrontal);
    }
    // By a solver that may keep the factor of an earlier solve.
    OvpCholmodSolver::Outcome cholesky(OvpCholmodSolver& solver, const arma::vec& rhs, arma::vec& x, int threads = 1,
                                       bool multifrontal = false) const
    {
        x.set_size(arma::uword(n));
        return solver.solve(n, M.col_ptrs, M.row_indices, M.values, rhs.memptr(), x.memptr(), threads,
                            multifrontal ? 0.0 : 2.0 * OvpCholmodSolver::flopsPerBlasThread);
    }
    int lu(const arma::vec& rhs, arma::vec& x) const
    {
        x.set_size(arma::uword(n));
        return OvpSuperLUSolver()
            .solve(n, M.col_ptrs, M.row_indices, M.values, rhs.memptr(), x.memptr(), OvpSuperLUSolver::Settings())
            .info;
    }

    int n;
    arma::sp_mat M;
};

// Three equations a node, coupled by an SPD 3 x 3 block with a stored zero:
// K = L (x) C, L the 3-D Poisson matrix of the grid's interior, less shift I.
// With fixedEvery, every fixedEvery-th node loses its last equation, as a
// fixed dof takes it out: blocks of two and three equations.
const double nodeBlock[3][3] = {{4.0, 1.0, 0.0}, {1.0, 3.0, 1.0}, {0.0, 1.0, 2.0}};

System nodeBlockSystem(int m, bool storedZero, double shift = 0.0, int fixedEvery = 0)
{
    const PoissonGrid grid(3, m);
    std::vector<int> interior;
    const std::vector<PoissonEntry> poisson = interiorEntries(grid, interior);
    std::vector<int> number(3 * interior.size(), -1);
    int n = 0;
    for (size_t i = 0; i < number.size(); ++i)
        if (!(fixedEvery > 0 && i % 3 == 2 && (i / 3) % size_t(fixedEvery) == 0))
            number[i] = n++;
    std::vector<PoissonEntry> entries;
    for (const PoissonEntry& e : poisson)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                const int r = number[size_t(3 * e.row + a)], c = number[size_t(3 * e.column + b)];
                if (r >= 0 && c >= 0 && (storedZero || nodeBlock[a][b] != 0.0))
                    entries.push_back({r, c, e.value * nodeBlock[a][b]});
            }
    for (int i = 0; i < n; ++i)
        entries.push_back({i, i, -shift});
    return System(n, entries);
}

// Three equations a node of a q^3 grid, K = sum over the axes d of T_d (x)
// C_d, T_d the second difference along d: a coupling that C_d holds zero
// is not stored, as where a regular mesh's couplings cancel and the zeros
// are dropped, so that a node's columns differ by a few rows each.
System directionalBlockSystem(int q)
{
    const double C[3][3][3] = {{{3, 1, 0}, {1, 3, 1}, {0, 1, 3}},
                               {{3, 0, 1}, {0, 3, 1}, {1, 1, 3}},
                               {{3, 1, 1}, {1, 3, 1}, {1, 1, 3}}};
    std::vector<PoissonEntry> entries;
    const int nodes = q * q * q;
    for (int u = 0; u < nodes; ++u)
        for (int d = 0, stride = 1; d < 3; ++d, stride *= q) {
            const int along = (u / stride) % q;
            const std::pair<int, double> couplings[] = {{u, 2.0}, {along > 0 ? u - stride : -1, -1.0},
                                                        {along + 1 < q ? u + stride : -1, -1.0}};
            for (const auto& c : couplings)
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        if (c.first >= 0 && C[d][a][b] != 0.0)
                            entries.push_back({3 * u + a, 3 * c.first + b, c.second * C[d][a][b]});
        }
    return System(3 * nodes, entries);
}

class CholmodSolver : public ::testing::Test
{
protected:
    void SetUp() override { OvpBlasThreads::useCallingThread(); }
};

}  // namespace

TEST_F(CholmodSolver, GivesTheClosedFormAndTheLUSolution)
{
    const int sizes[][2] = {{1, 40}, {2, 17}, {3, 14}};
    for (const auto& size : sizes)
        for (int threads : {1, 4}) {
            SCOPED_TRACE(::testing::Message() << size[0] << "-D, " << threads << " BLAS threads");
            const PoissonGrid g(size[0], size[1]);
            std::vector<int> interior;
            const std::vector<PoissonEntry> entries = interiorEntries(g, interior);
            const System S(int(interior.size()), entries);
            arma::vec rhs(arma::uword(S.n)), exact(arma::uword(S.n));
            for (int i = 0; i < S.n; ++i) {
                rhs[arma::uword(i)] = g.f(interior[size_t(i)]);
                exact[arma::uword(i)] = g.u(interior[size_t(i)]);
            }
            arma::vec lu, x(arma::uword(S.n));
            ASSERT_EQ(S.lu(rhs, lu), 0);
            const OvpCholmodSolver::Outcome out = S.cholesky(rhs, x, threads);
            ASSERT_EQ(out.result, OvpCholmodSolver::Solved);
            EXPECT_GT(out.factorEntries, S.n - 1);
            EXPECT_GT(out.rcond, 0.0);
            // Small: CHOLMOD on one thread, the multifrontal factorisation on several.
            EXPECT_EQ(out.subtrees > 1, threads > 1);
            EXPECT_LT(maxRelativeError(x, exact), 1e-12);
            EXPECT_LT(maxRelativeError(x, lu), 1e-12);
        }
}

// The factorisation takes BLAS threads by its operations: one below two
// grains, whatever the limit, so that small systems never pay for a team.
TEST_F(CholmodSolver, BlasThreadsByTheSizeOfTheFactorisation)
{
    const double g = OvpCholmodSolver::flopsPerBlasThread;
    for (int limit : {1, 4, 64}) {
        EXPECT_EQ(OvpCholmodSolver::factorThreads(0.0, limit), 1);
        EXPECT_EQ(OvpCholmodSolver::factorThreads(1.99 * g, limit), 1);
        EXPECT_LE(OvpCholmodSolver::factorThreads(1e3 * g, limit), limit);
        EXPECT_GE(OvpCholmodSolver::factorThreads(1e3 * g, limit), 1);
    }
    // The solver's choice on a 3-D Poisson grid: far below a grain, on one.
    const PoissonGrid grid(3, 14);
    std::vector<int> interior;
    const std::vector<PoissonEntry> entries = interiorEntries(grid, interior);
    const System P(int(interior.size()), entries);
    arma::vec rhs(arma::uword(P.n)), exact(arma::uword(P.n)), x(arma::uword(P.n));
    for (int i = 0; i < P.n; ++i) {
        rhs[arma::uword(i)] = grid.f(interior[size_t(i)]);
        exact[arma::uword(i)] = grid.u(interior[size_t(i)]);
    }
    const OvpCholmodSolver::Outcome out = P.cholesky(rhs, x, 0);
    ASSERT_EQ(out.result, OvpCholmodSolver::Solved);
    EXPECT_GT(out.flops, 0.0);
    EXPECT_LT(out.flops, g);
    EXPECT_EQ(out.blasThreads, 1);
    EXPECT_LT(maxRelativeError(x, exact), 1e-12);
}

// Ordered and analysed on the graph of the nodes (blocks of three equations,
// and of two where a fixed dof took one out), the Cholesky path gives back a
// chosen solution from K x on one thread and on four; with the block's
// stored zero dropped the columns of a node share only 2/3 of their rows and
// CHOLMOD orders the equations itself, to the same solution.
TEST_F(CholmodSolver, EquationsInNodeBlocksAreOrderedByTheirNodes)
{
    const struct {
        bool storedZero;
        int fixedEvery, threads;
    } cases[] = {{true, 0, 1}, {false, 0, 1}, {true, 5, 1}, {true, 5, 4}};
    for (const auto& k : cases) {
        const bool storedZero = k.storedZero;
        SCOPED_TRACE(::testing::Message() << (storedZero ? "zero stored" : "zero dropped") << ", every "
                                          << k.fixedEvery << "th node with two equations, " << k.threads
                                          << " threads");
        const System K = nodeBlockSystem(9, storedZero, 0.0, k.fixedEvery);
        const arma::vec exact = chosenSolution(K.n);
        const arma::vec rhs = K.M * exact;
        arma::vec x(arma::uword(K.n));
        const OvpCholmodSolver::Outcome out = K.cholesky(rhs, x, k.threads);
        ASSERT_EQ(out.result, OvpCholmodSolver::Solved);
        EXPECT_EQ(out.blockOrdering, storedZero);
        EXPECT_LT(maxRelativeError(x, exact), 1e-11);
    }
    // A node's columns that share 15 of their 17 or 19 rows are one block.
    const System D = directionalBlockSystem(9);
    const arma::vec exact = chosenSolution(D.n);
    arma::vec x(arma::uword(D.n));
    const OvpCholmodSolver::Outcome out = D.cholesky(D.M * exact, x, 2);
    ASSERT_EQ(out.result, OvpCholmodSolver::Solved);
    EXPECT_TRUE(out.blockOrdering);
    EXPECT_LT(maxRelativeError(x, exact), 1e-11);
}

// 15^3 nodes, 10,125 equations: nested dissection gives a tree of many
// levels, whose root separator (a plane of 15 x 15 nodes, 675 equations) is
// factorised in tiles over the threads. Every thread count gives the chosen
// solution, and the one CHOLMOD's own factorisation gives on one thread to
// rounding.
TEST_F(CholmodSolver, SubtreesSideBySideGiveTheSolutionOnAnyThreads)
{
    const System K = nodeBlockSystem(17, true);
    const arma::vec exact = chosenSolution(K.n);
    const arma::vec rhs = K.M * exact;
    arma::vec one(arma::uword(K.n));
    ASSERT_EQ(K.cholesky(rhs, one, 1).result, OvpCholmodSolver::Solved);
    EXPECT_LT(maxRelativeError(one, exact), 1e-11);
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        arma::vec x(arma::uword(K.n));
        const OvpCholmodSolver::Outcome out = K.cholesky(rhs, x, threads);
        ASSERT_EQ(out.result, OvpCholmodSolver::Solved);
        // Split down the tree into bins for the threads.
        EXPECT_GE(out.subtrees, 2 * threads);
        EXPECT_LT(maxRelativeError(x, exact), 1e-11);
        EXPECT_LT(maxRelativeError(x, one), 1e-12);
    }
}

// K - shift I, indefinite with a positive diagonal: shifted by half the
// smallest diagonal entry, a pivot fails within the subtrees; by 1.5 times
// K's smallest eigenvalue (the product of L's, 12 sin^2(pi h / 2) / h^2,
// and C's), only the last pivots, in the tiled root front, are negative; by
// six times it, on eight threads a pivot of one of fifteen independent top
// fronts fails while the others' tiles are factorised beside it. Either
// way the threads report it, x untouched, and LU solves the system; so does
// one thread, in its own order of the fronts.
TEST_F(CholmodSolver, IndefiniteSystemsFailOnEveryThreadAndLUSolvesThem)
{
    const int m = 17;
    const double h = 1.0 / (m - 1), w = 1.0 / (h * h);
    const double smallestL = 12.0 * w * std::pow(std::sin(M_PI * h / 2.0), 2);
    const arma::mat C(&nodeBlock[0][0], 3, 3);
    const double smallestK = smallestL * arma::eig_sym(C).min();
    const double smallestDiagonal = 6.0 * w * 2.0;
    for (double shift : {0.5 * smallestDiagonal, 1.5 * smallestK, 6.0 * smallestK}) {
        SCOPED_TRACE(::testing::Message() << "shift " << shift);
        const System K = nodeBlockSystem(m, true, shift);
        const arma::vec exact = chosenSolution(K.n);
        const arma::vec rhs = K.M * exact;
        for (int threads : {1, 2, 8}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads");
            arma::vec x(arma::uword(K.n));
            x.fill(7.0);
            EXPECT_EQ(K.cholesky(rhs, x, threads, true).result, OvpCholmodSolver::NotPositiveDefinite);
            EXPECT_EQ(x[0], 7.0);
        }
        arma::vec lu;
        ASSERT_EQ(K.lu(rhs, lu), 0);
        EXPECT_LT(maxRelativeError(lu, exact), 1e-9);
    }
}

// One equation, a diagonal system and no equation at all.
TEST_F(CholmodSolver, SmallSystemsSolve)
{
    arma::vec x(1);
    ASSERT_EQ(System(1, {{0, 0, 4.0}}).cholesky(arma::vec{2.0}, x).result, OvpCholmodSolver::Solved);
    EXPECT_NEAR(x[0], 0.5, 5e-13);
    x.set_size(3);
    const System diagonal(3, {{0, 0, 2.0}, {1, 1, 4.0}, {2, 2, 8.0}});
    ASSERT_EQ(diagonal.cholesky(arma::vec{1.0, 1.0, 1.0}, x).result, OvpCholmodSolver::Solved);
    EXPECT_NEAR(x[2], 0.125, 1.25e-13);
    arma::vec none;
    EXPECT_EQ(System(0, {}).cholesky(arma::vec(), none).result, OvpCholmodSolver::Solved);
}

// What the Cholesky path leaves to LU, x untouched.
TEST_F(CholmodSolver, RefusesWhatIsNotSymmetricPositiveDefinite)
{
    using R = OvpCholmodSolver::Result;
    struct Case {
        const char* name;
        std::vector<PoissonEntry> entries;
        R expected;
    };
    const Case cases[] = {
        {"saddle point", {{0, 0, 2.0}, {1, 1, 2.0}, {0, 2, 1.0}, {2, 0, 1.0}, {1, 2, 1.0}, {2, 1, 1.0}},
         R::NotPositiveDefinite},
        {"negative diagonal", {{0, 0, -2.0}, {1, 1, -3.0}, {0, 1, 1.0}, {1, 0, 1.0}}, R::NotPositiveDefinite},
        // Positive diagonal, eigenvalues -1 and 3.
        {"indefinite", {{0, 0, 1.0}, {1, 1, 1.0}, {0, 1, 2.0}, {1, 0, 2.0}}, R::NotPositiveDefinite},
        {"unsymmetric values", {{0, 0, 2.0}, {1, 1, 2.0}, {0, 1, 1.0}, {1, 0, 0.5}}, R::NotSymmetric},
        {"partner missing", {{0, 0, 2.0}, {1, 1, 2.0}, {0, 1, 1.0}}, R::NotSymmetric},
        // Two equal rows: an exact zero pivot.
        {"singular", {{0, 0, 1.0}, {0, 1, 1.0}, {1, 0, 1.0}, {1, 1, 1.0}, {2, 2, 1.0}}, R::NotPositiveDefinite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int n = 0;
        for (const PoissonEntry& e : c.entries)
            n = std::max(n, e.row + 1);
        arma::vec x(static_cast<arma::uword>(n));
        x.fill(7.0);
        EXPECT_EQ(System(n, c.entries).cholesky(arma::vec(arma::uword(n), arma::fill::ones), x).result, c.expected);
        EXPECT_EQ(x[0], 7.0);
    }
    // Rank one up to rounding: the pivot left is rounding, positive or not.
    arma::vec x{7.0, 7.0};
    const R r = System(2, {{0, 0, 1.0}, {0, 1, 1.0 / 3.0}, {1, 0, 1.0 / 3.0}, {1, 1, 1.0 / 9.0}})
                    .cholesky(arma::vec{1.0, 1.0}, x)
                    .result;
    EXPECT_TRUE(r == R::NotPositiveDefinite || r == R::IllConditioned) << r;
    EXPECT_EQ(x[0], 7.0);
}

// A NaN coupling (both partners, so the symmetry check cannot see it) never
// comes back as solved, on CHOLMOD's path or the multifrontal one with the
// solves on the threads; x stays untouched.
TEST_F(CholmodSolver, ANaNEntryIsNeverSolved)
{
    System K = nodeBlockSystem(9, true);
    K.M(40, 43) = std::numeric_limits<double>::quiet_NaN();
    K.M(43, 40) = std::numeric_limits<double>::quiet_NaN();
    K.M.sync();
    for (int threads : {1, 4}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        arma::vec x(arma::uword(K.n));
        x.fill(7.0);
        const OvpCholmodSolver::Outcome out =
            K.cholesky(arma::vec(arma::uword(K.n), arma::fill::ones), x, threads);
        EXPECT_NE(out.result, OvpCholmodSolver::Solved);
        EXPECT_TRUE(arma::all(x == 7.0));
    }
}

namespace {

// -laplace(u) = f on the cube's interior (m = 9: 343 equations, the closed
// form u) with nine unit rows after each equation, as the stepping solvers
// keep fixed dofs: 3,087 equations of their own, x = g, each an isolated
// root of the elimination tree.
struct UnitRowSystem {
    UnitRowSystem() : grid(3, 9), S(0, {})
    {
        std::vector<int> interior;
        const std::vector<PoissonEntry> poisson = interiorEntries(grid, interior);
        constexpr int unitRows = 9;
        const int m = int(interior.size());
        std::vector<int> equation(static_cast<size_t>(m));
        std::vector<PoissonEntry> entries;
        int n = 0;
        for (int i = 0; i < m; ++i) {
            equation[size_t(i)] = n++;
            for (int r = 0; r < unitRows; ++r, ++n)
                entries.push_back({n, n, 1.0});
        }
        for (const PoissonEntry& e : poisson)
            entries.push_back({equation[size_t(e.row)], equation[size_t(e.column)], e.value});
        S = System(n, entries);
        rhs.set_size(arma::uword(n));
        exact.set_size(arma::uword(n));
        for (int i = 0; i < n; ++i)
            rhs[arma::uword(i)] = exact[arma::uword(i)] = 0.01 * (i % 13);
        for (int i = 0; i < m; ++i) {
            rhs[arma::uword(equation[size_t(i)])] = grid.f(interior[size_t(i)]);
            exact[arma::uword(equation[size_t(i)])] = grid.u(interior[size_t(i)]);
        }
        unitRowCount = n - m;
    }
    PoissonGrid grid;
    System S;
    arma::vec rhs, exact;
    int unitRowCount = 0;
};

}  // namespace

// The unit rows share the bins of the tree's subtrees: on every thread count
// the closed form, a bounded count of bins, and work arrays that grow with
// the unit rows by no more than a few vectors' entries each (a slot of the
// top columns a root would take 16 bytes times those columns each).
TEST_F(CholmodSolver, UnitRowsOfFixedDofsShareTheBinsOfTheSubtrees)
{
    const UnitRowSystem U;
    std::vector<int> interior;
    const std::vector<PoissonEntry> entries = interiorEntries(U.grid, interior);
    const System P(int(interior.size()), entries);
    arma::vec prhs(arma::uword(P.n));
    for (int i = 0; i < P.n; ++i)
        prhs[arma::uword(i)] = U.grid.f(interior[size_t(i)]);
    for (int threads : {1, 2, 4, 8}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        arma::vec x(arma::uword(U.S.n)), px(arma::uword(P.n));
        const OvpCholmodSolver::Outcome out = U.S.cholesky(U.rhs, x, threads, true);
        ASSERT_EQ(out.result, OvpCholmodSolver::Solved);
        EXPECT_LT(maxRelativeError(x, U.exact), 1e-12);
        EXPECT_GE(out.subtrees, 2);
        EXPECT_LE(out.subtrees, 2 * OvpSupernodalTree::partitionThreads);
        const OvpCholmodSolver::Outcome alone = P.cholesky(prhs, px, threads, true);
        ASSERT_EQ(alone.result, OvpCholmodSolver::Solved);
        EXPECT_GT(out.workBytes, alone.workBytes);
        EXPECT_LE(out.workBytes, alone.workBytes + (100.0 + 8.0 * threads) * U.unitRowCount);
    }
}

// The thread rule's threads pay in memory: a node-block system (17^3 nodes,
// 14,739 equations, some 3e9 operations) whose operations do not pay for
// the updates the bins and levels hold goes through one thread's sequence
// on one thread, with one thread's workspace (several threads would run
// that sequence no faster below sequenceFlops), where eight threads asked
// for take more; the same bits.
TEST_F(CholmodSolver, ASystemTooSmallForTheLevelsTakesOneThreadsWorkspace)
{
    const System K = nodeBlockSystem(19, false);
    const arma::vec rhs = K.M * chosenSolution(K.n);
    arma::vec x1, x, x8;
    const OvpCholmodSolver::Outcome one = K.cholesky(rhs, x1, 1, true);
    const OvpCholmodSolver::Outcome rule = K.cholesky(rhs, x, 0, true);
    const OvpCholmodSolver::Outcome eight = K.cholesky(rhs, x8, 8, true);
    ASSERT_EQ(one.result, OvpCholmodSolver::Solved);
    ASSERT_EQ(rule.result, OvpCholmodSolver::Solved);
    ASSERT_EQ(eight.result, OvpCholmodSolver::Solved);
    EXPECT_GT(one.flops, 2.0 * OvpCholmodSolver::flopsPerBlasThread);
    EXPECT_LT(one.flops, OvpCholmodSolver::sequenceFlops);
    EXPECT_EQ(rule.blasThreads, 1);
    EXPECT_GT(rule.subtrees, 0) << "the multifrontal factorisation";
    EXPECT_EQ(rule.workBytes, one.workBytes);
    EXPECT_FALSE(eight.frontsInSequence);
    EXPECT_GT(eight.workBytes, 1.5 * one.workBytes);
    EXPECT_EQ(std::memcmp(x.memptr(), x1.memptr(), sizeof(double) * x.n_elem), 0);
    EXPECT_EQ(std::memcmp(x8.memptr(), x1.memptr(), sizeof(double) * x.n_elem), 0);
}

// The same bits of the solution on 1 to 15 threads and twice on eight, for
// a node-block system (11^3 nodes, 3,993 equations) and for the one with
// unit rows, factorised as a system large enough for several threads.
TEST_F(CholmodSolver, TheSolutionHasTheSameBitsOnAnyThreads)
{
    const System K = nodeBlockSystem(13, true);
    const arma::vec krhs = K.M * chosenSolution(K.n);
    const UnitRowSystem U;
    const struct {
        const char* name;
        const System& system;
        const arma::vec& rhs;
    } cases[] = {{"node blocks", K, krhs}, {"unit rows", U.S, U.rhs}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        arma::vec one(arma::uword(k.system.n));
        ASSERT_EQ(k.system.cholesky(k.rhs, one, 1, true).result, OvpCholmodSolver::Solved);
        for (int threads : {2, 3, 4, 5, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 15}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads");
            arma::vec x(arma::uword(k.system.n));
            ASSERT_EQ(k.system.cholesky(k.rhs, x, threads, true).result, OvpCholmodSolver::Solved);
            EXPECT_EQ(std::memcmp(x.memptr(), one.memptr(), sizeof(double) * one.n_elem), 0);
        }
    }
}

// One solver through a sequence of systems, as a nonlinear analysis gives
// them: the same matrix again takes the kept factor, one value changed
// (a symmetric pair) or a few stored zeros dropped factorise on the kept
// analysis, other blocks, or a refusal, analyse anew. Each solution has the bits a new
// solver gives, on CHOLMOD's factorisation and on the multifrontal one.
TEST_F(CholmodSolver, KeepsTheFactorOfTheSameMatrixAndTheAnalysisOfItsPattern)
{
    const System K = nodeBlockSystem(9, true);
    System changed = K;
    changed.M(5, 4) *= 0.5;
    changed.M(4, 5) *= 0.5;
    changed.M.sync();
    // The first stored zero of the first column dropped, and its partner:
    // the same blocks and graph of blocks, so the same analysis.
    arma::uword zero = 0;
    for (auto e = K.M.begin_col(0); e != K.M.end_col(0) && zero == 0; ++e)
        if (*e == 0.0)
            zero = e.row();
    ASSERT_GT(zero, 0u);
    std::vector<PoissonEntry> entries;
    for (auto e = K.M.begin(); e != K.M.end(); ++e)
        if (!((e.col() == 0 && e.row() == zero) || (e.col() == zero && e.row() == 0)))
            entries.push_back({int(e.row()), int(e.col()), *e});
    const System fewerZeros(K.n, entries);
    ASSERT_LT(fewerZeros.M.n_nonzero, K.M.n_nonzero);
    // Every stored zero dropped: a node's columns share too few rows to
    // make one block.
    const System other = nodeBlockSystem(9, false);
    // Shifted past K's smallest eigenvalue (some 37), not its smallest
    // diagonal entry (768): a pivot fails.
    const System indefinite = nodeBlockSystem(9, true, 100.0);
    const arma::vec exact = chosenSolution(K.n), second = arma::reverse(exact);
    const arma::vec rhs = K.M * exact, rhs2 = K.M * second;
    const struct {
        const System* system;
        const arma::vec* rhs;
        OvpCholmodSolver::Result result;
        bool analysed, factorised;
    } steps[] = {{&K, &rhs, OvpCholmodSolver::Solved, true, true},
                 {&K, &rhs2, OvpCholmodSolver::Solved, false, false},
                 {&K, &rhs, OvpCholmodSolver::Solved, false, false},
                 {&changed, &rhs, OvpCholmodSolver::Solved, false, true},
                 {&changed, &rhs2, OvpCholmodSolver::Solved, false, false},
                 {&K, &rhs2, OvpCholmodSolver::Solved, false, true},
                 {&fewerZeros, &rhs, OvpCholmodSolver::Solved, false, true},
                 {&fewerZeros, &rhs2, OvpCholmodSolver::Solved, false, false},
                 {&other, &rhs, OvpCholmodSolver::Solved, true, true},
                 {&indefinite, &rhs, OvpCholmodSolver::NotPositiveDefinite, true, true},
                 {&indefinite, &rhs, OvpCholmodSolver::NotPositiveDefinite, true, true},
                 {&K, &rhs, OvpCholmodSolver::Solved, true, true},
                 {&K, &rhs2, OvpCholmodSolver::Solved, false, false}};
    for (int threads : {1, 3})
        for (bool multifrontal : {false, true}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, multifrontal " << multifrontal);
            OvpCholmodSolver solver;
            for (size_t k = 0; k < sizeof(steps) / sizeof(steps[0]); ++k) {
                SCOPED_TRACE(::testing::Message() << "step " << k);
                const System& S = *steps[k].system;
                arma::vec x, alone;
                const OvpCholmodSolver::Outcome out = S.cholesky(solver, *steps[k].rhs, x, threads, multifrontal);
                ASSERT_EQ(out.result, steps[k].result);
                EXPECT_EQ(out.analysed, steps[k].analysed);
                EXPECT_EQ(out.factorised, steps[k].factorised);
                if (out.result != OvpCholmodSolver::Solved)
                    continue;
                ASSERT_EQ(S.cholesky(*steps[k].rhs, alone, threads, multifrontal).result, OvpCholmodSolver::Solved);
                EXPECT_TRUE(sameBits(x, alone));
                EXPECT_LT(arma::norm(S.M * x - *steps[k].rhs, "inf"), 1e-10 * arma::norm(*steps[k].rhs, "inf"));
            }
        }
}

// Two equations a node of a q x q plane grid, K = L (x) C with L a
// diagonally dominant five-point stencil; the left column's first dofs and
// the bottom row's both are fixed, kept as unit rows as the stepping solvers
// keep them, which leaves more than one block per two equations. With
// dropped, the second dofs of nodes q + 1 and q + 2 are no longer coupled: a
// plastic tangent's exact zero the assembly leaves out.
static System planeBlockSystem(int q, bool dropped)
{
    const double C[2][2] = {{2.0, 1.0}, {1.0, 2.0}};
    auto fixed = [q](int dof) {
        const int node = dof / 2;
        return node < q || (node % q == 0 && dof % 2 == 0);
    };
    std::vector<PoissonEntry> entries;
    for (int u = 0; u < q * q; ++u) {
        const int x = u % q, y = u / q;
        const std::pair<int, double> couplings[] = {{u, 4.5},
                                                    {x > 0 ? u - 1 : -1, -1.0},
                                                    {x + 1 < q ? u + 1 : -1, -1.0},
                                                    {y > 0 ? u - q : -1, -1.0},
                                                    {y + 1 < q ? u + q : -1, -1.0}};
        for (const auto& c : couplings)
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) {
                    const int r = 2 * u + a, col = 2 * c.first + b;
                    if (c.first < 0 || fixed(r) || fixed(col))
                        continue;
                    if (dropped && a == 1 && b == 1 && std::min(u, c.first) == q + 1 && std::max(u, c.first) == q + 2)
                        continue;
                    entries.push_back({r, col, c.second * C[a][b]});
                }
    }
    for (int i = 0; i < 2 * q * q; ++i)
        if (fixed(i))
            entries.push_back({i, i, 1.0});
    return System(2 * q * q, entries);
}

// The plane grid's nodes are its blocks although the unit rows of its fixed
// dofs make nearly half of them one equation each; a coupling the next
// assembly drops keeps that analysis (its blocks and their graph are the
// same), where CHOLMOD's analysis of the equations would see another
// pattern.
TEST_F(CholmodSolver, FixedDofsLeaveThePlaneNodesTheirBlocks)
{
    const System K = planeBlockSystem(12, false), dropped = planeBlockSystem(12, true);
    ASSERT_LT(dropped.M.n_nonzero, K.M.n_nonzero);
    const arma::vec exact = chosenSolution(K.n);
    OvpCholmodSolver solver;
    const struct {
        const System* system;
        bool analysed;
    } steps[] = {{&K, true}, {&dropped, false}, {&K, false}};
    for (const auto& step : steps) {
        const System& S = *step.system;
        const arma::vec rhs = S.M * exact;
        arma::vec x, alone;
        const OvpCholmodSolver::Outcome out = S.cholesky(solver, rhs, x);
        ASSERT_EQ(out.result, OvpCholmodSolver::Solved);
        EXPECT_TRUE(out.blockOrdering);
        EXPECT_EQ(out.analysed, step.analysed);
        EXPECT_TRUE(out.factorised);
        EXPECT_LT(maxRelativeError(x, exact), 1e-11);
        ASSERT_EQ(S.cholesky(rhs, alone).result, OvpCholmodSolver::Solved);
        EXPECT_TRUE(sameBits(x, alone));
    }
}

// The memory rule on readings of the host's memory: with room the
// multifrontal factorisation on the threads asked, without (the factor and
// the updates above what is available) CHOLMOD's on the BLAS threads; the
// chosen solution either way.
TEST_F(CholmodSolver, WithoutMemoryForTheUpdatesCholmodFactorises)
{
    const System K = nodeBlockSystem(13, true);
    const arma::vec exact = chosenSolution(K.n);
    const arma::vec rhs = K.M * exact;
    const struct {
        const char* meminfo;
        bool multifrontal;
    } cases[] = {{"MemTotal: 1000000000 kB\nMemAvailable: 1000000000 kB\n", true},
                 {"MemTotal: 1000000000 kB\nMemAvailable: 1000 kB\n", false},
                 {"MemTotal: 1000 kB\nMemAvailable: 1000 kB\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meminfo);
        OvpCholmodSolver solver([&](const std::string& path) {
            return path == "/proc/meminfo" ? std::string(c.meminfo) : std::string();
        });
        arma::vec x;
        const OvpCholmodSolver::Outcome out = K.cholesky(solver, rhs, x, 3, true);
        ASSERT_EQ(out.result, OvpCholmodSolver::Solved);
        EXPECT_EQ(out.subtrees > 0, c.multifrontal);
        EXPECT_EQ(out.blasThreads, 3);
        EXPECT_LT(maxRelativeError(x, exact), 1e-11);
    }
}

// Between the memory of one thread's arrays and that of the threads asked,
// the factorisation takes as many threads as fit: the least available
// memory that gives k threads or more gives exactly k, for k = 1, 2, 3,
// rising with k, each solution with the bits of the others. Several
// threads go through the bins and then a level of top fronts at a time
// where that fits, else through one thread's sequence, which holds about
// one thread's updates (at the least memory for two or three threads).
TEST_F(CholmodSolver, TheThreadsTakenAreTheMostWhoseArraysFit)
{
    const System K = nodeBlockSystem(13, true);
    const arma::vec exact = chosenSolution(K.n);
    const arma::vec rhs = K.M * exact;
    bool inSequence = false;
    auto threadsWith = [&](long long availableKiB, arma::vec& x) {
        const std::string meminfo =
            "MemTotal: 1000000000 kB\nMemAvailable: " + std::to_string(availableKiB) + " kB\n";
        OvpCholmodSolver solver([&](const std::string& path) {
            return path == "/proc/meminfo" ? meminfo : std::string();
        });
        const OvpCholmodSolver::Outcome out = K.cholesky(solver, rhs, x, 3, true);
        EXPECT_EQ(out.result, OvpCholmodSolver::Solved);
        inSequence = out.frontsInSequence;
        return out.subtrees > 0 ? out.blasThreads : 0;
    };
    arma::vec roomy;
    ASSERT_EQ(threadsWith(1000000000, roomy), 3);
    EXPECT_FALSE(inSequence);
    long long below = 0;
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        long long lo = below, hi = 1000000000;  // fewer than k threads at lo, k or more at hi
        arma::vec x;
        while (hi - lo > 1) {
            const long long mid = lo + (hi - lo) / 2;
            (threadsWith(mid, x) >= k ? hi : lo) = mid;
        }
        EXPECT_EQ(threadsWith(hi, x), k) << "at " << hi << " KiB";
        EXPECT_EQ(inSequence, k > 1);
        EXPECT_TRUE(sameBits(x, roomy));
        EXPECT_LT(maxRelativeError(x, exact), 1e-11);
        below = hi;
    }
}

// Where CHOLMOD analyses the equations themselves (a scalar field) it reads
// the non-zeros: a stored zero coupling the first and the last equation
// that becomes non-zero, the stored pattern the same, lies outside the kept
// analysis' factor and is analysed anew.
TEST_F(CholmodSolver, AStoredZeroThatBecomesNonZeroIsAnotherPattern)
{
    const PoissonGrid g(3, 9);
    std::vector<int> interior;
    std::vector<PoissonEntry> entries = interiorEntries(g, interior);
    const int n = int(interior.size());
    entries.push_back({0, n - 1, 0.0});
    entries.push_back({n - 1, 0, 0.0});
    const System zero(n, entries);
    entries[entries.size() - 2].value = entries.back().value = -1.0;
    const System coupled(n, entries);
    ASSERT_EQ(zero.M.n_nonzero, coupled.M.n_nonzero);
    const arma::vec exact = chosenSolution(n);
    OvpCholmodSolver solver;
    arma::vec x, alone;
    const OvpCholmodSolver::Outcome first = zero.cholesky(solver, zero.M * exact, x);
    ASSERT_EQ(first.result, OvpCholmodSolver::Solved);
    EXPECT_FALSE(first.blockOrdering);
    const arma::vec rhs = coupled.M * exact;
    const OvpCholmodSolver::Outcome out = coupled.cholesky(solver, rhs, x);
    ASSERT_EQ(out.result, OvpCholmodSolver::Solved);
    EXPECT_TRUE(out.analysed);
    EXPECT_LT(maxRelativeError(x, exact), 1e-10);
    ASSERT_EQ(coupled.cholesky(rhs, alone).result, OvpCholmodSolver::Solved);
    EXPECT_TRUE(sameBits(x, alone));
}

// The multifrontal factor in CHOLMOD's structures against CHOLMOD's own
// factorisation of the same analysis: every field the solves and the
// condition estimate read, the values to rounding, and CHOLMOD's solve of
// it the chosen solution. A SuiteSparse whose layout differs fails here.
// The factor has the same bits on 1, 2, 3, 4 and 8 threads, by levels or
// in one thread's sequence; reordered:
// one thread runs the supernodes in another order than the ascending one.
namespace {

// K's upper triangle as CHOLMOD's view of it, and CHOLMOD started as the
// solver starts it (supernodal, METIS, its OpenMP loops on this thread).
struct CholmodUpper {
    using Index = SuiteSparse_long;
    explicit CholmodUpper(const System& K)
    {
        const arma::sp_mat upper = arma::trimatu(K.M);
        p.assign(upper.col_ptrs, upper.col_ptrs + upper.n_cols + 1);
        i.assign(upper.row_indices, upper.row_indices + upper.n_nonzero);
        v.assign(upper.values, upper.values + upper.n_nonzero);
        A.nrow = A.ncol = size_t(K.n);
        A.nzmax = v.size();
        A.p = p.data();
        A.i = i.data();
        A.x = v.data();
        A.stype = 1;
        A.itype = CHOLMOD_LONG;
        A.xtype = CHOLMOD_REAL;
        A.dtype = CHOLMOD_DOUBLE;
        A.sorted = 1;
        A.packed = 1;
        omp_set_max_active_levels(0);
        cholmod_l_start(&c);
        c.print = 0;
        c.supernodal = CHOLMOD_SUPERNODAL;
        c.nmethods = 1;
        c.method[0].ordering = CHOLMOD_METIS;
    }
    ~CholmodUpper()
    {
        cholmod_l_finish(&c);
        omp_set_max_active_levels(levels);
    }
    std::vector<Index> p, i;
    std::vector<double> v;
    cholmod_sparse A{};
    cholmod_common c;
    const int levels = omp_get_max_active_levels();
};

void expectCholmodsFactor(const System& K, bool reordered)
{
    using Index = CholmodUpper::Index;
    CholmodUpper upper(K);
    cholmod_sparse& A = upper.A;
    cholmod_common& c = upper.c;
    const std::vector<double>& v = upper.v;
    cholmod_factor* own = cholmod_l_analyze(&A, &c);
    ASSERT_NE(own, nullptr);
    cholmod_factor* ours = cholmod_l_copy_factor(own, &c);
    ASSERT_NE(ours, nullptr);
    ASSERT_TRUE(cholmod_l_factorize(&A, own, &c));
    {
        OvpBlasThreads blas(1);
        const OvpSupernodalCholesky multifrontal(*ours, v.size());
        ASSERT_EQ(multifrontal.factorize(A, *ours, c, blas, 4), OvpSupernodalCholesky::Factorised);
        // One thread runs the supernodes in another order than the
        // ascending one (children by their subtrees' peaks), several the
        // bins and levels: the same bits.
        const std::vector<Index>& sequence = multifrontal.sequence();
        ASSERT_EQ(sequence.size(), ours->nsuper);
        EXPECT_EQ(std::is_sorted(sequence.begin(), sequence.end()), !reordered);
        for (int threads : {1, 2, 3, 8})
            for (auto schedule : {OvpSupernodalCholesky::Levels, OvpSupernodalCholesky::Sequence}) {
                SCOPED_TRACE(::testing::Message() << threads << " threads, schedule " << schedule);
                cholmod_factor* again = cholmod_l_copy_factor(own, &c);
                ASSERT_NE(again, nullptr);
                ASSERT_EQ(multifrontal.factorize(A, *again, c, blas, threads, schedule),
                          OvpSupernodalCholesky::Factorised);
                EXPECT_EQ(std::memcmp(again->x, ours->x, sizeof(double) * ours->xsize), 0);
                cholmod_l_free_factor(&again, &c);
            }
        // Each top front a group of its own, its children folded before it:
        // the same bits.
        const OvpSupernodalCholesky split(*ours, v.size(), 0.0);
        for (int threads : {2, 8}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, a group a front");
            cholmod_factor* again = cholmod_l_copy_factor(own, &c);
            ASSERT_NE(again, nullptr);
            ASSERT_EQ(split.factorize(A, *again, c, blas, threads), OvpSupernodalCholesky::Factorised);
            EXPECT_EQ(std::memcmp(again->x, ours->x, sizeof(double) * ours->xsize), 0);
            cholmod_l_free_factor(&again, &c);
        }
    }
    EXPECT_EQ(ours->n, own->n);
    EXPECT_EQ(ours->minor, own->minor);
    EXPECT_EQ(ours->is_ll, own->is_ll);
    EXPECT_EQ(ours->is_super, own->is_super);
    EXPECT_EQ(ours->is_monotonic, own->is_monotonic);
    EXPECT_EQ(ours->xtype, own->xtype);
    EXPECT_EQ(ours->dtype, own->dtype);
    EXPECT_EQ(ours->itype, own->itype);
    EXPECT_EQ(ours->ordering, own->ordering);
    EXPECT_EQ(ours->nsuper, own->nsuper);
    EXPECT_EQ(ours->ssize, own->ssize);
    EXPECT_EQ(ours->xsize, own->xsize);
    EXPECT_EQ(ours->maxcsize, own->maxcsize);
    EXPECT_EQ(ours->maxesize, own->maxesize);
    auto same = [](const void* a, const void* b, size_t count) {
        const Index* x = static_cast<const Index*>(a);
        const Index* y = static_cast<const Index*>(b);
        return x && y && std::equal(x, x + count, y);
    };
    EXPECT_TRUE(same(ours->Perm, own->Perm, own->n));
    EXPECT_TRUE(same(ours->ColCount, own->ColCount, own->n));
    EXPECT_TRUE(same(ours->super, own->super, own->nsuper + 1));
    EXPECT_TRUE(same(ours->pi, own->pi, own->nsuper + 1));
    EXPECT_TRUE(same(ours->px, own->px, own->nsuper + 1));
    EXPECT_TRUE(same(ours->s, own->s, own->ssize));
    ASSERT_EQ(ours->xsize, own->xsize);
    const arma::vec x1(static_cast<double*>(ours->x), own->xsize), x2(static_cast<double*>(own->x), own->xsize);
    EXPECT_LT(arma::abs(x1 - x2).max(), 1e-12 * arma::abs(x2).max());
    // CHOLMOD's solve of the multifrontal factor.
    const arma::vec exact = chosenSolution(K.n);
    arma::vec rhs = K.M * exact;
    cholmod_dense b{};
    b.nrow = b.nzmax = b.d = size_t(K.n);
    b.ncol = 1;
    b.x = rhs.memptr();
    b.xtype = CHOLMOD_REAL;
    b.dtype = CHOLMOD_DOUBLE;
    cholmod_dense* solved = cholmod_l_solve(CHOLMOD_A, ours, &b, &c);
    ASSERT_NE(solved, nullptr);
    const arma::vec x(static_cast<double*>(solved->x), arma::uword(K.n));
    EXPECT_LT(maxRelativeError(x, exact), 1e-11);
    cholmod_l_free_dense(&solved, &c);
    cholmod_l_free_factor(&ours, &c);
    cholmod_l_free_factor(&own, &c);
}

// Cliques of 40 equations, each coupled to every equation of a clique of
// 264 that they share: each clique's supernode a subtree of its own below
// the border's, its update of 264 rows in two panels.
System cliquesOnABorder(int cliques = 40, int size = 40, int border = 264)
{
    const int n = cliques * size + border;
    std::vector<PoissonEntry> entries;
    auto couple = [&](int r, int c) {
        const double v = 0.01 * std::sin(0.7 * r + 1.3 * c);
        entries.push_back({r, c, v});
        entries.push_back({c, r, v});
    };
    for (int q = 0; q < cliques; ++q)
        for (int a = q * size; a < (q + 1) * size; ++a) {
            entries.push_back({a, a, 10.0});
            for (int b = q * size; b < a; ++b)
                couple(a, b);
            for (int b = cliques * size; b < n; ++b)
                couple(b, a);
        }
    for (int a = cliques * size; a < n; ++a) {
        entries.push_back({a, a, 50.0});
        for (int b = cliques * size; b < a; ++b)
            couple(a, b);
    }
    return System(n, entries);
}

}  // namespace

// CHOLMOD's factor on a node-block system (13^3 grid, every fifth node
// fixed in one dof) whose tree one thread runs in another order than the
// ascending one, and on the cliques on a border, whose subtrees' updates
// span panels (their children all alike, in ascending order).
TEST_F(CholmodSolver, TheMultifrontalFactorIsCholmodsFactor)
{
    const System K = nodeBlockSystem(13, true, 0.0, 5);
    {
        SCOPED_TRACE("node blocks");
        expectCholmodsFactor(K, true);
    }
    {
        SCOPED_TRACE("cliques on a border");
        expectCholmodsFactor(cliquesOnABorder(), false);
    }
}

// One thread's stack of update matrices on a tree made by hand, one column
// a supernode but Y's two: X (column 0, rows 0 4 5 6 7: an update of 4
// rows, 128 bytes) and Y (columns 2 3, rows 2 3 4: 1 row, 8 bytes) under
// the root R (columns 4 to 7), Z (column 1, rows 1 2 3 4: 3 rows, 72
// bytes) under Y. Y's subtree peaks at 80 bytes (Z's update beside its
// own), 72 above its update, X's at its update: Y goes first, and Z's
// update is gone before X's is made. The stack peaks at X's update beside
// Y's, which wait for R: 136 bytes (X first: 128 + 80). Beside them 24
// bytes a column and 8 a supernode of arrays (A read in place).
TEST(SupernodalCholesky, OneThreadRunsTheChildOfTheHighestPeakAboveItsUpdateFirst)
{
    using Index = SuiteSparse_long;
    std::vector<Index> super = {0, 1, 2, 4, 8}, pi = {0, 5, 9, 12, 16}, px = {0, 5, 9, 15, 31},
                       s = {0, 4, 5, 6, 7, 1, 2, 3, 4, 2, 3, 4, 4, 5, 6, 7};
    cholmod_factor L{};
    L.n = 8;
    L.nsuper = 4;
    L.super = super.data();
    L.pi = pi.data();
    L.px = px.data();
    L.s = s.data();
    const OvpSupernodalCholesky multifrontal(L, 0);
    EXPECT_EQ(multifrontal.sequence(), (std::vector<Index>{1, 2, 0, 3}));
    EXPECT_EQ(multifrontal.peakBytes(1), 136.0 + 24.0 * 8 + 8.0 * 4);
}

// Three cliques of 400 equations on a border of 200: the last clique and
// the border make the root supernode, the two others two subtrees under
// it, each handing it an update of 200 rows (40,000 values). One thread's
// stack holds both until the root takes them (the root's 600 x 600 block
// touched early would hold more than the first update), and the
// factorisation fits in that (CHOLMOD's factor, the same bits on every
// thread count).
TEST(SupernodalCholesky, OneThreadHoldsTheSubtreesUpdatesUntilTheRootTakesThem)
{
    const System K = cliquesOnABorder(3, 400, 200);
    {
        CholmodUpper upper(K);
        cholmod_factor* L = cholmod_l_analyze(&upper.A, &upper.c);
        ASSERT_NE(L, nullptr);
        EXPECT_EQ(L->nsuper, 3u);
        const OvpSupernodalCholesky multifrontal(*L, 0);
        EXPECT_EQ(multifrontal.peakBytes(1), 2.0 * 8.0 * 40000 + 24.0 * 1400 + 8.0 * 3);
        cholmod_l_free_factor(&L, &upper.c);
    }
    expectCholmodsFactor(K, false);
}

class CholmodFallback : public OvLogTest
{
};

// Systems flagged symmetric that Cholesky refuses are solved by LU: a
// saddle point, solution (1, 2, -3) by hand (2 + 0 - 3, 0 + 4 - 3, 1 + 2),
// and values that are not symmetric after all (a wrong flag), solution
// (1, 2): 2 + 2, 0.5 + 4; the upper triangle alone would give (7/6, 5/3).
// The same matrix again takes LU's kept factor without asking Cholesky;
// a system Cholesky solves in between drops it.
TEST_F(CholmodFallback, SymmetricFlaggedSystemsCholeskyRefusesAreSolvedByLU)
{
    struct Case {
        const char* name;
        std::vector<PoissonEntry> entries;
        arma::vec rhs, solution;
    };
    const Case cases[] = {
        {"saddle point",
         {{0, 0, 2.0}, {1, 1, 2.0}, {0, 2, 1.0}, {2, 0, 1.0}, {1, 2, 1.0}, {2, 1, 1.0}},
         {-1.0, 1.0, 3.0},
         {1.0, 2.0, -3.0}},
        {"unsymmetric values", {{0, 0, 2.0}, {1, 1, 2.0}, {0, 1, 1.0}, {1, 0, 0.5}}, {4.0, 4.5}, {1.0, 2.0}},
    };
    OvSetLogLevels({{"*", true}, {"*.extinfo", false}});
    static const OvLogCategory logger("plugin.DirectSolver");
    const QString kept = QStringLiteral("by the kept LU factor"), refused = QStringLiteral("No Cholesky factorisation");
    for (const char* mode : {"armadilloMatrix", "vectorLayout"})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << mode << ", " << c.name);
            OvpDirectSolver solver(nullptr, "s", "", logger);
            AutoLuaEnv env;
            LuaTable table(&env);
            table.setField("matrixBuildMode", mode);
            ASSERT_TRUE(solver.loadPrivateData(table));
            const int n = int(c.rhs.n_elem);
            std::unique_ptr<OvSolverMatrix> A(solver.newMatrix(n, n, nullptr, -1));
            std::unique_ptr<OvSolverMatrix> D(solver.newMatrix(n, n, nullptr, -1));
            fillSolverMatrix(*A, c.entries);
            A->setSymmetric(true);
            std::vector<PoissonEntry> diagonal;
            for (int i = 0; i < n; ++i)
                diagonal.push_back({i, i, 2.0});
            fillSolverMatrix(*D, diagonal);
            D->setSymmetric(true);
            // Refused, kept, kept for another right-hand side; then a
            // Cholesky solve, and the first matrix refused and factorised anew.
            const struct {
                OvSolverMatrix* matrix;
                double scale;
                bool refused, kept;
            } steps[] = {{A.get(), 1.0, true, false}, {A.get(), 1.0, false, true}, {A.get(), -2.0, false, true},
                         {D.get(), 1.0, false, false}, {A.get(), 1.0, true, false}};
            arma::vec first;
            for (size_t k = 0; k < sizeof(steps) / sizeof(steps[0]); ++k) {
                SCOPED_TRACE(::testing::Message() << "step " << k);
                lines.clear();
                arma::vec x;
                ASSERT_TRUE(solver.solve(steps[k].matrix, steps[k].scale * c.rhs, x)) << lines.join('\n').toStdString();
                EXPECT_EQ(logged(refused), steps[k].refused) << lines.join('\n').toStdString();
                EXPECT_EQ(logged(kept), steps[k].kept) << lines.join('\n').toStdString();
                if (steps[k].matrix == D.get()) {
                    EXPECT_LT(arma::abs(x - 0.5 * c.rhs).max(), 1e-14 * arma::abs(c.rhs).max());
                    continue;
                }
                const arma::vec exact = steps[k].scale * c.solution;
                EXPECT_LT(arma::abs(x - exact).max(), 1e-14 * arma::abs(exact).max());
                if (k == 0) {
                    first = x;
                } else if (steps[k].scale == 1.0) {
                    EXPECT_TRUE(sameBits(x, first));
                }
            }
        }
}
