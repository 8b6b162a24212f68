/*
 * Holds compressed line pointers and indices, and instantiates them for int rows and quint64
 * columns. A layout is filled in steps: allocateLinePtr() zeroes the counts, the counts of line k
 * go to _linePtr[k + 1], and countsToLinePtr() sums them into offsets. Once _indices is allocated
 * and filled, sortLines() gives the ascending order that index() relies on.
 */
#include "solver/OvCSxSparseMatrixLayout.h"

#include <QCoreApplication>
#include <algorithm>
#include <limits>
#include <new>

#include "log/OvLogCategory.h"

template <typename I, int B>
OvCSxSparseMatrixLayout<I, B>::OvCSxSparseMatrixLayout(bool sentinels)
    : OvSparseMatrixLayout(B ? compressedRows : compressedColumns), _sentinels(sentinels ? 1 : 0)
{
}

template <typename I, int B>
OvCSxSparseMatrixLayout<I, B>::~OvCSxSparseMatrixLayout()
{
    delete[] _linePtr;
    delete[] _indices;
}

template <typename I, int B>
I OvCSxSparseMatrixLayout<I, B>::sentinelValue()
{
    return std::numeric_limits<I>::max();
}

template <typename I, int B>
void OvCSxSparseMatrixLayout<I, B>::clear()
{
    delete[] _linePtr;
    delete[] _indices;
    // Nulled so that a second clear() or the destructor does not free the arrays again.
    _linePtr = nullptr;
    _indices = nullptr;
    _numLines = 0;
    _nnz = 0;
}

template <typename I, int B>
int OvCSxSparseMatrixLayout<I, B>::indexWorker(I start, I end, int target) const
{
    for (I p = start; p < end; ++p) {
        // Ascending indices let the scan stop early: in a line holding 2, 5, 9 a search for 6 ends
        // at 9 with -1.
        if (_indices[p] >= I(target))
            return _indices[p] == I(target) ? int(p) : -1;
    }
    return -1;
}

template <typename I, int B>
int OvCSxSparseMatrixLayout<I, B>::index(int row, int column) const
{
    const int line = B ? row : column;
    const int target = B ? column : row;
    // The unsigned compare also rejects a negative line, as -1 becomes 4294967295. A target beyond
    // the last index needs no test, since the scan just does not find it.
    if (unsigned(line) >= unsigned(_numLines) || target < 0 || !_linePtr)
        return -1;
    return indexWorker(_linePtr[line], _linePtr[line + 1], target);
}

template <typename I, int B>
bool OvCSxSparseMatrixLayout<I, B>::allocateLinePtr(int numLines)
{
    clear();
    if (numLines < 0)
        return false;
    // One entry more than there are lines, for the end of the last one, and one for the sentinel:
    // 3 lines with sentinels take 5 entries.
    const size_t count = size_t(numLines) + 1 + size_t(_sentinels);
    _linePtr = new (std::nothrow) I[count];
    if (!_linePtr)
        return false;
    std::fill(_linePtr, _linePtr + numLines + 1, I(0));
    if (_sentinels)
        _linePtr[numLines + 1] = sentinelValue();
    // Set only once the array exists, so a failed allocation leaves the layout empty.
    _numLines = numLines;
    _nnz = 0;
    return true;
}

template <typename I, int B>
bool OvCSxSparseMatrixLayout<I, B>::countsToLinePtr()
{
    quint64 running = 0;
    for (int k = 1; k <= _numLines; ++k) {
        running += quint64(_linePtr[k]);
        if (running > quint64(std::numeric_limits<int>::max()))
            return false;
        _linePtr[k] = I(running);
    }
    _nnz = int(running);
    return true;
}

template <typename I, int B>
void OvCSxSparseMatrixLayout<I, B>::sortLines()
{
    // Only the indices move, so values stored by position before this call would no longer match
    // them.
    for (int k = 0; k < _numLines; ++k)
        std::sort(_indices + _linePtr[k], _indices + _linePtr[k + 1]);
}

template <typename I, int B>
bool OvCSxSparseMatrixLayout<I, B>::samePattern(const OvCSxSparseMatrixLayout& other) const
{
    if (_numLines != other._numLines || _nnz != other._nnz)
        return false;
    // Without lines _linePtr may be null, so the arrays are not touched.
    if (_numLines == 0)
        return true;
    return std::equal(_linePtr, _linePtr + _numLines + 1, other._linePtr)
           && std::equal(_indices, _indices + _nnz, other._indices);
}

template <typename I, int B>
void OvCSxSparseMatrixLayout<I, B>::printStatistics(const OvLogCategory& category) const
{
    if (!category.isEnabled(ExtInfoLevel))
        return;
    qint64 total = 0;
    qint64 largest = 0;
    qint64 smallest = _numLines;
    for (int k = 0; k < _numLines; ++k) {
        const qint64 count = qint64(_linePtr[k + 1] - _linePtr[k]);
        total += count;
        largest = std::max(largest, count);
        smallest = std::min(smallest, count);
    }
    const double average = _numLines ? double(total) / double(_numLines) : 0.0;
    auto tr = [](const char* text) { return QCoreApplication::translate("OvSparseMatrixLayout", text); };
    category.log(ExtInfoLevel, tr("SparseMatrixStatistics:"));
    category.log(ExtInfoLevel, tr("    Num rows        : %1").arg(_numLines));
    category.log(ExtInfoLevel, tr("    Layout nnz      : %1").arg(_nnz));
    category.log(ExtInfoLevel, tr("    Avg nnz/line    : %1").arg(average, 0, 'g'));
    category.log(ExtInfoLevel, tr("    Max nnz/line    : %1").arg(largest));
    category.log(ExtInfoLevel, tr("    Min nnz/line    : %1").arg(smallest));
}

template class OvCSxSparseMatrixLayout<int, 1>;
template class OvCSxSparseMatrixLayout<quint64, 0>;
