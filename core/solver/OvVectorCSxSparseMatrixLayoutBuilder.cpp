/*
 * Collects the positions of a sparse matrix line by line and turns them into a compressed layout.
 * The calls run begin, then addEntry for each position, then end; _table exists just between begin
 * and end, and its absence makes the other two return false. addEntry drops repeated positions and
 * counts new ones in the layout's line pointer array, from which end derives the line starts. A
 * failure frees the table and clears the layout, so the build has to start again with begin.
 */
#include "solver/OvVectorCSxSparseMatrixLayoutBuilder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

inline int lineOf(int B, int row, int column) { return B ? row : column; }
inline int targetOf(int B, int row, int column) { return B ? column : row; }

} // namespace

template <typename I, int B>
OvVectorCSxSparseMatrixLayoutBuilder<I, B>::~OvVectorCSxSparseMatrixLayoutBuilder()
{
    releaseTable();
}

template <typename I, int B>
int* OvVectorCSxSparseMatrixLayoutBuilder<I, B>::overflowArray(const int* slotRow) const
{
    int* array;
    // Copied bytewise because two int entries needn't have the alignment of a pointer.
    std::memcpy(&array, slotRow + 2, sizeof(array));
    return array;
}

template <typename I, int B>
void OvVectorCSxSparseMatrixLayoutBuilder<I, B>::setOverflowArray(int* slotRow, int* array, int capacity) const
{
    static_assert(sizeof(int*) <= 2 * sizeof(int), "the overflow header holds a pointer in two entries");
    // Stored targets are 0 or more and a free slot is -1, so a first entry below -1 can only mean
    // an overflow header; a capacity of 8 is stored as -8.
    slotRow[0] = -capacity;
    slotRow[1] = 0;
    std::memcpy(slotRow + 2, &array, sizeof(array));
}

template <typename I, int B>
void OvVectorCSxSparseMatrixLayoutBuilder<I, B>::releaseTable()
{
    if (!_table)
        return;
    // The overflow arrays are reachable only through the headers in the table, so they go first.
    if (_overflowUsed) {
        for (int k = 0; k < _numLines; ++k) {
            int* slotRow = _table + size_t(k) * size_t(_slotsPerLine);
            if (slotRow[0] < -1)
                delete[] overflowArray(slotRow);
        }
    }
    delete[] _table;
    _table = nullptr;
    _overflowUsed = false;
}

template <typename I, int B>
bool OvVectorCSxSparseMatrixLayoutBuilder<I, B>::fail(bool tooLarge)
{
    releaseTable();
    _layout->clear();
    if (tooLarge)
        OvSparseReportTooLarge();
    else
        OvSparseReportOutOfMemory("layout");
    return false;
}

template <typename I, int B>
bool OvVectorCSxSparseMatrixLayoutBuilder<I, B>::begin(int numLines, int slotsHint)
{
    releaseTable();
    if (!_layout->allocateLinePtr(numLines))
        return fail(false);
    // A row needs at least four entries, or the overflow header wouldn't fit.
    _slotsPerLine = std::max(slotsHint, headerSlots);
    _numLines = numLines;
    const size_t entries = size_t(numLines) * size_t(_slotsPerLine);
    _table = new (std::nothrow) int[entries];
    if (!_table)
        return fail(false);
    std::fill(_table, _table + entries, -1);
    return true;
}

