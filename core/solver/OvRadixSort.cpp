#include "solver/OvRadixSort.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

inline quint64 sortKey(unsigned int v) { return v; }
template <int B>
inline quint64 sortKey(const OvSparseMatrixTripletData<B>& t) { return t.key(); }

template <typename T>
constexpr int keyBytes() { return sizeof(T) == sizeof(unsigned int) ? 4 : 8; }

// Shifts of 64 or more give digit 0: a 32-bit key is widened first.
inline quint32 digitOf(quint64 key, unsigned shift, quint32 mask)
{
    return shift >= 64 ? 0u : quint32(key >> shift) & mask;
}

int effectiveThreads(int numThreads)
{
    const int maxThreads = omp_get_max_threads();
    return (numThreads >= 1 && numThreads <= maxThreads) ? numThreads : maxThreads;
}

unsigned checkedWidth(unsigned width, unsigned totalBits)
{
    return (width >= 1 && width <= 31) ? width : OvRadixDigitWidth(std::min(totalBits, 64u));
}

struct AlignedCounters
{
    explicit AlignedCounters(size_t count)
        : ptr(static_cast<quint32*>(::operator new[](count * sizeof(quint32), std::align_val_t(64), std::nothrow))) {}
    ~AlignedCounters() { if (ptr) ::operator delete[](ptr, std::align_val_t(64)); }
    AlignedCounters(const AlignedCounters&) = delete;
    AlignedCounters& operator=(const AlignedCounters&) = delete;
    quint32* ptr;
};

template <typename T>
bool lessByKey(const T& a, const T& b) { return sortKey(a) < sortKey(b); }

// Byte-level step of the in-place sort; level counts bytes from the least significant.
template <typename T>
void skaSortLevel(T* data, quint64 n, int level)
{
    if (n <= 1)
        return;
    if (n < 128) {
        std::sort(data, data + n, lessByKey<T>);
        return;
    }
    const unsigned shift = unsigned(level) * 8;
    auto byteOf = [shift](const T& e) { return unsigned(sortKey(e) >> shift) & 0xffu; };

    quint64 counts[256] = {};
    for (quint64 i = 0; i < n; ++i)
        ++counts[byteOf(data[i])];

    quint64 next[256], ends[256];
    unsigned present[256];
    int numPresent = 0;
    quint64 offset = 0;
    for (unsigned v = 0; v < 256; ++v) {
        next[v] = offset;
        offset += counts[v];
        ends[v] = offset;
        if (counts[v])
            present[numPresent++] = v;
    }

    if (numPresent > 1) {
        if (n < 1024) {
            // American flag sort: each swap puts one element into its final range.
            for (int k = 0; k < numPresent; ++k) {
                const unsigned v = present[k];
                while (next[v] < ends[v]) {
                    const unsigned b = byteOf(data[next[v]]);
                    if (b == v)
                        ++next[v];
                    else
                        std::swap(data[next[v]], data[next[b]++]);
                }
            }
        } else {
            unsigned remaining[256];
            int numRemaining = numPresent;
            std::copy(present, present + numPresent, remaining);
            while (numRemaining > 1) {
                for (int k = 0; k < numRemaining; ++k) {
                    const unsigned v = remaining[k];
                    quint64 i = next[v];
                    const quint64 end = ends[v];
                    for (; i + 4 <= end; i += 4) {
                        std::swap(data[i], data[next[byteOf(data[i])]++]);
                        std::swap(data[i + 1], data[next[byteOf(data[i + 1])]++]);
                        std::swap(data[i + 2], data[next[byteOf(data[i + 2])]++]);
                        std::swap(data[i + 3], data[next[byteOf(data[i + 3])]++]);
                    }
                    for (; i < end; ++i)
                        std::swap(data[i], data[next[byteOf(data[i])]++]);
                }
                int kept = 0;
                for (int k = 0; k < numRemaining; ++k)
                    if (next[remaining[k]] < ends[remaining[k]])
                        remaining[kept++] = remaining[k];
                numRemaining = kept;
            }
        }
    }

    if (level == 0)
        return;
    quint64 start = 0;
    for (unsigned v = 0; v < 256; ++v) {
        if (counts[v] > 1)
            skaSortLevel(data + start, counts[v], level - 1);
        start += counts[v];
    }
}

} // namespace

unsigned OvRadixDigitWidth(unsigned significantBits)
{
    static const auto table = [] {
        std::array<unsigned char, 65> t{};
        for (unsigned b = 1; b <= 64; ++b) {
            const unsigned passes = (b + 11) / 12;
            t[b] = static_cast<unsigned char>((b + passes - 1) / passes);
        }
        return t;
    }();
    return significantBits <= 64 ? table[significantBits] : table[64];
}

