#pragma once
// What the solver tests and benchmarks share: a mesh that finds state
// variables in a given simulation, a numerical solver that solves densely,
// and a hex8 block builder.

#include "OvTestMesh.h"
#include "OvpDiffusionTestPhysics.h"

#include "model/OvModelData.h"
#include "model/OvNumSolver.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "solver/OvArmadilloSparseSolverMatrix.h"
#include "solver/OvSparseMatrix.h"

inline const OvLogCategory& solverLogger()
{
    static OvLogCategory logger(QStringLiteral("plugin.FemRun"));
    return logger;
}

// Solves densely from the entries the matrix reports.
class DenseTestSolver : public OvNumSolver
{
public:
    explicit DenseTestSolver(OvSimulationData* sim) : OvNumSolver(sim, "dense", "test", solverLogger()) {}
    // The global matrices' storage.
    OvSparseMatrixLayoutMode mode = armadilloMatrix;
    const char* pluginName() const override { return "TestSolver"; }
    const char* pluginType() const override { return "dense"; }
    bool loadPrivateData(LuaTable&) override { return true; }
    OvSolverMatrix* newMatrix(int nlin, int ncol, const OvSolverMatrix* layout, int) override
    {
        if (mode == armadilloMatrix)
            return new OvArmadilloSparseSolverMatrix(nlin, ncol, OvSparseMatrixOptions(armadilloMatrix));
        return new OvSparseMatrix<int, 1>(nlin, dynamic_cast<const OvSparseMatrix<int, 1>*>(layout),
                                          OvSparseMatrixOptions(mode), false);
    }
    bool solve(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x) override
    {
        return dense(A, rhs, x, false);
    }
    bool solveIllConditioned(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x) override
    {
        return dense(A, rhs, x, true);
    }
    arma::mat lastMatrix;
    arma::vec lastRhs;
    arma::vec lastSolution;

private:
    bool dense(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x, bool illConditioned)
    {
        const int n = A->nlin();
        arma::mat D(n, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                D(i, j) = A->at(i, j);
        lastMatrix = D;
        lastRhs = rhs;
        // A singular system fails, as a direct solver's does, not solved in
        // the least squares; only an exactly singular one where asked for
        // an ill-conditioned system's solution (LU without its estimate).
        const bool ok = illConditioned ? arma::solve(x, D, rhs, arma::solve_opts::fast + arma::solve_opts::no_approx)
                                       : arma::solve(x, D, rhs, arma::solve_opts::no_approx);
        lastSolution = x;
        return ok;
    }
};

// The test mesh has no simulation data; state variables come from the
// test's own.
class SimMesh : public OvTestMesh
{
public:
    SimMesh(int dim, OvSimulationData* sim) : OvTestMesh(dim), _sim(sim) {}
    // The cells an update reports as added.
    QList<int> added;
    QList<int> addedCells() const override { return added; }
    void clearAddedCells() override {}
    OvValueAccessor* stateVarAccessorFromDof(int dof, const Unit& unit, OvStateVar** stateVar) const override
    {
        for (OvStateVar* sv : _sim->modelData()->stateVars())
            if (dof >= sv->baseDof() && dof < sv->baseDof() + sv->dim()) {
                *stateVar = sv;
                return nodeValueAccessor(sv->id(), unit, logger());
            }
        *stateVar = nullptr;
        return nullptr;
    }

private:
    OvSimulationData* _sim;
};


// An nx x ny x nz block of unit hex8 cells.
inline void addHexBlock(OvTestMesh* mesh, int nx, int ny, int nz)
{
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                mesh->addNode(i, j, k);
    auto n = [&](int i, int j, int k) { return i + (nx + 1) * (j + (ny + 1) * k); };
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                mesh->addCell(OV_HEX8, {n(i, j, k), n(i + 1, j, k), n(i + 1, j + 1, k), n(i, j + 1, k),
                                        n(i, j, k + 1), n(i + 1, j, k + 1), n(i + 1, j + 1, k + 1),
                                        n(i, j + 1, k + 1)});
}
