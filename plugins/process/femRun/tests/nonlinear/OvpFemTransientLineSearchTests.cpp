// The line search of the transient nonlinear step on one free node whose
// residual and tangent the test sets: the reference a trial must beat is
// the best ratio so far, a step through a worse point still converges,
// and a step that can not improve is cut with its start put back.

#include "OvLogCapture.h"
#include "OvpNonlinearTestRig.h"

#include "nonlinear/OvpFemNLSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// A bar2 from node 0 (fixed at 0) to node 1 under a unit force: the residual
// at node 1 is 1 - fi(u) and the tangent tangent(u), not always fi's
// derivative, so that the test sets where Newton's step from u goes.
class SteeredPhysics : public OvpDiffusionTestPhysics
{
public:
    SteeredPhysics(OvSimulationData* sim, OvElementMesh* mesh, int baseDof)
        : OvpDiffusionTestPhysics(sim, "steered", mesh, baseDof, 1.0, 0.0),
          _state(mesh->nodeValueAccessor(QStringLiteral("T"), Unit(), diffusionTestLogger()))
    {
        fixed = {{0, 0.0}};
        forces = {{1, 1.0}};
    }
    bool backtracksIncrements() const override { return searches; }
    bool tangentFollowsState() const override { return true; }
    bool holdsEmptyEquation(int, int) const override { return holds; }
    FemResultType fillElementData(const OvElement* e, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override
    {
        const double u = *_state->value(e->nodeIndex(1));
        arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
        arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
        vectors.useVector(OVP_FEM_FORCE_VECTOR, true).zeros(2);
        if (cell && cell(e->id(), *_state->value(e->nodeIndex(0)), u, K, Fi))
            return FemOk;
        K = tangent(u) * arma::mat({{1.0, -1.0}, {-1.0, 1.0}});
        Fi = fi(u) * arma::vec({-1.0, 1.0});
        return FemOk;
    }

    std::function<double(double)> fi, tangent;
    // A cell's own K and Fi from its nodes' T, where it gives them.
    std::function<bool(int, double, double, arma::mat&, arma::vec&)> cell;
    bool searches = true, holds = false;

private:
    std::unique_ptr<OvValueAccessor> _state;
};

// The tangent that sends Newton's step from u to next(u) where the residual is 1 - fi.
std::function<double(double)> towards(std::function<double(double)> fi, std::function<double(double)> next)
{
    return [=](double u) {
        const double move = next(u) - u;
        return move != 0.0 ? (1.0 - fi(u)) / move : 1.0;
    };
}

struct Judged
{
    double ratio, reference;
};

// The ratio and reference of every iterate the line search judged, from the log.
std::vector<Judged> judged(const OvLogCapture& log)
{
    std::vector<Judged> out;
    for (const QString& text : log.texts()) {
        const int at = text.indexOf(QStringLiteral(" - ratio "));
        if (at < 0)
            continue;
        const QStringList w = text.mid(at + 9).split(QLatin1Char(' '));
        out.push_back({w.value(0).chopped(1).toDouble(), w.value(2).toDouble()});
    }
    return out;
}

class TransientLineSearchTest : public ::testing::Test, public BarRig
{
protected:
    // One step of 1 s from T = u0 at node 1 (tolerance 1e-6 on |1 - fi| over
    // the unit force): whether it converged, and the error it reports.
    bool step(double u0, double& error)
    {
        std::unique_ptr<OvValueAccessor> acc(_mesh->nodeValueAccessor("T", Unit(), solverLogger()));
        acc->setValue(1, &u0);
        OvpFemSolverOptions o;
        o.numThreads = 0;
        o.solverType = OvpFemNLSolver::TransientNonlinear;
        o.integrationWeight = 1.0;
        o.tolerance = {1e-6};
        o.iterationsMax = 40;
        OvpFemNLSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
        EXPECT_TRUE(solver.init());
        double next = 0.0;
        bool converged = false;
        int iterations = 0;
        EXPECT_TRUE(solver.runStep(1.0, &next, &converged, &error, &iterations, true));
        return converged;
    }
    void SetUp() override
    {
        const int base = makeBarMesh(_cells, 1.0);
        _physics = setPhysics(new SteeredPhysics(&_sim, _mesh, base));
        _sim.setCurrentTime(0.0, false);
    }
    DenseTestSolver _numSolver{&_sim};
    SteeredPhysics* _physics = nullptr;
    int _cells = 1;
};

// Every judged iterate's reference is the lowest ratio judged up to it.
void expectBestSoFar(const std::vector<Judged>& j)
{
    double best = INFINITY;
    for (size_t k = 0; k < j.size(); ++k) {
        best = std::min(best, j[k].ratio);
        EXPECT_NEAR(j[k].reference, best, 1e-5 * best) << "iterate " << k;
    }
}

TEST_F(TransientLineSearchTest, AWorsePointIsPassedButNeverMadeTheReference)
{
    // fi(u) = u, the solution u = 1. Newton's step goes from 0 to 0.5, from
    // 0.5 away from the solution to -1 (all four halvings above 0.5's
    // ratio, the last one, 0.40625, taken), from 0.40625 past the solution
    // to 1.534375 (below the free move, above the best) and from there to 1.
    const auto fi = [](double u) { return u; };
    _physics->fi = fi;
    _physics->tangent = towards(fi, [](double u) {
        return u < 0.1 ? 0.5 : (u > 0.45 && u < 0.55 ? -1.0 : (u > 0.38 && u < 0.43 ? 1.534375 : 1.0));
    });
    OvLogCapture log("plugin.FemRun");
    double error = -1.0;
    ASSERT_TRUE(step(0.0, error));
    EXPECT_NEAR(nodeT(1), 1.0, 1e-12);
    const std::vector<Judged> j = judged(log);
    ASSERT_EQ(j.size(), 3u) << log.texts().join('|').toStdString();
    const double ratios[] = {5e5, 5.9375e5, 5.34375e5};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(j[k].ratio, ratios[k], 1e-5 * ratios[k]) << k;
        EXPECT_NEAR(j[k].reference, 5e5, 1.0) << k;
    }
    EXPECT_EQ(log.texts().filter(QStringLiteral("step halved")).size(), 4);
}

