#ifndef OVDIRECTSOLVERMATRIXBASEIMPL_H
#define OVDIRECTSOLVERMATRIXBASEIMPL_H

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "solver/OvDirectSolverMatrixBase.h"
#include "solver/OvSparseMatrixLayout.h"

template <typename M>
OvDirectSolverMatrixBase<M>::OvDirectSolverMatrixBase(int rows, int columns, OvSparseMatrixOptions)
    : _matrix(arma::uword(std::max(rows, 0)), arma::uword(std::max(columns, 0)))
{
    if (rows < 0 || columns < 0)
        throw std::invalid_argument("Matrix of a negative size.");
    _matrix.zeros();
}

// The entries' indices are checked here: the release build leaves out
// Armadillo's bounds checks.
template <typename M>
void OvDirectSolverMatrixBase<M>::checkIndex(int row, int column) const
{
    if (row < 0 || column < 0 || arma::uword(row) >= _matrix.n_rows || arma::uword(column) >= _matrix.n_cols)
        throw std::out_of_range("Matrix entry outside the matrix.");
}

template <typename M>
double OvDirectSolverMatrixBase<M>::at(int row, int column) const
{
    checkIndex(row, column);
    return _matrix(arma::uword(row), arma::uword(column));
}

template <typename M>
void OvDirectSolverMatrixBase<M>::updateSymmetric(const OvSolverMatrix* a, const OvSolverMatrix* b)
{
    if (_symmetric && (!a->symmetric() || !b->symmetric()))
        setSymmetric(false);
}

template <typename M>
QList<int> OvDirectSolverMatrixBase<M>::validIndices(const QList<int>& indices, int n) const
{
    QList<int> valid;
    for (int i : indices) {
        if (unsigned(i) < unsigned(n)) {
            valid.append(i);
            continue;
        }
        OV_LOG(OvSparseLogger(), ErrorLevel,
               QCoreApplication::translate("OvSparseMatrix", "Index %1 outside 0 to %2 skipped in clearLineAndColumnSet.")
                   .arg(i)
                   .arg(n - 1));
    }
    return valid;
}

template <typename M>
void OvDirectSolverMatrixBase<M>::set(OvSolverMatrix* a, OvSolverMatrix* b, double factor, bool)
{
    auto* A = dynamic_cast<OvDirectSolverMatrixBase*>(a);
    auto* B = dynamic_cast<OvDirectSolverMatrixBase*>(b);
    if (A && B) {
        if (A->_matrix.n_rows != B->_matrix.n_rows || A->_matrix.n_cols != B->_matrix.n_cols)
            throw std::invalid_argument("set: the two matrices' sizes differ.");
        _matrix = A->_matrix + B->_matrix * factor;
    } else {
        for (arma::uword j = 0; j < _matrix.n_cols; ++j)
            for (arma::uword i = 0; i < _matrix.n_rows; ++i) {
                const double bv = b->at(int(i), int(j));
                _matrix(i, j) = a->at(int(i), int(j)) + factor * bv;
            }
    }
    updateSymmetric(a, b);
}

template <typename M>
void OvDirectSolverMatrixBase<M>::set(int row, int column, double value)
{
    checkIndex(row, column);
    _matrix(arma::uword(row), arma::uword(column)) = value;
}

template <typename M>
void OvDirectSolverMatrixBase<M>::add(int row, int column, double value)
{
    checkIndex(row, column);
    _matrix(arma::uword(row), arma::uword(column)) += value;
}

template <typename M>
void OvDirectSolverMatrixBase<M>::clear(bool)
{
    _matrix.zeros();
    setSymmetric(false);
}

template <typename M>
void OvDirectSolverMatrixBase<M>::clearLineAndColumnSet(const QList<int>& indices, bool setDiagonal, bool)
{
    const int n = int(std::min(_matrix.n_rows, _matrix.n_cols));
    for (int i : validIndices(indices, n)) {
        _matrix.row(arma::uword(i)).zeros();
        _matrix.col(arma::uword(i)).zeros();
        if (setDiagonal)
            _matrix(arma::uword(i), arma::uword(i)) = 1.0;
    }
}

