#include "OvpSupernodalCholesky.h"

#include "OvpBlasThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <queue>
#include <system_error>
#include <thread>
#include <utility>

extern "C" {
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info);
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const double* alpha, const double* a, const int* lda, double* b, const int* ldb);
void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha, const double* a,
            const int* lda, const double* beta, double* c, const int* ldc);
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc);
}

namespace {

using Index = OvpSupernodalCholesky::Index;

struct Supernodes {
    explicit Supernodes(const cholmod_factor& L)
        : count(Index(L.nsuper)),
          super(static_cast<const Index*>(L.super)),
          pi(static_cast<const Index*>(L.pi)),
          px(static_cast<const Index*>(L.px)),
          s(static_cast<const Index*>(L.s))
    {
    }
    Index columns(Index k) const { return super[k + 1] - super[k]; }
    Index rows(Index k) const { return pi[k + 1] - pi[k]; }
    // Rows of the update matrix k hands to its parent.
    Index updateRows(Index k) const { return rows(k) - columns(k); }
    const Index* updateRowIndices(Index k) const { return s + pi[k] + columns(k); }

    Index count;
    const Index *super, *pi, *px, *s;
};

// The threads of one factorisation, started once: run() gives the items of
// a loop to every thread, the calling one included, and returns when all
// are done.
class Team
{
public:
    using Job = std::function<void(size_t item, int thread)>;

    explicit Team(int threads)
    {
        try {
            for (int t = 1; t < threads; ++t)
                _helpers.emplace_back([this, t] { serve(t); });
        } catch (const std::system_error&) {
            // Fewer threads than asked: the others take the work.
        }
    }
    ~Team()
    {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _quit = true;
        }
        _wake.notify_all();
        for (std::thread& helper : _helpers)
            helper.join();
    }
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    int size() const { return int(_helpers.size()) + 1; }

    void run(size_t count, const Job& job)
    {
        if (count == 0)
            return;
        if (count == 1 || _helpers.empty()) {
            for (size_t i = 0; i < count; ++i)
                job(i, 0);
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _job = &job;
            _count = count;
            _next = 0;
            _busy = int(_helpers.size());
            ++_generation;
        }
        _wake.notify_all();
        work(0);
        std::unique_lock<std::mutex> lock(_mutex);
        _done.wait(lock, [this] { return _busy == 0; });
    }

private:
    void work(int thread)
    {
        for (size_t i = _next++; i < _count; i = _next++)
            (*_job)(i, thread);
    }
    void serve(int thread)
    {
        unsigned seen = 0;
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            _wake.wait(lock, [&] { return _quit || _generation != seen; });
            if (_quit)
                return;
            seen = _generation;
            lock.unlock();
            work(thread);
            lock.lock();
            if (--_busy == 0)
                _done.notify_one();
        }
    }

    std::vector<std::thread> _helpers;
    std::mutex _mutex;
    std::condition_variable _wake, _done;
    const Job* _job = nullptr;
    size_t _count = 0;
    std::atomic<size_t> _next{0};
    int _busy = 0;
    unsigned _generation = 0;
    bool _quit = false;
};

// Frees the top fronts' spent update matrices on a thread of its own: giving
// back the pages of a large one takes the kernel longer than a small front's
// factorisation (n = 40: 0.4 s in all on the thread that runs the fronts).
class Releaser
{
public:
    Releaser()
    {
        try {
            _thread = std::thread([this] { serve(); });
        } catch (const std::system_error&) {
            // No thread: the caller frees.
        }
    }
    ~Releaser()
    {
        if (_thread.joinable()) {
            {
                const std::lock_guard<std::mutex> lock(_mutex);
                _quit = true;
            }
            _wake.notify_one();
            _thread.join();
        }
    }
    Releaser(const Releaser&) = delete;
    Releaser& operator=(const Releaser&) = delete;

    void release(std::unique_ptr<double[]>& block)
    {
        if (!_thread.joinable()) {
            block.reset();
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _queue.push_back(std::move(block));
        }
        _wake.notify_one();
    }

private:
    void serve()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _quit || !_queue.empty(); });
            if (_queue.empty())
                return;
            std::unique_ptr<double[]> block = std::move(_queue.back());
            _queue.pop_back();
            lock.unlock();
            block.reset();
            lock.lock();
        }
    }

    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<std::unique_ptr<double[]>> _queue;
    bool _quit = false;
};

