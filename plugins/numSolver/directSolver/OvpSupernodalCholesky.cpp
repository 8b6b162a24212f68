#include "OvpSupernodalCholesky.h"

#include "OvpBlasThreads.h"
#include "OvpSupernodalTree.h"
#include "OvpThreadTeam.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <queue>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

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

// An update matrix (m x m, its lower triangle) in panels of 256 columns,
// each from its diagonal down in a column-major block of its own: half the
// memory of the square (a page above the diagonal was touched as soon as
// a block was used again), and a top front's tiles of the update each in
// one panel.
constexpr Index panelWidth = 256;


size_t panelStart(Index m, Index p)
{
    const size_t w = size_t(panelWidth), q = size_t(p);
    return w * (q * size_t(m) - w * q * (q - 1) / 2);
}

size_t updateSize(Index m)
{
    const Index panels = (m + panelWidth - 1) / panelWidth;
    return panelStart(m, panels) - size_t(panelWidth * panels - m) * size_t(m - panelWidth * (panels - 1));
}

// Column j of update u: at [i] its row i, for i at or below the first
// column of j's panel; ld: the panel's leading dimension.
double* updateColumn(double* u, Index m, Index j, int& ld)
{
    const Index p = j / panelWidth, first = p * panelWidth;
    ld = int(m - first);
    return u + panelStart(m, p) + size_t(j - first) * size_t(ld) - size_t(first);
}

// The pages wholly inside values[0, size), from first to last.
std::pair<uintptr_t, uintptr_t> innerPages(const double* values, size_t size)
{
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(values), end = begin + size * sizeof(double);
    return {(begin + page - 1) / page * page, end / page * page};
}

// values[0, size), no longer read: the pages wholly inside go back to the
// kernel (zero when touched again); what shares a page with a neighbour
// stays.
void discard(double* values, size_t size)
{
    const std::pair<uintptr_t, uintptr_t> pages = innerPages(values, size);
    if (pages.second > pages.first)
        madvise(reinterpret_cast<void*>(pages.first), pages.second - pages.first, MADV_DONTNEED);
}

// An update matrix's block, from the heap or in a mapping of its own.
struct UpdateRelease {
    size_t bytes = 0;  // of its own mapping, else 0
    void operator()(double* p) const
    {
        if (bytes > 0)
            munmap(p, bytes);
        else
            delete[] p;
    }
};
using UpdateBlock = std::unique_ptr<double[], UpdateRelease>;

// size values, null where out of memory. A mapping of its own gives its
// pages back to the kernel when it goes, whichever thread frees it: a heap
// keeps a block freed by another thread than the one that took it for
// that thread's own allocations.
UpdateBlock allocateUpdate(size_t size, bool ownMapping)
{
    if (size == 0)
        return UpdateBlock();
    if (!ownMapping)
        return UpdateBlock(new (std::nothrow) double[size]);
    const size_t bytes = size * sizeof(double);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? UpdateBlock() : UpdateBlock(static_cast<double*>(p), UpdateRelease{bytes});
}

// Zeroes a[0, count), the part of a pivot column above the diagonal, which
// nothing reads: the pages wholly inside go back to the kernel, which
// maps zero pages there when they are read, so that the upper triangles of
// the large diagonal blocks take no memory (the cube at n = 40: 208 of the
// factor's 2,048 MB).
void clearAbove(double* a, size_t count)
{
    const std::pair<uintptr_t, uintptr_t> pages = innerPages(a, count);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(a), end = begin + count * sizeof(double);
    if (pages.second <= pages.first ||
        madvise(reinterpret_cast<void*>(pages.first), pages.second - pages.first, MADV_DONTNEED) != 0) {
        std::fill(a, a + count, 0.0);
        return;
    }
    std::memset(a, 0, pages.first - begin);
    std::memset(reinterpret_cast<void*>(pages.second), 0, end - pages.second);
}

// A lock and its wakes on the heap: libstdc++'s mutex has no destructor
// ThreadSanitizer sees, so one on the stack would share its identity with
// the next lock made at that address (a solver's), and their two orders
// would read as a deadlock (as in OvpThreadTeam).
struct HeapLock {
    std::mutex mutex;
    std::condition_variable wake;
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
                const std::lock_guard<std::mutex> lock(_lock->mutex);
                _quit = true;
            }
            _lock->wake.notify_one();
            _thread.join();
        }
    }
    Releaser(const Releaser&) = delete;
    Releaser& operator=(const Releaser&) = delete;

    void release(UpdateBlock& block)
    {
        if (!_thread.joinable()) {
            block.reset();
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(_lock->mutex);
            _queue.push_back(std::move(block));
        }
        _lock->wake.notify_one();
    }

private:
    void serve()
    {
        std::unique_lock<std::mutex> lock(_lock->mutex);
        for (;;) {
            _lock->wake.wait(lock, [this] { return _quit || !_queue.empty(); });
            if (_queue.empty())
                return;
            UpdateBlock block = std::move(_queue.back());
            _queue.pop_back();
            lock.unlock();
            block.reset();
            lock.lock();
        }
    }

    std::thread _thread;
    const std::unique_ptr<HeapLock> _lock = std::make_unique<HeapLock>();
    std::vector<UpdateBlock> _queue;
    bool _quit = false;
};

