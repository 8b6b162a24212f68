#include "OvpSuperLUSolver.h"

#include "OvpMatrixDigest.h"

#include "solver/OvKeptMemory.h"

#include <metis.h>
#include <superlu/slu_ddefs.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Compressed columns with SuperLU's int indices.
struct Columns {
    std::vector<int> ptr, ind;
    std::vector<double> val;
};

Columns convert(int n, const unsigned long long* colPtr, const unsigned long long* rows, const double* values)
{
    Columns c;
    const unsigned long long stored = colPtr[n] - colPtr[0];
    c.ptr.resize(size_t(n) + 1);
    c.ind.reserve(stored);
    c.val.reserve(stored);
    c.ptr[0] = 0;
    for (int j = 0; j < n; ++j) {
        for (unsigned long long p = colPtr[j]; p < colPtr[j + 1]; ++p)
            if (values[p] != 0.0) {
                c.ind.push_back(int(rows[p]));
                c.val.push_back(values[p]);
            }
        c.ptr[size_t(j) + 1] = int(c.ind.size());
    }
    return c;
}

// The pattern of A^T, its rows (A's columns) ascending.
void transpose(int n, const Columns& a, std::vector<int>& ptr, std::vector<int>& ind)
{
    ptr.assign(size_t(n) + 1, 0);
    for (int r : a.ind)
        ++ptr[size_t(r) + 1];
    for (int i = 0; i < n; ++i)
        ptr[size_t(i) + 1] += ptr[size_t(i)];
    ind.resize(a.ind.size());
    std::vector<int> next(ptr.begin(), ptr.end() - 1);
    for (int j = 0; j < n; ++j)
        for (int p = a.ptr[size_t(j)]; p < a.ptr[size_t(j) + 1]; ++p)
            ind[size_t(next[size_t(a.ind[size_t(p)])]++)] = j;
}

// A nearly symmetric structure, where A + A^T is not much larger than A: at
// most one off-diagonal entry in twenty without its transposed partner. An
// assembled stiffness has a few (entries that cancelled to zero on one side
// only: 1.6 % on a cube of hex8 cells).
bool symmetricStructure(int n, const Columns& a, const std::vector<int>& tptr, const std::vector<int>& tind)
{
    std::vector<int> mark(static_cast<size_t>(n), -1);
    long long offDiagonal = 0, matched = 0;
    for (int j = 0; j < n; ++j) {
        for (int p = a.ptr[size_t(j)]; p < a.ptr[size_t(j) + 1]; ++p)
            if (a.ind[size_t(p)] != j) {
                mark[size_t(a.ind[size_t(p)])] = j;
                ++offDiagonal;
            }
        for (int p = tptr[size_t(j)]; p < tptr[size_t(j) + 1]; ++p)
            if (tind[size_t(p)] != j && mark[size_t(tind[size_t(p)])] == j)
                ++matched;
    }
    return 20 * (offDiagonal - matched) <= offDiagonal;
}

// METIS's nested dissection of the graph of A + A^T (no self loops) as
// SuperLU's perm_c (perm_c[i]: the position of column i); false when METIS
// refuses the graph.
bool nestedDissection(int n, const Columns& a, const std::vector<int>& tptr, const std::vector<int>& tind,
                      std::vector<int>& permC)
{
    std::vector<idx_t> xadj(size_t(n) + 1, 0), adjncy;
    adjncy.reserve(a.ind.size() + tind.size());
    std::vector<int> mark(size_t(n), -1);
    auto add = [&](const std::vector<int>& ptr, const std::vector<int>& ind, int j) {
        for (int p = ptr[size_t(j)]; p < ptr[size_t(j) + 1]; ++p) {
            const int r = ind[size_t(p)];
            if (mark[size_t(r)] != j) {
                mark[size_t(r)] = j;
                adjncy.push_back(idx_t(r));
            }
        }
    };
    for (int j = 0; j < n; ++j) {
        mark[size_t(j)] = j;
        add(a.ptr, a.ind, j);
        add(tptr, tind, j);
        xadj[size_t(j) + 1] = idx_t(adjncy.size());
    }
    idx_t options[METIS_NOPTIONS];
    METIS_SetDefaultOptions(options);
    options[METIS_OPTION_NUMBERING] = 0;
    idx_t nvtxs = n;
    std::vector<idx_t> perm(static_cast<size_t>(n)), iperm(static_cast<size_t>(n));
    if (METIS_NodeND(&nvtxs, xadj.data(), adjncy.empty() ? nullptr : adjncy.data(), nullptr, options, perm.data(),
                     iperm.data()) != METIS_OK)
        return false;
    permC.assign(iperm.begin(), iperm.end());
    return true;
}

}  // namespace

