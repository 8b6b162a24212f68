#pragma once
// Base of numerical solvers: they create the global matrices the assembler
// fills and solve the assembled systems.

#include "plugin/OvPluginObject.h"

#include <armadillo>

class OvSolverMatrix;

class OvNumSolver : public OvPluginObject
{
public:
    OvNumSolver(OvSimulationData* simulationData, const QString& id, const QString& description,
                const OvLogCategory& logger);
    OvNumSolver(const OvNumSolver&) = default;

    const char* pluginCategory() const override { return "NumericSolver"; }
    void printParameters(const OvLogCategory& logger) override;

    // A new nlin x ncol matrix owned by the caller, or null. It shares the
    // sparse layout of layoutSource when that is a matrix of the same
    // implementation (layoutSource may be null). numThreads -1 means the
    // solver's default.
    virtual OvSolverMatrix* newMatrix(int nlin, int ncol, const OvSolverMatrix* layoutSource,
                                      int numThreads) = 0;
    // Solves A x = rhs into x; false when no solution was found.
    virtual bool solve(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x) = 0;
    // As solve, and where the factorisation runs to its end with only its
    // condition estimate below rounding, gives that solution too: for a
    // caller that judges it (a Newton iteration's residual test). A solver
    // that tells no such system apart refuses it as solve does.
    virtual bool solveIllConditioned(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x)
    {
        return solve(A, rhs, x);
    }

    // What the owner of the solves knows of the next: its matrix will
    // differ (a full Newton iteration's next tangent of a state-dependent
    // stiffness), it is assembled next and may be the same (a linear
    // system again), or there is none (the solves' owner is released).
    enum KeptRelease { NextMatrixDiffers, SolvesDone, NextAssembly };
    // What the solver keeps for the next solve and can no longer serve may
    // go: a factor where the next matrix differs (what serves another
    // matrix of the same pattern may stay), what would not fit beside the
    // next assembly (the process's oldest kept first), everything where the
    // solves are done. A solver that keeps nothing ignores it.
    virtual void releaseKept(KeptRelease) {}
    // Bytes kept between solves for the next (factors, analyses and the
    // copies of the matrix they are compared with).
    virtual quint64 keptBytes() const { return 0; }
    // For callers that pass a trailing flag; the flag is ignored.
    bool solve(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x, bool)
    {
        return solve(A, rhs, x);
    }
};