template <typename M>
void OvDirectSolverMatrixBase<M>::ensureDiagonal()
{
    for (arma::uword i = 0; i < _matrix.n_rows; ++i) {
        const double v = _matrix(i, i);
        if (!(v != 0.0))  // a NaN stays
            _matrix(i, i) = 1.0;
    }
}

template <typename M>
void OvDirectSolverMatrixBase<M>::matAdd(const arma::Col<double>& a, const arma::Col<double>& b, double tolerance)
{
    if (a.n_elem != _matrix.n_rows || b.n_elem != _matrix.n_cols)
        throw std::invalid_argument("matAdd: vector sizes differ from the matrix.");
    // A sum that falls to the tolerance is dropped, not left at its old value.
    for (arma::uword j = 0; j < _matrix.n_cols; ++j)
        for (arma::uword i = 0; i < _matrix.n_rows; ++i) {
            const double old = _matrix(i, j);
            const double v = old + a[i] * b[j];
            const double kept = std::fabs(v) > tolerance ? v : 0.0;
            if (kept != old)  // a sparse matrix stores no new zeros
                _matrix(i, j) = kept;
        }
}

template <typename M>
void OvDirectSolverMatrixBase<M>::mul(const arma::Col<double>& x, arma::Col<double>& y) const
{
    y = _matrix * x;
}

template <typename M>
void OvDirectSolverMatrixBase<M>::mulAdd(const arma::Col<double>& x, arma::Col<double>& y) const
{
    y += _matrix * x;
}

template <typename M>
void OvDirectSolverMatrixBase<M>::mulSub(const arma::Col<double>& x, arma::Col<double>& y) const
{
    y -= _matrix * x;
}

template <typename M>
void OvDirectSolverMatrixBase<M>::absMulAdd(const arma::Col<double>& x, arma::Col<double>& y) const
{
    // Entry by entry: arma::abs would copy the matrix.
    if constexpr (std::is_same_v<M, arma::SpMat<double>>) {
        _matrix.sync();
        for (arma::uword c = 0; c < _matrix.n_cols; ++c)
            for (arma::uword p = _matrix.col_ptrs[c]; p < _matrix.col_ptrs[c + 1]; ++p)
                y[_matrix.row_indices[p]] += std::fabs(_matrix.values[p]) * x[c];
    } else {
        for (arma::uword c = 0; c < _matrix.n_cols; ++c)
            for (arma::uword r = 0; r < _matrix.n_rows; ++r)
                y[r] += std::fabs(_matrix(r, c)) * x[c];
    }
}

template <typename M>
void OvDirectSolverMatrixBase<M>::absRowMax(arma::Col<double>& y) const
{
    if (y.n_elem != _matrix.n_rows)
        throw std::invalid_argument("absRowMax: the vector's size differs from the matrix's rows.");
    if constexpr (std::is_same_v<M, arma::SpMat<double>>) {
        _matrix.sync();
        for (arma::uword c = 0; c < _matrix.n_cols; ++c)
            for (arma::uword p = _matrix.col_ptrs[c]; p < _matrix.col_ptrs[c + 1]; ++p)
                y[_matrix.row_indices[p]] = std::max(y[_matrix.row_indices[p]], std::fabs(_matrix.values[p]));
    } else {
        for (arma::uword c = 0; c < _matrix.n_cols; ++c)
            for (arma::uword r = 0; r < _matrix.n_rows; ++r)
                y[r] = std::max(y[r], std::fabs(_matrix(r, c)));
    }
}

template <typename M>
void OvDirectSolverMatrixBase<M>::columnMulAdd(int column, arma::Col<double>& y, double factor, const bool* skip) const
{
    if (y.n_elem < _matrix.n_rows)
        throw std::invalid_argument("columnMulAdd: vector shorter than the matrix.");
    for (arma::uword r = 0; r < _matrix.n_rows; ++r)
        if (!skip || !skip[r])
            y[r] += factor * at(int(r), column);
}

#endif