// C = beta C - A B^T on one tile, its lower triangle alone on the diagonal.
void subtractProduct(bool diagonal, int ni, int nj, int nk, const double* a, int lda, const double* b, int ldb,
                     double beta, double* c, int ldc)
{
    const double minusOne = -1.0;
    if (diagonal)
        dsyrk_("L", "N", &ni, &nk, &minusOne, a, &lda, &beta, c, &ldc);
    else
        dgemm_("N", "T", &ni, &nj, &nk, &minusOne, a, &lda, b, &ldb, &beta, c, &ldc);
}

// The tiles (i, j) of tile columns [from, to) in the lower triangle of tiles x tiles.
void lowerTiles(int from, int to, int tiles, std::vector<std::pair<int, int>>& pairs)
{
    pairs.clear();
    for (int j = from; j < to; ++j)
        for (int i = j; i < tiles; ++i)
            pairs.emplace_back(i, j);
}

// The dense partial factorisation of a front: its nscol pivot columns
// (block, nsrow x nscol, leading dimension nsrow) into L's, and update
// (m x m, m = nsrow - nscol, its lower triangle) = -L21 L21^T. In tiles of
// one BLAS thread each, spread over the team that also assembles the front,
// so that no second pool of threads (OpenBLAS's) spins beside it. The
// pivot columns go right-looking, tile column by tile column; each tile of
// the update then takes a single product over all of them, written once.
// Answers 0, or the 1-based pivot column that is not positive.
Index factorFrontInTiles(double* block, Index nsrow, Index nscol, double* update, Team& team)
{
    constexpr Index tile = 256;
    const Index m = nsrow - nscol;
    // Tile edges: the pivot columns in tiles of equal width (a narrow last
    // one would cost a pass over the rest for a few columns), then the
    // update's rows, so that no tile straddles the two arrays.
    std::vector<Index> edge;
    const Index pivotTiles = (nscol + tile - 1) / tile;
    for (Index t = 0; t < pivotTiles; ++t)
        edge.push_back(nscol * t / pivotTiles);
    for (Index e = nscol; e < nsrow; e += tile)
        edge.push_back(e);
    edge.push_back(nsrow);
    const int tiles = int(edge.size()) - 1;
    auto size = [&](int i) { return int(edge[size_t(i) + 1] - edge[size_t(i)]); };
    auto at = [&](int i, int j, int& ld) {
        if (j < pivotTiles) {
            ld = int(nsrow);
            return block + size_t(edge[size_t(i)]) + size_t(edge[size_t(j)]) * size_t(nsrow);
        }
        ld = int(m);
        return update + size_t(edge[size_t(i)] - nscol) + size_t(edge[size_t(j)] - nscol) * size_t(m);
    };
    const double one = 1.0;
    std::vector<std::pair<int, int>> pairs;
    for (int k = 0; k < pivotTiles; ++k) {
        int ldk = 0, info = 0;
        double* diagonal = at(k, k, ldk);
        const int nk = size(k);
        dpotrf_("L", &nk, diagonal, &ldk, &info);
        if (info != 0)
            return edge[size_t(k)] + info;
        team.run(size_t(tiles - k - 1), [&](size_t item, int) {
            const int i = k + 1 + int(item);
            int ld = 0;
            double* below = at(i, k, ld);
            const int ni = size(i);
            dtrsm_("R", "L", "T", "N", &ni, &nk, &one, diagonal, &ldk, below, &ld);
        });
        lowerTiles(k + 1, int(pivotTiles), tiles, pairs);
        team.run(pairs.size(), [&](size_t item, int) {
            const int i = pairs[item].first, j = pairs[item].second;
            int ldi = 0, ldj = 0, ldc = 0;
            const double* a = at(i, k, ldi);
            const double* b = at(j, k, ldj);
            double* c = at(i, j, ldc);
            subtractProduct(i == j, size(i), size(j), nk, a, ldi, b, ldj, 1.0, c, ldc);
        });
    }
    lowerTiles(int(pivotTiles), tiles, tiles, pairs);
    team.run(pairs.size(), [&](size_t item, int) {
        const int i = pairs[item].first, j = pairs[item].second;
        int ldc = 0;
        double* u = at(i, j, ldc);
        subtractProduct(i == j, size(i), size(j), int(nscol), block + size_t(edge[size_t(i)]), int(nsrow),
                        block + size_t(edge[size_t(j)]), int(nsrow), 0.0, u, ldc);
    });
    return 0;
}

// A thread's arrays: map, a row's place in the front (n); place, the
// children's update rows' places, child c's from start[c].
struct Workspace {
    std::vector<Index> map, place, start;
};

// The memory an update matrix takes: its lower triangle is all that is
// written, so the pages wholly above it are never touched.
double updateBytes(const Supernodes& sn, Index k)
{
    const double m = double(sn.updateRows(k));
    return std::min(8.0 * m * m, 4.0 * m * m + 4096.0 * m);
}

}  // namespace

