/*
 * Allocates one uninitialised block for all threads and finds the calling thread's part from its
 * id.
 */
#include "model/OvThreadSlices.h"

#include "thread/OvThreadManager.h"

#include <algorithm>
#include <cstdlib>
#include <new>

int OvThreadSlices::numSlots()
{
    // -1 before a thread manager exists: the main thread still needs a slot.
    return std::max(OvThreadManager::maxWorkerThreads(), 0) + 1;
}

// Rounds up to whole 64-byte lines: 9 doubles are 72 bytes, and (72 + 63) / 64 * 64 gives 128.
OvThreadSlices::OvThreadSlices(int numDoubles)
    : _stride((std::size_t(std::max(numDoubles, 1)) * sizeof(double) + 63) / 64 * 64), _numDoubles(numDoubles),
      _numSlices(numSlots())
{
    _block = static_cast<char*>(std::aligned_alloc(64, _stride * _numSlices));
    if (!_block)
        throw std::bad_alloc();
}

OvThreadSlices::~OvThreadSlices()
{
    std::free(_block);
}

double* OvThreadSlices::slice() const
{
    return slice(OvThreadManager::currentId());
}
