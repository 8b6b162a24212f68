#include "OvpAlignedAllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {
std::atomic<long> allocations{0};
}

long OvpAlignedAllocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}

// aligned_alloc is a function of its own in the C library: no recursion.
extern "C" int posix_memalign(void** memptr, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    allocations.fetch_add(1, std::memory_order_relaxed);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = size == 0 ? alignment : (size + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, rounded);
    if (!p)
        return ENOMEM;
    *memptr = p;
    return 0;
}
