#pragma once
// Solves with CHOLMOD's supernodal factor (P A P^T = L L^T) on several
// threads. A solve reads the whole factor twice and is bound by that: one
// thread reads a fraction of what the machine's memory gives, and CHOLMOD's
// solve runs on one but for the BLAS calls of its large supernodes. Here the
// subtrees of the supernodal elimination tree go side by side, each on one
// thread, and the top supernodes' triangles and products are split in
// tiles over the same threads. The sums are taken in a fixed order, so the
// result does not depend on which thread took what.

#include "OvpSupernodalTree.h"

#include <suitesparse/cholmod.h>

#include <vector>

class OvpThreadTeam;

class OvpSupernodalSolve
{
public:
    using Index = SuiteSparse_long;

    // The schedule over the supernodes of L (numeric, supernodal, LL^T) for
    // the given threads.
    OvpSupernodalSolve(const cholmod_factor& L, int threads);

    // B (n x columns, leading dimension n) overwritten by A^-1 B.
    void solve(double* B, int columns) const;

    // The independent subtrees.
    size_t subtrees() const { return _tree.subtrees.size(); }

private:
    void forwardSubtree(size_t t, double* Y, int columns, double* work, double* delta) const;
    void backwardSubtree(size_t t, double* Y, int columns, double* work) const;
    void forwardTop(Index k, double* Y, int columns, OvpThreadTeam& team) const;
    void backwardTop(Index k, double* Y, int columns, OvpThreadTeam& team) const;

    const cholmod_factor& _L;
    int _threads;
    OvpSupernodalTree _tree;          // split by the entries of the supernodes
    std::vector<Index> _topPosition;  // of each column: its place among the top supernodes' columns, or -1
    Index _topColumns = 0;
    Index _maxRows = 0;  // the most rows of a supernode
};
