#include "OvpCholmodSolver.h"

#include "OvpBlasThreads.h"
#include "OvpBlockAnalysis.h"
#include "OvpMatrixDigest.h"
#include "OvpSupernodalCholesky.h"
#include "OvpSupernodalSolve.h"

#include "solver/OvKeptMemory.h"
#include "thread/OvPhaseThreads.h"

#include <omp.h>
#include <suitesparse/cholmod.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

// LAPACK's 1-norm estimator (reverse communication), as SuperLU's dgscon uses it.
extern "C" void dlacn2_(int* n, double* v, double* x, int* isgn, double* est, int* kase, int* isave);

namespace {

using Index = SuiteSparse_long;

// Entries of A and A^T that differ by more than this, relative to the largest
// entry, make the system unsymmetric: a summation in another order changes
// an entry by a few units of rounding.
constexpr double symmetryTolerance = 1e-14;

// The upper triangle in compressed columns with CHOLMOD's 64-bit indices,
// stored zeros left out, and the diagonal.
struct Upper {
    std::vector<Index> ptr, ind;
    std::vector<double> val, diagonal;
    bool sorted = true;
};

// Compares every entry below the diagonal with its partner above: false when
// a pair differs by more than the tolerance (a missing partner counts as zero).
bool symmetricValues(Index n, const unsigned long long* colPtr, const unsigned long long* rows,
                     const double* values, const Upper& u)
{
    double largest = 0.0;
    for (unsigned long long p = colPtr[0]; p < colPtr[n]; ++p)
        largest = std::max(largest, std::abs(values[p]));
    const double tolerance = symmetryTolerance * largest;
    // The part below the diagonal, transposed: column i holds A(i, k), k < i.
    std::vector<Index> tptr(size_t(n) + 1, 0);
    for (Index k = 0; k < n; ++k)
        for (unsigned long long p = colPtr[k]; p < colPtr[k + 1]; ++p)
            if (Index(rows[p]) > k && values[p] != 0.0)
                ++tptr[size_t(rows[p]) + 1];
    for (Index i = 0; i < n; ++i)
        tptr[size_t(i) + 1] += tptr[size_t(i)];
    std::vector<Index> tind(size_t(tptr[size_t(n)])), next(tptr.begin(), tptr.end() - 1);
    std::vector<double> tval(tind.size());
    for (Index k = 0; k < n; ++k)
        for (unsigned long long p = colPtr[k]; p < colPtr[k + 1]; ++p)
            if (Index(rows[p]) > k && values[p] != 0.0) {
                const Index q = next[size_t(rows[p])]++;
                tind[size_t(q)] = k;
                tval[size_t(q)] = values[p];
            }
    // Column j: A(i, j) above the diagonal against A(j, i).
    std::vector<double> work(static_cast<size_t>(n), 0.0);
    std::vector<Index> mark(static_cast<size_t>(n), -1);
    for (Index j = 0; j < n; ++j) {
        for (Index p = u.ptr[size_t(j)]; p < u.ptr[size_t(j) + 1]; ++p) {
            work[size_t(u.ind[size_t(p)])] += u.val[size_t(p)];
            mark[size_t(u.ind[size_t(p)])] = j;
        }
        bool ok = true;
        for (Index p = tptr[size_t(j)]; p < tptr[size_t(j) + 1]; ++p) {
            const Index i = tind[size_t(p)];
            if (mark[size_t(i)] == j)
                work[size_t(i)] -= tval[size_t(p)];
            else if (std::abs(tval[size_t(p)]) > tolerance)
                ok = false;
        }
        for (Index p = u.ptr[size_t(j)]; p < u.ptr[size_t(j) + 1]; ++p) {
            const Index i = u.ind[size_t(p)];
            if (i != j && std::abs(work[size_t(i)]) > tolerance)
                ok = false;
            work[size_t(i)] = 0.0;
        }
        if (!ok)
            return false;
    }
    return true;
}

Upper upperTriangle(Index n, const unsigned long long* colPtr, const unsigned long long* rows, const double* values)
{
    Upper u;
    u.ptr.resize(size_t(n) + 1);
    u.diagonal.assign(size_t(n), 0.0);
    u.ptr[0] = 0;
    const size_t stored = size_t(colPtr[n] - colPtr[0]);
    u.ind.reserve(stored / 2 + size_t(n));
    u.val.reserve(stored / 2 + size_t(n));
    for (Index j = 0; j < n; ++j) {
        Index last = -1;
        for (unsigned long long p = colPtr[j]; p < colPtr[j + 1]; ++p) {
            const Index i = Index(rows[p]);
            if (i > j || values[p] == 0.0)
                continue;
            u.ind.push_back(i);
            u.val.push_back(values[p]);
            if (i == j)
                u.diagonal[size_t(j)] += values[p];
            u.sorted = u.sorted && i > last;
            last = i;
        }
        u.ptr[size_t(j) + 1] = Index(u.ind.size());
    }
    return u;
}

// The 1-norm of S A S, S = diag(1 / sqrt(a_ii)): the scaled matrix has a unit
// diagonal, so that a row of dofs held by a unit entry next to stiffnesses of
// 1e9 does not count as ill-conditioning.
double scaledNorm(Index n, const unsigned long long* colPtr, const unsigned long long* rows, const double* values,
                  const std::vector<double>& s)
{
    double norm = 0.0;
    for (Index j = 0; j < n; ++j) {
        double sum = 0.0;
        for (unsigned long long p = colPtr[j]; p < colPtr[j + 1]; ++p)
            sum += std::abs(values[p]) * s[size_t(rows[p])];
        norm = std::max(norm, sum * s[size_t(j)]);
    }
    return norm;
}

// Equations from which the ordering and the symbolic factorisation run
// beside the copy of the upper triangle and the symmetry check (the hex8
// cube at 40^3 cells: 0.3 s).
// A single METIS call: its random numbers are the process's, so two side by
// side would race.
constexpr long long orderingBesideCopies = 100000;

// CHOLMOD's supernodal loops open OpenMP teams of four threads of their
// own, one per supernode: their barriers spin against any other load (a
// factorisation of 8,000 unknowns took 4 s instead of 0.17 s on a busy
// machine). The BLAS threads are the parallel part; these loops run on the
// calling thread, for the scope. The setting is the process's: one scope at
// a time, so that each restores what was there before any.
std::mutex& serialMutex()
{
    static std::mutex m;
    return m;
}

struct SerialOpenMP {
    SerialOpenMP() : lock(serialMutex()), saved(omp_get_max_active_levels()) { omp_set_max_active_levels(0); }
    ~SerialOpenMP() { omp_set_max_active_levels(saved); }
    SerialOpenMP(const SerialOpenMP&) = delete;
    SerialOpenMP& operator=(const SerialOpenMP&) = delete;
    std::lock_guard<std::mutex> lock;
    int saved;
};

// CHOLMOD's objects and its workspace, freed with it.
struct Session {
    Session()
    {
        cholmod_l_start(&common);
        common.print = 0;
        common.supernodal = CHOLMOD_SUPERNODAL;
        common.quick_return_if_not_posdef = 1;
        // Nested dissection by METIS, as the LU path orders it: of the graph
        // of the node blocks where the equations come in blocks, else of A's.
        common.nmethods = 1;
        common.postorder = 1;
    }
    ~Session()
    {
        cholmod_l_free_factor(&factor, &common);
        cholmod_l_finish(&common);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    cholmod_common common;
    cholmod_factor* factor = nullptr;
};

// Whether the multifrontal factorisation's update matrices fit beside the
// factor: in the memory this process may take now (the host's, its cgroup's,
// its address space's), and within 60 % of the most it may hold, so that
// a solve on a shared machine does not take the last of its memory for
// speed. CHOLMOD's own factorisation needs little more than the factor (the
// hex8 cube at 60^3 cells: a factor of 10.1 GB, the updates of eight
// threads 5.3 GB more).
// What the process keeps for later uses (solvers' factors and analyses, the
// sparse build's kept slots, OvKeptMemory) counts against the 60 % beside
// the factorisation's own bytes (kept), but for what is given back for it
// (released, then available again): other solvers' kept factors, so that a
// kept factor never costs a factorisation its threads.
bool fitsInMemory(const cholmod_factor& L, double workBytes, const OvAvailableMemory& memory, double released,
                  double kept)
{
    const double bytes = 8.0 * double(L.xsize) + workBytes;
    return memory.known() && bytes < 0.9 * (memory.available() + released) && bytes + kept < 0.6 * memory.total();
}

}  // namespace

int OvpCholmodSolver::factorThreads(double flops, int limit)
{
    return OvPhaseThreads::forWorkNow(flops, flopsPerBlasThread, limit);
}

// What a solve leaves for the next: the analysis with the digest of what it
// was made of (the blocks and their graph, or where CHOLMOD analysed the
// equations themselves, the upper triangle's non-zeros, stored zeros left
// out), and where the factorisation succeeded the digest of the
// stored pattern and the values it factorised, the factor, its scaling and
// its condition estimate. "Same matrix" is the same digest, the values bit
// for bit: sound whatever wrote the caller's arrays (the matrices have
// several write paths and no common counter), and a pass over the entries
// against the factorisation's many; no copy of the matrix stays beside the
// factor.
struct OvpCholmodSolver::Kept {
    // The factor and its digest may go on another solver's word (the
    // process's oldest kept factor goes first where an allocation would not
    // fit beside it); the analysis stays with its solver.
    explicit Kept(OvpCholmodSolver* owner) : factorMemory([owner] { return owner->giveBackFactor(); }) {}

