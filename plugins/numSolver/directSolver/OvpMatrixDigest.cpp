#include "OvpMatrixDigest.h"

#include <cstring>

namespace {

// The chains' multipliers (odd) and shifts. Odd multiplication and a right
// xorshift are each invertible, so (h ^ w) -> step keeps every state apart.
constexpr std::uint64_t multiplier[6] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull,
                                         0xD6E8FEB86659FD93ull, 0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull};
constexpr int shift[6] = {32, 29, 31, 27, 33, 30};

template <int chain>
inline std::uint64_t step(std::uint64_t h, std::uint64_t w)
{
    h = (h ^ w) * multiplier[chain];
    return h ^ (h >> shift[chain]);
}

inline std::uint64_t bitsOf(const double* x)
{
    std::uint64_t bits;
    std::memcpy(&bits, x, sizeof bits);
    return bits;
}

// The entries two at a time: both rows in one word where every row fits in
// 32 bits (an injective packing, so a step still tells any pair apart).
template <bool packed, class Index>
void digestEntries(const Index* rows, const double* values, std::uint64_t first, std::uint64_t end,
                   std::uint64_t (&p)[2], std::uint64_t (&v)[4])
{
    std::uint64_t p0 = p[0], p1 = p[1], v0 = v[0], v1 = v[1], v2 = v[2], v3 = v[3];
    std::uint64_t q = first;
    for (; q + 1 < end; q += 2) {
        const std::uint64_t a = std::uint64_t(rows[q]), b = std::uint64_t(rows[q + 1]);
        if (packed) {
            const std::uint64_t w = a | (b << 32);
            p0 = step<0>(p0, w);
            p1 = step<1>(p1, w);
        } else {
            p0 = step<0>(step<0>(p0, a), b);
            p1 = step<1>(step<1>(p1, a), b);
        }
        if (values) {
            const std::uint64_t x = bitsOf(values + q), y = bitsOf(values + q + 1);
            v0 = step<2>(v0, x);
            v1 = step<3>(v1, x);
            v2 = step<4>(v2, y);
            v3 = step<5>(v3, y);
        }
    }
    if (q < end) {
        p0 = step<0>(p0, std::uint64_t(rows[q]));
        p1 = step<1>(p1, std::uint64_t(rows[q]));
        if (values) {
            v0 = step<2>(v0, bitsOf(values + q));
            v1 = step<3>(v1, bitsOf(values + q));
        }
    }
    p[0] = p0;
    p[1] = p1;
    v[0] = v0;
    v[1] = v1;
    v[2] = v2;
    v[3] = v3;
}

}  // namespace

template <class Index>
OvpMatrixDigest::OvpMatrixDigest(long long n, const Index* colPtr, const Index* rows, const double* values)
{
    // The size first: the pointers then fix where each column ends, and
    // the entry count which entries pair up.
    std::uint64_t p[2] = {step<0>(1, std::uint64_t(n)), step<1>(2, std::uint64_t(n))};
    for (long long j = 0; j <= n; ++j) {
        p[0] = step<0>(p[0], std::uint64_t(colPtr[j]));
        p[1] = step<1>(p[1], std::uint64_t(colPtr[j]));
    }
    std::uint64_t v[4] = {3, 4, 5, 6};
    const std::uint64_t first = std::uint64_t(colPtr[0]), end = std::uint64_t(colPtr[n]);
    // Rows lie below n.
    if (std::uint64_t(n) <= (std::uint64_t(1) << 32))
        digestEntries<true>(rows, values, first, end, p, v);
    else
        digestEntries<false>(rows, values, first, end, p, v);
    _pattern[0] = p[0];
    _pattern[1] = p[1];
    if (values)
        std::memcpy(_values, v, sizeof v);
    _entries = end - first;
}

bool OvpMatrixDigest::operator==(const OvpMatrixDigest& o) const
{
    return _entries == o._entries && std::memcmp(_pattern, o._pattern, sizeof _pattern) == 0 &&
           std::memcmp(_values, o._values, sizeof _values) == 0;
}

// The layouts' indices, and CHOLMOD's for its upper triangle.
template OvpMatrixDigest::OvpMatrixDigest(long long, const unsigned long long*, const unsigned long long*,
                                          const double*);
template OvpMatrixDigest::OvpMatrixDigest(long long, const long*, const long*, const double*);
