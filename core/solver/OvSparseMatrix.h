#ifndef OVSPARSEMATRIX_H
#define OVSPARSEMATRIX_H

#include <QVector>
#include <atomic>

#include "solver/OvCSxSparseMatrixLayout.h"
#include "solver/OvSparseMatrixBase.h"
#include "solver/OvSparseMatrixOptions.h"
#include "solver/OvSparseMatrixTripletBuffer.h"

/*! Compressed sparse matrix: values parallel to the index array of a
    compressed layout. Instances: <int, 1> (rows) and <quint64, 0> (columns,
    with sentinels shaped for Armadillo).

    In the layout modes the positions are declared ahead through
    layoutBuilder(); matrices created with another matrix share its layout.
    In mode "tripletList" every batch is gathered as triplets and the layout
    is built (or extended) from them in endBatchInsert(). A layout that
    another matrix may use is never rewritten in place: operations that
    change the pattern first give this matrix a layout of its own.

    Adds and sets at positions outside the layout are not written; they are
    counted and reported at the next endBatchInsert() or clear().

    set() of matrices that do not share a layout, matAdd() and isSymmetric()
    visit all n x n positions. */
template <typename I, int B>
class OvSparseMatrix : public OvSparseMatrixBase
{
public:
    using Layout = OvCSxSparseMatrixLayout<I, B>;
    using Triplet = OvSparseMatrixTripletData<B>;

    //! other: a matrix whose layout to share (layout modes only), or null.
    OvSparseMatrix(int n, const OvSparseMatrix* other, OvSparseMatrixOptions options, bool sentinels);
    ~OvSparseMatrix() override;

    bool supportsBatchInsert() const override { return _options.mode() == tripletList; }
    bool supportsSparseLayouts() const override { return _options.mode() != tripletList; }
    bool supportsRandomSet() const override { return false; }
    ParallelAddMode supportedParallelAddMode() const override;
    bool beginBatchInsert(quint64 sizeHint) override;
    bool endBatchInsert(bool discard) override;
    OvSparseMatrixLayoutBuilder* layoutBuilder() const override { return _builder; }
    bool emptyLayout() const override;
    bool symmetric() const override { return __atomic_load_n(&_symmetric, __ATOMIC_RELAXED); }
    void setSymmetric(bool on) override { __atomic_store_n(&_symmetric, on, __ATOMIC_RELAXED); }
    int nlin() const override { return _n; }
    int ncol() const override { return _n; }
    int layoutSize() const override { return _layout->nnz(); }
    double at(int row, int column) const override;
    bool inLayout(int row, int column) const override;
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
    quint64 usedMemory() const override { return 0; }

    const Layout* layout() const { return _layout; }
    const double* values() const { return _values; }
    const OvSparseMatrixOptions& options() const { return _options; }
    bool inBatch() const { return _batch; }

protected:
    void matrixLayoutReady() override;
    //! Hands layout, values and builder to a new matrix (the caller owns it);
    //! this matrix restarts with an empty layout of its own.
    virtual OvSparseMatrix* detachAndClear();

    void addBatch(int row, int column, double value);
    void addToPtrIndexFromThread(int thread, int line, int index, double value);
    OvSparseMatrixLayoutBuilder* createLayoutBuilder(OvSparseMatrixLayoutMode mode, Layout* layout);

    OvSparseMatrixOptions _options;
    bool    _batch = false;
    int     _n;
    // Cleared by the element loop's workers when a non-symmetric element
    // arrives: read and written atomically, yet the matrix stays copyable.
    bool    _symmetric = false;
    double* _values = nullptr;
    Layout* _layout;
    Layout* _ownedLayout;
    OvSparseMatrixLayoutBuilder* _builder = nullptr;
    OvSparseMatrixTripletBuffer<B>* _buffer = nullptr;

private:
    struct Arrays;

    bool privateLayout() const { return _ownedLayout && _layout == _ownedLayout && !_layout->shared(); }
    void useNewOwnedLayout(bool sentinels);
    void adoptArrays(Arrays& arrays);
    bool buildFromTriplets(const Triplet* triplets, quint64 count, Arrays& out);
    bool mergeIntoLayout(Arrays& batch);
    bool insertDiagonals(const QVector<char>& lines);
    void combine(const double* a, const double* b, double factor);
    //! y += A' x, A' the stored entries through entry().
    template <typename Entry>
    void productAdd(const arma::Col<double>& x, arma::Col<double>& y, Entry entry) const;
    void countIgnored() { _ignored.fetch_add(1, std::memory_order_relaxed); }
    void reportIgnored();
    bool inRange(int row, int column) const { return unsigned(row) < unsigned(_n) && unsigned(column) < unsigned(_n); }
    int lineThreads() const;

    QMetaObject::Connection _connection;
    QVector<Layout*> _retiredLayouts;  //!< layouts other matrices still use
    std::atomic<quint64> _ignored{0};
};

#endif