OvpSupernodalCholesky::OvpSupernodalCholesky(const cholmod_factor& L, size_t entries, int threads)
    : _threads(std::max(threads, 1))
{
    const Supernodes sn(L);
    const Index ns = sn.count;
    std::vector<Index> columnSupernode(L.n);
    for (Index k = 0; k < ns; ++k)
        std::fill(columnSupernode.begin() + sn.super[k], columnSupernode.begin() + sn.super[k + 1], k);
    // A parent's first column lies below its children's, so ascending
    // supernodes come children first.
    _parent.assign(size_t(ns), -1);
    std::vector<double> flops(size_t(ns), 0.0);
    _childPtr.assign(size_t(ns) + 1, 0);
    for (Index k = 0; k < ns; ++k) {
        const double c = double(sn.columns(k)), m = double(sn.updateRows(k));
        flops[size_t(k)] += c * c * c / 3.0 + c * c * m + c * m * m;
        if (sn.updateRows(k) > 0) {
            const Index p = columnSupernode[size_t(sn.updateRowIndices(k)[0])];
            _parent[size_t(k)] = p;
            flops[size_t(p)] += flops[size_t(k)];
            ++_childPtr[size_t(p) + 1];
        }
    }
    for (Index k = 0; k < ns; ++k)
        _childPtr[size_t(k) + 1] += _childPtr[size_t(k)];
    _children.resize(size_t(_childPtr[size_t(ns)]));
    {
        std::vector<Index> next(_childPtr.begin(), _childPtr.end() - 1);
        for (Index k = 0; k < ns; ++k)
            if (_parent[size_t(k)] >= 0)
                _children[size_t(next[size_t(_parent[size_t(k)])]++)] = k;
    }

    // Splits the largest subtree at its root until there are a few subtrees
    // a thread and none holds more than half a thread's share: taken largest
    // first, the threads then end within that of one another.
    using Entry = std::pair<double, Index>;
    std::priority_queue<Entry> open;
    double openFlops = 0.0;
    for (Index k = 0; k < ns; ++k)
        if (_parent[size_t(k)] < 0) {
            open.push({flops[size_t(k)], k});
            openFlops += flops[size_t(k)];
        }
    while (!open.empty() && _threads > 1) {
        const Entry largest = open.top();
        const Index k = largest.second;
        if ((open.size() >= 2 * size_t(_threads) && largest.first <= openFlops / (2.0 * _threads)) ||
            _childPtr[size_t(k)] == _childPtr[size_t(k) + 1])
            break;
        open.pop();
        _top.push_back(k);
        openFlops -= largest.first;
        for (Index p = _childPtr[size_t(k)]; p < _childPtr[size_t(k) + 1]; ++p) {
            const Index child = _children[size_t(p)];
            open.push({flops[size_t(child)], child});
            openFlops += flops[size_t(child)];
        }
    }
    std::sort(_top.begin(), _top.end());
    std::vector<Index> owner(size_t(ns), -2);  // -1: a top supernode
    for (Index k : _top)
        owner[size_t(k)] = -1;
    for (; !open.empty(); open.pop()) {
        owner[size_t(open.top().second)] = Index(_subtreeNodes.size());
        _subtreeNodes.emplace_back();
    }
    for (Index k = ns - 1; k >= 0; --k)
        if (owner[size_t(k)] == -2)
            owner[size_t(k)] = owner[size_t(_parent[size_t(k)])];
    for (Index k = 0; k < ns; ++k)
        if (owner[size_t(k)] >= 0)
            _subtreeNodes[size_t(owner[size_t(k)])].push_back(k);

    // The update matrices live from their supernode's factorisation to
    // their parent's: a subtree's peak on its thread, all of them at once as
    // a bound, and the top supernodes with every subtree's last update held.
    auto release = [&](Index k) {
        double bytes = 0.0;
        for (Index p = _childPtr[size_t(k)]; p < _childPtr[size_t(k) + 1]; ++p)
            bytes += updateBytes(sn, _children[size_t(p)]);
        return bytes;
    };
    // At most the threads' count of subtrees run at once, each to its peak,
    // beside the last updates of those done.
    std::vector<double> peaks, roots;
    for (const std::vector<Index>& nodes : _subtreeNodes) {
        double held = 0.0, peak = 0.0;
        for (Index k : nodes) {
            peak = std::max(peak, held + updateBytes(sn, k));
            held += updateBytes(sn, k) - release(k);
        }
        peaks.push_back(peak);
        roots.push_back(updateBytes(sn, nodes.back()));
    }
    std::vector<double> excess(peaks.size());
    for (size_t t = 0; t < peaks.size(); ++t)
        excess[t] = peaks[t] - roots[t];
    std::sort(excess.begin(), excess.end(), std::greater<double>());
    double rootUpdates = 0.0;
    for (double r : roots)
        rootUpdates += r;
    double subtreePeak = rootUpdates;
    for (size_t t = 0; t < excess.size() && t < size_t(_threads); ++t)
        subtreePeak += excess[t];
    double held = rootUpdates, peak = subtreePeak;
    for (Index k : _top) {
        peak = std::max(peak, held + updateBytes(sn, k));
        held += updateBytes(sn, k) - release(k);
    }
    // Each thread's map of rows, and the permuted copy of A.
    _peakBytes = peak + 8.0 * double(L.n) * (_threads + 3) + 16.0 * double(entries);
}

