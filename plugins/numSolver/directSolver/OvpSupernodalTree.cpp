#include "OvpSupernodalTree.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

OvpSupernodalTree::OvpSupernodalTree(const cholmod_factor& L, std::vector<double> work)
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

    // Ties broken by the supernode: the split is the matrix's alone.
    using Entry = std::pair<double, Index>;
    const size_t parts = 2 * size_t(partitionThreads);
    std::priority_queue<Entry> open;
    double openWork = 0.0;
    for (Index k = 0; k < ns; ++k)
        if (parent[size_t(k)] < 0) {
            open.push({work[size_t(k)], k});
            openWork += work[size_t(k)];
        }
    while (!open.empty()) {
        const Entry largest = open.top();
        const Index k = largest.second;
        if ((open.size() >= parts && largest.first <= openWork / double(parts)) ||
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
    // Largest first, each subtree into the bin of least work so far (the
    // lowest such bin on a tie).
    std::vector<Entry> roots;
    for (; !open.empty(); open.pop())
        roots.push_back(open.top());
    const size_t bins = std::min(roots.size(), parts);
    std::vector<double> binWork(bins, 0.0);
    std::priority_queue<std::pair<double, size_t>, std::vector<std::pair<double, size_t>>, std::greater<>> least;
    for (size_t b = 0; b < bins; ++b)
        least.push({0.0, b});
    std::vector<Index> owner(size_t(ns), -2);  // -1: a top supernode
    for (Index k : top)
        owner[size_t(k)] = -1;
    for (const Entry& root : roots) {
        const size_t b = least.top().second;
        least.pop();
        binWork[b] += root.first;
        least.push({binWork[b], b});
        owner[size_t(root.second)] = Index(b);
    }
    for (Index k = ns - 1; k >= 0; --k)
        if (owner[size_t(k)] == -2)
            owner[size_t(k)] = owner[size_t(parent[size_t(k)])];
    std::vector<size_t> order(bins);
    for (size_t b = 0; b < bins; ++b)
        order[b] = b;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return binWork[a] > binWork[b]; });
    std::vector<size_t> rank(bins);
    for (size_t r = 0; r < bins; ++r)
        rank[order[r]] = r;
    subtrees.resize(bins);
    for (Index k = 0; k < ns; ++k)
        if (owner[size_t(k)] >= 0)
            subtrees[rank[size_t(owner[size_t(k)])]].push_back(k);
}
