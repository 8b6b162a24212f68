#pragma once
// The elimination tree of the supernodes of CHOLMOD's supernodal factor,
// split for threads by the matrix alone, so that every thread count runs
// the same fronts in the same order of sums: the largest subtree split at
// its root until none holds more than half the share of one of
// `partitionThreads` threads, then the subtrees packed, largest first, into
// at most two bins a thread of them. A bin's supernodes go on one thread;
// the supernodes above the subtrees are the top ones. Isolated roots (the
// unit rows of fixed dofs) and small subtrees share the bins of the large
// ones, so that their count stays bounded.

#include <suitesparse/cholmod.h>

#include <vector>

struct OvpSupernodalTree {
    using Index = SuiteSparse_long;

    // The threads the split serves: with fewer, a thread takes several bins.
    static constexpr int partitionThreads = 16;

    // work: of each supernode alone, summed up each subtree here.
    OvpSupernodalTree(const cholmod_factor& L, std::vector<double> work);

    std::vector<Index> parent;                // of each supernode, -1 at a root
    std::vector<Index> childPtr, children;    // each supernode's children, ascending
    std::vector<std::vector<Index>> subtrees;  // each bin's supernodes, ascending (children first), largest bin first
    std::vector<Index> top;                   // the rest, ascending (children first)
};