OvpSupernodalCholesky::Result OvpSupernodalCholesky::factorize(const cholmod_sparse& A, cholmod_factor& L,
                                                              cholmod_common& c, OvpBlasThreads& blas) const
{
    if (!cholmod_l_change_factor(CHOLMOD_REAL, 1, 1, 1, 1, &L, &c) || !L.x)
        return OutOfMemory;
    const Supernodes sn(L);
    const Index n = Index(L.n);
    double* const values = static_cast<double*>(L.x);

    // The lower triangle of P A P^T in compressed columns (rows unsorted).
    std::vector<Index> cp(size_t(n) + 1, 0), ci;
    std::vector<double> cx;
    try {
        const Index* perm = static_cast<const Index*>(L.Perm);
        const Index* ap = static_cast<const Index*>(A.p);
        const Index* ai = static_cast<const Index*>(A.i);
        const double* ax = static_cast<const double*>(A.x);
        std::vector<Index> inverse(static_cast<size_t>(n));
        for (Index k = 0; k < n; ++k)
            inverse[size_t(perm[k])] = k;
        for (Index j = 0; j < n; ++j)
            for (Index p = ap[j]; p < ap[j + 1]; ++p)
                if (ai[p] <= j)
                    ++cp[size_t(std::min(inverse[size_t(ai[p])], inverse[size_t(j)])) + 1];
        for (Index j = 0; j < n; ++j)
            cp[size_t(j) + 1] += cp[size_t(j)];
        ci.resize(size_t(cp[size_t(n)]));
        cx.resize(ci.size());
        std::vector<Index> next(cp.begin(), cp.end() - 1);
        for (Index j = 0; j < n; ++j)
            for (Index p = ap[j]; p < ap[j + 1]; ++p)
                if (ai[p] <= j) {
                    const Index a = inverse[size_t(ai[p])], b = inverse[size_t(j)];
                    const Index q = next[size_t(std::min(a, b))]++;
                    ci[size_t(q)] = std::max(a, b);
                    cx[size_t(q)] = ax[p];
                }
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }

    std::vector<std::unique_ptr<double[]>> updates(size_t(sn.count));
    std::atomic<bool> stop{false};
    std::mutex failure;
    Result result = Factorised;
    Index minor = n;
    auto fail = [&](Result r, Index column) {
        const std::lock_guard<std::mutex> lock(failure);
        if (result == Factorised || column < minor) {
            result = r;
            minor = column;
        }
        stop = true;
    };

    // The front of supernode k: its columns of P A P^T and of its children's
    // updates in its block of L, the rest of the children's updates in its
    // own update matrix, which it hands to its parent. team: the threads of
    // a top front's assembly and dense factorisation.
    auto factorSupernode = [&](Index k, Workspace& w, Team* team, Releaser* releaser) {
        const Index nscol = sn.columns(k), nsrow = sn.rows(k), m = nsrow - nscol;
        const Index* rows = sn.s + sn.pi[k];
        double* block = values + sn.px[k];
        const Index* first = _children.data() + _childPtr[size_t(k)];
        const Index* last = _children.data() + _childPtr[size_t(k) + 1];
        std::unique_ptr<double[]> update;
        if (m > 0) {
            update.reset(new (std::nothrow) double[size_t(m) * size_t(m)]);
            if (!update) {
                fail(OutOfMemory, n);
                return;
            }
        }
        auto releaseChildren = [&] {
            for (const Index* child = first; child != last; ++child)
                if (releaser)
                    releaser->release(updates[size_t(*child)]);
                else
                    updates[size_t(*child)].reset();
        };
        // Each child's update rows at their places in the front (ascending,
        // as the rows are).
        for (Index i = 0; i < nsrow; ++i)
            w.map[size_t(rows[i])] = i;
        w.start.assign(1, 0);
        w.place.clear();
        for (const Index* child = first; child != last; ++child) {
            const Index* crows = sn.updateRowIndices(*child);
            for (Index i = 0; i < sn.updateRows(*child); ++i)
                w.place.push_back(w.map[size_t(crows[i])]);
            w.start.push_back(Index(w.place.size()));
        }
        // The front's columns [from, to): A's entries in the pivot columns,
        // cleared first, and the children's in all. The pivot columns come
        // before their factorisation, the update's after the product that
        // writes it. The columns ascend with the rows, so each child's
        // columns of the range are found by bisection.
        auto assemble = [&](Index from, Index to) {
            for (Index j = from; j < std::min(to, nscol); ++j) {
                double* column = block + size_t(j) * size_t(nsrow);
                std::fill(column, column + nsrow, 0.0);
                const Index global = sn.super[k] + j;
                for (Index p = cp[size_t(global)]; p < cp[size_t(global) + 1]; ++p)
                    column[w.map[size_t(ci[size_t(p)])]] += cx[size_t(p)];
            }
            for (size_t c = 0; c + 1 < w.start.size(); ++c) {
                const Index* place = w.place.data() + w.start[c];
                const Index cm = w.start[c + 1] - w.start[c];
                const double* u = updates[size_t(first[c])].get();
                for (Index jj = Index(std::lower_bound(place, place + cm, from) - place); jj < cm && place[jj] < to;
                     ++jj) {
                    const Index target = place[jj];
                    const bool pivot = target < nscol;
                    double* dst = pivot ? block + size_t(target) * size_t(nsrow)
                                        : update.get() + size_t(target - nscol) * size_t(m);
                    const Index shift = pivot ? 0 : nscol;
                    const double* src = u + size_t(jj) * size_t(cm);
                    for (Index ii = jj; ii < cm; ++ii)
                        dst[place[ii] - shift] += src[ii];
                }
            }
        };

        if (team && nsrow >= 512) {
            constexpr Index columnsAnItem = 32;
            auto assembleOnTeam = [&](Index from, Index to) {
                team->run(size_t((to - from + columnsAnItem - 1) / columnsAnItem), [&](size_t item, int) {
                    const Index begin = from + Index(item) * columnsAnItem;
                    assemble(begin, std::min(to, begin + columnsAnItem));
                });
            };
            assembleOnTeam(0, nscol);
            if (m == 0)
                releaseChildren();
            const Index info = factorFrontInTiles(block, nsrow, nscol, update.get(), *team);
            if (info != 0) {
                fail(NotPositiveDefinite, sn.super[k] + info - 1);
                return;
            }
            assembleOnTeam(nscol, nsrow);
        } else {
            // The pivot columns, their factorisation, then the update from
            // syrk, to which the children's rest is added.
            assemble(0, nscol);
            const int c = int(nscol), r = int(m), ld = int(nsrow);
            int info = 0;
            dpotrf_("L", &c, block, &ld, &info);
            if (info != 0) {
                fail(NotPositiveDefinite, sn.super[k] + info - 1);
                return;
            }
            if (m > 0) {
                const double one = 1.0;
                dtrsm_("R", "L", "T", "N", &r, &c, &one, block, &ld, block + nscol, &ld);
                subtractProduct(true, r, r, c, block + nscol, ld, block + nscol, ld, 0.0, update.get(), r);
                assemble(nscol, nsrow);
            }
        }
        updates[size_t(k)] = std::move(update);
        releaseChildren();
    };

    // Every BLAS call on its own thread: the subtrees, largest first, side
    // by side, then the top supernodes one after another, each front's
    // dense work in tiles over the threads.
    blas.setThreads(1);
    try {
        Team team(_threads);
        std::vector<Workspace> work(size_t(team.size()));
        for (Workspace& w : work)
            w.map.resize(size_t(n));
        team.run(_subtreeNodes.size(), [&](size_t t, int thread) {
            // On a helper thread an exception would end the process.
            try {
                for (Index k : _subtreeNodes[t])
                    if (!stop)
                        factorSupernode(k, work[size_t(thread)], nullptr, nullptr);
            } catch (const std::bad_alloc&) {
                fail(OutOfMemory, n);
            }
        });
        Releaser releaser;
        for (Index k : _top)
            if (!stop)
                factorSupernode(k, work[0], &team, &releaser);
    } catch (const std::bad_alloc&) {
        fail(OutOfMemory, n);
    }
    blas.setThreads(_threads);
    L.minor = size_t(minor);
    return result;
}
