#pragma once
// One block of per-thread slices of doubles: slice k belongs to the thread
// of id k (0 the main thread), starts on a 64-byte boundary and spans a
// multiple of 64 bytes, so no two threads write the same cache line. The
// slot count, max(maxWorkerThreads(), 0) + 1, is fixed at construction:
// the thread count must not change while value objects exist.

#include <cstddef>

class OvThreadSlices
{
public:
    // Throws std::bad_alloc when the block cannot be allocated.
    explicit OvThreadSlices(int numDoubles);
    ~OvThreadSlices();
    OvThreadSlices(const OvThreadSlices&) = delete;
    OvThreadSlices& operator=(const OvThreadSlices&) = delete;

    static int numSlots();

    // The calling thread's slice.
    double* slice() const;
    double* slice(int thread) const { return reinterpret_cast<double*>(_block + thread * _stride); }
    int numDoubles() const { return _numDoubles; }
    int numSlices() const { return _numSlices; }

private:
    char* _block;
    std::size_t _stride;
    int _numDoubles;
    int _numSlices;
};