// One thread's update matrices in one block, as a stack from each end: a
// front's update goes on the end its children's are not on (the ends
// alternate with the depth in the tree), so that its children, the top of
// the other end, are dropped once assembled and nothing moves. Both ends
// together hold what one stack would. The block's pages are touched once,
// where an allocation of each update had the kernel clear its pages and
// take them back (the cube at n = 30: a sixth of the factorisation's time),
// and go back to the kernel with the block.
class UpdateStack
{
public:
    bool reserve(size_t size)
    {
        _data = allocateUpdate(size, true);
        _capacity = _data ? size : 0;
        return _capacity == size;
    }
    // On end side (0 from the bottom, 1 from the top); null where full.
    double* push(int side, size_t size)
    {
        if (size > _capacity - _used[0] - _used[1])
            return nullptr;
        _sizes[side].push_back(size);
        _used[side] += size;
        return side == 0 ? _data.get() + _used[0] - size : _data.get() + _capacity - _used[1];
    }
    // The pages between what each end will reach from now on go back to
    // the kernel: each end's pages once touched would stay until the stack
    // goes, the most of one end beside the most of the other where they
    // never coincide (the cube at n = 40: some 190 MB beside the root
    // front, which held none).
    void trim(std::pair<size_t, size_t> reach)
    {
        if (reach.first + reach.second < _capacity)
            ::discard(_data.get() + reach.first, _capacity - reach.first - reach.second);
    }
    // The first size values of update u on end side, no longer read: the
    // pages that no later update reaches (reach: what each end reaches
    // from the next step on) go back to the kernel now, as trim would give
    // them back before the next top front; those a later update reaches
    // stay, touched once (given back, each would be touched again: at
    // n = 40 half as many page faults again, 2-3 % of the time, for 50 MB
    // less at the peak; at n = 20 a tenth of the time), but those of a
    // large update (below).
    void discard(int side, double* u, size_t size, std::pair<size_t, size_t> reach) const
    {
        double* const begin = side == 0 ? std::max(u, _data.get() + reach.first) : u;
        double* const end = side == 1 ? std::min(u + size, _data.get() + _capacity - reach.second) : u + size;
        if (end > begin)
            ::discard(begin, size_t(end - begin));
    }
    // Drops the last count updates of end side.
    void pop(int side, size_t count)
    {
        for (; count > 0; --count) {
            _used[side] -= _sizes[side].back();
            _sizes[side].pop_back();
        }
    }

private:
    UpdateBlock _data;
    size_t _capacity = 0, _used[2] = {0, 0};
    std::vector<size_t> _sizes[2];  // of each held update, from the end in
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

// A front: supernode k's columns (block, nsrow x nscol in L) and its
// update matrix (m x m, m = nsrow - nscol, in panels; owned unless one
// thread's stack holds it), with the
// places in the front of its children's update rows (child c's from
// start[c]) and, for a top front, of A's entries in its columns. A top
// front goes in tiles: the pivot columns in tiles of equal width (a narrow
// last one would cost a pass over the rest for a few columns), then the
// update's rows, so that no tile straddles the two arrays.
struct Front {
    Index k = 0, nscol = 0, nsrow = 0, m = 0;
    double* block = nullptr;
    double* update = nullptr;
    UpdateBlock owned;
    std::vector<Index> place, start, placeA, startA;

    std::vector<Index> edge;
    int pivotTiles = 0, tiles = 0;
    // Of each tile (i, j), j <= i, at i (i + 1) / 2 + j: the updates it has
    // had from the pivot columns left of it, and whether a task holds it or
    // it is final; of each row of tiles, how many are final (from the left).
    std::vector<int> applied, rowFinal;
    std::vector<char> state;
    Index info = 0;  // the 1-based pivot column not positive

    void tile()
    {
        constexpr Index width = panelWidth;
        edge.clear();
        pivotTiles = int((nscol + width - 1) / width);
        for (Index t = 0; t < pivotTiles; ++t)
            edge.push_back(nscol * t / pivotTiles);
        for (Index e = nscol; e < nsrow; e += width)
            edge.push_back(e);
        edge.push_back(nsrow);
        tiles = int(edge.size()) - 1;
        applied.assign(size_t(tiles) * size_t(tiles + 1) / 2, 0);
        state.assign(applied.size(), Idle);
        rowFinal.assign(size_t(tiles), 0);
        info = 0;
    }
    enum : char { Idle, Held, Final };
    size_t index(int i, int j) const { return size_t(i) * size_t(i + 1) / 2 + size_t(j); }
    int size(int i) const { return int(edge[size_t(i) + 1] - edge[size_t(i)]); }
    double* at(int i, int j, int& ld) const
    {
        if (j < pivotTiles) {
            ld = int(nsrow);
            return block + size_t(edge[size_t(i)]) + size_t(edge[size_t(j)]) * size_t(nsrow);
        }
        return updateColumn(update, m, edge[size_t(j)] - nscol, ld) + size_t(edge[size_t(i)] - nscol);
    }
    // Tile (i, j) of the update, j >= pivotTiles: its single product over
    // all pivot columns.
    void product(int i, int j) const
    {
        int ldc = 0;
        double* c = at(i, j, ldc);
        subtractProduct(i == j, size(i), size(j), int(nscol), block + size_t(edge[size_t(i)]), int(nsrow),
                        block + size_t(edge[size_t(j)]), int(nsrow), 0.0, c, ldc);
    }
};

// The dense partial factorisation of several independent fronts at once:
// their pivot columns into L's and their updates = -L21 L21^T, in tiles of
// one BLAS thread each over the team that also assembles them, so that no
// second pool of threads (OpenBLAS's) spins beside it. Right-looking, each
// tile taking the updates of the pivot columns left of it one by one, in
// their order (the same sums on any threads), as soon as the two tiles an
// update reads are final, then its dpotrf, or its dtrsm once its diagonal
// tile is final: no thread waits for a step of the others to end. Once a
// row of tiles is done, each tile of a front's update takes a single
// product over all pivot columns, written once. The earliest columns go
// first, the products last (without products: the pivot columns alone).
// Sets info of the fronts not positive definite (the rest stops); answers
// whether all are.
bool factorFrontsInTiles(std::deque<Front>& fronts, OvpThreadTeam& team, bool products)
{
    struct Task {
        int key;
        size_t order;
        Front* front;
        int i, j, k;  // k: the column of an update, -1 to make the tile final
    };
    struct Later {
        bool operator()(const Task& a, const Task& b) const
        {
            return a.key != b.key ? a.key > b.key : a.order > b.order;
        }
    };
    std::priority_queue<Task, std::vector<Task>, Later> ready;
    const std::unique_ptr<HeapLock> sync = std::make_unique<HeapLock>();
    std::mutex& mutex = sync->mutex;
    std::condition_variable& wake = sync->wake;
    int running = 0;
    size_t order = 0;
    bool failed = false;

    // Queues the next task of tile (i, j) if it may start (under the mutex).
    auto offer = [&](Front& f, int i, int j) {
        const size_t t = f.index(i, j);
        if (f.state[t] != Front::Idle)
            return;
        const int pivots = f.pivotTiles, k = f.applied[t];
        if (j >= pivots) {
            if (!products || f.rowFinal[size_t(i)] < pivots || f.rowFinal[size_t(j)] < pivots)
                return;
            ready.push({2 * pivots + 1, order++, &f, i, j, -1});
        } else if (k < j) {
            if (f.rowFinal[size_t(i)] <= k || f.rowFinal[size_t(j)] <= k)
                return;
            ready.push({2 * k + 1, order++, &f, i, j, k});
        } else {
            if (i != j && f.rowFinal[size_t(j)] <= j)
                return;
            ready.push({2 * j, order++, &f, i, j, -1});
        }
        f.state[t] = Front::Held;
    };
    auto execute = [](const Task& task) {
        Front& f = *task.front;
        const int i = task.i, j = task.j;
        if (j >= f.pivotTiles) {
            f.product(i, j);
            return 0;
        }
        int ldc = 0;
        double* c = f.at(i, j, ldc);
        if (task.k >= 0) {
            int lda = 0, ldb = 0;
            const double* a = f.at(i, task.k, lda);
            const double* b = f.at(j, task.k, ldb);
            subtractProduct(i == j, f.size(i), f.size(j), f.size(task.k), a, lda, b, ldb, 1.0, c, ldc);
            return 0;
        }
        const int nj = f.size(j);
        int info = 0;
        if (i == j) {
            dpotrf_("L", &nj, c, &ldc, &info);
        } else {
            const double one = 1.0;
            int ldd = 0;
            const double* d = f.at(j, j, ldd);
            const int ni = f.size(i);
            dtrsm_("R", "L", "T", "N", &ni, &nj, &one, d, &ldd, c, &ldc);
        }
        return info;
    };
    // The tasks a finished one lets start (under the mutex).
    auto complete = [&](const Task& task, int info) {
        Front& f = *task.front;
        const int i = task.i, j = task.j;
        const size_t t = f.index(i, j);
        if (task.k >= 0) {
            ++f.applied[t];
            f.state[t] = Front::Idle;
            offer(f, i, j);
            return;
        }
        f.state[t] = Front::Final;
        if (j >= f.pivotTiles)
            return;
        if (info != 0) {
            f.info = f.edge[size_t(j)] + info;
            failed = true;
            return;
        }
        f.rowFinal[size_t(i)] = j + 1;
        // Row i is read by the tiles of row i and of column i.
        for (int jj = j + 1; jj <= i; ++jj)
            offer(f, i, jj);
        for (int ii = i + 1; ii < f.tiles; ++ii)
            offer(f, ii, i);
    };

    for (Front& f : fronts)
        offer(f, 0, 0);
    team.run(size_t(team.size()), [&](size_t, int) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return !ready.empty() || running == 0; });
            if (ready.empty())
                return;
            const Task task = ready.top();
            ready.pop();
            ++running;
            const bool skip = failed;
            lock.unlock();
            // A task that throws stops the rest as a failed pivot does, the
            // team rethrowing it once every thread has left.
            std::exception_ptr error;
            int info = 0;
            try {
                info = skip ? 0 : execute(task);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            --running;
            const size_t before = ready.size();
            try {
                if (!failed && !error)
                    complete(task, info);
            } catch (...) {
                error = std::current_exception();
            }
            if (error)
                failed = true;
            if (failed)
                ready = {};
            if (ready.size() > before || (ready.empty() && running == 0))
                wake.notify_all();
            if (error)
                std::rethrow_exception(error);
        }
    });
    return !failed;
}

