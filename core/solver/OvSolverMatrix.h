#ifndef OVSOLVERMATRIX_H
#define OVSOLVERMATRIX_H

#include <QList>
#include <armadillo>

#include "log/OvLogCategory.h"
#include "solver/OvSparseMatrixLayoutBuilder.h"


class OvCliquePattern;

static_assert(std::is_same<quint64, arma::uword>::value, "64-bit layout indices are Armadillo's uword");

/*! The global matrix of the linear solvers: square, 0-based int indices,
    double values. Assembly fills it (from several threads as
    supportedParallelAddMode() allows), applies prescribed dofs with
    clearLineAndColumnSet() and hands it to the solver. */
class OvSolverMatrix
{
public:
    enum ParallelAddMode {
        noParallelAdd = 0,        //!< adds from one thread at a time
        unlockedParallelAdd = 1,  //!< concurrent adds need no caller locks
        lockedParallelAdd = 2     //!< callers keep two threads off one entry
    };

    OvSolverMatrix() = default;
    OvSolverMatrix(const OvSolverMatrix&) {}
    OvSolverMatrix& operator=(const OvSolverMatrix&) { return *this; }
    virtual ~OvSolverMatrix() = default;

    virtual bool supportsBatchInsert() const = 0;
    virtual bool supportsSparseLayouts() const = 0;
    virtual bool supportsRandomSet() const = 0;
    virtual ParallelAddMode supportedParallelAddMode() const = 0;
    //! sizeHint: expected number of adds, 0 when unknown.
    virtual bool beginBatchInsert(quint64 sizeHint) = 0;
    //! Builds the matrix from the gathered adds, or drops them with discard.
    virtual bool endBatchInsert(bool discard) = 0;
    //! Called between two phases of a batch's adds, while no thread adds: a
    //! matrix that sums repeats in the order of their adds takes every add
    //! of a phase after those of the phases before it. Concurrent adds that
    //! never meet on an entry within one phase then give sums in an order
    //! that does not depend on the threads.
    virtual void endAddPhase() {}
    //! Whether beginPatternInsert() can lay a batch out on a pattern.
    virtual bool supportsPatternInsert() const { return false; }
    /*! Enters batch mode on the pattern: an add inside it is summed in its
        entry at once, in the order of the adds, one outside it gathered as
        after beginBatchInsert(); entries no add reached are not stored.
        Concurrent adds of one phase must never meet on an entry. False
        where it did not start (the caller may use beginBatchInsert()). */
    virtual bool beginPatternInsert(const OvCliquePattern&) { return false; }
    //! A hint that adds into these columns follow (an element's): a matrix
    //! that adds in place may fetch them ahead. Changes no value.
    virtual void prefetchColumns(const int*, int) const {}
    virtual OvSparseMatrixLayoutBuilder* layoutBuilder() const = 0;
    virtual bool emptyLayout() const = 0;
    virtual bool symmetric() const = 0;
    virtual void setSymmetric(bool on) = 0;
    virtual int nlin() const = 0;
    virtual int ncol() const = 0;
    virtual int layoutSize() const = 0;
    virtual double at(int row, int column) const = 0;
    virtual bool inLayout(int row, int column) const = 0;
    //! this = a + factor * b; this may be a or b. sameLayoutSize: whether
    //! a and b store equally many positions (a hint, the result is the same).
    virtual void set(OvSolverMatrix* a, OvSolverMatrix* b, double factor, bool sameLayoutSize) = 0;
    virtual void set(int row, int column, double value) = 0;
    virtual void add(int row, int column, double value) = 0;
    virtual void clear(bool keepLayout) = 0;
    virtual void clearLineAndColumnSet(const QList<int>& indices, bool setDiagonal, bool keepLayout) = 0;
    //! Diagonal entries that are missing or zero become 1.0.
    virtual void ensureDiagonal() = 0;
    //! this += a * b^T, restricted by the tolerance.
    virtual void matAdd(const arma::Col<double>& a, const arma::Col<double>& b, double tolerance) = 0;
    virtual void mul(const arma::Col<double>& x, arma::Col<double>& y) const = 0;
    virtual void mulAdd(const arma::Col<double>& x, arma::Col<double>& y) const = 0;
    virtual void mulSub(const arma::Col<double>& x, arma::Col<double>& y) const = 0;
    //! y += |this| x, x not negative: the size of the product's terms, which bounds its rounding.
    virtual void absMulAdd(const arma::Col<double>& x, arma::Col<double>& y) const = 0;
    //! y[r] = max(y[r], |this(r, c)|) over the row's entries.
    virtual void absRowMax(arma::Col<double>& y) const = 0;
    //! y[r] += factor * this(r, column) for every row r not skipped (skip may be null).
    virtual void columnMulAdd(int column, arma::Col<double>& y, double factor, const bool* skip) const = 0;
    virtual quint64 usedMemory() const = 0;

    double operator()(int row, int column) const { return at(row, column); }

    //! O(n^2): reads every pair through at().
    bool isSymmetric(double relativeTolerance, double absoluteTolerance) const;
    //! O(n^2): one message per row on the level's category, when it is on.
    void print(const OvLogCategory& logger, OvLogLevel level, int fieldWidth, char format, int precision) const;
};

#endif
