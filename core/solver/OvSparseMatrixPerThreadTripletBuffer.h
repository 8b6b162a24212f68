/*
 * Adds the sorted read-out to a per-thread append buffer: the base template gathers the triplets
 * and sortedData orders them.
 */
#ifndef OVSPARSEMATRIXPERTHREADTRIPLETBUFFER_H
#define OVSPARSEMATRIXPERTHREADTRIPLETBUFFER_H

#include "solver/OvPerThreadAppendBuffer.h"
#include "solver/OvSparseMatrixTripletBuffer.h"

//! Triplet buffer with one slot per thread, appended to without any lock.
template <int B>
class OvSparseMatrixPerThreadTripletBuffer
    : public OvPerThreadAppendBuffer<OvSparseMatrixTripletData<B>, OvSparseMatrixTripletBuffer<B>>
{
public:
    using OvPerThreadAppendBuffer<OvSparseMatrixTripletData<B>,
                                  OvSparseMatrixTripletBuffer<B>>::OvPerThreadAppendBuffer;

    // A merged array is kept in _merged and returned again by the next call.
    OvSparseMatrixTripletData<B>* sortedData(int numLines,
                                             OvSparseMatrixTripletBufferSortStrategy strategy) override;
};

#endif
