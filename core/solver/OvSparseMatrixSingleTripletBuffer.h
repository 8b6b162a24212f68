/*
 * Adds the sorted read-out to an append buffer made of linked blocks: the base template gathers
 * the triplets and sortedData orders them.
 */
#ifndef OVSPARSEMATRIXSINGLETRIPLETBUFFER_H
#define OVSPARSEMATRIXSINGLETRIPLETBUFFER_H

#include "solver/OvSingleAppendBuffer.h"
#include "solver/OvSparseMatrixTripletBuffer.h"

//! Low-memory triplet buffer: one block list shared by all threads.
template <int B>
class OvSparseMatrixSingleTripletBuffer
    : public OvSingleAppendBuffer<OvSparseMatrixTripletData<B>, OvSparseMatrixTripletBuffer<B>>
{
public:
    using OvSingleAppendBuffer<OvSparseMatrixTripletData<B>, OvSparseMatrixTripletBuffer<B>>::OvSingleAppendBuffer;

    // A null result leaves the blocks in place when the merge array couldn't be allocated, but
    // clears the buffer when the radix sort failed.
    OvSparseMatrixTripletData<B>* sortedData(int numLines,
                                             OvSparseMatrixTripletBufferSortStrategy strategy) override;
};

#endif