// A thread's arrays: map, a row's place in the front (n), its front, and
// where several threads run the subtrees, the stack of their updates.
struct Workspace {
    std::vector<Index> map;
    Front front;
    UpdateStack* stack = nullptr;
};

// The lower triangle of P A P^T by columns of L (rows unsorted, stored
// zeros left out, as the analysis saw them). Where the caller stores both
// triangles its column perm[j] holds them in place; an upper triangle is
// copied once, in one band of its columns a thread.
class LowerEntries
{
public:
    using Both = OvpSupernodalCholesky::Assembled;
    LowerEntries(const cholmod_factor& L, const cholmod_sparse* upper, const Both* both)
        : _n(Index(L.n)), _perm(static_cast<const Index*>(L.Perm)), _upper(upper), _inverse(size_t(_n))
    {
        if (both)
            _both = *both;
        for (Index k = 0; k < _n; ++k)
            _inverse[size_t(_perm[k])] = k;
    }

    // Each band counts its entries of the copy's columns in its map, then
    // places them there after those of the bands before it, so that the
    // copy is the one a single pass makes.
    template <class Work>
    void prepare(OvpThreadTeam& team, std::vector<Work>& work)
    {
        if (!_upper)
            return;
        const Index* ap = static_cast<const Index*>(_upper->p);
        const Index* ai = static_cast<const Index*>(_upper->i);
        const double* ax = static_cast<const double*>(_upper->x);
        const Index n = _n;
        _cp.assign(size_t(n) + 1, 0);
        const size_t bands = work.size();
        std::vector<Index> from(bands + 1, n);
        for (size_t b = 0; b < bands; ++b)
            from[b] = Index(std::lower_bound(ap, ap + n, Index(double(ap[n]) * double(b) / double(bands))) - ap);
        auto column = [&](Index j, Index p) { return std::min(_inverse[size_t(ai[p])], _inverse[size_t(j)]); };
        team.run(bands, [&](size_t b, int) {
            std::vector<Index>& count = work[b].map;
            std::fill(count.begin(), count.end(), 0);
            for (Index j = from[b]; j < from[b + 1]; ++j)
                for (Index p = ap[j]; p < ap[j + 1]; ++p)
                    if (ai[p] <= j)
                        ++count[size_t(column(j, p))];
        });
        for (Index j = 0; j < n; ++j) {
            Index at = _cp[size_t(j)];
            for (size_t b = 0; b < bands; ++b)
                at += std::exchange(work[b].map[size_t(j)], at);
            _cp[size_t(j) + 1] = at;
        }
        _ci.resize(size_t(_cp[size_t(n)]));
        _cx.resize(_ci.size());
        team.run(bands, [&](size_t b, int) {
            std::vector<Index>& next = work[b].map;
            for (Index j = from[b]; j < from[b + 1]; ++j)
                for (Index p = ap[j]; p < ap[j + 1]; ++p)
                    if (ai[p] <= j) {
                        const Index q = next[size_t(column(j, p))]++;
                        _ci[size_t(q)] = std::max(_inverse[size_t(ai[p])], _inverse[size_t(j)]);
                        _cx[size_t(q)] = ax[p];
                    }
        });
    }

    // f(row, value) for the entries of column j of P A P^T on and below
    // the diagonal, in the same order on every call.
    template <class F>
    void column(Index j, F&& f) const
    {
        if (_upper) {
            for (Index p = _cp[size_t(j)]; p < _cp[size_t(j) + 1]; ++p)
                f(_ci[size_t(p)], _cx[size_t(p)]);
            return;
        }
        const Index c = _perm[size_t(j)];
        for (unsigned long long p = _both.colPtr[c]; p < _both.colPtr[c + 1]; ++p) {
            const Index row = _inverse[size_t(_both.rows[p])];
            if (row >= j && _both.values[p] != 0.0)
                f(row, _both.values[p]);
        }
    }

private:
    Index _n;
    const Index* _perm;
    const cholmod_sparse* _upper;
    Both _both{};
    std::vector<Index> _inverse, _cp, _ci;
    std::vector<double> _cx;
};

// The memory an update matrix takes.
double updateBytes(const Supernodes& sn, Index k)
{
    return 8.0 * double(updateSize(sn.updateRows(k)));
}

// The values of an update of m rows before its column j's diagonal entry
// (column j from its panel's first row): all of it for j = m.
size_t prefixValues(Index m, Index j)
{
    if (j == m)
        return updateSize(m);
    const Index first = j / panelWidth * panelWidth;
    return panelStart(m, j / panelWidth) + size_t(j - first) * size_t(m - first + 1);
}

