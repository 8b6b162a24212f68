#pragma once
// What several orvaMesh test sources share: the cell storage the loader
// builds, with its allocators, and index arrays in malloc'ed memory, which
// node sets and boundaries take over and free.

#include "OvpCellAllocators.h"
#include "OvpCellMeshData.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

using CellStorage = OvpOrvaCellMeshData<OvDualVector>;
using CellAllocators = OvpCellAllocators<OvDualVector>;

inline int* intArray(std::initializer_list<int> values)
{
    int* a = static_cast<int*>(std::malloc(sizeof(int) * values.size()));
    std::copy(values.begin(), values.end(), a);
    return a;
}
