#include "OvpDirectSolver.h"

#include "OvpArmadilloMatrix.h"
#include "OvpBlasThreads.h"
#include "OvpCholmodSolver.h"
#include "OvpDenseMatrix.h"
#include "OvpSuperLUSolver.h"

#include "log/OvLogIdenter.h"
#include "solver/OvArmadilloSparseSolverMatrix.h"
#include "solver/OvKeptMemory.h"

#include <luakit/LuaTable.h>

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <new>
#include <utility>
#include <vector>

namespace {

// The names of the "ordering" key, in the order of OvpSuperLUSolver::Ordering.
const char* const orderingNames[] = {"automatic", "colamd", "nestedDissection", "minimumDegree"};

// Why a symmetric system went to LU, in the order of OvpCholmodSolver::Result.
const char* const choleskyRefusals[] = {"solved", "values not symmetric", "not positive definite",
                                        "ill-conditioned", "CHOLMOD failed"};

OvSparseMatrixOptions initialOptions(const OvSimulationData* simulationData)
{
    return simulationData ? OvSparseMatrixOptions(simulationData, armadilloMatrix)
                          : OvSparseMatrixOptions(armadilloMatrix);
}

// SuperLU takes 32-bit indices.
constexpr arma::uword maxSparseEntries = 2147483647;

// The stored entries of the last sparse system solved in the process: the
// size of a next assembly where a solver has none of its own.
std::atomic<quint64> lastSystemEntries{0};

// The first stored entry that is not finite, as (row, column); (-1, -1) where none is.
std::pair<long, long> nonFiniteEntry(int n, const quint64* colPtr, const quint64* rows, const double* values)
{
    for (int c = 0; c < n; ++c)
        for (quint64 p = colPtr[c]; p < colPtr[c + 1]; ++p)
            if (!std::isfinite(values[p]))
                return {long(rows[p]), long(c)};
    return {-1, -1};
}

// The first equation whose row or column holds no non-zero value, -1 when
// there is none. SuperLU's pivoting can read out of bounds on such a system
// (a dof that no element stiffens) instead of reporting it singular.
long emptyEquation(int n, const quint64* colPtr, const quint64* rows, const double* values)
{
    std::vector<char> row(size_t(n), 0), column(size_t(n), 0);
    for (int c = 0; c < n; ++c)
        for (quint64 p = colPtr[c]; p < colPtr[c + 1]; ++p)
            if (values[p] != 0.0) {
                row[rows[p]] = 1;
                column[size_t(c)] = 1;
            }
    for (int k = 0; k < n; ++k)
        if (!row[size_t(k)] || !column[size_t(k)])
            return long(k);
    return -1;
}

}  // namespace

OvpDirectSolver::OvpDirectSolver(OvSimulationData* simulationData, const QString& id, const QString& description,
                                 const OvLogCategory& logger)
    : OvNumSolver(simulationData, id, description, logger), _options(initialOptions(simulationData))
{
    OvpBlasThreads::useCallingThread();
}