// What a solved system leaves for the next: the factor and what the solve
// of it reads (the permutations and the equilibration), with the digest of
// the stored pattern and values it was made of and the settings. "Same
// matrix" is the same digest, the values bit for bit, as the Cholesky path
// recognises it (the matrices have several write paths and no common
// counter).
struct OvpSuperLUSolver::Kept {
    OvpMatrixDigest matrix;
    Settings settings;
    Outcome outcome;
    std::vector<int> permC, permR;
    std::vector<double> R, C;
    char equed = 'N';
    SuperMatrix L{}, U{};
    // Given back on another solver's word, the process's oldest first,
    // where an allocation would not fit beside it.
    OvKeptMemory memory;

    explicit Kept(OvpSuperLUSolver* owner) : memory([owner] { return owner->giveBack(); }) {}
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
    ~Kept() { destroyFactor(L, U); }

    static void destroyFactor(SuperMatrix& l, SuperMatrix& u)
    {
        if (l.Store)
            Destroy_SuperNode_Matrix(&l);
        if (u.Store)
            Destroy_CompCol_Matrix(&u);
        l.Store = u.Store = nullptr;
    }

    bool same(const OvpMatrixDigest& m, const Settings& s) const
    {
        return s.ordering == settings.ordering && s.symmetricMode == settings.symmetricMode &&
               std::memcmp(&s.pivotThreshold, &settings.pivotThreshold, sizeof(double)) == 0 && m == matrix;
    }

    // dgssvx's solve of its factor, without refinement: b scaled by R, the
    // triangular solves, x scaled by C; the same arithmetic, so the same
    // bits as the solve that factorised. False where dgstrs refuses.
    bool solve(int n, const double* rhs, double* x)
    {
        const bool rowScaled = equed == 'R' || equed == 'B', columnScaled = equed == 'C' || equed == 'B';
        std::copy(rhs, rhs + n, x);
        if (rowScaled)
            for (int i = 0; i < n; ++i)
                x[i] *= R[size_t(i)];
        SuperMatrix X{};
        dCreate_Dense_Matrix(&X, n, 1, x, n, SLU_DN, SLU_D, SLU_GE);
        SuperLUStat_t stat;
        StatInit(&stat);
        int info = 0;
        dgstrs(NOTRANS, &L, &U, permC.data(), permR.data(), &X, &stat, &info);
        Destroy_SuperMatrix_Store(&X);
        StatFree(&stat);
        if (info != 0)
            return false;
        if (columnScaled)
            for (int i = 0; i < n; ++i)
                x[i] *= C[size_t(i)];
        return true;
    }
};

OvpSuperLUSolver::OvpSuperLUSolver() = default;
// Under the lock: another solver may be asking for the factor meanwhile.
OvpSuperLUSolver::~OvpSuperLUSolver()
{
    release();
}

