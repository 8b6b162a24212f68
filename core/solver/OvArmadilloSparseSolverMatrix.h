#ifndef OVARMADILLOSPARSESOLVERMATRIX_H
#define OVARMADILLOSPARSESOLVERMATRIX_H

#include "solver/OvDirectSolverMatrixBase.h"
#include "solver/OvSparseMatrixPerThreadTripletBuffer.h"

#include <memory>
#include <vector>

/*! Armadillo sparse matrix filled in batches: between beginBatchInsert() and
    endBatchInsert() every add goes to per-thread buffers of (row, column,
    value) triplets, and the matrix is rebuilt from them in one step, duplicates
    summed in the order of the adds: phase by phase (endAddPhase), in a phase
    thread by thread, each thread's in the order it made them. A build on
    one thread keeps its pattern: the next adds that fill it exactly are
    summed straight into its entries, in their order, and where each went
    is kept for the build after (4 bytes an entry and an add). A batch on
    a pattern (beginPatternInsert) sums its adds in place instead, in the
    same order, and holds nothing beside the matrix. Outside batch mode it
    acts on the Armadillo matrix directly. */
class OvArmadilloSparseSolverMatrix : public OvDirectSolverMatrixBase<arma::SpMat<double>>
{
public:
    OvArmadilloSparseSolverMatrix(int rows, int columns, OvSparseMatrixOptions options);
    ~OvArmadilloSparseSolverMatrix() override;
    OvArmadilloSparseSolverMatrix(const OvArmadilloSparseSolverMatrix&) = delete;
    OvArmadilloSparseSolverMatrix& operator=(const OvArmadilloSparseSolverMatrix&) = delete;

    bool supportsBatchInsert() const override { return true; }
    ParallelAddMode supportedParallelAddMode() const override { return unlockedParallelAdd; }
    bool beginBatchInsert(quint64 sizeHint) override;
    bool endBatchInsert(bool discard) override;
    void endAddPhase() override;
    bool supportsPatternInsert() const override { return true; }
    bool beginPatternInsert(const OvCliquePattern& pattern) override;
    void prefetchColumns(const int* columns, int count) const override;
    int layoutSize() const override { return int(_matrix.n_nonzero); }
    void set(OvSolverMatrix* a, OvSolverMatrix* b, double factor, bool sameLayoutSize) override;
    using OvDirectSolverMatrixBase::set;
    void add(int row, int column, double value) override;
    void clearLineAndColumnSet(const QList<int>& indices, bool setDiagonal, bool keepLayout) override;
    void matAdd(const arma::Col<double>& a, const arma::Col<double>& b, double tolerance) override;
    void columnMulAdd(int column, arma::Col<double>& y, double factor, const bool* skip) const override;
    quint64 usedMemory() const override;

    bool inBatch() const { return _batch; }
    //! The threads the last batch build ran on (0 before the first).
    int buildThreads() const { return _buildThreads; }
    //! Whether the last batch build summed its adds into the kept pattern
    //! of the one before (else it built in full).
    bool reusedSlots() const { return _reusedSlots; }

private:
    // Row in the key's high word; 16 bytes an add, one append.
    using Triplet = OvSparseMatrixTripletData<1>;
    using TripletBuffer = OvSparseMatrixPerThreadTripletBuffer<1>;

    virtual void addFromThread(int thread, int row, int column, double value);
    //! Into the pattern's entry, from the thread's slot; false where the
    //! pattern has none.
    bool addInPlace(int thread, int row, int column, double value);
    //! The OpenMP team of the options' thread count; unset (-1), the
    //! thread manager's workers, or all processors without a manager.
    int teamSize() const;
    //! Replaces the matrix with the gathered adds, repeats summed, in time
    //! linear in their count; false (matrix kept) on a location outside it.
    bool doEnd();
    //! The pattern's matrix less its entries no add reached, with the adds
    //! gathered outside it.
    bool endInPlace();

    struct AddSlots;

    OvSparseMatrixOptions _options;
    bool _batch = false;
    int _buildThreads = 0;
    bool _reusedSlots = false;
    TripletBuffer* _triplets;
    std::unique_ptr<AddSlots> _addSlots;
    std::unique_ptr<arma::SpMat<double>> _inPlace;  // the pattern's batch
    // Per thread slot and column, where its last add in the column went.
    std::vector<std::vector<quint32>> _cursors;
};

#endif
