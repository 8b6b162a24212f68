#include "solver/OvHashCSxSparseMatrixLayoutBuilder.h"

#include <algorithm>
#include <new>

template <typename I, int B>
bool OvHashCSxSparseMatrixLayoutBuilder<I, B>::fail(bool tooLarge)
{
    _positions = QSet<QPair<int, int>>();
    _layout->clear();
    if (tooLarge)
        OvSparseReportTooLarge();
    else
        OvSparseReportOutOfMemory("layout");
    return false;
}

template <typename I, int B>
bool OvHashCSxSparseMatrixLayoutBuilder<I, B>::begin(int numLines, int slotsHint)
{
    _positions = QSet<QPair<int, int>>();
    if (!_layout->allocateLinePtr(numLines))
        return fail(false);
    _expectedSize = qint64(numLines) * qint64(slotsHint);
    if (slotsHint == 0)
        return true;
    try {
        _positions.reserve(int(std::min<qint64>(std::max<qint64>(_expectedSize, 1), 1 << 30)));
    } catch (const std::bad_alloc&) {
        return fail(false);
    }
    return true;
}

template <typename I, int B>
bool OvHashCSxSparseMatrixLayoutBuilder<I, B>::addEntry(int row, int column)
{
    const int numLines = _layout->_numLines;
    if (!_layout->_linePtr)
        return false;
    if (unsigned(row) >= unsigned(numLines) || unsigned(column) >= unsigned(numLines)) {
        OvSparseReportBadPosition(row, column, numLines);
        _positions = QSet<QPair<int, int>>();
        _layout->clear();
        return false;
    }
    const QPair<int, int> position(row, column);
    if (_positions.contains(position))
        return true;
    try {
        _positions.insert(position);
    } catch (const std::bad_alloc&) {
        return fail(false);
    }
    ++_layout->_linePtr[(B ? row : column) + 1];
    return true;
}

template <typename I, int B>
bool OvHashCSxSparseMatrixLayoutBuilder<I, B>::end()
{
    OvCSxSparseMatrixLayout<I, B>& layout = *_layout;
    if (!layout._linePtr)
        return false;
    if (!layout.countsToLinePtr())
        return fail(true);
    const int nnz = layout._nnz;
    I* indices = new (std::nothrow) I[size_t(nnz) + size_t(layout._sentinels)];
    if (!indices)
        return fail(false);
    std::fill(indices, indices + nnz + layout._sentinels, I(0));
    // The last entry of each line counts how many of its positions are written.
    for (const QPair<int, int>& position : qAsConst(_positions)) {
        const int line = B ? position.first : position.second;
        const I target = I(B ? position.second : position.first);
        const I s = layout._linePtr[line];
        const I e = layout._linePtr[line + 1];
        const I c = indices[e - 1];
        indices[s + c] = target;
        if (c < e - s - 1)
            ++indices[e - 1];
    }
    layout._indices = indices;
    layout.sortLines();
    _positions = QSet<QPair<int, int>>();
    layout.emitLayoutCompleted();
    layout.printStatistics(OvSparseLogger());
    return true;
}

template class OvHashCSxSparseMatrixLayoutBuilder<int, 1>;
template class OvHashCSxSparseMatrixLayoutBuilder<quint64, 0>;
