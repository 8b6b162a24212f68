// The solver's two matrices: the dense matrix (this plugin's instance of the
// core template) and the Armadillo copy of the compressed-column matrix.

#include "OvpArmadilloMatrix.h"
#include "OvpDenseMatrix.h"
#include "OvpDirectSolver.h"
#include "PoissonSystems.h"

#include "OvLogTestFixture.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <memory>
#include <stdexcept>

namespace {

// Non-empty values replace the storage whole, size included, so they must have the shape rows x
// columns. Without them the matrix stays as its constructor left it.
OvpDenseMatrix dense(int rows, int columns, const arma::mat& values = arma::mat())
{
    OvpDenseMatrix m(rows, columns, OvSparseMatrixOptions(armadilloMatrix));
    if (!values.is_empty())
        m.armadilloMatrix() = values;
    return m;
}

// Lets approx_equal compare position by position. A stored zero and an absent entry look alike
// afterwards, so a test of the pattern has to count n_nonzero instead.
arma::mat denseOf(const arma::sp_mat& m)
{
    return arma::mat(m);
}

}  // namespace

class DenseMatrix : public OvLogTest
{
};

TEST_F(DenseMatrix, EntriesAndFlags)
{
    OvpDenseMatrix m = dense(4, 4);
    EXPECT_FALSE(m.supportsBatchInsert());
    EXPECT_FALSE(m.supportsSparseLayouts());
    EXPECT_TRUE(m.supportsRandomSet());
    EXPECT_EQ(m.supportedParallelAddMode(), OvSolverMatrix::lockedParallelAdd);
    EXPECT_EQ(m.layoutBuilder(), nullptr);
    EXPECT_FALSE(m.emptyLayout());
    // A dense matrix has no layout builder and still reports a layout size, rows times columns: 4
    // x 4 = 16 entries, at 8 bytes a double the 128 bytes below.
    EXPECT_EQ(m.layoutSize(), 16);
    EXPECT_EQ(m.usedMemory(), 128u);

    m.set(0, 0, 2.5);
    m.add(0, 0, 0.0);
    EXPECT_EQ(m.at(0, 0), 2.5);
    m.set(1, 1, 0.0);
    // inLayout goes by the value here: an entry set to 0.0 counts as outside. NaN compares unequal
    // to zero, so the NaN set next counts as inside.
    EXPECT_FALSE(m.inLayout(1, 1));
    m.set(1, 2, std::nan(""));
    EXPECT_TRUE(m.inLayout(1, 2));
    // Index 4 is the first one past the end and -1 the first one before the start; reading and
    // adding both throw.
    EXPECT_THROW(m.at(4, 0), std::logic_error);
    EXPECT_THROW(m.add(0, -1, 1.0), std::logic_error);
}

TEST_F(DenseMatrix, ClearLinesAndDiagonal)
{
    OvpDenseMatrix m = dense(4, 4, arma::mat(4, 4, arma::fill::value(3.0)));
    // The bad index 7 is logged and passed over while index 2 is still cleared. The first flag
    // puts a 1 where the cleared row and column cross.
    m.clearLineAndColumnSet({2, 7}, true, false);
    EXPECT_TRUE(logged("Index 7 outside 0 to 3 skipped in clearLineAndColumnSet."));
    arma::mat expected(4, 4, arma::fill::value(3.0));
    expected.row(2).zeros();
    expected.col(2).zeros();
    expected(2, 2) = 1.0;
    EXPECT_TRUE(arma::approx_equal(m.armadilloMatrix(), expected, "absdiff", 0.0));

    // Zero diagonal entries become 1 and the 5 stays, as do the entries beside the diagonal.
    OvpDenseMatrix d = dense(3, 3, arma::mat{{0, 1, 0}, {1, 5, 0}, {0, 0, 0}});
    d.ensureDiagonal();
    EXPECT_TRUE(arma::approx_equal(d.armadilloMatrix(), arma::mat{{1, 1, 0}, {1, 5, 0}, {0, 0, 1}}, "absdiff", 0.0));
    // Set beforehand so that clear(true) has a flag to drop along with the values.
    d.setSymmetric(true);
    d.clear(true);
    EXPECT_TRUE(d.armadilloMatrix().is_zero());
    EXPECT_FALSE(d.symmetric());
}

