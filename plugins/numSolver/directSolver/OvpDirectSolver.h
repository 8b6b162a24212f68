#pragma once
// The numeric solver "DirectSolver.ns": creates the global matrices (dense,
// or sparse in the layout mode of its options) and solves each system,
// sparse ones by CHOLMOD's Cholesky factorisation when symmetric and
// positive definite, else by SuperLU's LU, dense ones by LAPACK through
// Armadillo.
// Solves may run on any thread; the Cholesky or LU factor kept for the next
// solve of the same matrix is taken by one at a time, and one of the two is
// kept at a time.

#include "OvpCholmodSolver.h"
#include "OvpSuperLUSolver.h"

#include "model/OvNumSolver.h"
#include "solver/OvSparseMatrixOptions.h"

#include <QCoreApplication>

class OvpDirectSolver : public OvNumSolver
{
    Q_DECLARE_TR_FUNCTIONS(OvpDirectSolver)

public:
    // simulationData may be null: the options then take no simulation defaults.
    OvpDirectSolver(OvSimulationData* simulationData, const QString& id, const QString& description,
                    const OvLogCategory& logger);

    const char* pluginName() const override { return "DirectSolver"; }
    const char* pluginType() const override { return "ns"; }
    bool loadPrivateData(LuaTable& table) override;
    void printParameters(const OvLogCategory& logger) override;
    OvSolverMatrix* newMatrix(int nlin, int ncol, const OvSolverMatrix* layoutSource, int numThreads) override;
    using OvNumSolver::solve;
    // False, with x unchanged, when the matrix is of another kind, the sizes
    // do not fit or no solution was found (singular systems included).
    bool solve(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x) override;
    // Sparse LU's solution of a system singular to working precision too;
    // the dense mode solves as solve does.
    bool solveIllConditioned(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x) override;
    // A next matrix that differs gives back the factor (the
    // Cholesky analysis stays for the same pattern); a next assembly that
    // would not fit beside what the process keeps, the oldest kept factors
    // of the process until it does; solves done, all.
    void releaseKept(KeptRelease what) override;
    quint64 keptBytes() const override;
    // The files the memory rule reads (empty: the real ones), for tests.
    void setMemoryReader(const OvAvailableMemory::Reader& memory);

    // Bytes an assembly takes beside what is kept, a stored entry of its
    // system: the values and indices of the matrix and the sparse build's
    // adds (a hex8 stiffness adds each entry two to three times); measured,
    // the cube of 45,000 equations took 273 MB for 3.4 million entries.
    static constexpr double assemblyBytesPerEntry = 80.0;

    bool sparse() const { return _sparse; }
    const OvSparseMatrixOptions& options() const { return _options; }
    OvpSuperLUSolver::Ordering ordering() const { return _ordering; }
    const OvpCholmodSolver& cholesky() const { return _cholesky; }
    const OvpSuperLUSolver& lu() const { return _lu; }

private:
    bool solveCaught(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x, bool illConditioned);
    bool solveSparse(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x, bool illConditioned);
    bool solveDense(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x) const;
    bool refuse(const QString& what) const;
    void makeRoomForAssembly();

    bool _sparse = true;
    OvSparseMatrixOptions _options;
    OvpSuperLUSolver::Ordering _ordering = OvpSuperLUSolver::Automatic;
    OvpCholmodSolver _cholesky;
    OvpSuperLUSolver _lu;
    OvAvailableMemory::Reader _memory;
};
