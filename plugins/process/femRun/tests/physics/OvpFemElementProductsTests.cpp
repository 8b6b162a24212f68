// The plain-loop products of the element kernels against a hand-computed
// product and against Armadillo's (BLAS) on sizes that leave partial
// blocks of eight rows.

#include "physics/OvpFemElementProducts.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace {

namespace P = OvpFemElementProducts;

void expectNear(const arma::mat& got, const arma::mat& want)
{
    ASSERT_EQ(got.n_rows, want.n_rows);
    ASSERT_EQ(got.n_cols, want.n_cols);
    EXPECT_LT(arma::abs(got - want).max(), 1e-13 * (1.0 + arma::abs(want).max()));
}

// Seeded and filled on this thread: Armadillo's randn fills a large matrix
// on OpenMP threads, whose barrier ThreadSanitizer cannot see (libgomp is
// not instrumented), and the products that read it were reported as racing.
arma::mat normal(arma::uword rows, arma::uword cols, std::mt19937& engine)
{
    std::normal_distribution<double> value;
    arma::mat M(rows, cols);
    M.imbue([&] { return value(engine); });
    return M;
}

TEST(FemElementProducts, HandComputedTwoByTwo)
{
    const arma::mat A{{1, 2}, {3, 4}}, B{{5, 6}, {7, 8}};
    arma::mat C(2, 2, arma::fill::ones);
    P::addProduct(A, B, C, 2.0);
    expectNear(C, arma::mat{{39, 45}, {87, 101}});  // 1 + 2 [19 22; 43 50]
    P::transposedProduct(A, B, C);
    expectNear(C, arma::mat{{26, 30}, {38, 44}});
    arma::vec y;
    const double x[] = {1, -1};
    P::product(A, x, y, 3.0);
    expectNear(y, arma::vec{-3, -3});
    y = {1, 1};
    P::addTransposedProduct(A, x, y);
    expectNear(y, arma::vec{-1, -1});
}

TEST(FemElementProducts, MatchArmadilloOnElementSizes)
{
    // Rows of C, inner size, columns: blocks of eight with and without a rest.
    const struct {
        arma::uword m, r, k;
    } sizes[] = {{3, 2, 4}, {8, 6, 8}, {13, 7, 5}, {24, 48, 24}, {60, 162, 68}};
    std::mt19937 engine(7);
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.m) + " " + std::to_string(s.r) + " " + std::to_string(s.k));
        const arma::mat A = normal(s.m, s.r, engine), B = normal(s.r, s.k, engine);
        const arma::mat C0 = normal(s.m, s.k, engine);
        arma::mat C = C0;
        P::addProduct(A, B, C, 0.5);
        expectNear(C, C0 + 0.5 * A * B);

        const arma::mat At = A.t();
        P::transposedProduct(At, B, C, -2.0);
        expectNear(C, -2.0 * A * B);

        // The block at row 2, column 1 of a larger C; the rest untouched.
        arma::mat big(s.m + 3, s.k + 2, arma::fill::zeros);
        P::blockProduct(A, B, big, 2, 1, 3.0);
        expectNear(big.submat(2, 1, s.m + 1, s.k), 3.0 * A * B);
        EXPECT_EQ(arma::accu(arma::abs(big.rows(0, 1))) + arma::accu(arma::abs(big.row(s.m + 2))) +
                      arma::accu(arma::abs(big.col(0))) + arma::accu(arma::abs(big.col(s.k + 1))),
                  0.0);

        const arma::vec x = normal(s.r, 1, engine), z = normal(s.m, 1, engine);
        arma::vec y;
        P::product(A, x.memptr(), y, 1.5);
        expectNear(y, 1.5 * A * x);
        arma::vec w(s.r, arma::fill::ones);
        P::addTransposedProduct(A, z.memptr(), w, -1.0);
        expectNear(w, 1.0 - A.t() * z);
    }
}

TEST(FemElementProducts, MismatchedSizesThrow)
{
    const arma::mat A(3, 2, arma::fill::ones), B(3, 2, arma::fill::ones);
    arma::mat C(3, 2);
    EXPECT_THROW(P::addProduct(A, B, C), std::logic_error);
    arma::mat small(2, 2);
    EXPECT_THROW(P::blockProduct(A, B.t(), small, 0, 0), std::logic_error);
    arma::vec y(3);
    EXPECT_THROW(P::addTransposedProduct(A, B.memptr(), y), std::logic_error);
}

}  // namespace