TEST_F(DenseMatrix, MatAddDropsSumsAtTheTolerance)
{
    // matAdd adds the outer product of its two vectors: entry (i, j) gains a(i) * b(j). Row 1
    // gains nothing, yet its 5e-13 goes, since the tolerance is held against the sum and not the
    // increment.
    OvpDenseMatrix m = dense(2, 2, arma::mat{{1.0, 0.0}, {5e-13, 0.0}});
    m.matAdd(arma::vec{1.0, 0.0}, arma::vec{-1.0, 2.0}, 1e-12);
    // (0, 0): 1 - 1 = 0; (1, 0): 5e-13 + 0 is below the tolerance; (0, 1) = 2.
    EXPECT_TRUE(arma::approx_equal(m.armadilloMatrix(), arma::mat{{0.0, 2.0}, {0.0, 0.0}}, "absdiff", 0.0));
    EXPECT_THROW(m.matAdd(arma::vec{1.0}, arma::vec{1.0, 1.0}, 0.0), std::invalid_argument);
}

TEST_F(DenseMatrix, ProductsAndColumns)
{
    const OvpDenseMatrix m = dense(2, 3, arma::mat{{1, 2, 3}, {4, 5, 6}});
    const arma::vec x{1.0, 0.0, -1.0};
    // Left empty: mul has to give it the length of the rows. Both products are -2, from 1 - 3 and
    // 4 - 6.
    arma::vec y;
    m.mul(x, y);
    EXPECT_TRUE(arma::approx_equal(y, arma::vec{-2.0, -2.0}, "absdiff", 0.0));
    m.mulAdd(x, y);
    EXPECT_TRUE(arma::approx_equal(y, arma::vec{-4.0, -4.0}, "absdiff", 0.0));
    // Taken off twice, -4 + 2 + 2 = 0, which leaves y at zero for the column product below.
    m.mulSub(x, y);
    m.mulSub(x, y);
    EXPECT_TRUE(arma::approx_equal(y, arma::vec{0.0, 0.0}, "absdiff", 0.0));
    // The mask goes by row. Column 2 is (3, 6), halved (1.5, 3); row 0 is skipped, so y becomes
    // (0, 3).
    const bool skip[] = {true, false};
    m.columnMulAdd(2, y, 0.5, skip);
    EXPECT_TRUE(arma::approx_equal(y, arma::vec{0.0, 3.0}, "absdiff", 0.0));
    EXPECT_THROW(m.columnMulAdd(3, y, 1.0, nullptr), std::logic_error);
}

TEST_F(DenseMatrix, SetFromTwoMatrices)
{
    const arma::mat a{{1, 2}, {2, 1}};
    const arma::mat b{{0, 1}, {1, 3}};
    OvpDenseMatrix A = dense(2, 2, a);
    OvpDenseMatrix B = dense(2, 2, b);

    // Dense with dense takes A's size; dense with sparse reads every entry.
    OvpDenseMatrix m = dense(1, 1);
    m.set(&A, &B, 2.0, true);
    EXPECT_TRUE(arma::approx_equal(m.armadilloMatrix(), a + 2.0 * b, "absdiff", 0.0));
    OvpArmadilloMatrix S(2, nullptr, OvSparseMatrixOptions(tripletList));
    // The nonzero entries of b; its (0, 0) is not stored and must be read as zero.
    fillSolverMatrix(S, {{0, 1, 1.0}, {1, 0, 1.0}, {1, 1, 3.0}});
    OvpDenseMatrix n = dense(2, 2);
    n.set(&A, &S, -1.0, false);
    EXPECT_TRUE(arma::approx_equal(n.armadilloMatrix(), a - b, "absdiff", 0.0));

    OvpDenseMatrix wrong = dense(3, 2);
    EXPECT_THROW(m.set(&A, &wrong, 1.0, false), std::logic_error);

    // A flagged matrix stays flagged only when both terms are.
    struct Case {
        bool self, a, b, expected;
    };
    // The last case shows that set never raises the flag of an unflagged matrix. The values are
    // symmetric throughout, so the flags alone decide.
    for (const Case& c : {Case{true, true, true, true}, Case{true, true, false, false},
                          Case{true, false, true, false}, Case{false, true, true, false}}) {
        A.setSymmetric(c.a);
        B.setSymmetric(c.b);
        m.setSymmetric(c.self);
        m.set(&A, &B, 1.0, true);
        EXPECT_EQ(m.symmetric(), c.expected) << c.self << c.a << c.b;
    }
}

class SparseCopy : public OvLogTest
{
};

