#pragma once
// Products of the coupled kernels written into arrays sized once per
// element: none makes a temporary, so an integration point costs no heap
// block whatever the element's size (an Armadillo temporary of more than
// 16 entries is one).

#include <armadillo>

namespace EfemHMAlgebra {

// M = c a b^T, M already sized.
inline void outer(arma::mat& M, double c, const arma::vec& a, const arma::vec& b)
{
    for (arma::uword j = 0; j < b.n_elem; ++j)
        for (arma::uword i = 0; i < a.n_elem; ++i)
            M.at(i, j) = c * a.at(i) * b.at(j);
}

// M += c a b^T.
inline void addOuter(arma::mat& M, double c, const arma::vec& a, const arma::vec& b)
{
    for (arma::uword j = 0; j < b.n_elem; ++j)
        for (arma::uword i = 0; i < a.n_elem; ++i)
            M.at(i, j) += c * a.at(i) * b.at(j);
}

// out = c (B^T v) N^T, or its transpose c N (v^T B); v has B.n_rows entries.
inline void weightedOuter(arma::mat& out, double c, const arma::mat& B, const double* v, const arma::vec& N,
                          bool transposed)
{
    for (arma::uword a = 0; a < B.n_cols; ++a) {
        double s = 0.0;
        for (arma::uword k = 0; k < B.n_rows; ++k)
            s += B.at(k, a) * v[k];
        s *= c;
        for (arma::uword b = 0; b < N.n_elem; ++b) {
            if (transposed)
                out.at(b, a) = s * N.at(b);
            else
                out.at(a, b) = s * N.at(b);
        }
    }
}

// H = c B^T D B, D square of B.n_rows.
inline void quadratic(arma::mat& H, double c, const arma::mat& B, const arma::mat& D)
{
    H.zeros();
    for (arma::uword k = 0; k < B.n_rows; ++k)
        for (arma::uword l = 0; l < B.n_rows; ++l) {
            const double dkl = c * D.at(k, l);
            if (dkl == 0.0)
                continue;
            for (arma::uword b = 0; b < B.n_cols; ++b) {
                const double f = dkl * B.at(l, b);
                for (arma::uword a = 0; a < B.n_cols; ++a)
                    H.at(a, b) += B.at(k, a) * f;
            }
        }
}

// H = c B^T B.
inline void gram(arma::mat& H, double c, const arma::mat& B)
{
    H.zeros();
    for (arma::uword b = 0; b < B.n_cols; ++b)
        for (arma::uword a = 0; a < B.n_cols; ++a) {
            double s = 0.0;
            for (arma::uword k = 0; k < B.n_rows; ++k)
                s += B.at(k, a) * B.at(k, b);
            H.at(a, b) = c * s;
        }
}

// y += c A x (A x), or y += c A^T x.
inline void addProduct(arma::vec& y, double c, const arma::mat& A, const arma::vec& x, bool transposed = false)
{
    if (transposed) {
        for (arma::uword j = 0; j < A.n_cols; ++j) {
            double s = 0.0;
            for (arma::uword i = 0; i < A.n_rows; ++i)
                s += A.at(i, j) * x.at(i);
            y.at(j) += c * s;
        }
        return;
    }
    for (arma::uword j = 0; j < A.n_cols; ++j) {
        const double f = c * x.at(j);
        for (arma::uword i = 0; i < A.n_rows; ++i)
            y.at(i) += A.at(i, j) * f;
    }
}

}  // namespace EfemHMAlgebra
