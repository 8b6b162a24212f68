// Step costs of the transient and nonlinear solvers on a bar of bar2
// elements: an implicit linear transient step against one assembly plus one
// solve, an RK4 step (four solves), and a Newton load step of the
// nonlinear-conductivity model in either nonlinear solver. ORVA_BENCH_FEM_DOFS sets the dof count
// (default 10^5; 10^4 for the Newton steps).

#include "OvpFemTestSupport.h"
#include "OvpNonlinearTestPhysics.h"
#include "OvpNonlinearTestRig.h"
#include "OvpTransientTestPhysics.h"

#include "model/OvSolutionData.h"
#include "nonlinear/OvpFemNLSolver.h"
#include "nonlinear/OvpFemNonLinearSolver.h"
#include "thread/OvThreadManager.h"
#include "transient/OvpFemTransientSolver.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

int dofCount(int fallback)
{
    const char* v = std::getenv("ORVA_BENCH_FEM_DOFS");
    return v ? std::max(3, std::atoi(v)) : fallback;
}

// Tridiagonal systems of a bar solved in linear time from the matrix entries.
class TridiagonalSolver : public DenseTestSolver
{
public:
    using DenseTestSolver::DenseTestSolver;
    bool solve(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x) override
    {
        const int n = A->nlin();
        arma::vec c(n), d(n);
        x.set_size(n);
        double b = A->at(0, 0);
        c(0) = n > 1 ? A->at(0, 1) / b : 0.0;
        d(0) = rhs(0) / b;
        for (int i = 1; i < n; ++i) {
            const double a = A->at(i, i - 1);
            b = A->at(i, i) - a * c(i - 1);
            c(i) = i + 1 < n ? A->at(i, i + 1) / b : 0.0;
            d(i) = (rhs(i) - a * d(i - 1)) / b;
        }
        x(n - 1) = d(n - 1);
        for (int i = n - 2; i >= 0; --i)
            x(i) = d(i) - c(i) * x(i + 1);
        return true;
    }
};

struct Rig : BarRig
{
    explicit Rig(int n) : base(makeBarMesh(n, 1.0)) {}
    TridiagonalSolver numSolver{&_sim};
    const int base;
};

void transientStep(benchmark::State& state, int method)
{
    const int n = dofCount(100000);
    Rig rig(n);
    rig.setPhysics(new OvpTransientTestPhysics(rig.sim(), "heat", rig.mesh(), rig.base, 1.0, 1.0, 1.0))->fixed = {
        {0, 0.0}, {n, 0.0}};
    OvpFemSolverOptions o;
    o.numThreads = 0;
    o.linearTransientMethod = method;
    OvpFemTransientSolver solver(rig.mesh(), rig.sim(), rig.list(), &rig.numSolver, true, o, solverLogger());
    if (!solver.init()) {
        state.SkipWithError("init failed");
        return;
    }
    const double dt = method == 0 ? 1e-3 : 0.5 / (12.0 * n * n);
    double norm = 0.0;
    int iteration = 0;
    for (auto _ : state) {
        // Arg 1: one assembly and one solve by hand, the reference cost.
        if (state.range(0) == 1) {
            solver.transientLinearResidual(dt, &norm, nullptr, nullptr);
            arma::vec x;
            rig.numSolver.solve(solver.matrixSet().globalMatrixFromIndex(0),
                                solver.vectorSet().globalVectorFromIndex(0), x);
            benchmark::DoNotOptimize(x.memptr());
        } else if (!solver.transientLinearStep(dt, ++iteration, false)) {
            state.SkipWithError("step failed");
            return;
        }
    }
}

void BM_ImplicitTransientStep(benchmark::State& state)
{
    transientStep(state, 0);
}
BENCHMARK(BM_ImplicitTransientStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RungeKutta4Step(benchmark::State& state)
{
    transientStep(state, 2);
}
BENCHMARK(BM_RungeKutta4Step)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_NewtonLoadStep(benchmark::State& state)
{
    const int n = dofCount(10000);
    Rig rig(n);
    rig.setPhysics(new OvpNonlinearTestPhysics(rig.sim(), "heat", rig.mesh(), rig.base,
                                               OvpNonlinearTestPhysics::Conductivity, 1.0, 1.0, 8.0))
        ->fixed = {{0, 0.0}, {n, 0.0}};
    OvpFemSolverOptions o;
    o.numThreads = 0;
    o.incrementsStrategy = o.iterationsStrategy = 0;
    // The residual of 10^4 dofs stalls near 1e-9 of Fe in round-off.
    o.tolerance = {1e-7};
    o.loadMax = 1e9;
    o.loadPredictorIncrement = o.loadMaxIncrement = 0.01;
    // Arg 0: the first nonlinear solver, 1: the second.
    OvpFemNLSolver first(rig.mesh(), rig.sim(), rig.list(), &rig.numSolver, o, solverLogger());
    OvpFemNonLinearSolver second(rig.mesh(), rig.sim(), rig.list(), &rig.numSolver, o, solverLogger());
    const bool useSecond = state.range(0) == 1;
    if (!(useSecond ? second.init() : first.init())) {
        state.SkipWithError("init failed");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        double load = 0.0;
        bool converged = false;
        ++step;
        if (!(useSecond ? second.step(step, &load, &converged, nullptr, nullptr, false)
                        : first.runStep(step, &load, &converged, nullptr, nullptr, false))) {
            state.SkipWithError("step failed");
            return;
        }
    }
}
BENCHMARK(BM_NewtonLoadStep)->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
