#ifndef OVCSXSPARSEMATRIXLAYOUT_H
#define OVCSXSPARSEMATRIXLAYOUT_H

#include "solver/OvSparseMatrixLayout.h"

template <typename I, int B> class OvVectorCSxSparseMatrixLayoutBuilder;
template <typename I, int B> class OvHashCSxSparseMatrixLayoutBuilder;
template <typename I, int B> class OvSparseMatrix;

/*! Compressed layout: lines are rows (B = 1) or columns (B = 0). Line k
    holds positions linePtr[k] to linePtr[k + 1] - 1, with strictly ascending
    indices. With sentinels the arrays follow Armadillo's compressed-column
    shape: linePtr gets a last entry of all ones, indices a trailing 0, and
    the matrices' values a trailing 0. */
template <typename I, int B>
class OvCSxSparseMatrixLayout : public OvSparseMatrixLayout
{
public:
    static constexpr bool compressedByRows = B == 1;

    explicit OvCSxSparseMatrixLayout(bool sentinels);
    ~OvCSxSparseMatrixLayout() override;

    bool empty() const override { return _numLines == 0; }
    void clear() override;
    int index(int row, int column) const override;
    int dindex(int line) const override { return index(line, line); }
    void printStatistics(const OvLogCategory& category) const override;

    const I* linePtr() const { return _linePtr; }
    const I* indices() const { return _indices; }
    int numLines() const { return _numLines; }
    int nnz() const { return _nnz; }
    int sentinels() const { return _sentinels; }

    //! Equal line pointers and indices.
    bool samePattern(const OvCSxSparseMatrixLayout& other) const;

    //! The largest value of I, the last line pointer with sentinels.
    static I sentinelValue();

protected:
    //! Position of target within [start, end), or -1.
    int indexWorker(I start, I end, int target) const;

    //! Releases the arrays, then allocates zeroed line counts for numLines
    //! lines (sentinel set); false when memory is missing.
    bool allocateLinePtr(int numLines);
    //! Turns the counts at linePtr[k + 1] into line pointers and sets nnz;
    //! false when there are more than 2^31 - 1 positions.
    bool countsToLinePtr();
    void sortLines();

    friend class OvVectorCSxSparseMatrixLayoutBuilder<I, B>;
    friend class OvHashCSxSparseMatrixLayoutBuilder<I, B>;
    friend class OvSparseMatrix<I, B>;

    I*  _linePtr = nullptr;
    I*  _indices = nullptr;
    int _numLines = 0;
    int _nnz = 0;
    int _sentinels;
};

#endif