    Session session;
    OvKeptMemory memory, factorMemory;
    OvpMatrixDigest upper;  // of the upper triangle CHOLMOD analysed
    bool blockOrdering = false;
    OvpBlockAnalysis::Digest blocks;  // of the blocks and graph analysed
    long long factorEntries = 0;
    double flops = 0.0;
    std::unique_ptr<OvpSupernodalSolve> solver;

    bool numeric = false;
    OvpMatrixDigest matrix;  // of the matrix factorised
    std::vector<double> scale;
    Result result = Failed;
    double rcond = 0.0, workBytes = 0.0;
    int threads = 1, subtrees = 0;

    // The factor's values given back (the analysis stays symbolic), and
    // with them the digest it is recognised by: before a factorisation of
    // other values allocates, or where its owner says it cannot serve.
    // False where the analysis did not survive it.
    bool dropFactor()
    {
        numeric = false;
        matrix = OvpMatrixDigest();
        scale = std::vector<double>();
        // Supernodal numeric to supernodal symbolic: the structure stays.
        cholmod_factor* L = session.factor;
        const bool symbolic = !L || L->xtype == CHOLMOD_PATTERN ||
                              cholmod_l_change_factor(CHOLMOD_PATTERN, 1, 1, 1, 1, L, &session.common);
        account();
        return symbolic;
    }
    // The bytes of the factor (values and integer structure) and of what
    // is kept beside it (the digests' few bytes aside).
    void account()
    {
        double analysis = 0.0;
        double factor = 8.0 * double(scale.capacity());
        if (const cholmod_factor* L = session.factor) {
            analysis += 8.0 * double(4 * L->n + 3 * (L->nsuper + 1) + L->ssize);
            if (L->xtype != CHOLMOD_PATTERN)
                factor += 8.0 * double(L->xsize);
        }
        memory.set(quint64(analysis));
        factorMemory.set(quint64(factor));
    }
    void fill(Outcome& out) const
    {
        out.factorEntries = factorEntries;
        out.flops = flops;
        out.blockOrdering = blockOrdering;
    }

