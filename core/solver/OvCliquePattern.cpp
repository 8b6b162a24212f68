/*
 * Turns a list of cliques into the row structure of each matrix column. transpose() lists the
 * cliques that hold each column; countRows() and fillRows() then walk those cliques and take the
 * union of their equations. The counts must come first, because columns() sums them into the
 * offsets that fillRows() writes at. Threads share no written data: each has its own marker array
 * and its own range of columns.
 */
#include "solver/OvCliquePattern.h"

#include <omp.h>

#include <algorithm>

void OvCliquePattern::addClique(const int* equations, int count)
{
    for (int i = 0; i < count; ++i)
        if (equations[i] >= 0)
            _equations.push_back(equations[i]);
    // _start.back() is still where this clique begins, so k counts the equations kept: 4, -1, 7
    // gives k = 2 and adds 4 to _work.
    const quint64 k = _equations.size() - _start.back();
    _work += k * k;
    _start.push_back(_equations.size());
}

void OvCliquePattern::clear()
{
    // Swapping with fresh vectors releases the memory, which clearing them would not. The single 0
    // must stay, as numCliques() subtracts one from the size.
    std::vector<quint64>{0}.swap(_start);
    std::vector<int>().swap(_equations);
    _work = 0;
}

bool OvCliquePattern::transpose(int n, int threads, Columns& columns) const
{
    columns.n = n;
    columns.threads = std::max(threads, 1);
    try {
        columns.markers.assign(size_t(columns.threads) * size_t(n), -1);
        std::vector<quint64>& start = columns.cliqueStart;
        start.assign(size_t(n) + 1, 0);
        // Counting sort by column: cliques (0, 1) and (1, 2) with n = 3 give starts 0, 1, 3, 4 and
        // clique lists 0, 0, 1, 1.
        for (int e : _equations)
            if (e < n)
                ++start[size_t(e) + 1];
        for (int c = 0; c < n; ++c)
            start[size_t(c) + 1] += start[size_t(c)];
        columns.cliques.resize(start[size_t(n)]);
        std::vector<quint64> next(start.begin(), start.end() - 1);
        // Cliques are visited in ascending order, so columns in the same cliques get identical
        // lists, which sameCliques() can compare entry by entry.
        for (quint64 k = 0; k + 1 < _start.size(); ++k)
            for (quint64 p = _start[k]; p < _start[k + 1]; ++p)
                if (_equations[p] < n)
                    columns.cliques[next[size_t(_equations[p])]++] = quint32(k);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

namespace {

// f(r) once for every distinct row r of column c; the thread's marker
// holds tag where a row was seen.
template <class F>
void forEachRow(const std::vector<quint64>& start, const std::vector<int>& equations, const quint64* cliqueStart,
                const quint32* cliques, int c, int n, int* marker, int tag, F&& f)
{
    for (quint64 q = cliqueStart[c]; q < cliqueStart[c + 1]; ++q) {
        const quint32 k = cliques[q];
        for (quint64 p = start[k]; p < start[k + 1]; ++p) {
            const int r = equations[p];
            // The tag is the column number, so marks left by earlier columns do not match and need
            // no reset within a pass.
            if (r < n && marker[r] != tag) {
                marker[r] = tag;
                f(r);
            }
        }
    }
}

}  // namespace

namespace {

// Column c lies in the same cliques as column c - 1 (the dofs of one node):
// its rows are the same.
bool sameCliques(const quint64* cliqueStart, const quint32* cliques, int c)
{
    const quint64 b = cliqueStart[c], e = cliqueStart[c + 1], a = cliqueStart[c - 1];
    // The lists are adjacent, column c - 1 ending where c begins. Lengths are compared first so
    // that std::equal stays inside the list of column c.
    return e - b == b - a && std::equal(cliques + a, cliques + b, cliques + b);
}

// f(first, end) on the calling thread's share of the n columns, in order.
template <class F>
void forThreadColumns(int n, F&& f)
{
    const int threads = omp_get_num_threads(), t = omp_get_thread_num();
    // The product is taken in 64 bits so it cannot overflow. 10 columns on 3 threads split at 0,
    // 3, 6 and 10.
    f(int(qint64(n) * t / threads), int(qint64(n) * (t + 1) / threads));
}

}  // namespace

void OvCliquePattern::countRows(Columns& columns, quint64* counts) const
{
    const int n = columns.n;
    const quint64* start = columns.cliqueStart.data();
    const quint32* cliques = columns.cliques.data();
#pragma omp parallel num_threads(columns.threads) if (columns.threads > 1)
    forThreadColumns(n, [&](int first, int end) {
        int* marker = columns.markers.data() + size_t(omp_get_thread_num()) * size_t(n);
        for (int c = first; c < end; ++c) {
            // The first column of a range is always counted, since the one before it belongs to
            // another thread and may not be done yet.
            if (c > first && sameCliques(start, cliques, c)) {
                counts[c] = counts[c - 1];
                continue;
            }
            quint64 k = 0;
            forEachRow(_start, _equations, start, cliques, c, n, marker, c, [&](int) { ++k; });
            counts[c] = k;
        }
    });
}

void OvCliquePattern::fillRows(Columns& columns, const quint64* colPtr, quint64* rows) const
{
    const int n = columns.n;
    const quint64* start = columns.cliqueStart.data();
    const quint32* cliques = columns.cliques.data();
    // countRows() left the same column tags here; without the reset its rows would look already
    // seen and be dropped.
    std::fill(columns.markers.begin(), columns.markers.end(), -1);
#pragma omp parallel num_threads(columns.threads) if (columns.threads > 1)
    forThreadColumns(n, [&](int first, int end) {
        int* marker = columns.markers.data() + size_t(omp_get_thread_num()) * size_t(n);
        for (int c = first; c < end; ++c) {
            quint64* out = rows + colPtr[c];
            if (c > first && sameCliques(start, cliques, c)) {
                // The source is already sorted, and equal counts make it fill column c exactly.
                std::copy(rows + colPtr[c - 1], rows + colPtr[c], out);
                continue;
            }
            quint64 k = 0;
            forEachRow(_start, _equations, start, cliques, c, n, marker, c, [&](int r) { out[k++] = quint64(r); });
            // Rows arrive in clique order, not ascending.
            std::sort(out, out + k);
        }
    });
}
