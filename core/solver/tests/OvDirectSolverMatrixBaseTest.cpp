#include <gtest/gtest.h>

#include <stdexcept>

#include "solver/OvDirectSolverMatrixBaseImpl.h"

// The template over both Armadillo types: the sparse one is the core's
// instance, the dense one is made here as the direct solver makes it.
template <typename M>
class OvDirectSolverMatrixBaseTest : public ::testing::Test
{
protected:
    using Matrix = OvDirectSolverMatrixBase<M>;
    static Matrix make(int rows, int columns) { return Matrix(rows, columns, OvSparseMatrixOptions(armadilloMatrix)); }
};

using MatrixTypes = ::testing::Types<arma::Mat<double>, arma::SpMat<double>>;
TYPED_TEST_SUITE(OvDirectSolverMatrixBaseTest, MatrixTypes);

TYPED_TEST(OvDirectSolverMatrixBaseTest, MatAddIsTheRankOneUpdateWithSmallEntriesDropped)
{
    struct Case {
        const char* name;
        double entry01;  // entry (0, 1) before
        arma::vec a, b;
        double tolerance;
        double expected01;
    };
    const Case cases[] = {
        {"plain update", 0.0, {1.0, 0.0}, {0.0, 2.0}, 0.0, 2.0},
        {"exact cancellation", 1.0, {1.0, 0.0}, {0.0, -1.0}, 1e-12, 0.0},
        {"cancellation at tolerance 0", 2.0, {1.0, 0.0}, {0.0, -2.0}, 0.0, 0.0},
        {"small entry, zero term", 5e-13, {0.0, 0.0}, {0.0, 0.0}, 1e-12, 0.0},
        {"sum above tolerance", 3.0, {1.0, 1.0}, {0.0, 0.5}, 1e-12, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = TestFixture::make(2, 2);
        m.set(0, 1, c.entry01);
        m.set(1, 0, 7.0);
        m.matAdd(c.a, c.b, c.tolerance);
        EXPECT_EQ(m.at(0, 1), c.expected01);
        EXPECT_EQ(m.at(1, 0), 7.0 + c.a[1] * c.b[0]);
        EXPECT_EQ(m.at(0, 0), 0.0);
    }
}

TYPED_TEST(OvDirectSolverMatrixBaseTest, VectorsOfTheWrongSizeAreRefused)
{
    auto m = TestFixture::make(3, 2);
    m.set(2, 1, 4.0);
    EXPECT_THROW(m.matAdd(arma::vec{1.0, 1.0}, arma::vec{1.0, 1.0}, 0.0), std::invalid_argument);
    EXPECT_THROW(m.matAdd(arma::vec{1.0, 1.0, 1.0}, arma::vec{1.0}, 0.0), std::invalid_argument);
    EXPECT_EQ(m.at(2, 1), 4.0);
    arma::vec y(2, arma::fill::zeros);
    EXPECT_THROW(m.columnMulAdd(1, y, 1.0, nullptr), std::invalid_argument);
    arma::vec full(3, arma::fill::zeros);
    m.columnMulAdd(1, full, 0.5, nullptr);
    EXPECT_EQ(full[2], 2.0);
}

// |A| x on a rectangle with negative entries and an empty column: each
// row's sum of |a_rc| x_c, and its largest |a_rc|, by hand.
TYPED_TEST(OvDirectSolverMatrixBaseTest, AbsoluteProductSumsTheTermsSizes)
{
    auto m = TestFixture::make(3, 3);
    m.set(0, 0, -2.0);
    m.set(0, 2, 0.5);
    m.set(2, 0, 4.0);
    m.set(2, 2, -1.0);
    arma::vec y{1.0, 0.0, -1.0};
    m.absMulAdd(arma::vec{1.0, 3.0, 2.0}, y);
    EXPECT_NEAR(y[0], 1.0 + 2.0 + 1.0, 1e-14 * 4.0);
    // Row 1 holds no entry: nothing is added to its y.
    EXPECT_NEAR(y[1], 0.0, 1e-14);
    EXPECT_NEAR(y[2], -1.0 + 4.0 + 2.0, 1e-14 * 5.0);
    // Each row's largest size, or y's where larger; row 1 keeps its y.
    y = {1.0, 0.25, 5.0};
    m.absRowMax(y);
    EXPECT_NEAR(y[0], 2.0, 1e-15 * 2.0);
    EXPECT_NEAR(y[1], 0.25, 1e-15 * 0.25);
    EXPECT_NEAR(y[2], 5.0, 1e-15 * 5.0);
}
