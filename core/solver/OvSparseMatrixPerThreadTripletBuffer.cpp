/*
 * Joins the triplets of the per-thread slots into one array in key order. One path takes the array
 * from data() and runs a radix sort over it; the other sorts each slot by itself and merges the
 * pieces into a new array, which then replaces the slots and answers later calls.
 */
#include "solver/OvSparseMatrixPerThreadTripletBuffer.h"

#include <new>

#include "solver/OvRadixSort.h"

template <int B>
OvSparseMatrixTripletData<B>* OvSparseMatrixPerThreadTripletBuffer<B>::sortedData(
    int numLines, OvSparseMatrixTripletBufferSortStrategy strategy)
{
    using Triplet = OvSparseMatrixTripletData<B>;
    if (this->_merged)
        return this->_merged;

    // automaticSortStrategy would take this path too; numLines matters just here.
    if (strategy != inplaceSort_merge) {
        Triplet* merged = this->data();
        if (!merged)
            return nullptr;
        if (!OvPLsdRadixSortTriplets<B>(merged, this->size(), numLines, nullptr, true, this->_numThreads, 0)) {
            this->clear();
            return nullptr;
        }
        return merged;
    }

    const quint64 total = this->size();
    // When slot 0 holds the whole total, the other slots are empty and there is nothing to merge.
    if (total == quint64(this->_slots[0].items.size())) {
        Triplet* merged = this->data();  // slot 0's own storage, no copy
        OvSkaRadixSort(merged, total);
        return merged;
    }
    Triplet* merged = new (std::nothrow) Triplet[total];
    if (!merged)
        return nullptr;
    QVector<Triplet*> pieces;
    QVector<quint64> counts;
    // Slots of 5, 0 and 7 triplets give two pieces and a total of 12.
    for (int i = 0; i < this->_numSlots; ++i)
        if (!this->_slots[i].items.isEmpty()) {
            pieces.append(this->_slots[i].items.data());
            counts.append(quint64(this->_slots[i].items.size()));
        }
    const int numPieces = pieces.size();
#pragma omp parallel for schedule(dynamic) num_threads(this->_numThreads) if (total >= OvParallelMinElements)
    for (int i = 0; i < numPieces; ++i)
        OvSkaRadixSort(pieces[i], counts[i]);
    OvMergeKVectors(QVector<const Triplet*>(pieces.begin(), pieces.end()), counts, merged);
    // The pieces point into the slots, so these may go only after the merge.
    this->releaseSlots();
    this->_merged = merged;
    this->_mergedCount = total;
    return merged;
}

template class OvSparseMatrixPerThreadTripletBuffer<0>;
template class OvSparseMatrixPerThreadTripletBuffer<1>;
