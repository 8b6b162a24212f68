#pragma once
// The elimination tree of the supernodes of CHOLMOD's supernodal factor,
// split for threads: the largest subtree split at its root until there are
// two subtrees a thread and none holds more than half a thread's share of
// the work. Taken largest first, the subtrees' threads end within that of
// one another; the supernodes above them are the top ones.

#include <suitesparse/cholmod.h>

#include <vector>

struct OvpSupernodalTree {
    using Index = SuiteSparse_long;

    // work: of each supernode alone, summed up each subtree here.
    OvpSupernodalTree(const cholmod_factor& L, std::vector<double> work, int threads);

    std::vector<Index> parent;                // of each supernode, -1 at a root
    std::vector<Index> childPtr, children;    // each supernode's children, ascending
    std::vector<std::vector<Index>> subtrees;  // each subtree's supernodes, children first, largest first
    std::vector<Index> top;                   // the rest, ascending (children first)
};
