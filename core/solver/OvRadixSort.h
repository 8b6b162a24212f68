#ifndef OVRADIXSORT_H
#define OVRADIXSORT_H

#include <QVector>
#include <QtGlobal>
#include <type_traits>

#include "solver/OvSparseMatrixTripletData.h"

//! Keeps a null scratch argument from taking part in deducing T.
template <typename T>
using OvNoDeduce = typename std::common_type<T>::type;

/*! Sorts of the sparse storage. Elements are 32-bit unsigned values (the
    value is the key) or sparse-matrix triplets (the 64-bit triplet key).
    The LSD sorts are stable; digits are taken from bit startBit on, in passes
    of digitWidth bits (1 to 31) until totalBits bits are sorted.

    The LSD sorts return where the sorted elements are: the data, or the
    caller's scratch when copyBack is false and the last pass wrote there;
    null when scratch memory could not be had. Without a caller scratch the
    result is always the data. Element counts must stay below 2^32. */
template <typename T>
T* OvLsdRadixSort(T* data, quint64 n, OvNoDeduce<T>* scratch, bool copyBack,
                  unsigned digitWidth, unsigned totalBits, unsigned startBit);

/*! Parallel form of OvLsdRadixSort over OpenMP; numThreads below 1 or above
    omp_get_max_threads() means omp_get_max_threads(). Correct for any team
    size OpenMP actually delivers, also inside another parallel region. */
template <typename T>
T* OvPLsdRadixSort(T* data, quint64 n, OvNoDeduce<T>* scratch, bool copyBack, int numThreads,
                   unsigned digitWidth, unsigned totalBits, unsigned startBit);

/*! Sorts triplets whose lines and indices both lie in 0 ... maxIndex by key,
    sorting only the significant bits. digitWidth 0 picks the width that
    keeps at most 4096 buckets per pass. */
template <int B>
OvSparseMatrixTripletData<B>* OvPLsdRadixSortTriplets(OvSparseMatrixTripletData<B>* data, quint64 n,
                                                      int maxIndex, OvSparseMatrixTripletData<B>* scratch,
                                                      bool copyBack, int numThreads, int digitWidth);

//! Digit width for a key of the given number of significant bits (0 to 64).
unsigned OvRadixDigitWidth(unsigned significantBits);

//! In-place most-significant-byte-first radix sort by key; not stable.
template <typename T>
void OvSkaRadixSort(T* data, quint64 n);

/*! Merges k sorted arrays into out, which holds the sum of the counts and
    overlaps no input. With k = 2 equal keys take the second array's element
    first; with k of 3 or more every array must be non-empty. */
template <typename T>
void OvMergeKVectors(const QVector<const T*>& arrays, const QVector<quint64>& counts, T* out);

/*! memcpy split over numThreads OpenMP threads once bytes reach minBytes. */
void* OvParallelMemcpy(void* dest, const void* src, quint64 bytes, int numThreads, quint64 minBytes);

//! Below this many elements a parallel region costs more than it saves.
constexpr quint64 OvParallelMinElements = 16384;

/*! The entries per thread of the batch build of the assembled triplets
    (OvPhaseThreads::forWork): a sort of fewer than two grains stays on the
    calling thread, where a team of every worker cost more than the sort. */
constexpr double OvBatchBuildEntriesPerThread = 1 << 20;

//! The minimum copy size the sparse storage splits over threads (10 MiB).
constexpr quint64 OvParallelMemcpyMinBytes = 0xa00000;

#endif
