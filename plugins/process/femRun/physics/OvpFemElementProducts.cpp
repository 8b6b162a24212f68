#include "physics/OvpFemElementProducts.h"

#include <stdexcept>

namespace OvpFemElementProducts
{
namespace {

void check(bool sizesMatch)
{
    if (!sizesMatch)
        throw std::logic_error("element product of mismatched sizes");
}

double dot(const double* a, const double* b, arma::uword n)
{
    double sum = 0.0;
    for (arma::uword k = 0; k < n; ++k)
        sum += a[k] * b[k];
    return sum;
}

}  // namespace

void transposedProduct(const arma::mat& A, const arma::mat& B, arma::mat& C, double f)
{
    C.set_size(A.n_cols, B.n_cols);
    C.zeros();
    addTransposedProduct(A, B, C, f);
}

void addTransposedProduct(const arma::mat& A, const arma::mat& B, arma::mat& C, double f)
{
    check(A.n_rows == B.n_rows && C.n_rows == A.n_cols && C.n_cols == B.n_cols);
    for (arma::uword j = 0; j < B.n_cols; ++j) {
        const double* b = B.colptr(j);
        double* c = C.colptr(j);
        for (arma::uword i = 0; i < A.n_cols; ++i)
            c[i] += f * dot(A.colptr(i), b, A.n_rows);
    }
}

void blockProduct(const arma::mat& A, const arma::mat& B, arma::mat& C, arma::uword r, arma::uword k, double f)
{
    check(A.n_cols == B.n_rows && r + A.n_rows <= C.n_rows && k + B.n_cols <= C.n_cols);
    for (arma::uword j = 0; j < B.n_cols; ++j) {
        const double* b = B.colptr(j);
        double* c = C.colptr(k + j) + r;
        for (arma::uword i = 0; i < A.n_rows; ++i) {
            double sum = 0.0;
            for (arma::uword l = 0; l < A.n_cols; ++l)
                sum += A.at(i, l) * b[l];
            c[i] = f * sum;
        }
    }
}

void product(const arma::mat& A, const double* x, arma::vec& y, double f)
{
    y.set_size(A.n_rows);
    for (arma::uword i = 0; i < A.n_rows; ++i) {
        double sum = 0.0;
        for (arma::uword l = 0; l < A.n_cols; ++l)
            sum += A.at(i, l) * x[l];
        y[i] = f * sum;
    }
}

void addTransposedProduct(const arma::mat& A, const double* x, arma::vec& y, double f)
{
    check(y.n_elem == A.n_cols);
    for (arma::uword j = 0; j < A.n_cols; ++j)
        y[j] += f * dot(A.colptr(j), x, A.n_rows);
}

}  // namespace OvpFemElementProducts
