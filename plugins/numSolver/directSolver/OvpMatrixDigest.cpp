#include "OvpMatrixDigest.h"

#include <cstring>

namespace {

// The chains' multipliers (odd) and shifts. Odd multiplication and a right
// xorshift are each invertible, so (h ^ w) -> step keeps every state apart.
constexpr std::uint64_t multiplier[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull,
                                         0xD6E8FEB86659FD93ull};
constexpr int shift[4] = {32, 29, 31, 27};

template <int chain>
inline std::uint64_t step(std::uint64_t h, std::uint64_t w)
{
    h = (h ^ w) * multiplier[chain];
    return h ^ (h >> shift[chain]);
}

}  // namespace

template <class Index>
OvpMatrixDigest::OvpMatrixDigest(long long n, const Index* colPtr, const Index* rows, const double* values)
{
    // The size first: the pointers then fix where each column ends.
    std::uint64_t p0 = step<0>(1, std::uint64_t(n)), p1 = step<1>(2, std::uint64_t(n));
    for (long long j = 0; j <= n; ++j) {
        p0 = step<0>(p0, std::uint64_t(colPtr[j]));
        p1 = step<1>(p1, std::uint64_t(colPtr[j]));
    }
    // The four chains side by side: each waits on its own multiplication
    // alone, so the pass runs at the speed of reading the entries.
    std::uint64_t v0 = 3, v1 = 4;
    const std::uint64_t first = std::uint64_t(colPtr[0]), end = std::uint64_t(colPtr[n]);
    for (std::uint64_t p = first; p < end; ++p) {
        p0 = step<0>(p0, std::uint64_t(rows[p]));
        p1 = step<1>(p1, std::uint64_t(rows[p]));
        if (values) {
            std::uint64_t bits;
            std::memcpy(&bits, values + p, sizeof bits);
            v0 = step<2>(v0, bits);
            v1 = step<3>(v1, bits);
        }
    }
    _pattern[0] = p0;
    _pattern[1] = p1;
    _values[0] = values ? v0 : 0;
    _values[1] = values ? v1 : 0;
    _entries = end - first;
}

bool OvpMatrixDigest::operator==(const OvpMatrixDigest& o) const
{
    return _entries == o._entries && _pattern[0] == o._pattern[0] && _pattern[1] == o._pattern[1] &&
           _values[0] == o._values[0] && _values[1] == o._values[1];
}

// The layouts' indices, and CHOLMOD's for its upper triangle.
template OvpMatrixDigest::OvpMatrixDigest(long long, const unsigned long long*, const unsigned long long*,
                                          const double*);
template OvpMatrixDigest::OvpMatrixDigest(long long, const long*, const long*, const double*);
