#include "OvpSupernodalSolve.h"

#include "OvpThreadTeam.h"

#include <algorithm>
#include <utility>

extern "C" {
void dtrsv_(const char* uplo, const char* trans, const char* diag, const int* n, const double* a, const int* lda,
            double* x, const int* incx);
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const double* alpha, const double* a, const int* lda, double* b, const int* ldb);
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy);
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc);
}

namespace {

using Index = OvpSupernodalSolve::Index;

// Tile edge of a top supernode's columns, and the entries from which a top
// supernode is worth a parallel loop (some 2 MB of the factor, read in a
// fraction of a millisecond on one thread).
constexpr int tile = 256;
constexpr double parallelEntries = 262144.0;

const double one = 1.0, minusOne = -1.0, zero = 0.0;
const int unit = 1;

// The triangle of a diagonal block on the columns of Y: L y = b, or L^T y = b.
void triangle(bool transposed, int nc, const double* a, int lda, double* y, int columns, int ldy)
{
    const char* t = transposed ? "T" : "N";
    if (columns == 1)
        dtrsv_("L", t, "N", &nc, a, &lda, y, &unit);
    else
        dtrsm_("L", "L", t, "N", &nc, &columns, &one, a, &lda, y, &ldy);
}

// c = beta c + alpha op(a) b, b and c of the given columns; op(a) is rows x inner.
void product(bool transposed, int rows, int inner, double alpha, const double* a, int lda, const double* b, int ldb,
             double beta, double* c, int ldc, int columns)
{
    if (columns == 1) {
        const int m = transposed ? inner : rows, n = transposed ? rows : inner;
        dgemv_(transposed ? "T" : "N", &m, &n, &alpha, a, &lda, b, &unit, &beta, c, &unit);
    } else {
        dgemm_(transposed ? "T" : "N", "N", &rows, &columns, &inner, &alpha, a, &lda, b, &ldb, &beta, c, &ldc);
    }
}

struct Supernode {
    Supernode(const cholmod_factor& L, Index k)
    {
        const Index* super = static_cast<const Index*>(L.super);
        const Index* pi = static_cast<const Index*>(L.pi);
        const Index* px = static_cast<const Index*>(L.px);
        first = super[k];
        columns = int(super[k + 1] - super[k]);
        rows = int(pi[k + 1] - pi[k]);
        below = rows - columns;
        values = static_cast<const double*>(L.x) + px[k];
        belowRows = static_cast<const Index*>(L.s) + pi[k] + columns;
    }
    Index first;
    int columns, rows, below;
    const double* values;     // rows x columns, leading dimension rows
    const Index* belowRows;  // the rows under the diagonal block
};

// Column tiles of equal width (a narrow last one would cost a pass for a few columns).
std::vector<int> tileEdges(int columns)
{
    const int tiles = (columns + tile - 1) / tile;
    std::vector<int> edge;
    for (int t = 0; t <= tiles; ++t)
        edge.push_back(int(static_cast<long long>(columns) * t / tiles));
    return edge;
}

// Whether a top supernode is worth the threads; edge: its column tiles if
// so, else one tile. The factor's alone, not the team's: the tiles round.
bool topTiles(const Supernode& s, std::vector<int>& edge)
{
    const bool parallel = double(s.rows) * s.columns >= parallelEntries;
    edge = parallel ? tileEdges(s.columns) : std::vector<int>{0, s.columns};
    return parallel;
}

// What a solve reads of each supernode: its entries. The subtrees are
// split by them, as the factorisation's by its operations.
std::vector<double> supernodeEntries(const cholmod_factor& L)
{
    const Index* super = static_cast<const Index*>(L.super);
    const Index* pi = static_cast<const Index*>(L.pi);
    std::vector<double> entries(L.nsuper);
    for (Index k = 0; k < Index(L.nsuper); ++k)
        entries[size_t(k)] = double(pi[k + 1] - pi[k]) * double(super[k + 1] - super[k]);
    return entries;
}

}  // namespace

OvpSupernodalSolve::OvpSupernodalSolve(const cholmod_factor& L) : _L(L), _tree(L, supernodeEntries(L))
{
    const Index* super = static_cast<const Index*>(L.super);
    const Index* pi = static_cast<const Index*>(L.pi);
    const Index* rows = static_cast<const Index*>(L.s);
    for (Index k = 0; k < Index(L.nsuper); ++k)
        _maxRows = std::max(_maxRows, pi[k + 1] - pi[k]);
    _topPosition.assign(L.n, -1);
    for (Index k : _tree.top) {
        _maxTopBelow = std::max(_maxTopBelow, pi[k + 1] - pi[k] - (super[k + 1] - super[k]));
        for (Index j = super[k]; j < super[k + 1]; ++j)
            _topPosition[size_t(j)] = _topColumns++;
    }
    // A bin whose rows below reach no top supernode (isolated roots, the
    // unit rows of fixed dofs) needs no sums of its own.
    _slot.assign(_tree.subtrees.size(), -1);
    for (size_t t = 0; t < _tree.subtrees.size(); ++t)
        for (Index k : _tree.subtrees[t]) {
            const Index columns = super[k + 1] - super[k];
            const Index* below = rows + pi[k] + columns;
            if (std::any_of(below, rows + pi[k + 1], [&](Index r) { return _topPosition[size_t(r)] >= 0; })) {
                _slot[t] = Index(_slots++);
                break;
            }
        }
}

