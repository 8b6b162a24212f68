// What the two nonlinear solvers share: the predictor and corrector
// formulas against values worked out by hand, the residual and increment
// tests where they can measure nothing, and the limit of the dense
// quasi-Newton modes in the init of either solver.

#include "OvLogCapture.h"
#include "OvpNonlinearTestRig.h"

#include "nonlinear/OvpFemNLShared.h"
#include "nonlinear/OvpFemNLSolver.h"
#include "nonlinear/OvpFemNonLinearSolver.h"

#include "assembly/OvpFemAssembler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

class SharedNonlinearTest : public ::testing::Test, public NonlinearRig
{
};

TEST_F(SharedNonlinearTest, LoadPredictionsOfTheCommonStrategies)
{
    // du = (1, 2), v = (2, 0), u0 = (1, 1), Fe = (1, 0), dl = 0.5, l0 = 2:
    // Fe.(l0 du - dl u0) = 1.5, Fe.(l0 v - u0) = 3.
    const arma::vec du = {1.0, 2.0}, v = {2.0, 0.0}, u0 = {1.0, 1.0}, Fe = {1.0, 0.0};
    const OvpFemNLShared::LoadPath path{du, u0, Fe, 0.5, 2.0};
    const double nan = std::nan("");
    const struct
    {
        int strategy;
        double minEnergy, prediction, arcLength, energy;
    } cases[] = {
        {0, 0.0, 0.5, nan, nan},
        {2, 0.0, std::sqrt(5.0) / 2.0, std::sqrt(5.0), nan},
        {3, 0.0, std::sqrt(1.05), std::sqrt(5.25), nan},
        // E = 0.75 reaches the minimum: 2 * 0.3 / 3; below it the cylindrical value.
        {4, 0.5, 0.2, nan, 0.75},
        {4, 1.0, std::sqrt(5.0) / 2.0, std::sqrt(5.0), 0.75},
        {5, 0.0, (2.0 * std::sqrt(5.0) + 1.125) / 6.25, std::sqrt(5.0), nan},
        {8, 0.0, 0.5, nan, nan},
        {6, 0.0, 0.0, nan, nan},
        {7, 0.0, 0.0, nan, nan},
    };
    for (const auto& c : cases) {
        OvpFemSolverOptions o;
        o.minDissipatedEnergy = c.minEnergy;
        o.initialEnergyIncrement = 0.3;
        double energy = nan, arcLength = nan;
        EXPECT_NEAR(OvpFemNLShared::loadPrediction(c.strategy, path, v, o, energy, arcLength), c.prediction, 1e-14)
            << c.strategy;
        EXPECT_TRUE(std::isnan(c.arcLength) ? std::isnan(arcLength) : std::abs(arcLength - c.arcLength) < 1e-14)
            << c.strategy << " " << arcLength;
        EXPECT_TRUE(std::isnan(c.energy) ? std::isnan(energy) : energy == c.energy) << c.strategy << " " << energy;
    }
}

