// The linear transient solver against closed forms: the exact amplification
// of a sine mode of a bar with consistent capacity, convergence to the
// continuous decay, time units, repeated iterations and the fem functions.

#include "OvLogCapture.h"
#include "OvpFemTestSupport.h"
#include "OvpNonlinearTestRig.h"
#include "OvpTransientTestPhysics.h"

#include "dump/OvGroupDumpItem.h"
#include "dump/OvStateDump.h"
#include "luakit/LuaEnv.h"
#include "luakit/LuaProxy.h"
#include "luakit/LuaSimplePtrProxy.h"
#include "luakit/LuaTable.h"
#include "model/OvSolutionData.h"
#include "nonlinear/OvpFemNLSolver.h"
#include "process/OvpFemRun.h"
#include "transient/OvpFemTransientSolver.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

enum Method { Implicit = 0, RK2 = 1, RK4 = 2, RK6 = 3 };

class TransientTest : public ::testing::Test, public BarRig
{
protected:
    // n bar2 elements over [0, L], both ends fixed at 0, conductivity k and
    // capacity c; T starts as sin(mode pi x / L).
    void makeBar(int n, double L, double k, double c, int mode = 1)
    {
        const int base = makeBarMesh(n, L);
        _physics = setPhysics(new OvpTransientTestPhysics(&_sim, "heat", _mesh, base, k, c, 0.0));
        _physics->fixed = {{0, 0.0}, {n, 0.0}};
        setSine(mode);
    }
    std::unique_ptr<OvpFemTransientSolver> newSolver(int method, bool linear = false)
    {
        OvpFemSolverOptions o;
        o.linearTransientMethod = method;
        o.numThreads = 0;
        return std::unique_ptr<OvpFemTransientSolver>(
            new OvpFemTransientSolver(_mesh, &_sim, _list, &_numSolver, linear, o, solverLogger()));
    }
    DenseTestSolver _numSolver{&_sim};
    OvpTransientTestPhysics* _physics = nullptr;
};

double implicitGain(double z) { return 1.0 / (1.0 - z); }
double rk2Gain(double z) { return 1.0 + z + z * z / 2.0; }
double rk4Gain(double z) { return 1.0 + z + z * z / 2.0 + z * z * z / 6.0 + z * z * z * z / 24.0; }

TEST_F(TransientTest, SineModeIsAmplifiedExactlyByEachScheme)
{
    const struct
    {
        int method;
        double (*gain)(double);
    } cases[] = {{Implicit, &implicitGain}, {RK2, &rk2Gain}, {RK4, &rk4Gain}};
    const double k = 2.0, c = 0.5;
    for (const auto& t : cases) {
        makeBar(8, 1.0, k, c);
        // Within the explicit schemes' stability: rounding in the highest mode must not grow.
        const double dt = 1.0 / lambdaH(k / c, 7);
        auto solver = newSolver(t.method);
        ASSERT_TRUE(solver->init());
        const double g = t.gain(-dt * lambdaH(k / c, 1));
        for (int m = 1; m <= 5; ++m) {
            ASSERT_TRUE(solver->transientStep(dt, false)) << "method " << t.method;
            EXPECT_LT(sineError(std::pow(g, m), 1), 1e-12) << "method " << t.method << " step " << m;
        }
        solver.reset();
        clearModel();
    }
}