TEST_F(TransientLineSearchTest, AStepThatCanNotImproveIsCutAtItsBestIterate)
{
    const auto linear = [](double u) { return u; };
    const auto noRoot = [](double u) { return 2.0 + u * u; };
    const struct
    {
        const char* name;
        std::function<double(double)> fi, tangent;
        double u0;
        const char* why;
        // The smallest |1 - fi| of the iterates (iterated by hand), which
        // the step reports as its error.
        double best;
    } cases[] = {
        // From 0.5 (the best) to -4.3, whose last halving is 0.2; from 0.2
        // to 0.3, below it; from 0.3 to -1.3, whose last halving is 0.2
        // again: the free moves repeat 0.2, 0.3.
        {"cycle", linear, towards(linear, [](double u) {
             return u < 0.1 ? 0.5 : (u < 0.25 ? 0.3 : (u < 0.35 ? -1.3 : (u < 0.55 ? -4.3 : 1.0)));
         }),
         0.0, "cycle with a period of 2", 0.5},
        // 1 - fi = -(1 + u^2) has no root: Newton's iterates, fi's own
        // tangent, wander about its floor at u = 0.
        {"no root", noRoot, [](double u) { return 2.0 * u; }, 0.5, "iterates stall", 1.00012928164},
        // A tangent of the wrong sign: every step moves away from u = 1,
        // from 0.5 to 0 and on, its halvings too, and the free moves never
        // come back below the first iterate's ratio.
        {"wrong sign", linear, [](double) { return -1.0; }, 0.5, "free moves fell below iteration 0's ratio 1e+06",
         1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _physics->fi = c.fi;
        _physics->tangent = c.tangent;
        OvLogCapture log("plugin.FemRun");
        double error = -1.0;
        EXPECT_FALSE(step(c.u0, error));
        EXPECT_TRUE(log.texts().filter(QStringLiteral("the step is cut")).size() == 1 &&
                    log.texts().filter(QLatin1String(c.why)).size() == 1)
            << log.texts().join('|').toStdString();
        // The start put back, and the best iterate's error reported. The
        // start's T and time are copied back, not computed: exact.
        EXPECT_EQ(nodeT(1), c.u0);
        EXPECT_EQ(_sim.currentTime(), 0.0);
        EXPECT_NEAR(error, c.best, 1e-6 * c.best);
        const std::vector<Judged> j = judged(log);
        EXPECT_GE(j.size(), 5u);
        expectBestSoFar(j);
    }
}

// A residual that no iterate moves, r0 = 1 - fi, under a tangent k of
// 1e12 at T = 1: its terms' size, h (|k| |T| + |Fe|) = 1e12 + 1, leaves
// it a rounding floor of eps (1e12 + 1) = 2.2204e-4, above the tolerance
// (1e-6 of the unit force). Below the floor the step converges at once, the
// ratio measured against floor / tolerance (r0 / floor of the tolerance);
// above it every iterate's ratio is r0 / floor and the step is cut. An
// iterate whose tangent holds inf has no floor: its step does not converge.
TEST_F(TransientLineSearchTest, AResidualWithinItsRoundingFloorConverges)
{
    const double k = 1e12, floor = std::numeric_limits<double>::epsilon() * (k + 1.0);
    for (const double share : {0.9, 1.1}) {
        SCOPED_TRACE(share);
        const double r0 = share * floor;
        _physics->fi = [r0](double) { return 1.0 - r0; };
        _physics->tangent = [k](double) { return k; };
        OvLogCapture log("plugin.FemRun");
        double error = -1.0;
        const bool converged = step(1.0, error);
        if (share < 1.0)
            EXPECT_TRUE(converged) << log.texts().join('|').toStdString();
        else
            EXPECT_FALSE(converged) << log.texts().join('|').toStdString();
        EXPECT_NEAR(error, share * 1e-6, 1e-9 * share * 1e-6);
        if (!converged) {
            EXPECT_EQ(log.texts().filter(QStringLiteral("the step is cut")).size(), 1)
                << log.texts().join('|').toStdString();
            const std::vector<Judged> j = judged(log);
            ASSERT_FALSE(j.empty());
            for (const Judged& i : j)
                EXPECT_NEAR(i.ratio, share, 1e-5 * share);
        }
    }
    // The start's tangent finite, every iterate's inf.
    _physics->fi = [](double) { return 1.0 - 1e-3; };
    _physics->tangent = [](double u) { return u == 1.0 ? 1e12 : HUGE_VAL; };
    OvLogCapture log("plugin.FemRun");
    double error = -1.0;
    EXPECT_FALSE(step(1.0, error)) << log.texts().join('|').toStdString();
}

// Two cells, each with the tangent of its second node's T: from T = (0, 0,
// 1) the first one's is 0, so the start's system is singular though no
// equation is empty; from T = 0 both are, and the free rows are empty. The
// step is cut with the rows named, its start put back, rather than failed
// (a shorter step of a two-phase model solves).
class SingularStartTest : public TransientLineSearchTest
{
public:
    SingularStartTest() { _cells = 2; }
};

TEST_F(SingularStartTest, ASingularOrEmptyStartCutsTheStep)
{
    _physics->fi = [](double u) { return u; };
    _physics->tangent = [](double u) { return u; };
    const struct
    {
        double T2;
        const char* named;
    } cases[] = {
        {1.0, "the smallest diagonals against their group's largest: equation"},
        {0.0, "has no entry in the system matrix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        std::unique_ptr<OvValueAccessor> acc(_mesh->nodeValueAccessor("T", Unit(), solverLogger()));
        acc->setValue(2, &c.T2);
        OvLogCapture log("plugin.FemRun");
        double error = -1.0;
        EXPECT_FALSE(step(0.0, error));
        EXPECT_EQ(log.texts().filter(QStringLiteral("the system at its start could not be solved; ")).size(), 1)
            << log.texts().join('|').toStdString();
        EXPECT_EQ(log.texts().filter(QLatin1String(c.named)).size(), 1) << log.texts().join('|').toStdString();
        // The start's T and time copied back, not computed: exact.
        EXPECT_EQ(nodeT(1), 0.0);
        EXPECT_EQ(nodeT(2), c.T2);
        EXPECT_EQ(_sim.currentTime(), 0.0);
    }
}

// Node 2's row is empty (the second cell gives it a force c and no
// slope), and the physics holds it. With c = 0 the step converges with T2
// kept; with c = 1e-3 no increment balances it, and the step's start is
// cut with the row and its residual named, rather than left to stall.
TEST_F(SingularStartTest, AHeldEmptyRowMustHaveNothingToBalance)
{
    _physics->holds = true;
    _physics->fi = [](double u) { return u; };
    _physics->tangent = [](double) { return 1.0; };
    for (const double c : {0.0, 1e-3}) {
        SCOPED_TRACE(c);
        _physics->cell = [c](int id, double, double, arma::mat& K, arma::vec& Fi) {
            if (id != 1)
                return false;
            K.zeros(2, 2);
            Fi = {0.0, c};
            return true;
        };
        OvLogCapture log("plugin.FemRun");
        double error = -1.0;
        const bool converged = step(1.0, error);
        const QString all = log.texts().join('|');
        // The held row's increment is 0 (nothing to balance), and a cut
        // step takes its start back: T2 stays at its start, 0.
        EXPECT_NEAR(nodeT(2), 0.0, 1e-12);
        EXPECT_NEAR(nodeT(1), 1.0, 1e-12);
        if (c == 0.0) {
            EXPECT_TRUE(converged) << all.toStdString();
        } else {
            EXPECT_FALSE(converged);
            EXPECT_TRUE(all.contains(QStringLiteral("the system at its start could not be solved; ")) &&
                        all.contains(QStringLiteral("(node 3, ")) &&
                        all.contains(QStringLiteral("has no entry in the system matrix against a residual of -0.001")))
                << all.toStdString();
            EXPECT_EQ(log.texts().filter(QStringLiteral(" - iteration ")).size(), 0) << all.toStdString();
        }
    }
}

// Nodes 2 and 3 are coupled only to each other, by e (T2 - T3) with
// e = 1e-30: their rows are the same row to rounding and the system is
// singular, at any step length. Where the physics holds such rows, each
// takes 1e-12 of the field's largest diagonal and the step converges with
// T1 = 1 and T2, T3 where they started; where it does not, the step's
// start is cut as before.
class NearlyEmptyRowsTest : public TransientLineSearchTest
{
public:
    NearlyEmptyRowsTest() { _cells = 3; }
};

TEST_F(NearlyEmptyRowsTest, HeldRowsAreDecidedOthersCutTheStep)
{
    const double e = 1e-30;
    _physics->fi = [](double u) { return u; };
    _physics->tangent = [](double) { return 1.0; };
    _physics->cell = [e](int id, double t2, double t3, arma::mat& K, arma::vec& Fi) {
        if (id == 0)
            return false;
        if (id == 1) {
            K.zeros(2, 2);
            Fi.zeros(2);
            return true;
        }
        K = e * arma::mat({{1.0, -1.0}, {-1.0, 1.0}});
        Fi = e * (t2 - t3) * arma::vec({1.0, -1.0});
        return true;
    };
    const struct
    {
        bool holds;
        double T2;
    } cases[] = {{true, 0.0}, {true, 1.0}, {false, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "holds " << c.holds << ", T2 " << c.T2);
        _physics->holds = c.holds;
        std::unique_ptr<OvValueAccessor> acc(_mesh->nodeValueAccessor("T", Unit(), solverLogger()));
        const double zero = 0.0;
        acc->setValue(2, &c.T2);
        acc->setValue(3, &zero);
        OvLogCapture log("plugin.FemRun");
        double error = -1.0;
        const bool converged = step(0.0, error);
        const QString all = log.texts().join('|');
        EXPECT_EQ(converged, c.holds) << all.toStdString();
        EXPECT_EQ(all.contains(QStringLiteral("the system at its start could not be solved; ")), !c.holds)
            << all.toStdString();
        EXPECT_EQ(all.contains(QStringLiteral("2 rows that the physics holds when empty")), c.holds)
            << all.toStdString();
        EXPECT_NEAR(nodeT(1), c.holds ? 1.0 : 0.0, 1e-9);
        EXPECT_NEAR(nodeT(2), c.T2, 1e-12);
        EXPECT_NEAR(nodeT(3), 0.0, 1e-12);
    }
}

// A coupling that is not a number leaves nothing to decide: the start is
// cut, the rows that hold it named first.
TEST_F(NearlyEmptyRowsTest, ANotANumberCouplingIsNamedAndCut)
{
    _physics->holds = true;
    _physics->fi = [](double u) { return u; };
    _physics->tangent = [](double) { return 1.0; };
    _physics->cell = [](int id, double, double, arma::mat& K, arma::vec& Fi) {
        if (id == 0)
            return false;
        K = id == 2 ? std::nan("") * arma::mat({{1.0, -1.0}, {-1.0, 1.0}}) : arma::mat(2, 2, arma::fill::zeros);
        Fi.zeros(2);
        return true;
    };
    OvLogCapture log("plugin.FemRun");
    double error = -1.0;
    EXPECT_FALSE(step(0.0, error));
    const QString all = log.texts().join('|');
    EXPECT_TRUE(all.contains(QStringLiteral("the system at its start could not be solved; the smallest diagonals against "
                                            "their group's largest: equation 3 (node 3, dof 0 (component 1 of 'T')) nan")))
        << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("rows that the physics holds when empty"))) << all.toStdString();
    EXPECT_NEAR(nodeT(1), 0.0, 1e-12);
}

