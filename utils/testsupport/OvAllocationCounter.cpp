/*
 * Replaces the global allocation functions with malloc and free, and adds one to a shared atomic
 * counter for each request. The array forms of new forward to the single-object forms, so a
 * request is counted once.
 */
#include "OvAllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

long OvAllocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}

void* operator new(std::size_t n)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory here, so a zero size asks
    // for one byte.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t n)
{
    return operator new(n);
}

// Replaced as well: a sanitizer's own nothrow forms would hand out blocks
// that the delete below frees with a mismatch.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    // The request is counted before malloc runs, so a failed one counts too.
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}

void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept
{
    return operator new(n, tag);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