TEST_F(TransientTest, ThetaMethodStepsOfTheNonlinearSolver)
{
    // g = (1 - (1 - theta) dt lambda) / (1 + theta dt lambda); a run in days
    // with the physics in seconds equals the run in seconds.
    const double k = 2.0, c = 0.5;
    for (double theta : {0.0, 0.5, 1.0}) {
        double results[2];
        for (int run = 0; run < 2; ++run) {
            makeBar(8, 1.0, k, c);
            _physics->timeUnitValue = Unit(QStringLiteral("s"), false);
            _sim.setCurrentTimeUnit(Unit(run == 0 ? QStringLiteral("day") : QStringLiteral("s"), false));
            _sim.setCurrentTime(0.0, false);
            const double dt = 1.0 / lambdaH(k / c, 7), z = dt * lambdaH(k / c, 1);
            OvpFemSolverOptions o;
            o.numThreads = 0;
            o.solverType = OvpFemNLSolver::TransientLinear;
            o.integrationWeight = theta;
            OvpFemNLSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
            ASSERT_TRUE(solver.init());
            const double g = (1.0 - (1.0 - theta) * z) / (1.0 + theta * z);
            for (int m = 1; m <= 3; ++m) {
                double next = 0.0;
                bool converged = false;
                ASSERT_TRUE(solver.runStep(run == 0 ? dt / 86400.0 : dt, &next, &converged, nullptr, nullptr, false));
                EXPECT_LT(sineError(std::pow(g, m), 1), 1e-12) << "theta " << theta << " step " << m;
            }
            EXPECT_NEAR(_sim.currentTime() * (run == 0 ? 86400.0 : 1.0), 3 * dt, 1e-12);
            results[run] = nodeT(4);
            clearModel();
        }
        EXPECT_NEAR(results[0], results[1], 1e-12) << theta;
    }
}

TEST_F(TransientTest, IteratedTransientStepsOfTheNonlinearSolver)
{
    // The iterated step converges to the theta method; the next size grows
    // after a step converged at once, up to timeMaxIncrement.
    const double k = 2.0, c = 0.5;
    for (double theta : {0.5, 1.0}) {
        makeBar(8, 1.0, k, c);
        _sim.setCurrentTime(0.0, false);
        const double dt = 1.0 / lambdaH(k / c, 7), z = dt * lambdaH(k / c, 1);
        OvpFemSolverOptions o;
        o.numThreads = 0;
        o.solverType = OvpFemNLSolver::TransientNonlinear;
        o.integrationWeight = theta;
        o.tolerance = {1e-13};
        o.timeMaxIncrement = 1.5 * dt;
        OvpFemNLSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
        ASSERT_TRUE(solver.init());
        const double g = (1.0 - (1.0 - theta) * z) / (1.0 + theta * z);
        for (int m = 1; m <= 3; ++m) {
            double next = 0.0, error = -1.0;
            bool converged = false;
            int iterations = -1;
            ASSERT_TRUE(solver.runStep(dt, &next, &converged, &error, &iterations, true));
            ASSERT_TRUE(converged);
            EXPECT_LT(sineError(std::pow(g, m), 1), 1e-12) << "theta " << theta << " step " << m;
            EXPECT_GE(iterations, 0);
            EXPECT_EQ(next, 1.5 * dt);
        }
        EXPECT_NEAR(_sim.currentTime(), 3 * dt, 1e-15);
        clearModel();
    }
}

TEST_F(TransientTest, IteratedTransientDumpRoundTripAndAssemblyErrors)
{
    const double dt = 0.01;
    makeBar(6, 1.0, 1.0, 1.0);
    _sim.setCurrentTime(0.0, false);
    OvpFemSolverOptions o;
    o.numThreads = 0;
    o.solverType = OvpFemNLSolver::TransientNonlinear;
    o.tolerance = {1e-13};
    OvpFemNLSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
    ASSERT_TRUE(solver.init());
    double next = 0.0;
    bool converged = false;
    ASSERT_TRUE(solver.runStep(dt, &next, &converged, nullptr, nullptr, false));
    const double saved = nodeT(3);
    std::unique_ptr<OvStateDump> dump = savedDump(&solver);
    ASSERT_TRUE(dump);
    ASSERT_TRUE(solver.runStep(dt, &next, &converged, nullptr, nullptr, false));
    const double second = nodeT(3);
    ASSERT_TRUE(dump->load());
    EXPECT_EQ(nodeT(3), saved);
    ASSERT_TRUE(solver.runStep(dt, &next, &converged, nullptr, nullptr, false));
    EXPECT_NEAR(nodeT(3), second, 1e-14);

    // An element error in an iteration fails the step and restores time and state.
    const double t = _sim.currentTime(), before = nodeT(3);
    _physics->codeAt = 1;
    _physics->code = 2;
    EXPECT_FALSE(solver.runStep(dt, &next, &converged, nullptr, nullptr, false));
    EXPECT_EQ(_sim.currentTime(), t);
    EXPECT_EQ(nodeT(3), before);
}

