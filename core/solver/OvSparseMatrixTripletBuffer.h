#ifndef OVSPARSEMATRIXTRIPLETBUFFER_H
#define OVSPARSEMATRIXTRIPLETBUFFER_H

#include <QString>

#include "solver/OvAppendBuffer.h"
#include "solver/OvSparseMatrixOptions.h"
#include "solver/OvSparseMatrixTripletData.h"

/*! Triplet buffer of a sparse matrix: hands back all gathered triplets as
    one array sorted by key (equal keys kept next to each other). */
template <int B>
class OvSparseMatrixTripletBuffer : public OvAppendBuffer<OvSparseMatrixTripletData<B>>
{
public:
    //! The triplets in key order, or null when memory is missing. Lines and
    //! indices must lie below numLines.
    virtual OvSparseMatrixTripletData<B>* sortedData(int numLines,
                                                     OvSparseMatrixTripletBufferSortStrategy strategy) = 0;

    static const char* sortStrategyToStr(OvSparseMatrixTripletBufferSortStrategy strategy);
    //! Case-insensitive; -1 for an unknown name.
    static int strToSortStrategy(const QString& name);
};

#endif
