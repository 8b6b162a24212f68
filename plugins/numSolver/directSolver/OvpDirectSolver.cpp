#include "OvpDirectSolver.h"

#include "OvpArmadilloMatrix.h"
#include "OvpDenseMatrix.h"

#include "log/OvLogIdenter.h"
#include "solver/OvArmadilloSparseSolverMatrix.h"

#include <luakit/LuaTable.h>

#include <QLocale>

#include <exception>
#include <vector>

namespace {

OvSparseMatrixOptions initialOptions(const OvSimulationData* simulationData)
{
    return simulationData ? OvSparseMatrixOptions(simulationData, armadilloMatrix)
                          : OvSparseMatrixOptions(armadilloMatrix);
}

// SuperLU takes 32-bit indices.
constexpr arma::uword maxSparseEntries = 2147483647;

// The first equation whose row or column holds no non-zero value, -1 when
// there is none. SuperLU's pivoting can read out of bounds on such a system
// (a dof that no element stiffens) instead of reporting it singular.
long emptyEquation(const arma::SpMat<double>& M)
{
    std::vector<char> row(M.n_rows, 0), column(M.n_cols, 0);
    for (arma::uword c = 0; c < M.n_cols; ++c)
        for (arma::uword p = M.col_ptrs[c]; p < M.col_ptrs[c + 1]; ++p)
            if (M.values[p] != 0.0) {
                row[M.row_indices[p]] = 1;
                column[c] = 1;
            }
    for (arma::uword k = 0; k < M.n_rows; ++k)
        if (!row[k] || !column[k])
            return long(k);
    return -1;
}

}  // namespace

OvpDirectSolver::OvpDirectSolver(OvSimulationData* simulationData, const QString& id, const QString& description,
                                 const OvLogCategory& logger)
    : OvNumSolver(simulationData, id, description, logger), _options(initialOptions(simulationData))
{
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
}

OvSolverMatrix* OvpDirectSolver::newMatrix(int nlin, int ncol, const OvSolverMatrix* layoutSource, int numThreads)
{
    // A matrix too large for the memory gives null, which callers report.
    try {
        if (!_sparse)
            return new OvpDenseMatrix(nlin, ncol, _options);
        OvSparseMatrixOptions options = _options;
        options.setNumThreads(numThreads);
        if (options.mode() == armadilloMatrix)
            return new OvArmadilloSparseSolverMatrix(nlin, ncol, options);
        const auto* source = dynamic_cast<const OvpArmadilloMatrix*>(layoutSource);
        if (layoutSource && !source)
            OV_LOG(logger(), ErrorLevel,
                   tr("DirectSolver::newMatrix called with a matrix of unknown type. Matrix layout will NOT be "
                      "shared."));
        return new OvpArmadilloMatrix(nlin, source, options);
    } catch (const std::exception& e) {
        refuse(QString::fromLocal8Bit(e.what()));
        return nullptr;
    }
}

bool OvpDirectSolver::solve(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x)
{
    // Callers test the result; nothing of Armadillo's or the allocator's
    // errors may leave here.
    try {
        return _sparse ? solveSparse(A, rhs, x) : solveDense(A, rhs, x);
    } catch (const std::exception& e) {
        return refuse(QString::fromLocal8Bit(e.what()));
    }
}

bool OvpDirectSolver::solveSparse(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x) const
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
    if (rhs.n_elem != arma::uword(A->nlin()))
        return refuse(tr("The right-hand side has %1 entries for %2 equations.").arg(rhs.n_elem).arg(A->nlin()));
    if (own && own->armadilloMatrix().n_nonzero > maxSparseEntries) {
        OV_LOG(logger(), ErrorLevel,
               tr("DirectSolver: The system is too large for the sparse solver (%1 equations, %2 entries).")
                   .arg(A->nlin())
                   .arg(own->armadilloMatrix().n_nonzero));
        return false;
    }

    arma::superlu_opts opts;
    opts.allow_ugly = false;
    opts.equilibrate = true;
    opts.symmetric = A->symmetric();
    opts.pivot_thresh = 1.0;
    opts.permutation = arma::superlu_opts::COLAMD;
    opts.refine = arma::superlu_opts::REF_NONE;
    arma::SpMat<double> copy;
    if (!own)
        copy = compressed->armadilloCopy();
    const arma::SpMat<double>& M = own ? own->armadilloMatrix() : copy;
    const long empty = emptyEquation(M);
    if (empty >= 0)
        return refuse(tr("Equation %1 has no stiffness: the system is singular.").arg(empty + 1));
    arma::Col<double> solution;
    const bool ok = arma::spsolve(solution, M, rhs, "superlu", opts);
    if (ok)
        x = std::move(solution);
    return ok;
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
    // one fails; rectangular ones are least-squares problems.
    arma::Col<double> solution;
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