double OvpSupernodalSolve::peakBytes(int columns, int threads) const
{
    // The permuted right-hand sides, each thread's products, the bins' sums
    // and a top supernode's products (two arrays of its rows below).
    const double width = double(columns);
    return 8.0 * width *
           (double(_L.n) + double(_maxRows) * std::max(threads, 1) + double(_topColumns) * double(_slots) +
            2.0 * double(_maxTopBelow));
}

void OvpSupernodalSolve::solve(double* B, int columns, int threads) const
{
    const Index n = Index(_L.n);
    const Index* perm = static_cast<const Index*>(_L.Perm);
    const size_t width = size_t(columns);
    std::vector<double> Y(size_t(n) * width);
    for (size_t c = 0; c < width; ++c)
        for (Index i = 0; i < n; ++i)
            Y[size_t(i) + c * size_t(n)] = B[size_t(perm[i]) + c * size_t(n)];

    OvpThreadTeam team(threads);
    const size_t workSize = size_t(_maxRows) * width;
    std::vector<double> work(workSize * size_t(team.size()));
    // What each bin subtracts from the top supernodes' rows, summed in the
    // bins' order, so that the threads' timing does not round.
    const size_t deltaSize = size_t(_topColumns) * width;
    std::vector<double> delta(deltaSize * _slots, 0.0);
    team.run(_tree.subtrees.size(), [&](size_t t, int thread) {
        forwardSubtree(t, Y.data(), columns, work.data() + workSize * size_t(thread),
                       _slot[t] < 0 ? nullptr : delta.data() + deltaSize * size_t(_slot[t]));
    });
    const Index* super = static_cast<const Index*>(_L.super);
    team.run(_tree.top.size(), [&](size_t item, int) {
        const Index k = _tree.top[item];
        for (size_t c = 0; c < width; ++c)
            for (Index j = super[k]; j < super[k + 1]; ++j) {
                const size_t p = size_t(_topPosition[size_t(j)]) + c * size_t(_topColumns);
                double sum = 0.0;
                for (size_t t = 0; t < _slots; ++t)
                    sum += delta[deltaSize * t + p];
                Y[size_t(j) + c * size_t(n)] -= sum;
            }
    });
    for (Index k : _tree.top)
        forwardTop(k, Y.data(), columns, team);
    for (auto k = _tree.top.rbegin(); k != _tree.top.rend(); ++k)
        backwardTop(*k, Y.data(), columns, team);
    team.run(_tree.subtrees.size(), [&](size_t t, int thread) {
        backwardSubtree(t, Y.data(), columns, work.data() + workSize * size_t(thread));
    });

    for (size_t c = 0; c < width; ++c)
        for (Index i = 0; i < n; ++i)
            B[size_t(perm[i]) + c * size_t(n)] = Y[size_t(i) + c * size_t(n)];
}

void OvpSupernodalSolve::forwardSubtree(size_t t, double* Y, int columns, double* work, double* delta) const
{
    const int n = int(_L.n);
    for (Index k : _tree.subtrees[t]) {
        const Supernode s(_L, k);
        double* y = Y + s.first;
        triangle(false, s.columns, s.values, s.rows, y, columns, n);
        if (s.below == 0)
            continue;
        product(false, s.below, s.columns, 1.0, s.values + s.columns, s.rows, y, n, 0.0, work, s.below, columns);
        // Rows of this subtree straight into Y; those of the top supernodes
        // into the subtree's own sums.
        for (int i = 0; i < s.below; ++i) {
            const Index r = s.belowRows[i];
            const Index p = _topPosition[size_t(r)];
            for (int c = 0; c < columns; ++c) {
                const double w = work[size_t(i) + size_t(c) * size_t(s.below)];
                if (p < 0)
                    Y[size_t(r) + size_t(c) * size_t(n)] -= w;
                else
                    delta[size_t(p) + size_t(c) * size_t(_topColumns)] += w;
            }
        }
    }
}