TEST_F(TransientTest, AutomaticSubIncrementsFollowTheDecay)
{
    // Sub-increments under DTOL track exp(-lambda_h t) of the semi-discrete
    // sine mode, closer for a smaller DTOL; a type that accepts every
    // sub-increment still ends at the step's time.
    const double k = 1.0, c = 1.0, dt = 0.02;
    const struct
    {
        int type;
        double dtol;
    } cases[] = {{OvpFemNLSolver::TransientAutomatic, 1e-3},
                 {OvpFemNLSolver::TransientAutomatic, 1e-5},
                 {OvpFemNLSolver::StaticAutomatic, 1e-3}};
    double errors[3];
    for (int n = 0; n < 3; ++n) {
        makeBar(8, 1.0, k, c);
        _sim.setCurrentTime(0.0, false);
        OvpFemSolverOptions o;
        o.numThreads = 0;
        o.solverType = cases[n].type;
        o.DTOL = cases[n].dtol;
        o.ITOL = 1e-10;
        o.timeMinIncrement = 1e-9;
        o.timeMaxIncrement = 1.0;
        OvpFemNLSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
        ASSERT_TRUE(solver.init());
        double next = 0.0;
        for (int m = 1; m <= 5; ++m)
            ASSERT_TRUE(solver.runStep(dt, &next, nullptr, nullptr, nullptr, false)) << n;
        EXPECT_NEAR(_sim.currentTime(), 5 * dt, 1e-12);
        const double exact = std::exp(-lambdaH(k / c, 1) * 5 * dt);
        errors[n] = sineError(exact, 1) / exact;
        EXPECT_GE(next, dt);
        clearModel();
    }
    EXPECT_LT(errors[0], 0.03);
    EXPECT_LT(errors[1], errors[0] / 5);
    EXPECT_LT(errors[2], 0.2);
}

