#include "SolverTestAllocations.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

namespace SolverTestAllocations {
bool available() { return false; }
std::int64_t current() { return 0; }
std::int64_t peak() { return 0; }
void resetPeak() {}
}  // namespace SolverTestAllocations

#else

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<std::int64_t> inUse{0};
std::atomic<std::int64_t> highest{0};

void* counted(void* p)
{
    if (p) {
        const std::int64_t size = std::int64_t(malloc_usable_size(p));
        const std::int64_t now = inUse.fetch_add(size) + size;
        std::int64_t seen = highest.load(std::memory_order_relaxed);
        while (now > seen && !highest.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
        }
    }
    return p;
}

void uncount(void* p)
{
    if (p)
        inUse.fetch_sub(std::int64_t(malloc_usable_size(p)));
}

}  // namespace

// Every heap block of the binary and its libraries passes here.
extern "C" {
void* malloc(size_t n)
{
    return counted(__libc_malloc(n));
}
void* calloc(size_t n, size_t size)
{
    return counted(__libc_calloc(n, size));
}
void* realloc(void* p, size_t n)
{
    const std::int64_t before = p ? std::int64_t(malloc_usable_size(p)) : 0;
    void* q = __libc_realloc(p, n);
    if (q || n == 0)  // a failed one keeps the old block
        inUse.fetch_sub(before);
    return counted(q);
}
void free(void* p)
{
    uncount(p);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n)
{
    return counted(__libc_memalign(alignment, n));
}
void* aligned_alloc(size_t alignment, size_t n)
{
    return counted(__libc_memalign(alignment, n));
}
int posix_memalign(void** out, size_t alignment, size_t n)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = counted(__libc_memalign(alignment, n));
    if (!p && n)
        return ENOMEM;
    *out = p;
    return 0;
}
}

namespace SolverTestAllocations {
bool available() { return true; }
std::int64_t current() { return inUse.load(); }
std::int64_t peak() { return highest.load(); }
void resetPeak() { highest.store(inUse.load()); }
}  // namespace SolverTestAllocations

#endif