    // The solve of the kept factor as the condition estimate's first pass
    // makes it, the system's right-hand side the second column beside the
    // estimate's first vector: the same bits as that solve.
    Outcome solve(long long n, const double* rhs, double* x) const
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        Outcome out;
        fill(out);
        out.result = result;
        out.rcond = rcond;
        out.blasThreads = threads;
        out.subtrees = subtrees;
        out.workBytes = workBytes;
        if (result != Solved)
            return out;
        const OvpBlasThreads blas(1);
        std::vector<double> w(static_cast<size_t>(2 * n));
        const double first = 1.0 / double(n);  // dlacn2's
        for (Index i = 0; i < n; ++i)
            w[size_t(i)] = first / scale[size_t(i)];
        std::copy(rhs, rhs + n, w.begin() + n);
        solver->solve(w.data(), 2, threads);
        std::copy(w.begin() + n, w.end(), x);
        out.solveSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        return out;
    }
};

OvpCholmodSolver::OvpCholmodSolver(OvAvailableMemory::Reader memory) : _memory(std::move(memory)) {}
// Under the lock: another solver may be asking for the factor meanwhile.
OvpCholmodSolver::~OvpCholmodSolver()
{
    release(false);
}

void OvpCholmodSolver::release(bool keepAnalysis)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    if (!keepAnalysis || (_kept && !_kept->dropFactor()))
        _kept.reset();
}