template <typename T>
T* OvLsdRadixSort(T* data, quint64 n, OvNoDeduce<T>* scratch, bool copyBack,
                  unsigned digitWidth, unsigned totalBits, unsigned startBit)
{
    if (n < 2 || totalBits == 0)
        return data;
    if (n > 0xffffffffull)
        return nullptr;
    const unsigned width = checkedWidth(digitWidth, totalBits);

    std::unique_ptr<T[]> ownScratch;
    if (!scratch) {
        ownScratch.reset(new (std::nothrow) T[n]);
        if (!ownScratch)
            return nullptr;
        scratch = ownScratch.get();
        copyBack = true;
    }
    quint32 localCounts[256];
    std::unique_ptr<quint32[]> heapCounts;
    quint32* counts = localCounts;
    if ((1u << width) > 256) {
        heapCounts.reset(new (std::nothrow) quint32[size_t(1) << width]);
        if (!heapCounts)
            return nullptr;
        counts = heapCounts.get();
    }

    T* src = data;
    T* dst = scratch;
    for (unsigned done = 0; done < totalBits;) {
        const unsigned w = std::min(width, totalBits - done);
        const unsigned shift = startBit + done;
        const quint32 mask = (1u << w) - 1;
        std::fill(counts, counts + (size_t(1) << w), 0u);
        for (quint64 i = 0; i < n; ++i)
            ++counts[digitOf(sortKey(src[i]), shift, mask)];
        for (quint32 d = 1; d <= mask; ++d)
            counts[d] += counts[d - 1];
        for (quint64 i = n; i-- > 0;)
            dst[--counts[digitOf(sortKey(src[i]), shift, mask)]] = src[i];
        std::swap(src, dst);
        done += w;
    }
    if (src != data && copyBack) {
        std::memcpy(static_cast<void*>(data), src, n * sizeof(T));
        return data;
    }
    return src;
}

template <typename T>
T* OvPLsdRadixSort(T* data, quint64 n, OvNoDeduce<T>* scratch, bool copyBack, int numThreads,
                   unsigned digitWidth, unsigned totalBits, unsigned startBit)
{
    if (n < 2 || totalBits == 0)
        return data;
    if (n > 0xffffffffull)
        return nullptr;
    const unsigned width = checkedWidth(digitWidth, totalBits);
    const int parts = effectiveThreads(numThreads);

    std::unique_ptr<T[]> ownScratch;
    if (!scratch) {
        ownScratch.reset(new (std::nothrow) T[n]);
        if (!ownScratch)
            return nullptr;
        scratch = ownScratch.get();
        copyBack = true;
    }
    // Each part's counters start on their own cache line.
    const size_t stride = std::max<size_t>(size_t(1) << width, 16);
    AlignedCounters counters(stride * size_t(parts));
    if (!counters.ptr)
        return nullptr;
    quint32* const cnt = counters.ptr;
    const quint64 partSize = n / quint64(parts);

    T* src = data;
    T* dst = scratch;
    for (unsigned done = 0; done < totalBits;) {
        const unsigned w = std::min(width, totalBits - done);
        const unsigned shift = startBit + done;
        const quint32 mask = (1u << w) - 1;
        // Work is shared by part index, so a smaller team than asked for still
        // handles every part exactly once.
#pragma omp parallel num_threads(parts) if (n >= OvParallelMinElements)
        {
#pragma omp for schedule(static)
            for (int p = 0; p < parts; ++p) {
                quint32* c = cnt + size_t(p) * stride;
                std::fill(c, c + mask + 1, 0u);
                const quint64 begin = quint64(p) * partSize;
                const quint64 end = (p == parts - 1) ? n : begin + partSize;
                for (quint64 i = begin; i < end; ++i)
                    ++c[digitOf(sortKey(src[i]), shift, mask)];
            }
#pragma omp single
            {
                quint32 running = 0;
                for (quint32 d = 0; d <= mask; ++d)
                    for (int p = 0; p < parts; ++p) {
                        quint32& c = cnt[size_t(p) * stride + d];
                        c += running;
                        running = c;
                    }
            }
#pragma omp for schedule(static)
            for (int p = 0; p < parts; ++p) {
                quint32* c = cnt + size_t(p) * stride;
                const quint64 begin = quint64(p) * partSize;
                const quint64 end = (p == parts - 1) ? n : begin + partSize;
                for (quint64 i = end; i-- > begin;)
                    dst[--c[digitOf(sortKey(src[i]), shift, mask)]] = src[i];
            }
        }
        std::swap(src, dst);
        done += w;
    }
    if (src != data && copyBack) {
        OvParallelMemcpy(data, src, n * sizeof(T), parts, OvParallelMemcpyMinBytes);
        return data;
    }
    return src;
}