TEST_F(SharedNonlinearTest, LoadCorrectionsOfTheCommonStrategies)
{
    // dxt = (1, 1), dxr = (0.5, -1), R = (0.3, 0.4) on the path du = (1, 2),
    // u0 = (1, 1), Fe = (1, 0), dl = 0.5, l0 = 2.
    const arma::vec du = {1.0, 2.0}, u0 = {1.0, 1.0}, Fe = {1.0, 0.0};
    const arma::vec dxt = {1.0, 1.0}, dxr = {0.5, -1.0}, R = {0.3, 0.4};
    const OvpFemNLShared::LoadPath path{du, u0, Fe, 0.5, 2.0};
    // The arc-length root is the caller's: 7 cylindrical, 9 spherical.
    auto root = [](bool spherical) { return spherical ? 9.0 : 7.0; };
    const struct
    {
        int strategy;
        double energy, correction;
    } cases[] = {
        {2, 0.0, -1.5 / 3.5},
        {3, 0.0, 7.0},
        {4, 0.0, 9.0},
        // Dissipated energy above the minimum 0.1: -(0.5 * 2) / 1; at it the cylindrical root.
        {5, 0.2, -1.0},
        {5, -0.1, 7.0},
        {6, 0.0, -0.5 / 3.0},
        {9, 0.0, 0.25},
        {10, 0.0, -1.1},
        {0, 0.0, 0.0},
        {7, 0.0, 0.0},
        {8, 0.0, 0.0},
        {11, 0.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(OvpFemNLShared::loadCorrection(c.strategy, path, dxt, dxr, R, 0.1, c.energy, root), c.correction,
                    1e-14)
            << c.strategy << " " << c.energy;
}

TEST_F(SharedNonlinearTest, TestsThatMeasureNothingFail)
{
    // Three free equations of one group: a ratio that is not a number, or
    // a test over no equation, converges nothing.
    makeBar(3, 1.0, OvpNonlinearTestPhysics::Conductivity, 1.0, 0.0, 0.0);
    _physics->fixed = {{0, 0.0}};
    OvpFemNonLinearSolver solver(_mesh, &_sim, _list, &_numSolver, options(0, 0), solverLogger());
    ASSERT_TRUE(solver.init());
    const OvpFemAssembler& a = *solver.assembler();
    ASSERT_EQ(a.numDof(), 3);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const arma::vec Fe = {1.0, 1.0, 1.0}, small = {1e-9, 0.0, 0.0};
    const QVector<double> one = {1e-5}, none;
    arma::vec ratios;
    const OvLogCategory& log = solverLogger();
    EXPECT_TRUE(OvpFemNLShared::loadError(a, one, small, Fe, ratios, log));
    EXPECT_TRUE(OvpFemNLShared::incrementError(a, one, small, Fe, small, Fe, "d", ratios, log));
    for (double bad : {nan, inf}) {
        const arma::vec R = {bad, 0.0, 0.0};
        EXPECT_FALSE(OvpFemNLShared::loadError(a, one, R, Fe, ratios, log)) << bad;
        EXPECT_FALSE(OvpFemNLShared::incrementError(a, one, R, Fe, small, Fe, "d", ratios, log)) << bad;
    }
    // A reference that is not a number gives no ratio either.
    const arma::vec undefined = {nan, 0.0, 0.0};
    EXPECT_FALSE(OvpFemNLShared::incrementError(a, one, small, undefined, small, Fe, "d", ratios, log));
    // No group to test: nothing of the residual or of the increment was measured.
    EXPECT_FALSE(OvpFemNLShared::loadError(a, none, small, Fe, ratios, log));
    EXPECT_FALSE(OvpFemNLShared::incrementError(a, none, small, Fe, small, Fe, "d", ratios, log));
    EXPECT_FALSE(OvpFemNLShared::convergence(a, none, 0, small, Fe, small, Fe, log));
    EXPECT_FALSE(OvpFemNLShared::convergence(a, none, 1, small, Fe, small, Fe, log));
    // Nothing to iterate passes.
    const arma::vec empty;
    EXPECT_TRUE(OvpFemNLShared::tested(0, empty));
}

TEST_F(SharedNonlinearTest, DenseModesAreRefusedAboveTheirLimit)
{
    // 16384 bar elements, node 0 fixed: the first solver keeps 16385
    // equations, the second takes the fixed one out and stays at the limit
    // until node 0 is free. Only the static step of the second updates K.
    const QString text = QStringLiteral("%1 needs a dense matrix of 16385 equations (limit 16384).");
    const struct
    {
        bool first, fixed;
        int type, mode;
        bool accepted;
    } cases[] = {
        {true, true, 1, 2, false}, {true, true, 3, 3, false}, {true, true, 1, 1, true},
        {false, true, 1, 3, true}, {false, false, 1, 2, false}, {false, false, 1, 3, false},
        {false, false, 3, 2, true},
    };
    const int n = 16384;
    makeBar(n, 1.0, OvpNonlinearTestPhysics::Conductivity, 1.0, 0.0, 0.0);
    for (const auto& c : cases) {
        _physics->fixed.clear();
        if (c.fixed)
            _physics->fixed = {{0, 0.0}};
        OvpFemSolverOptions o = options(0, 0, c.mode);
        o.solverType = c.type;
        std::unique_ptr<OvpFemSolver> solver;
        if (c.first)
            solver.reset(new OvpFemNLSolver(_mesh, &_sim, _list, &_numSolver, o, solverLogger()));
        else
            solver.reset(new OvpFemNonLinearSolver(_mesh, &_sim, _list, &_numSolver, o, solverLogger()));
        OvLogCapture log("plugin.FemRun");
        EXPECT_EQ(solver->init(), c.accepted) << c.first << " " << c.type << " " << c.mode;
        const QString message = text.arg(QString::fromLatin1(OvpFemSolverOptions::newtonRaphsonModeOptions()[c.mode]));
        EXPECT_EQ(log.texts().contains(message), !c.accepted) << log.texts().join('|').toStdString();
        EXPECT_EQ(solver->assembler() != nullptr, c.accepted);
    }
}

}  // namespace