bool OvpDirectSolver::loadPrivateData(LuaTable& table)
{
    LuaStackBalancer balancer(table.env());
    // Lua's truth: only false turns sparse mode off (nil keeps it).
    const QVariant sparse = table.getField("sparse");
    if (sparse.isValid())
        _sparse = sparse.type() != QVariant::Bool || sparse.toBool();
    if (!_sparse)
        return true;
    QString errors;
    const QVariant ordering = table.getField("ordering");
    if (ordering.isValid()) {
        const QString name = ordering.toString();
        int k = 0;
        while (k < 4 && name.compare(QLatin1String(orderingNames[k]), Qt::CaseInsensitive) != 0)
            ++k;
        if (k < 4)
            _ordering = OvpSuperLUSolver::Ordering(k);
        else
            OV_LOG(logger(), WarningLevel,
                   tr("DirectSolver: Unknown value for the 'ordering' field. The automatic ordering will be used."));
    }
    if (!_options.loadUserDefinitions(table, errors))
        for (const QString& line : errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            OV_LOG(logger(), WarningLevel, tr("DirectSolver: %1.").arg(line));
    return true;
}

void OvpDirectSolver::printParameters(const OvLogCategory& logger)
{
    OvNumSolver::printParameters(logger);
    if (!logger.isEnabled(InfoLevel))
        return;
    OvLogIdenter indent;
    logger.log(InfoLevel, tr("Use sparse matrices : %1").arg(int(_sparse)));
    if (!_sparse)
        return;
    logger.log(InfoLevel, tr("Matrix mode         : %1").arg(QLatin1String(_options.modeStr())));
    if (_options.reserve() != 0)
        logger.log(InfoLevel, tr("Matrix reserve size : %1").arg(_options.reserve()));
    if (_options.resizeFactor() != 2.0)
        logger.log(InfoLevel, tr("Matrix resize factor: %1")
                                  .arg(QString::number(_options.resizeFactor(), 'g', QLocale::FloatingPointShortest)));
    if (_ordering != OvpSuperLUSolver::Automatic)
        logger.log(InfoLevel, tr("Column ordering     : %1").arg(QLatin1String(orderingNames[_ordering])));
}

OvSolverMatrix* OvpDirectSolver::newMatrix(int nlin, int ncol, const OvSolverMatrix* layoutSource, int numThreads)
{
    // A matrix too large for the memory gives null, which callers report;
    // what the process keeps goes first, so that no kept factor makes it
    // fail.
    for (bool retried = false;; retried = true) {
        try {
            if (!_sparse)
                return new OvpDenseMatrix(nlin, ncol, _options);
            OvSparseMatrixOptions options = _options;
            options.setNumThreads(numThreads);
            if (options.mode() == armadilloMatrix)
                return new OvArmadilloSparseSolverMatrix(nlin, ncol, options);
            const auto* source = dynamic_cast<const OvpArmadilloMatrix*>(layoutSource);
            if (layoutSource && !source && !retried)
                OV_LOG(logger(), ErrorLevel,
                       tr("DirectSolver::newMatrix called with a matrix of unknown type. Matrix layout will NOT be "
                          "shared."));
            return new OvpArmadilloMatrix(nlin, source, options);
        } catch (const std::bad_alloc& e) {
            if (retried || OvKeptMemory::releaseOldest([](quint64) { return false; }) == 0) {
                refuse(QString::fromLocal8Bit(e.what()));
                return nullptr;
            }
        } catch (const std::exception& e) {
            refuse(QString::fromLocal8Bit(e.what()));
            return nullptr;
        }
    }
}

bool OvpDirectSolver::solve(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x)
{
    return solveCaught(A, rhs, x, false);
}

bool OvpDirectSolver::solveIllConditioned(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x)
{
    return solveCaught(A, rhs, x, true);
}

bool OvpDirectSolver::solveCaught(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x,
                                  bool illConditioned)
{
    // Callers test the result; nothing of Armadillo's or the allocator's
    // errors may leave here.
    try {
        return _sparse ? solveSparse(A, rhs, x, illConditioned) : solveDense(A, rhs, x);
    } catch (const std::exception& e) {
        return refuse(QString::fromLocal8Bit(e.what()));
    }
}

bool OvpDirectSolver::solveSparse(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x,
                                  bool illConditioned)
{
    const bool armadilloMode = _options.mode() == armadilloMatrix;
    auto* own = armadilloMode ? dynamic_cast<OvArmadilloSparseSolverMatrix*>(A) : nullptr;
    auto* compressed = armadilloMode ? nullptr : dynamic_cast<OvpArmadilloMatrix*>(A);
    if (!own && !compressed) {
        OV_LOG(logger(), ErrorLevel, tr("DirectSolver::solve called with a matrix of unknown type. Can't continue."));
        return false;
    }
    if (A->nlin() != A->ncol())
        return refuse(tr("The sparse system of %1 rows and %2 columns is not square.").arg(A->nlin()).arg(A->ncol()));
    const int n = A->nlin();
    if (rhs.n_elem != arma::uword(n))
        return refuse(tr("The right-hand side has %1 entries for %2 equations.").arg(rhs.n_elem).arg(n));

    // The compressed columns where they are: the core's Armadillo matrix, or
    // the layout's arrays (no entries while the layout is not complete).
    const quint64 none[1] = {0};
    const quint64* colPtr = nullptr;
    const quint64* rows = none;
    const double* values = nullptr;
    std::vector<quint64> emptyColumns;
    if (own) {
        const arma::SpMat<double>& M = own->armadilloMatrix();
        M.sync();
        colPtr = M.col_ptrs;
        rows = M.row_indices;
        values = M.values;
    } else if (!compressed->layout()->empty() && compressed->values() && compressed->layout()->numLines() == n) {
        colPtr = compressed->layout()->linePtr();
        rows = compressed->layout()->indices();
        values = compressed->values();
    } else {
        emptyColumns.assign(size_t(n) + 1, 0);
        colPtr = emptyColumns.data();
    }
    const quint64 entries = colPtr[n];
    lastSystemEntries.store(entries, std::memory_order_relaxed);
    if (entries > maxSparseEntries) {
        OV_LOG(logger(), ErrorLevel,
               tr("DirectSolver: The system is too large for the sparse solver (%1 equations, %2 entries).")
                   .arg(n)
                   .arg(entries));
        return false;
    }
    // SuperLU takes a value that is not a number for a zero pivot.
    const std::pair<long, long> bad = nonFiniteEntry(n, colPtr, rows, values);
    if (bad.first >= 0)
        return refuse(tr("Equation %1 has an entry that is not finite (column %2): the system is not solved.")
                          .arg(bad.first + 1)
                          .arg(bad.second + 1));
    const long empty = emptyEquation(n, colPtr, rows, values);
    if (empty >= 0)
        return refuse(tr("Equation %1 has no stiffness: the system is singular.").arg(empty + 1));

    arma::Col<double> solution(static_cast<size_t>(n));
    OvpSuperLUSolver::Settings settings;
    settings.ordering = _ordering;
    settings.symmetricMode = A->symmetric();
    settings.pivotThreshold = 1.0;
    OvpSuperLUSolver::Outcome out;
    // A symmetric system goes first to the Cholesky factorisation, on BLAS
    // threads chosen by its size; whatever it refuses is solved by LU,
    // whose reports stand for both. The same matrix again, once refused,
    // takes LU's kept factor without asking Cholesky again; any other gives
    // LU's factor back before Cholesky's allocates.
    const bool choleskyFirst = A->symmetric() && _ordering == OvpSuperLUSolver::Automatic;
    if (choleskyFirst)
        out = _lu.solve(n, colPtr, rows, values, rhs.memptr(), solution.memptr(), settings, true);
    if (choleskyFirst && !out.kept) {
        const OvpCholmodSolver::Outcome cholesky =
            _cholesky.solve(n, colPtr, rows, values, rhs.memptr(), solution.memptr(), 0);
        if (cholesky.factorised)
            OV_LOG(logger(), TraceLevel,
                   tr("DirectSolver: Cholesky factorisation of %1 equations: %2 entries, %3 operations, %4 BLAS "
                      "threads, %7, %9 MB beside the factor; analysis %5, "
                      "factorisation %6 s, condition estimate and solve %8 s.")
                       .arg(n)
                       .arg(cholesky.factorEntries)
                       .arg(cholesky.flops, 0, 'g', 3)
                       .arg(cholesky.blasThreads)
                       .arg(cholesky.analysed ? tr("%1 s").arg(cholesky.analysisSeconds, 0, 'f', 3) : tr("kept"))
                       .arg(cholesky.factorSeconds, 0, 'f', 3)
                       .arg(cholesky.frontsInSequence
                                ? tr("%1 subtrees side by side, the tree in one thread's order").arg(cholesky.subtrees)
                                : tr("%1 subtrees side by side").arg(cholesky.subtrees))
                       .arg(cholesky.solveSeconds, 0, 'f', 3)
                       .arg(cholesky.workBytes / 1e6, 0, 'f', 0));
        else if (cholesky.result == OvpCholmodSolver::Solved)
            OV_LOG(logger(), TraceLevel,
                   tr("DirectSolver: Solve of %1 equations by the kept Cholesky factor: %2 s.")
                       .arg(n)
                       .arg(cholesky.solveSeconds, 0, 'f', 3));
        if (cholesky.result == OvpCholmodSolver::Solved) {
            x = std::move(solution);
            return true;
        }
        OV_LOG(logger(), TraceLevel,
               tr("DirectSolver: No Cholesky factorisation (%1); the system is solved by LU.")
                   .arg(QLatin1String(choleskyRefusals[cholesky.result])));
    }
    if (!out.kept) {
        // One factor at a time: a kept Cholesky factor goes before LU's
        // allocates (a refused system left none).
        _cholesky.release(true);
        out = _lu.solve(n, colPtr, rows, values, rhs.memptr(), solution.memptr(), settings);
    }
    if (out.kept)
        OV_LOG(logger(), TraceLevel,
               tr("DirectSolver: Solve of %1 equations by the kept LU factor: %2 s.")
                   .arg(n)
                   .arg(out.keptSolveSeconds, 0, 'f', 3));
    if (out.info == 0) {
        x = std::move(solution);
        return true;
    }
    if (out.info == n + 1 && illConditioned) {
        OV_LOG(logger(), TraceLevel,
               tr("DirectSolver: The system is singular to working precision (reciprocal condition number %1); "
                  "its solution is given for the caller to judge.")
                   .arg(out.rcond, 0, 'g', 3));
        x = std::move(solution);
        return true;
    }
    if (out.info > 0 && out.info <= n)
        return refuse(tr("The system is singular (a zero pivot at step %1 of %2 of the factorisation).")
                              .arg(out.info)
                              .arg(n));
    if (out.info == n + 1)
        return refuse(tr("The system is singular to working precision (reciprocal condition number %1).")
                          .arg(out.rcond, 0, 'g', 3));
    if (out.info > n + 1)
        return refuse(tr("The sparse factorisation ran out of memory after %1 bytes.").arg(qint64(out.info) - n));
    return refuse(tr("SuperLU refused its argument %1.").arg(-out.info));
}

void OvpDirectSolver::releaseKept(KeptRelease what)
{
    if (what == NextAssembly) {
        makeRoomForAssembly();
        return;
    }
    _cholesky.release(what == NextMatrixDiffers);
    _lu.release();
}

// The kept factor serves the next matrix where its values are the same; it
// stays through the assembly where that fits beside it: within 90 % of what
// the process may take now, and within 60 % of the most it may hold beside
// what is taken (under a limit of the process's own, its cgroup's or its
// address space's, all it takes of it; on the host, what is kept, as in the
// factorisation's rule: other processes' memory is no reason to give a
// factor back). Where it would not, the oldest kept factors of the process
// go first, this one's among them. The assembly is taken to be of this
// solver's kept system, else of the last system any solver of the process
// solved.
void OvpDirectSolver::makeRoomForAssembly()
{
    quint64 entries = std::max(_cholesky.keptEntries(), _lu.keptEntries());
    if (entries == 0)
        entries = lastSystemEntries.load(std::memory_order_relaxed);
    const double bytes = assemblyBytesPerEntry * double(entries);
    if (bytes == 0.0 || OvKeptMemory::releasable() == 0)
        return;
    const OvAvailableMemory memory = _memory ? OvAvailableMemory(_memory) : OvAvailableMemory();
    if (!memory.known())
        return;
    const double taken =
        memory.ownLimit() ? memory.total() - memory.available() : double(OvKeptMemory::total());
    OvKeptMemory::releaseOldest([&](quint64 released) {
        return bytes < 0.9 * (memory.available() + double(released)) &&
               taken - double(released) + bytes < 0.6 * memory.total();
    });
}

void OvpDirectSolver::setMemoryReader(const OvAvailableMemory::Reader& memory)
{
    _memory = memory;
    _cholesky.setMemoryReader(memory);
}

quint64 OvpDirectSolver::keptBytes() const
{
    return _cholesky.keptBytes() + _lu.keptBytes();
}

bool OvpDirectSolver::solveDense(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x) const
{
    auto* dense = dynamic_cast<OvpDenseMatrix*>(A);
    if (!dense) {
        OV_LOG(logger(), ErrorLevel,
               tr("OvpDirectSolver::solve called with a matrix of unknown type. Can't continue."));
        return false;
    }
    const arma::Mat<double>& M = dense->armadilloMatrix();
    if (rhs.n_elem != M.n_rows)
        return refuse(tr("The right-hand side has %1 entries for %2 equations.").arg(rhs.n_elem).arg(M.n_rows));
    // Square systems without the least-squares fallback, so that a singular
    // one fails; rectangular ones are least-squares problems. On one BLAS
    // thread: OpenBLAS's factorisations sum in another order on each thread
    // count, and the bits of a solution must not follow the worker threads.
    arma::Col<double> solution;
    const OvpBlasThreads threads(1);
    const bool ok = M.is_square() ? arma::solve(solution, M, rhs, arma::solve_opts::no_approx)
                                  : arma::solve(solution, M, rhs);
    if (ok)
        x = std::move(solution);
    return ok;
}

bool OvpDirectSolver::refuse(const QString& what) const
{
    OV_LOG(logger(), ErrorLevel, tr("DirectSolver: %1").arg(what));
    return false;
}
