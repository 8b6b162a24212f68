#ifndef OVDIRECTSOLVERMATRIXBASE_H
#define OVDIRECTSOLVERMATRIXBASE_H

#include "solver/OvSolverMatrix.h"
#include "solver/OvSparseMatrixOptions.h"

/*! Solver matrix over one Armadillo matrix object M (arma::SpMat<double> in
    the core library, arma::Mat<double> in the direct solver). Element access
    outside the matrix raises Armadillo's errors. The definitions are in
    OvDirectSolverMatrixBaseImpl.h for code that instantiates other types.
    set() of two matrices of other kinds and matAdd() visit every position. */
template <typename M>
class OvDirectSolverMatrixBase : public OvSolverMatrix
{
public:
    OvDirectSolverMatrixBase(int rows, int columns, OvSparseMatrixOptions options);

    bool supportsBatchInsert() const override { return false; }
    bool supportsSparseLayouts() const override { return false; }
    bool supportsRandomSet() const override { return true; }
    ParallelAddMode supportedParallelAddMode() const override { return lockedParallelAdd; }
    bool beginBatchInsert(quint64) override { return true; }
    bool endBatchInsert(bool) override { return true; }
    OvSparseMatrixLayoutBuilder* layoutBuilder() const override { return nullptr; }
    bool emptyLayout() const override { return false; }
    bool symmetric() const override { return __atomic_load_n(&_symmetric, __ATOMIC_RELAXED); }
    void setSymmetric(bool on) override { __atomic_store_n(&_symmetric, on, __ATOMIC_RELAXED); }
    int nlin() const override { return int(_matrix.n_rows); }
    int ncol() const override { return int(_matrix.n_cols); }
    int layoutSize() const override { return int(_matrix.n_rows * _matrix.n_cols); }
    double at(int row, int column) const override;
    bool inLayout(int row, int column) const override { return at(row, column) != 0.0; }
    void set(OvSolverMatrix* a, OvSolverMatrix* b, double factor, bool sameLayoutSize) override;
    void set(int row, int column, double value) override;
    void add(int row, int column, double value) override;
    void clear(bool keepLayout) override;
    void clearLineAndColumnSet(const QList<int>& indices, bool setDiagonal, bool keepLayout) override;
    void ensureDiagonal() override;
    void matAdd(const arma::Col<double>& a, const arma::Col<double>& b, double tolerance) override;
    void mul(const arma::Col<double>& x, arma::Col<double>& y) const override;
    void mulAdd(const arma::Col<double>& x, arma::Col<double>& y) const override;
    void mulSub(const arma::Col<double>& x, arma::Col<double>& y) const override;
    void absMulAdd(const arma::Col<double>& x, arma::Col<double>& y) const override;
    void absRowMax(arma::Col<double>& y) const override;
    void columnMulAdd(int column, arma::Col<double>& y, double factor, const bool* skip) const override;
    quint64 usedMemory() const override { return quint64(_matrix.n_rows) * quint64(_matrix.n_cols) * 8; }

    M& armadilloMatrix() { return _matrix; }
    const M& armadilloMatrix() const { return _matrix; }

protected:
    //! The listed indices inside 0 to n - 1; the others are reported and skipped.
    QList<int> validIndices(const QList<int>& indices, int n) const;
    //! Clears the symmetric flag unless a and b are flagged symmetric too.
    void updateSymmetric(const OvSolverMatrix* a, const OvSolverMatrix* b);
    //! Throws std::out_of_range for an entry outside the matrix.
    void checkIndex(int row, int column) const;

    M    _matrix;
    // Cleared by the element loop's workers when a non-symmetric element
    // arrives: read and written atomically, yet the matrix stays copyable.
    bool _symmetric = false;
};

extern template class OvDirectSolverMatrixBase<arma::SpMat<double>>;

#endif
