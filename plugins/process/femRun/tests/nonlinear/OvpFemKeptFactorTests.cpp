// What the nonlinear solvers tell the numerical solver of its kept factor:
// full Newton lets it go before each new tangent of a state-dependent
// stiffness is assembled and keeps it through the assembly of a linear one,
// modified Newton keeps the step's one factor through its iterations.

#include "OvpNonlinearTestRig.h"

#include "nonlinear/OvpFemNLSolver.h"
#include "nonlinear/OvpFemNonLinearSolver.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Keeps the matrix of its last solve as a direct solver keeps a factor: a
// solve of another matrix is a factorisation. Each release notes whether a
// matrix was kept and whether the caller's matrix still held it (no
// assembly since the solve).
class KeepingSolver : public DenseTestSolver
{
public:
    using DenseTestSolver::DenseTestSolver;
    bool solve(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x) override
    {
        const bool ok = DenseTestSolver::solve(A, rhs, x);
        if (_kept.n_elem == 0 || !equal(_kept, lastMatrix)) {
            ++factorisations;
            _kept = lastMatrix;
        }
        _from = A;
        return ok;
    }
    // A next assembly keeps the factor, as where it fits beside it.
    void releaseKept(KeptRelease what) override
    {
        const bool kept = _kept.n_elem > 0;
        releases.push_back({what, kept, kept && what != SolvesDone && equal(_kept, current())});
        if (what != NextAssembly)
            _kept.reset();
    }
    quint64 keptBytes() const override { return 8 * quint64(_kept.n_elem); }

    struct Release {
        KeptRelease what;
        bool factorKept, beforeAssembly;
    };
    std::vector<Release> releases;
    int factorisations = 0;

private:
    static bool equal(const arma::mat& a, const arma::mat& b)
    {
        return a.n_rows == b.n_rows && a.n_cols == b.n_cols && arma::all(arma::vectorise(a == b));
    }
    arma::mat current() const
    {
        arma::mat D(_kept.n_rows, _kept.n_cols);
        for (arma::uword i = 0; i < D.n_rows; ++i)
            for (arma::uword j = 0; j < D.n_cols; ++j)
                D(i, j) = _from->at(int(i), int(j));
        return D;
    }
    arma::mat _kept;
    OvSolverMatrix* _from = nullptr;
};

class KeptFactorTest : public ::testing::Test, public NonlinearRig
{
protected:
    // The conductivity bar of the closed-form tests in four load steps,
    // through either nonlinear solver; beta 0 is linear.
    template <class Solver>
    void runSteps(int mode, double beta = 1.0)
    {
        makeBar(8, 1.0, OvpNonlinearTestPhysics::Conductivity, 1.0, beta, 8.0);
        _physics->fixed = {{0, 0.0}, {8, 0.0}};
        OvpFemSolverOptions o = options(0, 0, mode);
        o.loadPredictorIncrement = o.loadMaxIncrement = 0.25;
        Solver solver(_mesh, &_sim, _list, &_solver, o, solverLogger());
        ASSERT_TRUE(solver.init());
        double load = 0.0;
        for (int n = 1; n <= 4; ++n) {
            const int before = _solver.factorisations;
            ASSERT_TRUE(step(solver, n, &load));
            factorisationsPerStep.push_back(_solver.factorisations - before);
        }
        EXPECT_NEAR(load, 1.0, 1e-12);
        // Kirchhoff's transform: T + beta T^2 / 2 = s x (L - x) / (2 k0), 1 at x = 0.5.
        const double exact = beta == 0.0 ? 1.0 : (std::sqrt(1.0 + 2.0 * beta) - 1.0) / beta;
        EXPECT_NEAR(nodeT(4), exact, 1e-9);
    }
    static bool step(OvpFemNLSolver& s, int n, double* load)
    {
        bool converged = false;
        return s.runStep(n, load, &converged, nullptr, nullptr, false) && converged;
    }
    static bool step(OvpFemNonLinearSolver& s, int n, double* load)
    {
        bool flag = false;
        return s.step(n, load, &flag, nullptr, nullptr, false);
    }

    KeepingSolver _solver{&_sim};
    std::vector<int> factorisationsPerStep;
};

}  // namespace

TEST_F(KeptFactorTest, FullNewtonLetsEachFactorGoBeforeTheNextTangentIsAssembled)
{
    auto expectReleasedBeforeEachAssembly = [&] {
        int kept = 0;
        for (const KeepingSolver::Release& r : _solver.releases) {
            EXPECT_EQ(r.what, OvNumSolver::NextMatrixDiffers);
            if (r.factorKept) {
                ++kept;
                EXPECT_TRUE(r.beforeAssembly);
            }
        }
        // Every tangent after the first of the run found the last one's
        // factor still kept, and a converged step's last tangent is never
        // factorised.
        EXPECT_GE(kept, _solver.factorisations - 1);
        EXPECT_GT(kept, 4);
    };
    runSteps<OvpFemNonLinearSolver>(0);
    expectReleasedBeforeEachAssembly();
    clearModel();
    _solver.releases.clear();
    _solver.factorisations = 0;
    runSteps<OvpFemNLSolver>(0);
    expectReleasedBeforeEachAssembly();
}

TEST_F(KeptFactorTest, ModifiedNewtonKeepsTheFactorOfItsStep)
{
    runSteps<OvpFemNonLinearSolver>(1);
    EXPECT_TRUE(_solver.releases.empty());
    EXPECT_EQ(factorisationsPerStep, std::vector<int>(4, 1));
}

TEST_F(KeptFactorTest, FullNewtonKeepsTheFactorOfALinearStiffnessThroughTheAssembly)
{
    auto expectOneFactorisation = [&] {
        EXPECT_EQ(_solver.factorisations, 1);
        ASSERT_FALSE(_solver.releases.empty());
        for (const KeepingSolver::Release& r : _solver.releases) {
            EXPECT_EQ(r.what, OvNumSolver::NextAssembly);
            // Only a first tangent of the run may find nothing kept yet.
            EXPECT_TRUE(r.factorKept || &r == &_solver.releases.front());
        }
    };
    runSteps<OvpFemNonLinearSolver>(0, 0.0);
    expectOneFactorisation();
    clearModel();
    _solver.releases.clear();
    _solver.factorisations = 0;
    runSteps<OvpFemNLSolver>(0, 0.0);
    expectOneFactorisation();
}