OvpSuperLUSolver::Outcome OvpSuperLUSolver::solve(int n, const unsigned long long* colPtr,
                                                  const unsigned long long* rows, const double* values,
                                                  const double* rhs, double* x, const Settings& settings,
                                                  bool keptOnly)
{
    Outcome out;
    if (n <= 0)
        return out;
    const std::lock_guard<std::mutex> lock(_mutex);
    // Read for the kept factor's comparison, or else for keeping the factor.
    if (!_kept && keptOnly)
        return out;
    const OvpMatrixDigest matrix(n, colPtr, rows, values);
    if (_kept && _kept->same(matrix, settings)) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        if (_kept->solve(n, rhs, x)) {
            out = _kept->outcome;
            out.kept = true;
            out.keptSolveSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            return out;
        }
    }
    // Given back before another factorisation.
    _kept.reset();
    if (keptOnly)
        return out;

    Columns a = convert(n, colPtr, rows, values);
    std::vector<int> permC(static_cast<size_t>(n)), permR(static_cast<size_t>(n)), etree(static_cast<size_t>(n));
    std::vector<double> R(static_cast<size_t>(n)), C(static_cast<size_t>(n));
    char equed[1] = {'N'};
    SuperMatrix L{}, U{};
    mem_usage_t memUsage{};
    // Out of memory once: what other solvers keep goes, and the system is
    // factorised again (dgssvx scales its copy of the values, so from a new
    // one), so that a kept factor never makes a factorisation fail.
    for (bool retried = false;; retried = true) {
        out.ordering = settings.ordering == Automatic ? NestedDissection : settings.ordering;
        if (out.ordering == NestedDissection || out.ordering == MinimumDegree) {
            std::vector<int> tptr, tind;
            transpose(n, a, tptr, tind);
            if (settings.ordering == Automatic && !symmetricStructure(n, a, tptr, tind))
                out.ordering = Colamd;
            else if (out.ordering == NestedDissection && !nestedDissection(n, a, tptr, tind, permC))
                out.ordering = MinimumDegree;
        }

        superlu_options_t options;
        set_default_options(&options);
        options.Equil = YES;
        options.ColPerm = out.ordering == Colamd ? COLAMD : MY_PERMC;
        options.DiagPivotThresh = settings.pivotThreshold;
        options.IterRefine = NOREFINE;
        options.SymmetricMode = settings.symmetricMode ? YES : NO;
        options.ConditionNumber = YES;
        options.PrintStat = NO;
        std::vector<double> b(rhs, rhs + n);
        SuperMatrix A{}, B{}, X{};
        dCreate_CompCol_Matrix(&A, n, n, int(a.ind.size()), a.val.data(), a.ind.data(), a.ptr.data(), SLU_NC, SLU_D,
                               SLU_GE);
        if (out.ordering == MinimumDegree)
            get_perm_c(2, &A, permC.data());  // minimum degree on A^T + A
        dCreate_Dense_Matrix(&B, n, 1, b.data(), n, SLU_DN, SLU_D, SLU_GE);
        dCreate_Dense_Matrix(&X, n, 1, x, n, SLU_DN, SLU_D, SLU_GE);
        double rpg = 0.0, ferr = 0.0, berr = 0.0;
        GlobalLU_t glu{};
        SuperLUStat_t stat;
        StatInit(&stat);
        dgssvx(&options, &A, permC.data(), permR.data(), etree.data(), equed, R.data(), C.data(), &L, &U, nullptr, 0,
               &B, &X, &rpg, &out.rcond, &ferr, &berr, &glu, &memUsage, &stat, &out.info);
        Destroy_SuperMatrix_Store(&A);
        Destroy_SuperMatrix_Store(&B);
        Destroy_SuperMatrix_Store(&X);
        StatFree(&stat);
        if (out.info <= n + 1 || retried || OvKeptMemory::releaseOldest([](quint64) { return false; }) == 0)
            break;
        a = convert(n, colPtr, rows, values);
    }
    // The factors exist whenever the factorisation ran to its end, a zero
    // pivot included.
    if (out.info < 0 || out.info > n + 1)
        return out;
    out.factorised = true;
    if (L.Store && U.Store)
        out.factorEntries = static_cast<SCformat*>(L.Store)->nnz + static_cast<NCformat*>(U.Store)->nnz - n;
    if ((out.info != 0 && out.info != n + 1) || !L.Store || !U.Store) {
        Kept::destroyFactor(L, U);
        return out;
    }
    // Kept for the same matrix; one singular to working precision only
    // too, whose solution a caller that judges it asks for next (refused
    // again without a second factorisation otherwise).
    a = Columns();
    std::unique_ptr<Kept> kept(new (std::nothrow) Kept(this));
    if (!kept) {
        Kept::destroyFactor(L, U);
        return out;
    }
    kept->L = L;
    kept->U = U;
    kept->matrix = matrix;
    kept->settings = settings;
    kept->outcome = out;
    kept->outcome.factorised = false;
    kept->permC = std::move(permC);
    kept->permR = std::move(permR);
    kept->R = std::move(R);
    kept->C = std::move(C);
    kept->equed = equed[0];
    // The factor as SuperLU counts it, and the vectors beside it.
    kept->memory.set(quint64(memUsage.for_lu) + 8 * quint64(kept->R.size() + kept->C.size()) +
                     4 * quint64(kept->permC.size() + kept->permR.size()));
    _kept = std::move(kept);
    return out;
}

bool OvpSuperLUSolver::giveBack()
{
    const std::unique_lock<std::mutex> lock(_mutex, std::try_to_lock);
    if (lock.owns_lock())
        _kept.reset();
    return lock.owns_lock();
}

void OvpSuperLUSolver::release()
{
    const std::lock_guard<std::mutex> lock(_mutex);
    _kept.reset();
}

quint64 OvpSuperLUSolver::keptEntries() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _kept ? _kept->matrix.entries() : 0;
}

quint64 OvpSuperLUSolver::keptBytes() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _kept ? _kept->memory.bytes() : 0;
}