void OvpSupernodalSolve::backwardSubtree(size_t t, double* Y, int columns, double* work) const
{
    const int n = int(_L.n);
    const std::vector<Index>& nodes = _tree.subtrees[t];
    for (auto k = nodes.rbegin(); k != nodes.rend(); ++k) {
        const Supernode s(_L, *k);
        double* y = Y + s.first;
        if (s.below > 0) {
            for (int c = 0; c < columns; ++c)
                for (int i = 0; i < s.below; ++i)
                    work[size_t(i) + size_t(c) * size_t(s.below)] = Y[size_t(s.belowRows[i]) + size_t(c) * size_t(n)];
            product(true, s.columns, s.below, -1.0, s.values + s.columns, s.rows, work, s.below, 1.0, y, n, columns);
        }
        triangle(true, s.columns, s.values, s.rows, y, columns, n);
    }
}

void OvpSupernodalSolve::forwardTop(Index k, double* Y, int columns, OvpThreadTeam& team) const
{
    const int n = int(_L.n);
    const Supernode s(_L, k);
    double* y = Y + s.first;
    // The diagonal block by tile columns: each tile's triangle, then its
    // products into the tiles below it, side by side.
    std::vector<int> edge;
    const bool parallel = topTiles(s, edge);
    const int tiles = int(edge.size()) - 1;
    for (int t = 0; t < tiles; ++t) {
        const int w = edge[size_t(t) + 1] - edge[size_t(t)];
        const double* a = s.values + edge[size_t(t)] + size_t(edge[size_t(t)]) * size_t(s.rows);
        triangle(false, w, a, s.rows, y + edge[size_t(t)], columns, n);
        team.run(size_t(tiles - t - 1), [&](size_t item, int) {
            const int u = t + 1 + int(item);
            const int h = edge[size_t(u) + 1] - edge[size_t(u)];
            product(false, h, w, -1.0, a + (edge[size_t(u)] - edge[size_t(t)]), s.rows, y + edge[size_t(t)], n, 1.0,
                    y + edge[size_t(u)], n, columns);
        });
    }
    if (s.below == 0)
        return;
    // The rows below in chunks, each thread its own rows of Y.
    const int chunk = parallel ? tile : s.below;
    const int chunks = (s.below + chunk - 1) / chunk;
    std::vector<double> work(size_t(s.below) * size_t(columns));
    team.run(size_t(chunks), [&](size_t item, int) {
        const int r0 = int(item) * chunk, rows = std::min(chunk, s.below - r0);
        double* w = work.data() + size_t(r0) * size_t(columns);
        product(false, rows, s.columns, 1.0, s.values + s.columns + r0, s.rows, y, n, 0.0, w, rows, columns);
        for (int c = 0; c < columns; ++c)
            for (int i = 0; i < rows; ++i)
                Y[size_t(s.belowRows[r0 + i]) + size_t(c) * size_t(n)] -= w[size_t(i) + size_t(c) * size_t(rows)];
    });
}

void OvpSupernodalSolve::backwardTop(Index k, double* Y, int columns, OvpThreadTeam& team) const
{
    const int n = int(_L.n);
    const Supernode s(_L, k);
    double* y = Y + s.first;
    std::vector<int> edge;
    topTiles(s, edge);
    const int tiles = int(edge.size()) - 1;
    // The rows below, gathered once; each tile column takes its product.
    if (s.below > 0) {
        std::vector<double> g(size_t(s.below) * size_t(columns));
        for (int c = 0; c < columns; ++c)
            for (int i = 0; i < s.below; ++i)
                g[size_t(i) + size_t(c) * size_t(s.below)] = Y[size_t(s.belowRows[i]) + size_t(c) * size_t(n)];
        team.run(size_t(tiles), [&](size_t t, int) {
            const int w = edge[t + 1] - edge[t];
            product(true, w, s.below, -1.0, s.values + s.columns + size_t(edge[t]) * size_t(s.rows), s.rows, g.data(),
                    s.below, 1.0, y + edge[t], n, columns);
        });
    }
    // The diagonal block's transpose, last tile first: each tile's triangle,
    // then its products into the tiles before it, side by side.
    for (int t = tiles - 1; t >= 0; --t) {
        const int w = edge[size_t(t) + 1] - edge[size_t(t)];
        const double* a = s.values + edge[size_t(t)] + size_t(edge[size_t(t)]) * size_t(s.rows);
        triangle(true, w, a, s.rows, y + edge[size_t(t)], columns, n);
        team.run(size_t(t), [&](size_t u, int) {
            const int h = edge[u + 1] - edge[u];
            product(true, h, w, -1.0, s.values + edge[size_t(t)] + size_t(edge[u]) * size_t(s.rows), s.rows,
                    y + edge[size_t(t)], n, 1.0, y + edge[u], n, columns);
        });
    }
}
