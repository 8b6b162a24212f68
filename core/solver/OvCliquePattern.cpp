#include "solver/OvCliquePattern.h"

#include <omp.h>

#include <algorithm>

void OvCliquePattern::addClique(const int* equations, int count)
{
    for (int i = 0; i < count; ++i)
        if (equations[i] >= 0)
            _equations.push_back(equations[i]);
    const quint64 k = _equations.size() - _start.back();
    _work += k * k;
    _start.push_back(_equations.size());
}

void OvCliquePattern::clear()
{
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
        for (int e : _equations)
            if (e < n)
                ++start[size_t(e) + 1];
        for (int c = 0; c < n; ++c)
            start[size_t(c) + 1] += start[size_t(c)];
        columns.cliques.resize(start[size_t(n)]);
        std::vector<quint64> next(start.begin(), start.end() - 1);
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
            if (r < n && marker[r] != tag) {
                marker[r] = tag;
                f(r);
            }
        }
    }
}

}  // namespace

void OvCliquePattern::countRows(Columns& columns, quint64* counts) const
{
    const int n = columns.n;
#pragma omp parallel for schedule(static) num_threads(columns.threads) if (columns.threads > 1)
    for (int c = 0; c < n; ++c) {
        int* marker = columns.markers.data() + size_t(omp_get_thread_num()) * size_t(n);
        quint64 k = 0;
        forEachRow(_start, _equations, columns.cliqueStart.data(), columns.cliques.data(), c, n, marker, c,
                   [&](int) { ++k; });
        counts[c] = k;
    }
}

void OvCliquePattern::fillRows(Columns& columns, const quint64* colPtr, quint64* rows) const
{
    const int n = columns.n;
    std::fill(columns.markers.begin(), columns.markers.end(), -1);
#pragma omp parallel for schedule(static) num_threads(columns.threads) if (columns.threads > 1)
    for (int c = 0; c < n; ++c) {
        int* marker = columns.markers.data() + size_t(omp_get_thread_num()) * size_t(n);
        quint64* out = rows + colPtr[c];
        quint64 k = 0;
        forEachRow(_start, _equations, columns.cliqueStart.data(), columns.cliques.data(), c, n, marker, c,
                   [&](int r) { out[k++] = quint64(r); });
        std::sort(out, out + k);
    }
}
