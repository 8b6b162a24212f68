#ifndef OVCLIQUEPATTERN_H
#define OVCLIQUEPATTERN_H

#include <QtGlobal>

#include <algorithm>
#include <new>
#include <vector>

/*! The pattern of a matrix assembled from cliques (each element's equations,
    every one coupled with every other): the cliques are kept, a few bytes an
    equation of an element, and turned into compressed columns only where a
    matrix is laid out on them. */
class OvCliquePattern
{
public:
    //! The equations of one clique; negative ones (fixed dofs) are left out.
    void addClique(const int* equations, int count);
    void clear();
    quint64 numCliques() const { return _start.size() - 1; }
    //! The couplings of all cliques (a clique of k equations has k^2): the
    //! work of laying the pattern out.
    quint64 work() const { return _work; }

    /*! Compressed columns of the n x n pattern on threads (below 1: one),
        rows ascending, written through allocate(nnz), which returns the
        column pointers (n + 1) and the row indices (nnz) to fill. Equations
        at n or above are left out. False when memory is missing. */
    template <class Allocate>
    bool columns(int n, int threads, Allocate&& allocate) const;

private:
    struct Columns;
    //! The cliques of every column; false when memory is missing.
    bool transpose(int n, int threads, Columns& columns) const;
    //! counts[c]: the rows of column c.
    void countRows(Columns& columns, quint64* counts) const;
    void fillRows(Columns& columns, const quint64* colPtr, quint64* rows) const;

    // Per column its cliques, and a row marker per thread.
    struct Columns
    {
        int n = 0;
        int threads = 1;
        std::vector<quint64> cliqueStart;
        std::vector<quint32> cliques;
        std::vector<int> markers;
    };

    std::vector<quint64> _start{0};
    std::vector<int> _equations;
    quint64 _work = 0;
};

template <class Allocate>
bool OvCliquePattern::columns(int n, int threads, Allocate&& allocate) const
{
    Columns cols;
    if (!transpose(n, threads, cols))
        return false;
    // The counts go where the column pointers will: no array beside them.
    std::vector<quint64> counts;
    try {
        counts.resize(size_t(n) + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    countRows(cols, counts.data());
    quint64 nnz = 0;
    for (int c = 0; c < n; ++c) {
        const quint64 k = counts[size_t(c)];
        counts[size_t(c)] = nnz;
        nnz += k;
    }
    counts[size_t(n)] = nnz;
    quint64* colPtr = nullptr;
    quint64* rows = nullptr;
    if (!allocate(nnz, colPtr, rows))
        return false;
    std::copy(counts.begin(), counts.end(), colPtr);
    fillRows(cols, colPtr, rows);
    return true;
}

#endif
