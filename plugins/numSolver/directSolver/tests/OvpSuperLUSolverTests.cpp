// The driver's column orderings: the same solution of difference systems
// with closed-form solutions whichever ordering, nested dissection chosen by
// a symmetric structure only, less fill than COLAMD on a 3-D grid, and the
// small systems METIS has no graph for; the factor kept for the same matrix.

#include "OvpBlasThreads.h"
#include "OvpSuperLUSolver.h"
#include "PoissonSystems.h"

#include <armadillo>

#include <cmath>
#include <vector>

namespace {

using Ordering = OvpSuperLUSolver::Ordering;

// A system of compressed columns from a triplet list.
struct Csc {
    explicit Csc(int n, const std::vector<PoissonEntry>& entries) : n(n)
    {
        M = poissonCsc(n, entries);
    }
    OvpSuperLUSolver::Outcome solve(const arma::vec& rhs, arma::vec& x, Ordering ordering) const
    {
        OvpSuperLUSolver::Settings settings;
        settings.ordering = ordering;
        OvpSuperLUSolver solver;
        return solve(solver, rhs, x, settings);
    }
    // By a solver that may keep the factor of an earlier solve.
    OvpSuperLUSolver::Outcome solve(OvpSuperLUSolver& solver, const arma::vec& rhs, arma::vec& x,
                                    const OvpSuperLUSolver::Settings& settings) const
    {
        x.set_size(arma::uword(n));
        return solver.solve(n, M.col_ptrs, M.row_indices, M.values, rhs.memptr(), x.memptr(), settings);
    }

    int n;
    arma::sp_mat M;
};

const Ordering allOrderings[] = {Ordering::Automatic, Ordering::Colamd, Ordering::NestedDissection,
                                 Ordering::MinimumDegree};

// OpenBLAS's default threads spin against every other process.
class SuperLUSolver : public ::testing::Test
{
protected:
    void SetUp() override { OvpBlasThreads::useCallingThread(); }
};

}  // namespace

TEST_F(SuperLUSolver, EveryOrderingGivesTheClosedFormSolution)
{
    const int sizes[][2] = {{1, 40}, {2, 17}, {3, 12}};
    for (const auto& size : sizes) {
        const PoissonGrid g(size[0], size[1]);
        std::vector<int> interior;
        const std::vector<PoissonEntry> entries = interiorEntries(g, interior);
        const Csc K(int(interior.size()), entries);
        arma::vec rhs(arma::uword(K.n)), exact(arma::uword(K.n));
        for (int i = 0; i < K.n; ++i) {
            rhs[arma::uword(i)] = g.f(interior[size_t(i)]);
            exact[arma::uword(i)] = g.u(interior[size_t(i)]);
        }
        arma::vec colamd;
        ASSERT_EQ(K.solve(rhs, colamd, Ordering::Colamd).info, 0);
        for (Ordering ordering : allOrderings) {
            SCOPED_TRACE(::testing::Message() << g.dim << "-D, ordering " << int(ordering));
            arma::vec x;
            const OvpSuperLUSolver::Outcome out = K.solve(rhs, x, ordering);
            ASSERT_EQ(out.info, 0);
            EXPECT_LT(maxRelativeError(x, exact), 1e-12);
            EXPECT_LT(maxRelativeError(x, colamd), 1e-12);
            // A symmetric structure takes the nested dissection.
            EXPECT_EQ(out.ordering, ordering == Ordering::Automatic ? Ordering::NestedDissection : ordering);
        }
    }
}

// A 3-D grid is where nested dissection pays: a separator ordering keeps the
// factor well below COLAMD's.
TEST_F(SuperLUSolver, NestedDissectionFillsLessThanColamdOnAGrid)
{
    const PoissonGrid g(3, 17);  // 15^3 unknowns
    std::vector<int> interior;
    const Csc A(3375, interiorEntries(g, interior));
    const arma::vec rhs(3375, arma::fill::ones);
    arma::vec x;
    const long long colamd = A.solve(rhs, x, Ordering::Colamd).factorEntries;
    const long long nd = A.solve(rhs, x, Ordering::NestedDissection).factorEntries;
    EXPECT_GT(nd, 0);
    EXPECT_LT(double(nd), 0.8 * double(colamd)) << nd << " against " << colamd;
}

