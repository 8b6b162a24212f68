#include "OvpSupernodalTree.h"

#include <algorithm>
#include <queue>
#include <utility>

OvpSupernodalTree::OvpSupernodalTree(const cholmod_factor& L, std::vector<double> work, int threads)
{
    const Index ns = Index(L.nsuper);
    const Index* super = static_cast<const Index*>(L.super);
    const Index* pi = static_cast<const Index*>(L.pi);
    const Index* s = static_cast<const Index*>(L.s);
    std::vector<Index> columnSupernode(L.n);
    for (Index k = 0; k < ns; ++k)
        std::fill(columnSupernode.begin() + super[k], columnSupernode.begin() + super[k + 1], k);
    // A parent's first column lies below its children's: ascending
    // supernodes come children first, and each subtree's work sums on the
    // way up.
    parent.assign(size_t(ns), -1);
    childPtr.assign(size_t(ns) + 1, 0);
    for (Index k = 0; k < ns; ++k) {
        const Index columns = super[k + 1] - super[k];
        if (pi[k + 1] - pi[k] > columns) {
            const Index p = columnSupernode[size_t(s[pi[k] + columns])];
            parent[size_t(k)] = p;
            work[size_t(p)] += work[size_t(k)];
            ++childPtr[size_t(p) + 1];
        }
    }
    for (Index k = 0; k < ns; ++k)
        childPtr[size_t(k) + 1] += childPtr[size_t(k)];
    children.resize(size_t(childPtr[size_t(ns)]));
    {
        std::vector<Index> next(childPtr.begin(), childPtr.end() - 1);
        for (Index k = 0; k < ns; ++k)
            if (parent[size_t(k)] >= 0)
                children[size_t(next[size_t(parent[size_t(k)])]++)] = k;
    }

    using Entry = std::pair<double, Index>;
    std::priority_queue<Entry> open;
    double openWork = 0.0;
    for (Index k = 0; k < ns; ++k)
        if (parent[size_t(k)] < 0) {
            open.push({work[size_t(k)], k});
            openWork += work[size_t(k)];
        }
    while (!open.empty() && threads > 1) {
        const Entry largest = open.top();
        const Index k = largest.second;
        if ((open.size() >= 2 * size_t(threads) && largest.first <= openWork / (2.0 * threads)) ||
            childPtr[size_t(k)] == childPtr[size_t(k) + 1])
            break;
        open.pop();
        top.push_back(k);
        openWork -= largest.first;
        for (Index p = childPtr[size_t(k)]; p < childPtr[size_t(k) + 1]; ++p) {
            const Index child = children[size_t(p)];
            open.push({work[size_t(child)], child});
            openWork += work[size_t(child)];
        }
    }
    std::sort(top.begin(), top.end());
    std::vector<Index> owner(size_t(ns), -2);  // -1: a top supernode
    for (Index k : top)
        owner[size_t(k)] = -1;
    for (; !open.empty(); open.pop()) {
        owner[size_t(open.top().second)] = Index(subtrees.size());
        subtrees.emplace_back();
    }
    for (Index k = ns - 1; k >= 0; --k)
        if (owner[size_t(k)] == -2)
            owner[size_t(k)] = owner[size_t(parent[size_t(k)])];
    for (Index k = 0; k < ns; ++k)
        if (owner[size_t(k)] >= 0)
            subtrees[size_t(owner[size_t(k)])].push_back(k);
}