// The operations of each supernode's own partial factorisation.
std::vector<double> supernodeFlops(const Supernodes& sn)
{
    std::vector<double> flops(size_t(sn.count));
    for (Index k = 0; k < sn.count; ++k) {
        const double c = double(sn.columns(k)), m = double(sn.updateRows(k));
        flops[size_t(k)] = c * c * c / 3.0 + c * c * m + c * m * m;
    }
    return flops;
}

}  // namespace

OvpSupernodalCholesky::OvpSupernodalCholesky(const cholmod_factor& L, size_t entries, double groupFlops)
    : _tree(L, supernodeFlops(Supernodes(L))), _groupFlops(groupFlops)
{
    const Supernodes sn(L);
    // The top supernodes by height above the subtrees: those of one level
    // are independent of one another.
    std::vector<char> isTop(size_t(sn.count), 0);
    for (Index k : _tree.top)
        isTop[size_t(k)] = 1;
    std::vector<size_t> level(size_t(sn.count), 0);
    for (Index k : _tree.top) {
        for (Index p = _tree.childPtr[size_t(k)]; p < _tree.childPtr[size_t(k) + 1]; ++p)
            if (isTop[size_t(_tree.children[size_t(p)])])
                level[size_t(k)] = std::max(level[size_t(k)], level[size_t(_tree.children[size_t(p)])] + 1);
        if (_levels.size() <= level[size_t(k)])
            _levels.resize(level[size_t(k)] + 1);
        _levels[level[size_t(k)]].push_back(k);
    }

    // The update matrices live from their supernode's factorisation to
    // their parent's: a bin's peak on its thread, and the top supernodes, a
    // level at a time, with every bin's last updates held.
    auto release = [&](Index k) {
        double bytes = 0.0;
        for (Index p = _tree.childPtr[size_t(k)]; p < _tree.childPtr[size_t(k) + 1]; ++p)
            bytes += updateBytes(sn, _tree.children[size_t(p)]);
        return bytes;
    };
    // One thread runs the supernodes in a postorder of least peak (Liu's):
    // a front holds its children's updates and its own, and before that the
    // updates of the children done so far beside the peak of the next, so
    // the children go by their subtree's peak less their update, largest
    // first (the lower supernode on a tie). Where all the top supernodes
    // of a level were held at once beside every bin's last updates, the
    // stack holds a few of the largest (the cube at n = 30: 139 MB against
    // some 650). The order of every sum is the same: each front's assembly
    // takes its children in ascending order, whichever ran first.
    std::vector<double> peak(size_t(sn.count), 0.0);
    std::vector<Index>& ordered = _childOrder;
    ordered = _tree.children;
    for (Index k = 0; k < sn.count; ++k) {
        Index* first = ordered.data() + _tree.childPtr[size_t(k)];
        Index* last = ordered.data() + _tree.childPtr[size_t(k) + 1];
        std::stable_sort(first, last, [&](Index a, Index b) {
            return peak[size_t(a)] - updateBytes(sn, a) > peak[size_t(b)] - updateBytes(sn, b);
        });
        double below = 0.0;
        for (const Index* c = first; c != last; ++c) {
            peak[size_t(k)] = std::max(peak[size_t(k)], below + peak[size_t(*c)]);
            below += updateBytes(sn, *c);
        }
        peak[size_t(k)] = std::max(peak[size_t(k)], below + updateBytes(sn, k));
    }
    // Roots hand on no update: one after another.
    std::vector<std::pair<Index, Index>> path;  // a supernode and its next child
    for (Index root = 0; root < sn.count; ++root) {
        if (_tree.parent[size_t(root)] >= 0)
            continue;
        path.emplace_back(root, _tree.childPtr[size_t(root)]);
        while (!path.empty()) {
            std::pair<Index, Index>& at = path.back();
            if (at.second < _tree.childPtr[size_t(at.first) + 1]) {
                const Index child = ordered[size_t(at.second++)];
                path.emplace_back(child, _tree.childPtr[size_t(child)]);
            } else {
                _sequence.push_back(at.first);
                path.pop_back();
            }
        }
    }

    // A front's update goes on the end of a stack its children's are not
    // on (parents come before their children in the sequence reversed).
    _side.assign(size_t(sn.count), 0);
    for (auto k = _sequence.rbegin(); k != _sequence.rend(); ++k)
        if (_tree.parent[size_t(*k)] >= 0)
            _side[size_t(*k)] = char(1 - _side[size_t(_tree.parent[size_t(*k)])]);
    // On several threads what a thread's stack holds at most over whole
    // subtrees in the sequence's order (its pages stay, touched once), the
    // roots' updates not on it.
    auto subtreeStack = [&](const std::vector<Index>& nodes) {
        size_t used[2] = {0, 0}, most = 0;
        std::vector<size_t> stacked[2];
        for (Index k : nodes) {
            const Index p = _tree.parent[size_t(k)], end = _side[size_t(k)];
            if (p >= 0 && !isTop[size_t(p)]) {
                stacked[end].push_back(updateSize(sn.updateRows(k)));
                used[end] += stacked[end].back();
                most = std::max(most, used[0] + used[1]);
            }
            for (Index c = _tree.childPtr[size_t(k)]; c < _tree.childPtr[size_t(k) + 1]; ++c) {
                used[1 - end] -= stacked[1 - end].back();
                stacked[1 - end].pop_back();
            }
        }
        _threadStack = std::max(_threadStack, most);
        return 8.0 * double(most);
    };

    // Each bin on its thread in the sequence's order too, whose peak of
    // updates is the least; the sums are the same.
    std::vector<Index> position(size_t(sn.count));
    for (size_t i = 0; i < _sequence.size(); ++i)
        position[size_t(_sequence[i])] = Index(i);
    _bins = _tree.subtrees;
    for (std::vector<Index>& nodes : _bins)
        std::sort(nodes.begin(), nodes.end(),
                  [&](Index a, Index b) { return position[size_t(a)] < position[size_t(b)]; });
    for (const std::vector<Index>& nodes : _bins) {
        double held = 0.0;
        for (Index k : nodes)
            held += updateBytes(sn, k) - release(k);
        _excess.push_back(subtreeStack(nodes));
        _subtreeBase += held;
    }
    std::sort(_excess.begin(), _excess.end(), std::greater<double>());
    double held = _subtreeBase;
    for (const std::vector<Index>& nodes : _levels) {
        double made = 0.0, freed = 0.0;
        for (Index k : nodes) {
            made += updateBytes(sn, k);
            freed += release(k);
        }
        _basePeak = std::max(_basePeak, held + made);
        held += made - freed;
    }

    // Several threads in the sequence: each whole subtree (its root's parent
    // a top supernode, or none) comes before the top front above it.
    std::vector<double> work = supernodeFlops(sn);
    Segment segment;
    std::vector<Index> subtree;
    std::vector<std::pair<double, size_t>> bySize;
    double subtreeHeld = 0.0, subtreeWork = 0.0;
    auto close = [&](Index top) {
        std::stable_sort(bySize.begin(), bySize.end(), std::greater<>());
        Segment ordered;
        for (const std::pair<double, size_t>& w : bySize)
            ordered.subtrees.push_back(std::move(segment.subtrees[w.second]));
        ordered.top = top;
        if (top >= 0) {
            ordered.topUpdate = updateBytes(sn, top);
            ordered.topRelease = release(top);
        }
        ordered.rootBytes = segment.rootBytes;
        ordered.excess = std::move(segment.excess);
        std::sort(ordered.excess.begin(), ordered.excess.end(), std::greater<double>());
        _segments.push_back(std::move(ordered));
        segment = Segment();
        bySize.clear();
    };
    for (Index k : _sequence) {
        if (isTop[size_t(k)]) {
            close(k);
            continue;
        }
        subtree.push_back(k);
        subtreeHeld += updateBytes(sn, k) - release(k);
        subtreeWork += work[size_t(k)];
        const Index p = _tree.parent[size_t(k)];
        if (p < 0 || isTop[size_t(p)]) {
            bySize.emplace_back(subtreeWork, segment.subtrees.size());
            segment.subtrees.push_back(std::move(subtree));
            segment.rootBytes += subtreeHeld;
            segment.excess.push_back(subtreeStack(segment.subtrees.back()));
            subtree.clear();
            subtreeHeld = subtreeWork = 0.0;
        }
    }
    if (!segment.subtrees.empty())
        close(-1);

    // One thread's stack: what both ends hold at most (the stack's size),
    // and what each end reaches from each step of the sequence on, so that
    // the pages beyond go back to the kernel untouched again.
    std::vector<std::vector<size_t>> stacked(2);
    size_t used[2] = {0, 0}, most = 0;
    std::vector<std::pair<size_t, size_t>> reach(_sequence.size());
    for (size_t i = 0; i < _sequence.size(); ++i) {
        const Index k = _sequence[i], end = _side[size_t(k)];
        if (sn.updateRows(k) > 0) {
            stacked[size_t(end)].push_back(updateSize(sn.updateRows(k)));
            used[end] += stacked[size_t(end)].back();
        }
        reach[i] = {used[0], used[1]};
        most = std::max(most, used[0] + used[1]);
        for (Index c = _tree.childPtr[size_t(k)]; c < _tree.childPtr[size_t(k) + 1]; ++c) {
            used[1 - end] -= stacked[size_t(1 - end)].back();
            stacked[size_t(1 - end)].pop_back();
        }
    }
    _sequentialPeak = 8.0 * double(most);
    _reach.resize(_sequence.size());
    std::pair<size_t, size_t> ahead{0, 0};
    for (size_t i = _sequence.size(); i-- > 0;) {
        ahead = {std::max(ahead.first, reach[i].first), std::max(ahead.second, reach[i].second)};
        _reach[i] = ahead;
    }

    // Each thread's map of rows; the inverse permutation and the update
    // pointers, and where A is copied the copy and its column pointers.
    _threadBytes = 8.0 * double(L.n);
    _sharedBytes = 16.0 * double(entries) + (entries > 0 ? 24.0 : 16.0) * double(L.n) + 8.0 * double(L.nsuper);
}

