#pragma once
// What recognises a compressed-column matrix again without holding it: a
// digest of its stored pattern (the column pointers and the rows) and of
// every value's bits, in one pass over the entries. The pattern goes
// through two multiply-xorshift chains, each value through two more (the
// even entries' and the odd ones' apart, so that the chains run side by
// side), each chain with constants of its own. A step is a bijection of the
// chain's state, so two matrices that differ in one word (a row, a pointer,
// one bit of one value) never share a digest, and any other difference
// shares one by chance alone (some 2^-128). A kept factor is thereby
// recognised by 56 bytes where copies took 12 bytes an entry.

#include <cstdint>

class OvpMatrixDigest
{
public:
    OvpMatrixDigest() = default;
    // Of the n columns colPtr[0..n] and their rows, and unless values is
    // null of their values (a pattern's digest then).
    template <class Index>
    OvpMatrixDigest(long long n, const Index* colPtr, const Index* rows, const double* values);

    // The stored entries of the matrix.
    std::uint64_t entries() const { return _entries; }
    bool operator==(const OvpMatrixDigest& o) const;
    bool operator!=(const OvpMatrixDigest& o) const { return !(*this == o); }

private:
    std::uint64_t _pattern[2] = {0, 0}, _values[4] = {0, 0, 0, 0};
    std::uint64_t _entries = 0;
};
