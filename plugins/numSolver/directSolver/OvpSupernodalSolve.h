#pragma once
// Solves with CHOLMOD's supernodal factor (P A P^T = L L^T) on several
// threads. A solve reads the whole factor twice and is bound by that: one
// thread reads a fraction of what the machine's memory gives, and CHOLMOD's
// solve runs on one but for the BLAS calls of its large supernodes. Here the
// subtrees of the supernodal elimination tree go side by side, each on one
// thread, and the top supernodes' triangles and products are split in
// tiles over the same threads. The split, the tiles and the order of every
// sum are the factor's alone, so the result has the same bits on any number
// of threads.

#include "OvpSupernodalTree.h"

#include <suitesparse/cholmod.h>

#include <vector>

class OvpThreadTeam;

class OvpSupernodalSolve
{
public:
    using Index = SuiteSparse_long;

    // The schedule over the supernodes of L (supernodal, LL^T; its structure
    // alone is read here, so a symbolic factor does).
    explicit OvpSupernodalSolve(const cholmod_factor& L);

    // B (n x columns, leading dimension n) overwritten by A^-1 B, L numeric
    // by now, on the given threads.
    void solve(double* B, int columns, int threads) const;

    // Bytes a solve of so many columns holds at most on the threads.
    double peakBytes(int columns, int threads) const;
    // The bins of independent subtrees, and those of them that reach a top
    // row (each holds what it subtracts from the top rows apart).
    size_t subtrees() const { return _tree.subtrees.size(); }
    size_t reachingTop() const { return _slots; }

private:
    void forwardSubtree(size_t t, double* Y, int columns, double* work, double* delta) const;
    void backwardSubtree(size_t t, double* Y, int columns, double* work) const;
    void forwardTop(Index k, double* Y, int columns, OvpThreadTeam& team) const;
    void backwardTop(Index k, double* Y, int columns, OvpThreadTeam& team) const;

    const cholmod_factor& _L;
    OvpSupernodalTree _tree;          // split by the entries of the supernodes
    std::vector<Index> _topPosition;  // of each column: its place among the top supernodes' columns, or -1
    std::vector<Index> _slot;         // of each bin: its place among the sums of those reaching a top row, or -1
    size_t _slots = 0;
    Index _topColumns = 0;
    Index _maxRows = 0;      // the most rows of a supernode
    Index _maxTopBelow = 0;  // the most rows below a top supernode's diagonal block
};