TEST_F(SparseCopy, TheCopyFollowsTheLayout)
{
    // Position (1, 1) has no entry, so the ensureDiagonal further down has to extend the layout
    // and not merely write a value.
    const std::vector<PoissonEntry> entries{{0, 0, 4.0}, {1, 0, -1.0}, {0, 1, -1.0}, {2, 2, 4.0}, {3, 1, 2.0},
                                            {1, 3, 2.0}, {3, 3, 5.0}};
    arma::mat expected(4, 4, arma::fill::zeros);
    for (const PoissonEntry& e : entries)
        expected(e.row, e.column) += e.value;
    for (OvSparseMatrixLayoutMode mode : {tripletList, hashLayout, vectorLayout}) {
        SCOPED_TRACE(mode);
        OvpArmadilloMatrix m(4, nullptr, OvSparseMatrixOptions(mode));
        EXPECT_EQ(m.armadilloCopy().n_nonzero, 0u);  // no layout yet
        EXPECT_EQ(m.armadilloCopy().n_rows, 4u);
        fillSolverMatrix(m, entries);
        EXPECT_TRUE(arma::approx_equal(denseOf(m.armadilloCopy()), expected, "absdiff", 0.0));

        // A copy was already taken above; one kept from then and not renewed would fail the next
        // comparison.
        m.clearLineAndColumnSet({2}, true, true);
        arma::mat cleared = expected;
        cleared.row(2).zeros();
        cleared.col(2).zeros();
        cleared(2, 2) = 1.0;
        EXPECT_TRUE(arma::approx_equal(denseOf(m.armadilloCopy()), cleared, "absdiff", 0.0));

        m.clearLineAndColumnSet({1}, false, true);  // leaves (1, 1) empty
        m.ensureDiagonal();
        cleared.row(1).zeros();
        cleared.col(1).zeros();
        cleared(1, 1) = 1.0;
        const arma::sp_mat copy = m.armadilloCopy();
        EXPECT_TRUE(arma::approx_equal(denseOf(copy), cleared, "absdiff", 0.0));

        // The entries go but the dimension stays, as before the first fill.
        m.clear(true);
        EXPECT_EQ(m.armadilloCopy().n_nonzero, 0u);
        EXPECT_EQ(m.armadilloCopy().n_cols, 4u);
    }

    // ensureDiagonal on a layout without diagonal entries: the copy holds
    // every new entry.
    OvpArmadilloMatrix d(3, nullptr, OvSparseMatrixOptions(hashLayout));
    // Two entries off the diagonal and three new ones on it make the layout size 5.
    fillSolverMatrix(d, {{0, 1, 2.0}, {1, 0, 2.0}});
    d.ensureDiagonal();
    EXPECT_EQ(d.layoutSize(), 5);
    EXPECT_EQ(int(d.armadilloCopy().n_nonzero), d.layoutSize());
}

TEST_F(SparseCopy, RewritingOneMatrixOfASharedLayoutLeavesTheOtherRight)
{
    const PoissonGrid g(1, 12);
    std::vector<int> interior;
    // Fills interior with the grid index of each equation, so n can be read from it only
    // afterwards.
    const std::vector<PoissonEntry> entries = interiorEntries(g, interior);
    const int n = int(interior.size());
    arma::vec rhs(n), exact(n), x;
    for (int i = 0; i < n; ++i) {
        rhs[i] = g.f(interior[size_t(i)]);
        exact[i] = g.u(interior[size_t(i)]);
    }
    for (const char* mode : {"hashLayout", "vectorLayout"}) {
        SCOPED_TRACE(mode);
        OvpDirectSolver solver(nullptr, "s", "", OvPanicLogger());
        AutoLuaEnv env;
        LuaTable table(&env);
        // The mode has to be loaded before newMatrix, which builds the matrices by it.
        table.setField("matrixBuildMode", mode);
        ASSERT_TRUE(solver.loadPrivateData(table));
        std::unique_ptr<OvSolverMatrix> A(solver.newMatrix(n, n, nullptr, -1));
        fillSolverMatrix(*A, entries);
        std::unique_ptr<OvSolverMatrix> B(solver.newMatrix(n, n, A.get(), -1));
        // The premise of the test: if B had a layout of its own, rewriting it could not disturb A.
        ASSERT_EQ(static_cast<OvpArmadilloMatrix*>(B.get())->layout(),
                  static_cast<OvpArmadilloMatrix*>(A.get())->layout());
        fillSolverMatrix(*B, {{0, 0, 1.0}});
        B->clearLineAndColumnSet({3}, false, true);
        B->ensureDiagonal();
        // The product of two vectors of ones touches all n x n positions, far beyond the few
        // entries a row that A filled.
        B->matAdd(arma::vec(n, arma::fill::ones), arma::vec(n, arma::fill::ones), 0.0);
        // A is solved after B's changes, so values of A read at shifted positions would show as an
        // error against the closed-form solution.
        ASSERT_TRUE(solver.solve(A.get(), rhs, x));
        EXPECT_LT(maxRelativeError(x, exact), 1e-12);
    }
}