double OvpSupernodalCholesky::peakBytes(int threads, Schedule schedule) const
{
    if (threads <= 1)
        return _sequentialPeak + _threadBytes + _sharedBytes;
    // At most the threads' count of bins (or of a segment's subtrees) run
    // at once, each to its peak, beside the last updates of those done.
    auto running = [&](const std::vector<double>& excess) {
        double bytes = 0.0;
        for (size_t t = 0; t < excess.size() && t < size_t(threads); ++t)
            bytes += excess[t];
        return bytes;
    };
    double peak = 0.0;
    if (schedule == Levels) {
        peak = std::max(_basePeak, _subtreeBase + running(_excess));
    } else {
        double held = 0.0;
        for (const Segment& s : _segments) {
            peak = std::max(peak, held + s.rootBytes + running(s.excess));
            held += s.rootBytes;
            if (s.top >= 0) {
                peak = std::max(peak, held + s.topUpdate);
                held += s.topUpdate - s.topRelease;
            }
        }
    }
    return peak + _threadBytes * double(threads) + _sharedBytes;
}

OvpSupernodalCholesky::Result OvpSupernodalCholesky::factorize(const cholmod_sparse& A, cholmod_factor& L,
                                                              cholmod_common& c, OvpBlasThreads& blas,
                                                              int threads, Schedule schedule) const
{
    return factorize(&A, nullptr, L, c, blas, threads, schedule);
}

OvpSupernodalCholesky::Result OvpSupernodalCholesky::factorize(const Assembled& A, cholmod_factor& L,
                                                              cholmod_common& c, OvpBlasThreads& blas,
                                                              int threads, Schedule schedule) const
{
    return factorize(nullptr, &A, L, c, blas, threads, schedule);
}

