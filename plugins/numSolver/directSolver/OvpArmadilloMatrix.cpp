#include "OvpArmadilloMatrix.h"

OvpArmadilloMatrix::OvpArmadilloMatrix(int n, const OvSparseMatrix<quint64, 0>* layoutSource,
                                       OvSparseMatrixOptions options)
    : OvSparseMatrix<quint64, 0>(n, layoutSource, options, true)
{
}

arma::SpMat<double> OvpArmadilloMatrix::armadilloCopy() const
{
    const arma::uword n = arma::uword(_n);
    if (_layout->empty() || !_values || _layout->numLines() != _n)
        return arma::SpMat<double>(n, n);
    // Views over the arrays (copy_aux_mem false, strict): Armadillo's
    // constructor makes the one copy and never writes through them.
    const arma::uword nnz = arma::uword(_layout->nnz());
    const arma::Col<arma::uword> rows(const_cast<arma::uword*>(_layout->indices()), nnz, false, true);
    const arma::Col<arma::uword> columns(const_cast<arma::uword*>(_layout->linePtr()), n + 1, false, true);
    const arma::Col<double> values(const_cast<double*>(_values), nnz, false, true);
    return arma::SpMat<double>(rows, columns, values, n, n);
}