template <int B>
OvSparseMatrixTripletData<B>* OvPLsdRadixSortTriplets(OvSparseMatrixTripletData<B>* data, quint64 n,
                                                      int maxIndex, OvSparseMatrixTripletData<B>* scratch,
                                                      bool copyBack, int numThreads, int digitWidth)
{
    using Triplet = OvSparseMatrixTripletData<B>;
    const quint32 bound = quint32(maxIndex);
    const unsigned bits = bound ? 32u - unsigned(__builtin_clz(bound)) : 0u;
    const unsigned width = digitWidth > 0 ? unsigned(digitWidth) : OvRadixDigitWidth(bits);
    const unsigned passes = bits ? (bits - 1 + width) / width : 0u;

    if (passes >= 3) {
        const unsigned keyWidth = digitWidth > 0 ? unsigned(digitWidth) : OvRadixDigitWidth(32 + bits);
        return OvPLsdRadixSort(data, n, scratch, copyBack, numThreads, keyWidth, 32 + bits, 0);
    }
    if (n < 2 || bits == 0)
        return data;

    std::unique_ptr<Triplet[]> ownScratch;
    if (!scratch) {
        ownScratch.reset(new (std::nothrow) Triplet[n]);
        if (!ownScratch)
            return nullptr;
        scratch = ownScratch.get();
    }
    // By index first, then by line; both stages make the same number of
    // passes, so the result lands back in the data array.
    Triplet* stage1 = OvPLsdRadixSort(data, n, scratch, false, numThreads, width, bits, 0);
    if (!stage1)
        return nullptr;
    Triplet* other = stage1 == data ? scratch : data;
    return OvPLsdRadixSort(stage1, n, other, false, numThreads, width, bits, 32);
}

template <typename T>
void OvSkaRadixSort(T* data, quint64 n)
{
    skaSortLevel(data, n, keyBytes<T>() - 1);
}

template <typename T>
void OvMergeKVectors(const QVector<const T*>& arrays, const QVector<quint64>& counts, T* out)
{
    const int k = arrays.size();
    if (k == 1) {
        std::copy(arrays[0], arrays[0] + counts[0], out);
        return;
    }
    if (k == 2) {
        const T* a = arrays[0];
        const T* aEnd = a + counts[0];
        const T* b = arrays[1];
        const T* bEnd = b + counts[1];
        while (a != aEnd && b != bEnd)
            *out++ = (sortKey(*a) < sortKey(*b)) ? *a++ : *b++;
        out = std::copy(a, aEnd, out);
        std::copy(b, bEnd, out);
        return;
    }

    struct Cursor { const T* pos = nullptr; const T* end = nullptr; };
    QVector<Cursor> heap(k);
    for (int i = 0; i < k; ++i)
        heap[i] = Cursor{arrays[i], arrays[i] + counts[i]};
    int size = k;
    auto siftDown = [&heap, &size](int i) {
        for (;;) {
            const int left = 2 * i + 1;
            if (left >= size)
                return;
            int child = left;
            if (left + 1 < size && sortKey(*heap[left + 1].pos) < sortKey(*heap[left].pos))
                child = left + 1;
            if (!(sortKey(*heap[child].pos) < sortKey(*heap[i].pos)))
                return;
            std::swap(heap[i], heap[child]);
            i = child;
        }
    };
    for (int i = size / 2 - 1; i >= 0; --i)
        siftDown(i);
    while (size > 0) {
        Cursor& top = heap[0];
        *out++ = *top.pos++;
        if (top.pos == top.end)
            heap[0] = heap[--size];
        siftDown(0);
    }
}

void* OvParallelMemcpy(void* dest, const void* src, quint64 bytes, int numThreads, quint64 minBytes)
{
    if (bytes == 0)
        return dest;
    if (bytes < minBytes) {
        std::memcpy(dest, src, bytes);
        return dest;
    }
    const int parts = effectiveThreads(numThreads);
    const quint64 chunk = bytes / quint64(parts);
    char* d = static_cast<char*>(dest);
    const char* s = static_cast<const char*>(src);
#pragma omp parallel for schedule(static) num_threads(parts)
    for (int i = 0; i < parts; ++i) {
        const quint64 len = (i == parts - 1) ? chunk + bytes % quint64(parts) : chunk;
        std::memcpy(d + quint64(i) * chunk, s + quint64(i) * chunk, len);
    }
    return dest;
}

#define OV_RADIX_INSTANCES(T)                                                                          \
    template T* OvLsdRadixSort<T>(T*, quint64, T*, bool, unsigned, unsigned, unsigned);               \
    template T* OvPLsdRadixSort<T>(T*, quint64, T*, bool, int, unsigned, unsigned, unsigned);         \
    template void OvSkaRadixSort<T>(T*, quint64);                                                     \
    template void OvMergeKVectors<T>(const QVector<const T*>&, const QVector<quint64>&, T*);

OV_RADIX_INSTANCES(unsigned int)
OV_RADIX_INSTANCES(OvSparseMatrixTripletData<0>)
OV_RADIX_INSTANCES(OvSparseMatrixTripletData<1>)

template OvSparseMatrixTripletData<0>* OvPLsdRadixSortTriplets<0>(OvSparseMatrixTripletData<0>*, quint64, int,
                                                                  OvSparseMatrixTripletData<0>*, bool, int, int);
template OvSparseMatrixTripletData<1>* OvPLsdRadixSortTriplets<1>(OvSparseMatrixTripletData<1>*, quint64, int,
                                                                  OvSparseMatrixTripletData<1>*, bool, int, int);
