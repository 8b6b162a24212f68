#pragma once
// Dense products of element kernels in plain loops. The operands are a few
// dozen rows and columns: a BLAS call costs more than the sums and takes the
// library's process-wide buffer lock, on which the worker threads of a
// parallel assembly queue. No heap block either, once the output has its size.
// Every entry adds its terms in index order, on any thread.

#include <armadillo>

namespace OvpFemElementProducts
{
// C += f A B; C has the size already. Eight entries of a column of C are
// summed in registers along contiguous columns of A: the fast form for the
// element-size products (store B^T, not B, to use it for B^T D B).
void addProduct(const arma::mat& A, const arma::mat& B, arma::mat& C, double f = 1.0);

// C = f A^T B, sized A.n_cols by B.n_cols: dot products, for small outputs.
void transposedProduct(const arma::mat& A, const arma::mat& B, arma::mat& C, double f = 1.0);

// C += f A^T B; C has the size already.
void addTransposedProduct(const arma::mat& A, const arma::mat& B, arma::mat& C, double f = 1.0);

// The block of C from row r, column k: f A B.
void blockProduct(const arma::mat& A, const arma::mat& B, arma::mat& C, arma::uword r, arma::uword k,
                  double f = 1.0);

// y = f A x, sized A.n_rows; x holds A.n_cols values.
void product(const arma::mat& A, const double* x, arma::vec& y, double f = 1.0);

// y += f A^T x; x holds A.n_rows values, y has A.n_cols.
void addTransposedProduct(const arma::mat& A, const double* x, arma::vec& y, double f = 1.0);
}  // namespace OvpFemElementProducts