OvpSupernodalCholesky::Result OvpSupernodalCholesky::factorize(const cholmod_sparse* A, const Assembled* both,
                                                              cholmod_factor& L, cholmod_common& c,
                                                              OvpBlasThreads& blas, int threads,
                                                              Schedule schedule) const
{
    threads = std::max(threads, 1);
    if (!cholmod_l_change_factor(CHOLMOD_REAL, 1, 1, 1, 1, &L, &c) || !L.x)
        return OutOfMemory;
    const Supernodes sn(L);
    const Index n = Index(L.n);
    double* const values = static_cast<double*>(L.x);

    // The lower triangle of P A P^T column by column: read in place where
    // both triangles are stored, else copied from the upper one.
    LowerEntries entries(L, A, both);
    // Each supernode's update, and where it is allocated on its own, its block.
    std::vector<double*> updates(size_t(sn.count), nullptr);
    std::vector<UpdateBlock> owned(size_t(sn.count));
    UpdateStack sequenceStack;
    UpdateStack* stack = nullptr;  // one thread's
    // What its ends reach from the next step on; an update of 32 MB or more
    // gives back all it no longer holds: such updates are few, near the
    // root, and their pages come again once or twice (the cube at n = 40:
    // 40 MB less at the peak, a third more page faults, the time within
    // its spread; at n = 20 none is as large).
    std::pair<size_t, size_t> ahead{0, 0};
    constexpr size_t largeUpdate = size_t(1) << 22;
    // Pivot columns that hold A's entries and every child's update already;
    // updates done; of several threads' early assembly, each parent's next
    // child.
    std::vector<char> folded(size_t(sn.count), 0), done(size_t(sn.count), 0), isTop(size_t(sn.count), 0);
    for (Index k : _tree.top)
        isTop[size_t(k)] = 1;
    std::vector<Index> nextFold(size_t(sn.count), 0);
    std::atomic<bool> stop{false};
    const std::unique_ptr<HeapLock> failure = std::make_unique<HeapLock>();
    Result result = Factorised;
    Index minor = n;
    auto fail = [&](Result r, Index column) {
        const std::lock_guard<std::mutex> lock(failure->mutex);
        if (result == Factorised || column < minor) {
            result = r;
            minor = column;
        }
        stop = true;
    };

    // The front of supernode k: its update matrix and the places of its
    // children's update rows (and, for a top front, of A's entries) from
    // map, a row's place in it. False: out of memory. On several threads a
    // subtree's updates go on its thread's stack (own), but for the
    // subtree's root: its update, held past the subtrees until a top front
    // takes it, and freed by another thread, has a mapping of its own (the
    // cube at n = 20 on eight threads: 35 MB less at the peak, at n = 40
    // 140 MB; the time the same).
    auto prepare = [&](Index k, Front& f, std::vector<Index>& map, bool top, UpdateStack* own) {
        f.k = k;
        f.nscol = sn.columns(k);
        f.nsrow = sn.rows(k);
        f.m = f.nsrow - f.nscol;
        f.block = values + sn.px[k];
        f.update = nullptr;
        if (f.m > 0) {
            const bool root = !top && isTop[size_t(_tree.parent[size_t(k)])];
            if (stack) {
                f.update = stack->push(_side[size_t(k)], updateSize(f.m));
            } else if (own && !top && !root) {
                f.update = own->push(_side[size_t(k)], updateSize(f.m));
            } else {
                f.owned = allocateUpdate(updateSize(f.m), root);
                f.update = f.owned.get();
            }
            if (!f.update) {
                fail(OutOfMemory, n);
                return false;
            }
        }
        const Index* rows = sn.s + sn.pi[k];
        for (Index i = 0; i < f.nsrow; ++i)
            map[size_t(rows[i])] = i;
        f.start.assign(1, 0);
        f.place.clear();
        for (Index p = _tree.childPtr[size_t(k)]; p < _tree.childPtr[size_t(k) + 1]; ++p) {
            const Index child = _childOrder[size_t(p)];
            const Index* crows = sn.updateRowIndices(child);
            for (Index i = 0; i < sn.updateRows(child); ++i)
                f.place.push_back(map[size_t(crows[i])]);
            f.start.push_back(Index(f.place.size()));
        }
        f.placeA.clear();
        f.startA.assign(1, 0);
        if (top && !folded[size_t(k)])
            for (Index j = sn.super[k]; j < sn.super[k + 1]; ++j) {
                entries.column(j, [&](Index row, double) { f.placeA.push_back(map[size_t(row)]); });
                f.startA.push_back(Index(f.placeA.size()));
            }
        return true;
    };
    // The front's columns [from, to): A's entries in the pivot columns,
    // cleared first, and the children's updates in all. The pivot columns
    // come before their factorisation, the update's after the product that
    // writes it. The columns ascend with the rows, so each child's columns
    // of the range are found by bisection. map: as in prepare, null for a
    // top front. On one thread's stack, whose ranges ascend, each child's
    // columns once taken give their pages back at once (as the stack's
    // discard says which): a front and its children's updates are not held
    // whole side by side (the cube at n = 40: the root's 247 MB beside its
    // three children's 310). Several threads' children give theirs back
    // as their parents take them early (foldDone): their bins' fronts'
    // blocks, each its own, would be touched again where the heap hands
    // them out anew.
    auto assemble = [&](const Front& f, Index from, Index to, const Index* map) {
        if (folded[size_t(f.k)])
            from = std::max(from, f.nscol);
        for (Index j = from; j < std::min(to, f.nscol); ++j) {
            double* column = f.block + size_t(j) * size_t(f.nsrow);
            clearAbove(column, size_t(j));
            std::fill(column + j, column + f.nsrow, 0.0);
            if (map) {
                entries.column(sn.super[f.k] + j, [&](Index row, double x) { column[map[size_t(row)]] += x; });
            } else {
                const Index* place = f.placeA.data() + f.startA[size_t(j)];
                entries.column(sn.super[f.k] + j, [&](Index, double x) { column[*place++] += x; });
            }
        }
        for (size_t c = 0; c + 1 < f.start.size(); ++c) {
            const Index* place = f.place.data() + f.start[c];
            const Index cm = f.start[c + 1] - f.start[c];
            const Index child = _childOrder[size_t(_tree.childPtr[size_t(f.k)]) + c];
            double* u = updates[size_t(child)];
            Index jj = Index(std::lower_bound(place, place + cm, from) - place);
            for (; jj < cm && place[jj] < to; ++jj) {
                const Index target = place[jj];
                const bool pivot = target < f.nscol;
                int ld = 0;
                double* dst = pivot ? f.block + size_t(target) * size_t(f.nsrow)
                                    : updateColumn(f.update, f.m, target - f.nscol, ld);
                const Index shift = pivot ? 0 : f.nscol;
                const double* src = updateColumn(u, cm, jj, ld);
                for (Index ii = jj; ii < cm; ++ii)
                    dst[place[ii] - shift] += src[ii];
            }
            if (stack)
                stack->discard(_side[size_t(child)], u, prefixValues(cm, jj),
                               updateSize(cm) >= largeUpdate ? std::pair<size_t, size_t>{0, 0} : ahead);
        }
    };
    // The front's update to its parent, its children's freed.
    auto releaseChildren = [&](const Front& f, Releaser* releaser) {
        for (Index p = _tree.childPtr[size_t(f.k)]; p < _tree.childPtr[size_t(f.k) + 1]; ++p) {
            UpdateBlock& u = owned[size_t(_childOrder[size_t(p)])];
            if (releaser && u)
                releaser->release(u);
            else
                u.reset();
        }
    };

    // Several threads' early assembly: before each level of top fronts,
    // every top front takes the updates of its children done so far, in
    // their order (the same sums as one thread's), in bands of its columns
    // over the team; what is left of a child's update moves to a block of
    // its size where that is half of it or less.
    struct Ready {
        Index parent = 0, from = 0, to = 0;   // the children, in the parent's order
        std::vector<Index> place, start;      // their update rows' places in the parent's front
        std::vector<Index> placeA, startA;    // A's entries', where the parent takes its first
    };
    std::vector<Ready> ready;
    std::vector<std::pair<size_t, Index>> foldBands;
    std::vector<std::pair<size_t, Index>> foldChildren;  // a ready parent and its child's place among them
    auto foldDone = [&](OvpThreadTeam& team, std::vector<Index>& map, Releaser& releaser) {
        constexpr Index band = 32;
        ready.clear();
        foldBands.clear();
        foldChildren.clear();
        for (Index p : _tree.top) {
            const Index first = _tree.childPtr[size_t(p)], count = _tree.childPtr[size_t(p) + 1] - first;
            Index to = nextFold[size_t(p)];
            while (to < count && done[size_t(_childOrder[size_t(first + to)])])
                ++to;
            if (to == nextFold[size_t(p)])
                continue;
            ready.emplace_back();
            Ready& r = ready.back();
            r.parent = p;
            r.from = nextFold[size_t(p)];
            r.to = to;
            const Index* rows = sn.s + sn.pi[p];
            for (Index i = 0; i < sn.rows(p); ++i)
                map[size_t(rows[i])] = i;
            r.start.assign(1, 0);
            for (Index c = r.from; c < r.to; ++c) {
                const Index k = _childOrder[size_t(first + c)];
                const Index* crows = sn.updateRowIndices(k);
                for (Index i = 0; i < sn.updateRows(k); ++i)
                    r.place.push_back(map[size_t(crows[i])]);
                r.start.push_back(Index(r.place.size()));
                foldChildren.emplace_back(ready.size() - 1, c);
            }
            if (!folded[size_t(p)]) {
                r.startA.assign(1, 0);
                for (Index j = sn.super[p]; j < sn.super[p + 1]; ++j) {
                    entries.column(j, [&](Index row, double) { r.placeA.push_back(map[size_t(row)]); });
                    r.startA.push_back(Index(r.placeA.size()));
                }
            }
            for (Index j = 0; j < sn.columns(p); j += band)
                foldBands.emplace_back(ready.size() - 1, j);
        }
        // In waves of 512 ascending columns, after each of which the
        // children's columns taken give their pages back: a parent's columns
        // and its children's updates are not held whole side by side (the
        // cube at n = 40: the root's 247 MB beside its three children's
        // 310). The cube at n = 20 on eight threads peaks as its root takes
        // its children's updates: 262-268 MB in waves of 512 columns,
        // 266-274 in waves of 1,024, 259-264 in waves of 256, which took
        // 1-2 % longer (at n = 40 the peak and the time the same). An
        // update under 1 MB keeps its pages: the heap hands such blocks out
        // again at once, and their calls took 5-10 % of the time at n = 20
        // for nothing held less.
        constexpr size_t smallUpdate = size_t(1) << 17;
        auto foldBand = [&](const std::pair<size_t, Index>& item) {
            const Ready& r = ready[item.first];
            const Index p = r.parent, nsrow = sn.rows(p), from = item.second;
            const Index to = std::min(from + band, sn.columns(p));
            double* block = values + sn.px[p];
            if (!folded[size_t(p)])
                for (Index j = from; j < to; ++j) {
                    double* column = block + size_t(j) * size_t(nsrow);
                    clearAbove(column, size_t(j));
                    std::fill(column + j, column + nsrow, 0.0);
                    const Index* place = r.placeA.data() + r.startA[size_t(j)];
                    entries.column(sn.super[p] + j, [&](Index, double x) { column[*place++] += x; });
                }
            for (Index c = r.from; c < r.to; ++c) {
                const Index k = _childOrder[size_t(_tree.childPtr[size_t(p)] + c)], cm = sn.updateRows(k);
                const Index* place = r.place.data() + r.start[size_t(c - r.from)];
                for (Index jj = Index(std::lower_bound(place, place + cm, from) - place); jj < cm && place[jj] < to;
                     ++jj) {
                    double* dst = block + size_t(place[jj]) * size_t(nsrow);
                    int ld = 0;
                    const double* src = updateColumn(updates[size_t(k)], cm, jj, ld);
                    for (Index ii = jj; ii < cm; ++ii)
                        dst[place[ii]] += src[ii];
                }
            }
        };
        constexpr Index wave = 512;
        std::stable_sort(foldBands.begin(), foldBands.end(),
                         [](const std::pair<size_t, Index>& a, const std::pair<size_t, Index>& b) {
                             return a.second < b.second;
                         });
        for (size_t b = 0; b < foldBands.size();) {
            const Index end = foldBands[b].second / wave * wave + wave;
            size_t e = b;
            while (e < foldBands.size() && foldBands[e].second < end)
                ++e;
            team.run(e - b, [&](size_t item, int) { foldBand(foldBands[b + item]); });
            team.run(foldChildren.size(), [&](size_t item, int) {
                const Ready& r = ready[foldChildren[item].first];
                const Index c = foldChildren[item].second;
                const Index k = _childOrder[size_t(_tree.childPtr[size_t(r.parent)] + c)];
                const Index* place = r.place.data() + r.start[size_t(c - r.from)];
                const Index cm = sn.updateRows(k);
                if (updateSize(cm) < smallUpdate)
                    return;
                const Index taken = std::min(end, sn.columns(r.parent));
                discard(updates[size_t(k)], prefixValues(cm, Index(std::lower_bound(place, place + cm, taken) - place)));
            });
            b = e;
        }
        for (const Ready& r : ready) {
            folded[size_t(r.parent)] = 1;
            nextFold[size_t(r.parent)] = r.to;
        }
        // A child's update wholly taken goes.
        for (const std::pair<size_t, Index>& child : foldChildren) {
            const Ready& r = ready[child.first];
            const Index k = _childOrder[size_t(_tree.childPtr[size_t(r.parent)] + child.second)];
            if (sn.updateRowIndices(k)[sn.updateRows(k) - 1] < sn.super[r.parent + 1]) {
                releaser.release(owned[size_t(k)]);
                updates[size_t(k)] = nullptr;
            }
        }
    };

    // The front's update, for its parent.
    auto keep = [&](Front& f) {
        updates[size_t(f.k)] = f.update;
        owned[size_t(f.k)] = std::move(f.owned);
        done[size_t(f.k)] = 1;
    };
    // A front of a subtree on one thread: the pivot columns, their
    // factorisation, then the update from syrk (a panel at a time), to
    // which the children's rest is added.
    auto factorSupernode = [&](Index k, Workspace& w) {
        Front& f = w.front;
        if (!prepare(k, f, w.map, false, w.stack))
            return;
        assemble(f, 0, f.nscol, w.map.data());
        const int c = int(f.nscol), r = int(f.m), ld = int(f.nsrow);
        int info = 0;
        dpotrf_("L", &c, f.block, &ld, &info);
        if (info != 0) {
            fail(NotPositiveDefinite, sn.super[k] + info - 1);
            return;
        }
        if (r > 0) {
            const double one = 1.0;
            dtrsm_("R", "L", "T", "N", &r, &c, &one, f.block, &ld, f.block + c, &ld);
            for (Index first = 0; first < f.m; first += panelWidth) {
                const int width = int(std::min(panelWidth, f.m - first)), below = int(f.m - first) - width;
                int ldu = 0;
                double* u = updateColumn(f.update, f.m, first, ldu) + first;
                const double* a = f.block + c + first;
                subtractProduct(true, width, width, c, a, ld, a, ld, 0.0, u, ldu);
                if (below > 0)
                    subtractProduct(false, below, width, c, a + width, ld, a, ld, 0.0, u + width, ldu);
                assemble(f, f.nscol + first, f.nscol + first + width, w.map.data());
            }
        }
        keep(f);
        releaseChildren(f, nullptr);
        if (!stack && w.stack)
            w.stack->pop(1 - _side[size_t(k)], size_t(_tree.childPtr[size_t(k) + 1] - _tree.childPtr[size_t(k)]));
    };

    // A level of top fronts, independent of one another, over the team: the
    // assembly in bands of columns, the dense work in tiles.
    // releaser: null where the stack holds the updates.
    auto factorLevel = [&](const std::vector<Index>& nodes, Workspace& w, OvpThreadTeam& team, Releaser* releaser) {
        std::deque<Front> fronts;
        for (Index k : nodes) {
            fronts.emplace_back();
            if (!prepare(k, fronts.back(), w.map, true, nullptr))
                return;
            fronts.back().tile();
        }
        constexpr Index band = 32;
        std::vector<std::pair<Front*, Index>> bands;
        auto assembleOnTeam = [&](bool pivot) {
            bands.clear();
            for (Front& f : fronts)
                for (Index j = pivot ? 0 : f.nscol; j < (pivot ? f.nscol : f.nsrow); j += band)
                    bands.emplace_back(&f, j);
            team.run(bands.size(), [&](size_t item, int) {
                const Front& f = *bands[item].first;
                const Index from = bands[item].second;
                assemble(f, from, std::min(from + band, pivot ? f.nscol : f.nsrow), nullptr);
            });
        };
        assembleOnTeam(true);
        for (Front& f : fronts)
            if (f.m == 0)
                releaseChildren(f, releaser);
        if (!factorFrontsInTiles(fronts, team, !stack)) {
            for (const Front& f : fronts)
                if (f.info != 0)
                    fail(NotPositiveDefinite, sn.super[f.k] + f.info - 1);
            return;
        }
        if (stack) {
            // One thread: the update a column of tiles at a time, each
            // taking its children's share at once, so that the update and
            // their shares are not held whole side by side.
            for (const Front& f : fronts)
                for (int j = f.pivotTiles; j < f.tiles; ++j) {
                    for (int i = j; i < f.tiles; ++i)
                        f.product(i, j);
                    assemble(f, f.edge[size_t(j)], f.edge[size_t(j) + 1], nullptr);
                }
        } else {
            assembleOnTeam(false);
        }
        for (Front& f : fronts) {
            keep(f);
            if (f.m > 0)
                releaseChildren(f, releaser);
        }
    };

    // Every BLAS call on its own thread: the subtrees, largest first, side
    // by side, then the top supernodes a level at a time, their dense work in
    // tiles over the threads. One thread runs the same fronts, the top ones
    // in the same tiles, in the sequence of least memory.
    blas.setThreads(1);
    try {
        OvpThreadTeam team(threads);
        std::vector<Workspace> work(size_t(team.size()));
        for (Workspace& w : work)
            w.map.resize(size_t(n));
        entries.prepare(team, work);
        if (team.size() == 1) {
            if (!sequenceStack.reserve(size_t(_sequentialPeak / 8.0)))
                fail(OutOfMemory, n);
            stack = &sequenceStack;
            std::vector<Index> single(1);
            for (size_t i = 0; i < _sequence.size(); ++i) {
                const Index k = _sequence[i];
                if (stop)
                    break;
                ahead = i + 1 < _sequence.size() ? _reach[i + 1] : std::pair<size_t, size_t>{0, 0};
                if (isTop[size_t(k)]) {
                    sequenceStack.trim(_reach[i]);
                    single[0] = k;
                    factorLevel(single, work[0], team, nullptr);
                } else {
                    factorSupernode(k, work[0]);
                }
                if (stop)
                    break;
                sequenceStack.pop(1 - _side[size_t(k)],
                                  size_t(_tree.childPtr[size_t(k) + 1] - _tree.childPtr[size_t(k)]));
            }
        } else {
            // Each thread's stack of its subtrees' updates: where each
            // update had a block of its own, the heap kept the freed blocks
            // of every thread for that thread, which takes no more once the
            // subtrees are done (the cube at n = 20 on eight threads: 40
            // MB beside the factor until the end).
            std::vector<UpdateStack> stacks(work.size());
            for (size_t t = 0; t < work.size() && _threadStack > 0; ++t)
                if (stacks[t].reserve(_threadStack))
                    work[t].stack = &stacks[t];
            Releaser releaser;
            if (schedule == Levels) {
                team.run(_bins.size(), [&](size_t t, int thread) {
                    for (Index k : _bins[t])
                        if (!stop)
                            factorSupernode(k, work[size_t(thread)]);
                });
                for (Workspace& w : work)
                    w.stack = nullptr;
                stacks.clear();
                // A level's fronts in groups of _groupFlops operations a
                // thread at least, in their order, each group's children
                // taken first: a level's updates are not all held at once
                // beside the parents' columns (the cube at n = 40 on eight
                // threads: 2,638-2,654 MB at the peak against 2,847-2,954,
                // the factorisation 2 % longer; groups of half that: 4 %,
                // twice that: 40 MB more). The fronts of a level are
                // independent, and every parent takes its children in their
                // order: the bits are the same.
                const std::vector<double> ops = supernodeFlops(sn);
                std::vector<Index> group;
                for (const std::vector<Index>& nodes : _levels) {
                    double groupOps = 0.0;
                    for (size_t i = 0; i < nodes.size() && !stop; ++i) {
                        group.push_back(nodes[i]);
                        groupOps += ops[size_t(nodes[i])];
                        if (groupOps < _groupFlops * double(team.size()) && i + 1 < nodes.size())
                            continue;
                        foldDone(team, work[0].map, releaser);
                        factorLevel(group, work[0], team, &releaser);
                        group.clear();
                        groupOps = 0.0;
                    }
                }
            } else {
                std::vector<Index> single(1);
                for (const Segment& s : _segments) {
                    team.run(s.subtrees.size(), [&](size_t t, int thread) {
                        for (Index k : s.subtrees[t])
                            if (!stop)
                                factorSupernode(k, work[size_t(thread)]);
                    });
                    // The stacks are empty between segments: their pages go
                    // back, as the peak's count has it (the cube at n = 40:
                    // up to 20 MB a thread beside each top front).
                    for (UpdateStack& st : stacks)
                        st.trim({0, 0});
                    if (s.top >= 0 && !stop) {
                        foldDone(team, work[0].map, releaser);
                        single[0] = s.top;
                        factorLevel(single, work[0], team, &releaser);
                    }
                }
            }
        }
    } catch (const std::bad_alloc&) {
        fail(OutOfMemory, n);
    }
    blas.setThreads(threads);
    L.minor = size_t(minor);
    return result;
}
