/*
 * Sorts the triplets gathered in one linked list of blocks. Either data() supplies a single array
 * for the radix sort, or each block is sorted where it lies and the blocks are merged into a new
 * array. That array is kept in _merged, so a second call returns it without sorting again.
 */
#include "solver/OvSparseMatrixSingleTripletBuffer.h"

#include <new>

#include "solver/OvRadixSort.h"

template <int B>
OvSparseMatrixTripletData<B>* OvSparseMatrixSingleTripletBuffer<B>::sortedData(
    int numLines, OvSparseMatrixTripletBufferSortStrategy strategy)
{
    using Triplet = OvSparseMatrixTripletData<B>;
    if (this->_merged)
        return this->_merged;

    const quint64 total = this->size();
    if (strategy != inplaceSort_merge) {
        Triplet* merged = this->data();
        if (!merged)
            return nullptr;
        if (!OvPLsdRadixSortTriplets<B>(merged, total, numLines, nullptr, true, this->_numThreads, 0)) {
            this->clear();
            return nullptr;
        }
        return merged;
    }

    // With one block or none there is nothing to merge; data() may give null here, hence the test
    // before sorting.
    if (!this->_head || !this->_head->next) {
        Triplet* merged = this->data();  // the only block is handed over, no copy
        if (merged)
            OvSkaRadixSort(merged, total);
        return merged;
    }
    // If this allocation fails, the blocks stay as they were. During the merge, blocks and result
    // exist side by side.
    Triplet* merged = new (std::nothrow) Triplet[total];
    if (!merged)
        return nullptr;
    QVector<Triplet*> pieces;
    QVector<quint64> counts;
    for (auto* b = this->_head; b; b = b->next)
        if (const quint64 c = this->blockCount(b)) {
            pieces.append(b->items);
            counts.append(c);
        }
    const int numPieces = pieces.size();
#pragma omp parallel for schedule(dynamic) num_threads(this->_numThreads) if (total >= OvParallelMinElements)
    for (int i = 0; i < numPieces; ++i)
        OvSkaRadixSort(pieces[i], counts[i]);
    OvMergeKVectors(QVector<const Triplet*>(pieces.begin(), pieces.end()), counts, merged);
    // Freed only now, because the pieces point into the blocks.
    this->freeBlocks();
    this->_merged = merged;
    return merged;
}

template class OvSparseMatrixSingleTripletBuffer<0>;
template class OvSparseMatrixSingleTripletBuffer<1>;