// A lower bidiagonal system with a(0, n-1) = 1: no off-diagonal entry has a
// transposed partner, and the automatic choice is COLAMD. Solution
// x_i = i + 1, right-hand side by hand: row 0 gives 2 + n, row i gives
// -i + 2 (i + 1) = i + 2.
TEST_F(SuperLUSolver, UnsymmetricStructureGoesThroughColamd)
{
    const int n = 30;
    std::vector<PoissonEntry> entries;
    arma::vec rhs(n), exact = arma::regspace(1.0, double(n));
    for (int i = 0; i < n; ++i) {
        entries.push_back({i, i, 2.0});
        if (i > 0)
            entries.push_back({i, i - 1, -1.0});
        rhs[arma::uword(i)] = i + 2;
    }
    entries.push_back({0, n - 1, 1.0});
    rhs[0] = n + 2;
    const Csc A(n, entries);
    for (Ordering ordering : allOrderings) {
        SCOPED_TRACE(int(ordering));
        arma::vec x;
        const OvpSuperLUSolver::Outcome out = A.solve(rhs, x, ordering);
        ASSERT_EQ(out.info, 0);
        EXPECT_EQ(out.ordering, ordering == Ordering::Automatic ? Ordering::Colamd : ordering);
        EXPECT_LT(maxRelativeError(x, exact), 1e-12);
    }
}

// Graphs without an edge: one equation, a diagonal system, and no equation.
TEST_F(SuperLUSolver, SystemsWithoutAGraphStillSolve)
{
    for (Ordering ordering : allOrderings) {
        SCOPED_TRACE(int(ordering));
        arma::vec x;
        const Csc one(1, {{0, 0, 4.0}});
        ASSERT_EQ(one.solve(arma::vec{2.0}, x, ordering).info, 0);
        EXPECT_NEAR(x[0], 0.5, 5e-13);
        const Csc diagonal(3, {{0, 0, 2.0}, {1, 1, 4.0}, {2, 2, 8.0}});
        ASSERT_EQ(diagonal.solve(arma::vec{1.0, 1.0, 1.0}, x, ordering).info, 0);
        EXPECT_NEAR(x[2], 0.125, 1.25e-13);
        const Csc none(0, {});
        EXPECT_EQ(none.solve(arma::vec(), x, ordering).info, 0);
        EXPECT_EQ(x.n_elem, 0u);
    }
}

namespace {

// An unsymmetric five-point stencil on an m x m grid (convection beside
// diffusion, diagonally dominant), its rows scaled by 10^-3 .. 10^3 and its
// columns by 4^-2 .. 4^2, so that dgssvx equilibrates both. With coupled,
// equations 0 and n - 1 are coupled too (another pattern); with singular,
// the last two equations are the decoupled rank-one block [1 2; 1 2].
Csc convectionSystem(int m, bool coupled = false, bool singular = false)
{
    const int n = m * m;
    std::vector<PoissonEntry> entries;
    auto add = [&](int i, int j, double v) {
        entries.push_back({i, j, v * std::pow(10.0, i % 7 - 3) * std::pow(4.0, j % 5 - 2)});
    };
    const int last = singular ? n - 2 : n;
    for (int i = 0; i < last; ++i) {
        const int x = i % m, y = i / m;
        add(i, i, 4.5);
        if (x > 0 && i - 1 < last)
            add(i, i - 1, -1.5);
        if (x + 1 < m && i + 1 < last)
            add(i, i + 1, -0.5);
        if (y > 0)
            add(i, i - m, -1.2);
        if (y + 1 < m && i + m < last)
            add(i, i + m, -0.8);
    }
    if (coupled) {
        add(0, n - 1, 0.25);
        add(n - 1, 0, -0.75);
    }
    if (singular)
        entries.insert(entries.end(), {{n - 2, n - 2, 1.0}, {n - 2, n - 1, 2.0}, {n - 1, n - 2, 1.0},
                                       {n - 1, n - 1, 2.0}});
    return Csc(n, entries);
}

}  // namespace