template <typename I, int B>
bool OvVectorCSxSparseMatrixLayoutBuilder<I, B>::addEntry(int row, int column)
{
    if (!_table)
        return false;
    const int line = lineOf(B, row, column);
    const int target = targetOf(B, row, column);
    // The unsigned comparison also catches negative positions: -1 becomes 4294967295.
    if (unsigned(line) >= unsigned(_numLines) || unsigned(target) >= unsigned(_numLines)) {
        OvSparseReportBadPosition(row, column, _numLines);
        releaseTable();
        _layout->clear();
        return false;
    }
    // Counted one place further on, so that summing up the counts gives the start of each line.
    I& count = _layout->_linePtr[line + 1];
    int* slotRow = _table + size_t(line) * size_t(_slotsPerLine);
    const bool overflowed = slotRow[0] < -1;
    // Slots fill from the left without gaps, so the first -1 ends the search and proves the target
    // new. In an overflowed row the first four entries are the header and are skipped.
    for (int j = overflowed ? headerSlots : 0; j < _slotsPerLine; ++j) {
        if (slotRow[j] == target)
            return true;
        if (slotRow[j] == -1) {
            slotRow[j] = target;
            ++count;
            return true;
        }
    }
    if (!overflowed) {
        int* array = new (std::nothrow) int[2 * headerSlots];
        if (!array)
            return fail(false);
        // The four entries must be copied out before the header overwrites them. With 12 slots,
        // the 13th target leaves eight entries in the row and five in the new array of eight.
        std::copy(slotRow, slotRow + headerSlots, array);
        std::fill(array + headerSlots, array + 2 * headerSlots, -1);
        setOverflowArray(slotRow, array, 2 * headerSlots);
        array[headerSlots] = target;
        ++count;
        // Without this flag releaseTable wouldn't look for the array.
        _overflowUsed = true;
        return true;
    }
    int* array = overflowArray(slotRow);
    const int capacity = -slotRow[0];
    for (int j = 0; j < capacity; ++j) {
        if (array[j] == target)
            return true;
        if (array[j] == -1) {
            array[j] = target;
            ++count;
            return true;
        }
    }
    // The old array stays in the header until the copy is done, so a failed allocation still lets
    // releaseTable free it.
    int* grown = new (std::nothrow) int[2 * size_t(capacity)];
    if (!grown)
        return fail(false);
    std::copy(array, array + capacity, grown);
    std::fill(grown + capacity, grown + 2 * capacity, -1);
    delete[] array;
    setOverflowArray(slotRow, grown, 2 * capacity);
    grown[capacity] = target;
    ++count;
    return true;
}

template <typename I, int B>
bool OvVectorCSxSparseMatrixLayoutBuilder<I, B>::end()
{
    if (!_table)
        return false;
    OvCSxSparseMatrixLayout<I, B>& layout = *_layout;
    if (!layout.countsToLinePtr())
        return fail(true);
    const int nnz = layout._nnz;
    const size_t tableEntries = size_t(_numLines) * size_t(_slotsPerLine);

    // Only plain int indices, with no overflow array and no extra sentinel entry, let the table
    // itself serve as the result.
    if (std::is_same<I, int>::value && !_overflowUsed && !layout._sentinels) {
        // Compacted in place, the table becomes the index array.
        size_t k = 0;
        // k never passes j, so no entry is overwritten before it is read. Rows {2, 0, -1, -1} and
        // {1, -1, -1, -1} become 2, 0, 1.
        for (size_t j = 0; j < tableEntries; ++j)
            if (_table[j] != -1)
                _table[k++] = _table[j];
        layout._indices = reinterpret_cast<I*>(_table);
        // The layout holds the array now; clearing the pointer keeps the destructor from deleting
        // it.
        _table = nullptr;
    } else {
        I* indices = new (std::nothrow) I[size_t(nnz) + size_t(layout._sentinels)];
        if (!indices)
            return fail(false);
        size_t k = 0;
        for (int line = 0; line < _numLines; ++line) {
            const int* slotRow = _table + size_t(line) * size_t(_slotsPerLine);
            const bool overflowed = slotRow[0] < -1;
            for (int j = overflowed ? headerSlots : 0; j < _slotsPerLine && slotRow[j] != -1; ++j)
                indices[k++] = I(slotRow[j]);
            if (overflowed) {
                const int* array = overflowArray(slotRow);
                for (int j = 0, capacity = -slotRow[0]; j < capacity && array[j] != -1; ++j)
                    indices[k++] = I(array[j]);
            }
        }
        if (layout._sentinels)
            indices[nnz] = I(0);
        layout._indices = indices;
        releaseTable();
    }
    // Targets were stored in the order they arrived, so each line still has to be sorted.
    layout.sortLines();
    layout.emitLayoutCompleted();
    layout.printStatistics(OvSparseLogger());
    return true;
}

template class OvVectorCSxSparseMatrixLayoutBuilder<int, 1>;
template class OvVectorCSxSparseMatrixLayoutBuilder<quint64, 0>;