TEST_F(TransientTest, AutomaticSubIncrementRefusals)
{
    makeBar(4, 1.0, 1.0, 1.0);
    _sim.setCurrentTime(0.0, false);
    OvpFemSolverOptions o;
    o.numThreads = 0;
    o.solverType = OvpFemNLSolver::TransientAutomatic;
    o.DTOL = 1.0;
    OvLogCapture log("plugin.FemRun");
    EXPECT_FALSE(OvpFemNLSolver(_mesh, &_sim, _list, &_numSolver, o, solverLogger()).init());
    EXPECT_TRUE(log.texts().contains(QStringLiteral("DTOL must be below 1.")));
    // A sub-increment that must shrink below timeMinIncrement fails the step
    // and leaves the starting time and state.
    o.DTOL = 1e-12;
    o.timeMinIncrement = 1e-3;
    OvpFemNLSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
    ASSERT_TRUE(solver.init());
    const double before = nodeT(2);
    double next = 0.0;
    EXPECT_FALSE(solver.runStep(0.01, &next, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(_sim.currentTime(), 0.0);
    EXPECT_EQ(nodeT(2), before);
    EXPECT_FALSE(solver.runStep(0.0, &next, nullptr, nullptr, nullptr, false));
    EXPECT_TRUE(log.texts().contains(QStringLiteral("The time increment must be positive (0).")));
    // evalLocalError of an all-zero reference is its floor.
    EXPECT_EQ(solver.evalLocalError(arma::vec(5, arma::fill::zeros), arma::vec(5, arma::fill::ones)), 1e-16);
}

TEST_F(TransientTest, RepeatedIterativeStepsStartFromTheKeptState)
{
    // Fully implicit: every repetition of the first step gives the
    // backward-Euler gain from the same start; the change is measured from
    // the solution the call found, so a repetition that agrees reports 0.
    const double k = 2.0, c = 0.5;
    makeBar(8, 1.0, k, c);
    _sim.setCurrentTime(0.0, false);
    const double dt = 1.0 / lambdaH(k / c, 7), g = implicitGain(-dt * lambdaH(k / c, 1));
    OvpFemSolverOptions o;
    o.numThreads = 0;
    o.solverType = OvpFemNLSolver::TransientIterative;
    o.tolerance = {1e-13};
    o.DTOL = 0.5;
    OvpFemNLSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
    ASSERT_TRUE(solver.init());
    for (bool repeat : {false, true, true}) {
        double next = 0.0, change = -1.0;
        bool converged = false;
        int iterations = -1;
        ASSERT_TRUE(solver.runStep(dt, &next, &converged, &change, &iterations, repeat));
        EXPECT_TRUE(converged);
        EXPECT_LT(sineError(g, 1), 1e-12) << repeat;
        EXPECT_NEAR(change, repeat ? 0.0 : (1.0 - g) / g, 1e-9);
        EXPECT_GE(iterations, 0);
    }
}

TEST_F(TransientTest, RateFormStepsOfTheNonlinearSolver)
{
    // theta = 1 under the load and the displacement measures: the
    // backward-Euler gain; rate based: within the local error of the decay.
    const double k = 2.0, c = 0.5;
    const struct
    {
        int criterion, strategy;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}};
    for (const auto& t : cases) {
        makeBar(8, 1.0, k, c);
        _sim.setCurrentTime(0.0, false);
        const double dt = 1.0 / lambdaH(k / c, 7), g = implicitGain(-dt * lambdaH(k / c, 1));
        OvpFemSolverOptions o;
        o.numThreads = 0;
        o.solverType = OvpFemNLSolver::TransientDc;
        o.convergenceCriterion = t.criterion;
        o.timeIncrementStrategy = t.strategy;
        o.tolerance = {1e-11};
        o.timeMinIncrement = 1e-9;
        o.DTOL = 0.1;
        OvpFemNLSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
        ASSERT_TRUE(solver.init());
        for (int m = 1; m <= 3; ++m) {
            double next = 0.0, error = -1.0;
            bool converged = false;
            int iterations = -1;
            ASSERT_TRUE(solver.runStep(dt, &next, &converged, &error, &iterations, true));
            ASSERT_TRUE(converged) << t.criterion << " " << t.strategy;
            EXPECT_GT(next, 0.0);
            const double tolerance = t.strategy == 0 ? 1e-12 : 0.05 * std::pow(g, m);
            EXPECT_LT(sineError(std::pow(g, m), 1), tolerance) << t.criterion << " " << t.strategy << " " << m;
        }
        clearModel();
    }
    // Type 4 keeps the velocity and flux criteria.
    makeBar(2, 1.0, 1.0, 1.0);
    OvpFemSolverOptions o;
    o.solverType = OvpFemNLSolver::TransientDc;
    o.convergenceCriterion = 2;
    EXPECT_TRUE(OvpFemNLSolver(_mesh, &_sim, _list, &_numSolver, o, solverLogger()).init());
}

TEST_F(TransientTest, StepSizeControls)
{
    makeBar(2, 1.0, 1.0, 1.0);
    OvpFemSolverOptions o;
    o.timeMaxIncrement = 10.0;
    OvpFemNLSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
    double next = 0.0;
    // 3 iterations, error 0.5: tolerance 1 leaves a margin of 100%, 0.55 one of 10%.
    solver.adaptativeTime(true, 3, 1.0, next, 0.5, 1.0);
    EXPECT_EQ(next, 2.0);
    solver.adaptativeTime(true, 3, 1.0, next, 0.5, 0.55);
    EXPECT_EQ(next, 1.0);
    solver.adaptativeTime(false, 3, 1.0, next, 0.5, 1.0);
    EXPECT_EQ(next, 0.25);
    const struct
    {
        bool converged;
        int iterations, run;
        bool quick;
        double candidate, expected;
    } abqs[] = {
        {false, 2, 9, true, 1.0, 0.25},  // DLTF
        {true, 2, 3, true, 1.0, 1.0},    // within IncT converged steps
        {true, 11, 4, true, 1.0, 0.75},  // beyond IterationsL: DLTB
        {true, 2, 4, true, 1.0, 2.0},    // quick: DLTM
        {true, 2, 4, false, 1.0, 0.8},   // candidate * DLTG
    };
    for (const auto& c : abqs) {
        solver.adaptativeTimeAbqs(c.converged, c.iterations, 1.0, next, c.candidate, c.run, c.quick);
        EXPECT_EQ(next, c.expected) << c.iterations << " " << c.run;
    }
    // One group, f = 0.5 <= UTOL = 1 on run 5 after 2 iterations: min(2 dt, 0.8 dt U / f) = 1.6 dt;
    // f = 2 > U: 0.85 dt U / f, with the time set back to the step's start.
    OvpFemSolverOptions controls;
    controls.timeMaxIncrement = 10.0;
    controls.solverType = 11;
    OvpFemNLSolver counted(_mesh, &_sim, _list, &_numSolver, controls, solverLogger());
    ASSERT_TRUE(counted.init());
    for (int run = 0; run < 5; ++run)
        counted.runStep(1.0, &next, nullptr, nullptr, nullptr, false);
    arma::vec increment(counted.solution().n_elem, arma::fill::zeros);
    increment(1) = -0.5;
    EXPECT_DOUBLE_EQ(counted.evalTimeIncrementSize(2, 0.0, 1.0, increment), 1.6);
    EXPECT_DOUBLE_EQ(counted.evalTimeIncrementSize(int(controls.iterationsMax), 0.0, 1.0, increment), 0.5);
    increment(1) = 2.0;
    _sim.setCurrentTime(3.0, false);
    EXPECT_DOUBLE_EQ(counted.evalTimeIncrementSize(2, 2.0, 1.0, increment), 0.425);
    EXPECT_EQ(_sim.currentTime(), 2.0);

    double last = 4.0, beforeLast = 3.0;
    EXPECT_TRUE(solver.divergingIncrement(5.0, last, beforeLast));
    EXPECT_EQ(last, 5.0);
    EXPECT_EQ(beforeLast, 4.0);
    last = 4.0;
    beforeLast = 3.0;
    EXPECT_FALSE(solver.divergingIncrement(2.0, last, beforeLast));
}

TEST_F(TransientTest, BackwardEulerConvergesToTheContinuousDecay)
{
    // 64 elements, 100 steps to t = 0.1 L^2/alpha: within 1% of exp(-alpha pi^2 t / L^2).
    const double k = 1.0, c = 1.0, L = 1.0, t = 0.1 * L * L * c / k;
    makeBar(64, L, k, c);
    auto solver = newSolver(Implicit);
    ASSERT_TRUE(solver->init());
    for (int m = 0; m < 100; ++m)
        ASSERT_TRUE(solver->transientStep(t / 100, false));
    const double exact = std::exp(-k / c * M_PI * M_PI * t / (L * L));
    EXPECT_LT(sineError(exact, 1), 0.01 * exact);

    // Against the semi-discrete decay exp(-lambda_h t) the error halves with the step.
    double errors[2];
    for (int r = 0; r < 2; ++r) {
        setSine(1);
        const int steps = 10 << r;
        for (int m = 0; m < steps; ++m)
            ASSERT_TRUE(solver->transientStep(t / steps, true));
        errors[r] = sineError(std::exp(-lambdaH(k / c, 1) * t), 1);
    }
    EXPECT_NEAR(errors[0] / errors[1], 2.0, 0.2);
}

TEST_F(TransientTest, RungeKutta2StabilityLimitOnTheHighestMode)
{
    // Delta t * lambda_max = 1.8 decays, 2.2 grows, by the exact gain.
    const int n = 10;
    for (double z : {1.8, 2.2}) {
        makeBar(n, 1.0, 1.0, 1.0, n - 1);
        auto solver = newSolver(RK2);
        ASSERT_TRUE(solver->init());
        const double dt = z / lambdaH(1.0, n - 1), g = rk2Gain(-z);
        for (int m = 0; m < 10; ++m)
            ASSERT_TRUE(solver->transientStep(dt, false));
        EXPECT_LT(sineError(std::pow(g, 10), n - 1), 1e-10) << z;
        EXPECT_EQ(std::pow(g, 10) < 1.0, z < 2.0);
        solver.reset();
        clearModel();
    }
}

TEST_F(TransientTest, SimulationInDaysEqualsTheRunInSeconds)
{
    // The physics counts in seconds: one step of 2.5e-8 day is one of 0.00216 s.
    for (int method : {Implicit, RK4}) {
        double results[2];
        for (int run = 0; run < 2; ++run) {
            makeBar(6, 1.0, 1.0, 1.0);
            _physics->timeUnitValue = Unit(QStringLiteral("s"), false);
            _sim.setCurrentTimeUnit(Unit(run == 0 ? QStringLiteral("day") : QStringLiteral("s"), false));
            auto solver = newSolver(method);
            ASSERT_TRUE(solver->init());
            ASSERT_TRUE(solver->transientStep(run == 0 ? 2.5e-8 : 0.00216, false));
            results[run] = nodeT(3);
            solver.reset();
            clearModel();
        }
        const double z = -0.00216 * 6.0 * 36.0 * (1.0 - std::cos(M_PI / 6)) / (2.0 + std::cos(M_PI / 6));
        EXPECT_NEAR(results[0], results[1], 1e-12) << "method " << method;
        EXPECT_NEAR(results[1], method == Implicit ? implicitGain(z) : rk4Gain(z), 1e-12) << "method " << method;
    }
}

TEST_F(TransientTest, LinearIterationsKeepTheStartOfTheStep)
{
    const double dt = 0.02;
    makeBar(8, 1.0, 1.0, 1.0);
    auto solver = newSolver(Implicit, true);
    ASSERT_TRUE(solver->init());
    ASSERT_TRUE(solver->transientLinearStep(dt, 1, false));
    const double g = implicitGain(-dt * lambdaH(1.0, 1));
    EXPECT_LT(sineError(g, 1), 1e-12);
    // A second iteration from a disturbed state still starts from u_old.
    setSine(3);
    ASSERT_TRUE(solver->transientLinearStep(dt, 2, true));
    EXPECT_LT(sineError(g, 1), 1e-12);

    // The converged step has a zero residual; a residual then the next
    // iteration assemble once.
    double norm = -1.0, largest = -1.0, mean = -1.0;
    const unsigned before = solver->assemblyCount();
    ASSERT_TRUE(solver->transientLinearResidual(dt, &norm, &largest, &mean));
    EXPECT_LT(norm, 1e-10);
    EXPECT_LE(largest, norm);
    EXPECT_LE(mean, largest);
    ASSERT_TRUE(solver->transientLinearStep(dt, 3, false));
    EXPECT_EQ(solver->assemblyCount(), before + 1);
    EXPECT_LT(sineError(g, 1), 1e-12);
    // A new step after a residual starts from the solution it reached.
    ASSERT_TRUE(solver->transientLinearResidual(dt, &norm, nullptr, nullptr));
    ASSERT_TRUE(solver->transientLinearStep(dt, 1, false));
    EXPECT_LT(sineError(g * g, 1), 1e-12);
}

TEST_F(TransientTest, DumpRoundTripKeepsTheStartOfTheStep)
{
    const double dt = 0.02;
    makeBar(8, 1.0, 1.0, 1.0);
    auto solver = newSolver(Implicit, true);
    ASSERT_TRUE(solver->init());
    ASSERT_TRUE(solver->transientLinearStep(dt, 1, false));
    std::unique_ptr<OvStateDump> dump = savedDump(solver.get());
    ASSERT_TRUE(dump);
    ASSERT_TRUE(solver->transientLinearStep(dt, 1, false));
    ASSERT_TRUE(dump->load());
    const double g = implicitGain(-dt * lambdaH(1.0, 1));
    EXPECT_LT(sineError(g, 1), 1e-12);
    // The restored u_old serves a repeated iteration of the saved step.
    setSine(2);
    ASSERT_TRUE(solver->transientLinearStep(dt, 2, true));
    EXPECT_LT(sineError(g, 1), 1e-12);
}

TEST_F(TransientTest, AnAssemblyErrorFailsTheStep)
{
    for (int method : {Implicit, RK2}) {
        makeBar(4, 1.0, 1.0, 1.0);
        _physics->codeAt = 2;
        _physics->code = 2;
        auto solver = newSolver(method);
        ASSERT_TRUE(solver->init());
        EXPECT_FALSE(solver->transientStep(0.1, false)) << method;
        solver.reset();
        clearModel();
    }
}

TEST_F(TransientTest, RungeKutta6AndGuyanReductionAreRefused)
{
    makeBar(4, 1.0, 1.0, 1.0);
    OvLogCapture log("plugin.FemRun");
    EXPECT_FALSE(newSolver(RK6)->init());
    OvpFemSolverOptions o;
    o.reductionMethod = 1;
    OvpFemTransientSolver guyan(_mesh, &_sim, _list, &_numSolver, false, o, solverLogger());
    EXPECT_FALSE(guyan.init());
    EXPECT_TRUE(log.texts().contains(QStringLiteral("Runge-Kutta-6 is not available.")))
        << log.texts().join('|').toStdString();
    EXPECT_TRUE(log.texts().contains(
        QStringLiteral("Guyan reduction is not possible: the reduction is not available.")));
}

TEST_F(TransientTest, FemFunctionsOfTheTransientSolver)
{
    makeBar(4, 1.0, 1.0, 1.0);
    FemScript script(&_sim, _physicsObject.release());
    ASSERT_TRUE(script.run("lin = fem.initTransientSolver('heat', 'dense', {resultAttributePrefix = 'a'}, true) "
                    "nl = fem.initTransientSolver('heat', 'dense', "
                    "  {resultAttributePrefix = 'b', linearTransientMethod = 'Runge-Kutta-4'}) "
                    "fem.transientLinearStep(lin, 0.01, 1) "
                    "assert(select('#', fem.transientLinearResidual(lin, 0.01)) == 1) "
                    "assert(select('#', fem.transientLinearResidual(lin, 0.01, true)) == 3) "
                    "fem.transientStep(nl, 0.01, true) "
                    "ls = fem.initLinearSolver('heat', 'dense')"))
        << script.error.toStdString();
    script.expectRefused({
        {"fem.transientStep(lin, 0.1)", "Invalid call to fem.transientStep(): non linear solver."},
        {"fem.transientLinearStep(nl, 0.1, 1)", "Invalid call to fem.transientLinearStep(): linear solver."},
        {"fem.transientLinearResidual(nl, 0.1)", "Invalid call to fem.transientLinearResidual(): linear solver."},
        {"fem.transientStep(ls, 0.1)", "Invalid solver parameter in call to fem.transientStep()"},
        {"fem.release(lin) fem.transientLinearStep(lin, 0.1, 1)",
         "Invalid solver parameter in call to fem.transientLinearStep()"},
        {"fem.initTransientSolver('heat', 'dense', "
         "{resultAttributePrefix = 'c', linearTransientMethod = 'Runge-Kutta-6'})",
         "Error executing fem.initTransientSolver()"},
    });
    EXPECT_FALSE(script.run("fem.transientLinearStep(nl, 0.1)"));
    EXPECT_TRUE(script.error.contains(QStringLiteral("bad argument #3"))) << script.error.toStdString();
}

}  // namespace