// Systems whose condition estimate is below rounding, from T = 0. Upper
// triangular with couplings m = 2^30 (reciprocal condition about 1e-27)
// and node 1's force T1 + T1^2 against 2, so that the predictor and each
// iteration solve it: back substitution decides every unknown, one
// refinement barely moves it, and the step converges to the root T = (1,
// 0, 0). Nodes 2 and 3 coupled by a = 2^53 - 2, each tied to nothing else
// by 1 (condition 2a + 1), with the root T = (1, 1, 1): elimination misses
// their solution by as much as it is, the refinement shows it, and the
// start is cut as a singular one.
TEST_F(NearlyEmptyRowsTest, AnIllConditionedSolutionIsTakenWhereOneRefinementBarelyMovesIt)
{
    const double m = std::ldexp(1.0, 30), a = std::ldexp(1.0, 53) - 2.0;
    const struct
    {
        const char* name;
        std::function<double(double)> fi, tangent;
        std::function<bool(int, double, double, arma::mat&, arma::vec&)> cell;
        QList<QPair<int, double>> forces;
        bool converges;
        double T1;  // the root's, 0 and 0 beside it
    } cases[] = {
        {"triangular", [](double u) { return u + u * u; }, [](double u) { return 1.0 + 2.0 * u; },
         [m](int id, double, double tb, arma::mat& K, arma::vec& Fi) {
             if (id == 0)
                 return false;
             K = {{0.0, m}, {0.0, 1.0}};
             Fi = {m * tb, tb};
             return true;
         },
         {{1, 2.0}},
         true, 1.0},
        {"stiff pair", [](double u) { return u; }, [](double) { return 1.0; },
          [a](int id, double ta, double tb, arma::mat& K, arma::vec& Fi) {
             if (id == 0)
                 return false;
             if (id == 1) {
                 K = {{0.0, 0.0}, {0.0, 1.0}};
                 Fi = {0.0, tb};
                 return true;
             }
             K = {{a, -a}, {-a, a + 1.0}};
             Fi = {a * (ta - tb), a * (tb - ta) + tb};
             return true;
         },
         {{1, 1.0}, {2, 1.0}, {3, 1.0}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _physics->fi = c.fi;
        _physics->tangent = c.tangent;
        _physics->cell = c.cell;
        _physics->forces = c.forces;
        std::unique_ptr<OvValueAccessor> acc(_mesh->nodeValueAccessor("T", Unit(), solverLogger()));
        const double zero = 0.0;
        for (int node = 2; node <= 3; ++node)
            acc->setValue(node, &zero);
        OvLogCapture log("plugin.FemRun");
        double error = -1.0;
        const bool converged = step(0.0, error);
        const QString all = log.texts().join('|');
        EXPECT_EQ(converged, c.converges) << all.toStdString();
        // The predictor's and at least one iteration's.
        EXPECT_EQ(log.texts().filter(QStringLiteral("the refined solution is taken")).size() >= 2, c.converges)
            << all.toStdString();
        EXPECT_EQ(all.contains(QStringLiteral("the refined solution is taken")), c.converges) << all.toStdString();
        EXPECT_EQ(all.contains(QStringLiteral("the system at its start could not be solved; ")), !c.converges)
            << all.toStdString();
        // Newton's last iterate against the root; a cut step's start copied back.
        EXPECT_NEAR(nodeT(1), c.converges ? c.T1 : 0.0, 1e-9);
        EXPECT_NEAR(nodeT(2), 0.0, 1e-12);
        EXPECT_NEAR(nodeT(3), 0.0, 1e-12);
    }
}


// while T2 <= 0: its diagonal is 0 and the system takes one of the row's
// size, b. From T2 = -1 plain Newton then reaches the root T2 = (c - b) / s
// = 100 in four iterations; a unit diagonal moves T2 by the residual, 1e-5,
// an iteration, and forty do not leave the flat part.
TEST_F(SingularStartTest, AZeroDiagonalBesideEntriesTakesTheRowsSize)
{
    const double b = 1e-5, c = 2e-5, s = 1e-7;
    _physics->searches = false;
    _physics->forces = {{1, 1.0}, {2, c}};
    _physics->fi = [](double u) { return u; };
    _physics->tangent = [](double) { return 1.0; };
    _physics->cell = [=](int id, double t1, double t2, arma::mat& K, arma::vec& Fi) {
        if (id != 1)
            return false;
        K = {{0.0, 0.0}, {b, t2 > 0.0 ? s : 0.0}};
        Fi = {0.0, b * t1 + s * std::max(t2, 0.0)};
        return true;
    };
    std::unique_ptr<OvValueAccessor> acc(_mesh->nodeValueAccessor("T", Unit(), solverLogger()));
    const double start = -1.0;
    acc->setValue(2, &start);
    OvLogCapture log("plugin.FemRun");
    double error = -1.0;
    ASSERT_TRUE(step(1.0, error)) << log.texts().join('|').toStdString();
    EXPECT_NEAR(nodeT(1), 1.0, 1e-12);
    EXPECT_NEAR(nodeT(2), (c - b) / s, 1e-6 * (c - b) / s);
    EXPECT_LE(log.texts().filter(QStringLiteral(" - iteration ")).size(), 5) << log.texts().join('|').toStdString();
}

}  // namespace