bool OvpCholmodSolver::giveBackFactor()
{
    const std::unique_lock<std::mutex> lock(_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    if (_kept && !_kept->dropFactor())
        _kept.reset();
    return true;
}

quint64 OvpCholmodSolver::keptBytes() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _kept ? _kept->memory.bytes() + _kept->factorMemory.bytes() : 0;
}

quint64 OvpCholmodSolver::keptEntries() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _kept && _kept->numeric ? _kept->matrix.entries() : 0;
}

void OvpCholmodSolver::setMemoryReader(OvAvailableMemory::Reader memory)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    _memory = std::move(memory);
}

bool OvpCholmodSolver::factorKept() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _kept && _kept->numeric;
}

OvpCholmodSolver::Outcome OvpCholmodSolver::solve(long long n, const unsigned long long* colPtr,
                                                  const unsigned long long* rows, const double* values,
                                                  const double* rhs, double* x, int blasThreads,
                                                  double multifrontalFlops)
{
    Outcome out;
    if (n <= 0) {
        out.result = Solved;
        return out;
    }
    // The process's lock first: every other is taken inside it, so that no
    // two orders of locks meet (ThreadSanitizer saw a cycle where a
    // solver's lock took the address of a lock of an earlier factorisation,
    // a std::mutex's end being unseen).
    const SerialOpenMP serial;
    const std::lock_guard<std::mutex> lock(_mutex);
    // The kept factor holds for the same stored pattern and values; the
    // kept analysis for the same blocks and graph of blocks, or where the
    // equations were analysed themselves, the same non-zeros (below).
    const OvpMatrixDigest matrix(n, colPtr, rows, values);
    if (_kept && _kept->numeric && _kept->matrix == matrix)
        return _kept->solve(n, rhs, x);
    std::unique_ptr<Kept> kept = std::move(_kept), fresh;
    if (kept && !kept->dropFactor())
        kept.reset();
    // The blocks read A's structure alone: on a large system they are found
    // (and where the kept analysis' differ, ordered and analysed) beside the
    // upper triangle's copy and the symmetry check, and the new session is
    // their own until then.
    enum { NoBlocks, KeptBlocks, NewBlocks };
    OvpBlockAnalysis blocks;
    auto analyseBlocks = [&]() -> int {
        if (!blocks.find(n, colPtr, rows))
            return NoBlocks;
        if (kept && kept->blockOrdering && blocks.digest() == kept->blocks)
            return KeptBlocks;
        if (!blocks.order())
            return NoBlocks;
        fresh = std::make_unique<Kept>(this);
        fresh->session.factor = blocks.analyse(fresh->session.common);
        return NewBlocks;
    };
    std::future<int> ordered;
    if (n >= orderingBesideCopies && OvpBlasThreads::denseThreads() > 1) {
        try {
            ordered = std::async(std::launch::async, analyseBlocks);
        } catch (const std::system_error&) {
            // Analysed after the upper triangle and the symmetry check instead.
        }
    }
    Upper u = upperTriangle(n, colPtr, rows, values);
    std::vector<double> s(static_cast<size_t>(n));
    for (Index i = 0; i < n; ++i) {
        if (!(u.diagonal[size_t(i)] > 0.0)) {
            out.result = NotPositiveDefinite;
            return out;
        }
        s[size_t(i)] = 1.0 / std::sqrt(u.diagonal[size_t(i)]);
    }
    if (!symmetricValues(n, colPtr, rows, values, u)) {
        out.result = NotSymmetric;
        return out;
    }

    cholmod_sparse A{};
    A.nrow = A.ncol = size_t(n);
    A.nzmax = u.ind.size();
    A.p = u.ptr.data();
    A.i = u.ind.data();
    A.x = u.val.data();
    A.stype = 1;  // the upper triangle, CHOLMOD's fastest form with a fill-reducing ordering
    A.itype = CHOLMOD_LONG;
    A.xtype = CHOLMOD_REAL;
    A.dtype = CHOLMOD_DOUBLE;
    A.sorted = u.sorted;
    A.packed = 1;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const int found = ordered.valid() ? ordered.get() : analyseBlocks();
    // CHOLMOD's analysis of the equations reads the non-zeros: a stored zero
    // that is one no more, or the reverse, is another pattern.
    auto upperDigest = [&] { return OvpMatrixDigest(n, u.ptr.data(), u.ind.data(), nullptr); };
    const bool analyse =
        found == NewBlocks || !kept || (found == NoBlocks && (kept->blockOrdering || kept->upper != upperDigest()));
    if (found == NewBlocks) {
        kept = std::move(fresh);
        kept->blockOrdering = true;
        kept->factorEntries = static_cast<long long>(blocks.entries());
        kept->flops = blocks.flops();
        kept->blocks = blocks.digest();
    } else if (analyse) {
        kept = std::make_unique<Kept>(this);
        cholmod_common& c = kept->session.common;
        c.method[0].ordering = CHOLMOD_METIS;
        kept->session.factor = cholmod_l_analyze(&A, &c);
        kept->upper = upperDigest();
        kept->factorEntries = static_cast<long long>(c.lnz);
        kept->flops = c.fl;
    }
    // The digest recognises the blocks and their graph: they go before the
    // factorisation.
    blocks = OvpBlockAnalysis();
    if (analyse) {
        if (!kept->session.factor || kept->session.common.status < CHOLMOD_OK)
            return out;
        kept->solver = std::make_unique<OvpSupernodalSolve>(*kept->session.factor);
    }
    out.analysed = analyse;
    kept->fill(out);
    cholmod_common& c = kept->session.common;
    cholmod_factor& L = *kept->session.factor;
    const OvpSupernodalSolve& solver = *kept->solver;
    const Clock::time_point analysed = Clock::now();
    out.analysisSeconds = analyse ? std::chrono::duration<double>(analysed - start).count() : 0.0;
    out.blasThreads = blasThreads > 0 ? blasThreads : factorThreads(out.flops, OvpBlasThreads::denseThreads());
    // From multifrontalFlops (or asked for several threads) the multifrontal
    // factorisation on the BLAS threads, or on as many as its arrays and
    // the solves' fit for: the same bits on every count. Below, where
    // every thread setting gives one thread, and where not even one
    // thread's arrays fit, CHOLMOD factorises (its own order of sums).
    OvpBlasThreads threads(out.blasThreads);
    const OvpSupernodalCholesky multifrontal(L, 0);
    // The condition estimate's vectors and signs, and the solution.
    const double estimateBytes = 36.0 * double(n);
    using Schedule = OvpSupernodalCholesky::Schedule;
    auto workBytes = [&](int team, Schedule schedule) {
        return std::max(multifrontal.peakBytes(team, schedule), solver.peakBytes(2, team) + estimateBytes);
    };
    // The most threads up to those asked whose arrays fit, a level of top
    // fronts at a time where that fits, else one front at a time: each
    // thread's arrays come on top of the rest, so a large system that
    // cannot take all of them still gains from a few.
    // The memory now, with what other solvers' kept factors would give
    // back counted as free: they go before the factorisation allocates
    // where it would not fit beside them, the oldest first.
    const OvAvailableMemory memory = _memory ? OvAvailableMemory(_memory) : OvAvailableMemory();
    const double releasable = double(OvKeptMemory::releasable(&kept->factorMemory));
    auto fits = [&](double work) {
        return fitsInMemory(L, work, memory, releasable, double(OvKeptMemory::total()) - releasable);
    };
    auto makeRoom = [&](double work) {
        if (!memory.known())
            return;
        OvKeptMemory::releaseOldest(
            [&](quint64 released) {
                return fitsInMemory(L, work, memory, double(released), double(OvKeptMemory::total()));
            },
            &kept->factorMemory);
    };
    // The rule's threads pay in memory too: the bins and levels hold more
    // updates than one thread's sequence (a level of top fronts beside
    // every bin's last), taken where the system's operations pay for them;
    // else the sequence, on one thread below sequenceFlops.
    const bool levelsPay = [&] {
        const double extra = workBytes(out.blasThreads, OvpSupernodalCholesky::Levels) -
                             workBytes(out.blasThreads, OvpSupernodalCholesky::Sequence);
        return blasThreads > 0 || extra * opsPerWorkspaceByte <= out.flops;
    }();
    int team = levelsPay || out.flops >= sequenceFlops ? out.blasThreads : 1;
    Schedule schedule = OvpSupernodalCholesky::Levels;
    for (; team > 1; --team) {
        if (levelsPay && fits(workBytes(team, OvpSupernodalCholesky::Levels)))
            break;
        if (fits(workBytes(team, OvpSupernodalCholesky::Sequence))) {
            schedule = OvpSupernodalCholesky::Sequence;
            break;
        }
    }
    const bool multifrontalPath = out.blasThreads > 1 || out.flops >= multifrontalFlops;
    out.workBytes = multifrontalPath ? workBytes(team, schedule) : solver.peakBytes(2, 1) + estimateBytes;
    out.factorised = true;
    {
        bool factorised = false;
        const bool multifrontalFits = multifrontalPath && fits(out.workBytes);
        makeRoom(multifrontalFits ? out.workBytes : solver.peakBytes(2, 1) + estimateBytes);
        if (multifrontalFits) {
            // It reads the caller's matrix: the upper triangle goes meanwhile.
            u.val = std::vector<double>();
            u.ind = std::vector<Index>();
            const OvpSupernodalCholesky::Result r =
                multifrontal.factorize({colPtr, rows, values}, L, c, threads, team, schedule);
            if (r == OvpSupernodalCholesky::NotPositiveDefinite) {
                out.result = NotPositiveDefinite;
                return out;
            }
            factorised = r == OvpSupernodalCholesky::Factorised;
            if (factorised) {
                out.subtrees = int(multifrontal.subtrees());
                out.blasThreads = team;
                out.frontsInSequence = team > 1 && schedule == OvpSupernodalCholesky::Sequence;
            }
        }
        // A small system, too little memory for the updates, or out of
        // memory on the way: CHOLMOD's factorisation, of the upper triangle.
        if (!factorised) {
            if (multifrontalFits) {
                u = upperTriangle(n, colPtr, rows, values);
                A.p = u.ptr.data();
                A.i = u.ind.data();
                A.x = u.val.data();
            }
            factorised = cholmod_l_factorize(&A, &L, &c) && c.status >= CHOLMOD_OK;
        }
        out.factorSeconds = std::chrono::duration<double>(Clock::now() - analysed).count();
        if (!factorised)
            return out;
    }
    const Clock::time_point factorised = Clock::now();
    if (c.status == CHOLMOD_NOT_POSDEF || L.minor < size_t(n)) {
        out.result = NotPositiveDefinite;
        return out;
    }

    // The reciprocal condition number of S A S, as SuperLU estimates it for
    // its equilibrated matrix: (S A S)^-1 v = S^-1 A^-1 S^-1 v. The system's
    // own solve goes with the estimate's first, as a second column: a solve
    // of a large factor is bound by reading it, once for both. The solves
    // are ours, every BLAS call on its own thread.
    threads.setThreads(1);
    std::vector<double> v(static_cast<size_t>(n)), w(static_cast<size_t>(2 * n)), solution;
    std::vector<int> isgn(static_cast<size_t>(n));
    int nn = int(n), kase = 0, isave[3] = {0, 0, 0};
    double inverseNorm = 0.0;
    std::copy(rhs, rhs + n, w.begin() + n);
    for (;;) {
        dlacn2_(&nn, v.data(), w.data(), isgn.data(), &inverseNorm, &kase, isave);
        if (kase == 0)
            break;
        for (Index i = 0; i < n; ++i)
            w[size_t(i)] /= s[size_t(i)];
        const int columns = solution.empty() ? 2 : 1;
        solver.solve(w.data(), columns, out.blasThreads);
        for (Index i = 0; i < n; ++i)
            w[size_t(i)] /= s[size_t(i)];
        if (solution.empty())
            solution.assign(w.begin() + n, w.end());
    }
    const double norm = scaledNorm(n, colPtr, rows, values, s);
    out.rcond = norm > 0.0 && inverseNorm > 0.0 ? 1.0 / (norm * inverseNorm) : 0.0;
    // SuperLU's working precision, below which it reports the system singular.
    out.result = out.rcond >= 0.5 * std::numeric_limits<double>::epsilon() ? Solved : IllConditioned;
    if (out.result == Solved) {
        std::copy(solution.begin(), solution.end(), x);
        out.solveSeconds = std::chrono::duration<double>(Clock::now() - factorised).count();
    }
    // The factor kept for the same matrix, the analysis for its pattern.
    Kept& k = *kept;
    k.matrix = matrix;
    k.scale = std::move(s);
    k.result = out.result;
    k.rcond = out.rcond;
    k.threads = out.blasThreads;
    k.subtrees = out.subtrees;
    k.workBytes = out.workBytes;
    k.numeric = true;
    k.account();
    _kept = std::move(kept);
    return out;
}