// One solver through a sequence of unsymmetric systems, as a nonlinear
// analysis gives them: the same matrix again takes the kept factor; one
// value changed, another pattern, other settings or a singular system
// (never kept) factorise anew. Each solution has the bits a new solver
// gives, and is within rounding of the chosen one.
TEST_F(SuperLUSolver, KeepsTheFactorOfTheSameMatrix)
{
    const int m = 12;
    const Csc K = convectionSystem(m);
    Csc changed = K;
    changed.M(5, 4) *= 0.5;
    changed.M.sync();
    const Csc coupled = convectionSystem(m, true), singular = convectionSystem(m, false, true);
    const arma::vec exact = chosenSolution(K.n), second = arma::reverse(exact);
    OvpSuperLUSolver::Settings automatic, symmetricMode;
    symmetricMode.symmetricMode = true;
    const struct {
        const Csc* system;
        const arma::vec* solution;
        const OvpSuperLUSolver::Settings* settings;
        bool solved, kept;
    } steps[] = {{&K, &exact, &automatic, true, false},        {&K, &second, &automatic, true, true},
                 {&K, &exact, &automatic, true, true},         {&changed, &exact, &automatic, true, false},
                 {&changed, &second, &automatic, true, true},  {&coupled, &exact, &automatic, true, false},
                 {&coupled, &exact, &symmetricMode, true, false}, {&coupled, &second, &symmetricMode, true, true},
                 {&singular, &exact, &automatic, false, false}, {&singular, &exact, &automatic, false, false},
                 {&K, &second, &automatic, true, false},       {&K, &exact, &automatic, true, true}};
    OvpSuperLUSolver solver;
    for (size_t k = 0; k < sizeof(steps) / sizeof(steps[0]); ++k) {
        SCOPED_TRACE(::testing::Message() << "step " << k);
        const Csc& S = *steps[k].system;
        const arma::vec rhs = S.M * *steps[k].solution;
        arma::vec x, alone;
        const OvpSuperLUSolver::Outcome out = S.solve(solver, rhs, x, *steps[k].settings);
        EXPECT_EQ(out.kept, steps[k].kept);
        EXPECT_EQ(out.factorised, !steps[k].kept);
        if (!steps[k].solved) {
            EXPECT_GT(out.info, 0);
            EXPECT_LE(out.info, S.n);  // the block's zero pivot
            continue;
        }
        ASSERT_EQ(out.info, 0);
        EXPECT_EQ(out.ordering, Ordering::NestedDissection);
        EXPECT_GT(out.factorEntries, 0);
        EXPECT_GT(out.rcond, 0.0);
        OvpSuperLUSolver fresh;
        const OvpSuperLUSolver::Outcome first = S.solve(fresh, rhs, alone, *steps[k].settings);
        ASSERT_EQ(first.info, 0);
        EXPECT_EQ(out.factorEntries, first.factorEntries);
        EXPECT_EQ(out.rcond, first.rcond);  // read back
        EXPECT_TRUE(sameBits(x, alone));
        EXPECT_LT(maxRelativeError(x, *steps[k].solution), 1e-10);
    }
    // A keptOnly solve of another matrix solves nothing and drops the kept
    // factor: the first matrix is factorised again.
    arma::vec x(arma::uword(K.n), arma::fill::zeros);
    const arma::vec rhs = changed.M * exact;
    const OvpSuperLUSolver::Outcome none =
        solver.solve(changed.n, changed.M.col_ptrs, changed.M.row_indices, changed.M.values, rhs.memptr(),
                     x.memptr(), automatic, true);
    EXPECT_FALSE(none.kept || none.factorised);
    EXPECT_TRUE(K.solve(solver, K.M * exact, x, automatic).factorised);
}
