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
#include "nonlinear/OvpFemNonLinearSolver.h"
#include "process/OvpFemRun.h"
#include "transient/OvpFemGuyanReduction.h"
#include "transient/OvpFemTransientSolver.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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

// An iterated step that is not taken leaves the state it started from, the
// prescribed values too: its retry moves them again, and the storage of
// their move enters the step it converges in.
TEST_F(TransientTest, AStepNotTakenLeavesThePrescribedValuesWhereItFoundThem)
{
    for (int type : {int(OvpFemNLSolver::TransientNonlinear), int(OvpFemNLSolver::TransientDc)}) {
        SCOPED_TRACE(type);
        makeBar(4, 1.0, 2.0, 0.5, 0);
        _physics->fixed = {{0, 1.0}, {4, 0.0}};
        _sim.setCurrentTime(0.0, false);
        OvpFemSolverOptions o;
        o.numThreads = 0;
        o.solverType = type;
        o.convergenceCriterion = 1;
        o.tolerance = {1e-12};
        // The increment test of iteration 0 never passes: one iteration fails the step.
        o.iterationsMax = 1;
        OvpFemNLSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
        ASSERT_TRUE(solver.init());
        double next = 0.0, error = 0.0;
        bool converged = false;
        int iterations = 0;
        ASSERT_TRUE(solver.runStep(0.1, &next, &converged, &error, &iterations, true));
        EXPECT_FALSE(converged);
        // A step not taken puts the start's time and values back as copies.
        EXPECT_EQ(_sim.currentTime(), 0.0);
        for (int i = 0; i <= 4; ++i)
            EXPECT_EQ(nodeT(i), 0.0) << "node " << i;
        clearModel();
    }
}

// A step whose first attempt stops (an assembly that answers 1 in its first
// iteration) and is
// retried, on every path that retries: after a held first step the end of
// the bar is moved from 0 to 1 in the second step and back to 0.5 in the
// third, each stopped once. The retries of the types the script repeats
// take the step again; the sub-incremented types quarter their
// sub-increment and grow back (dt / 4, dt / 2, dt / 4). Either way the
// result is backward Euler over the sub-steps taken, each end value moved
// once, in the sub-step that first reaches it.
TEST_F(TransientTest, AStepStoppedAndRetriedMovesThePrescribedValueOnce)
{
    const struct {
        const char* name;
        int type;
        bool second, automatic;
    } paths[] = {
        {"transient nonlinear", OvpFemNLSolver::TransientNonlinear, false, false},
        {"transient nonlinear dc", OvpFemNLSolver::TransientDc, false, false},
        {"transient iterative", OvpFemNLSolver::TransientIterative, false, false},
        {"transient automatic time step", OvpFemNLSolver::TransientAutomatic, false, true},
        {"second solver, transient nonlinear", OvpFemNLSolver::TransientNonlinear, true, false},
        {"second solver, transient automatic time step", OvpFemNLSolver::TransientAutomatic, true, true},
    };
    const int n = 4;
    const double k = 2.0, c = 0.5, dt = 0.1, ends[] = {0.0, 1.0, 0.5};
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        makeBar(n, 1.0, k, c, 0);
        _physics->fixed = {{0, 0.0}, {n, 0.0}};
        // Fetched again at each step by the solver that takes them out of its system.
        _physics->constantFixed = false;
        _sim.setCurrentTime(0.0, false);
        OvpFemSolverOptions o;
        o.numThreads = 0;
        o.solverType = p.type;
        o.tolerance = {1e-12};
        // The iterative type would reject the move back by the change of its rate.
        o.DTOL = p.type == OvpFemNLSolver::TransientIterative ? 10.0 : 0.5;
        o.skipLocalErrorCheck = true;
        o.timeMinIncrement = 1e-9;
        std::unique_ptr<OvpFemNLSolver> first;
        std::unique_ptr<OvpFemNonLinearSolver> second;
        if (p.second)
            second.reset(new OvpFemNonLinearSolver(_mesh, &_sim, _list, &_numSolver, o, solverLogger()));
        else
            first.reset(new OvpFemNLSolver(_mesh, &_sim, _list, &_numSolver, o, solverLogger()));
        ASSERT_TRUE(p.second ? second->init() : first->init());
        std::vector<std::pair<double, double>> substeps;  // (length, end value)
        for (double end : ends) {
            _physics->fixed[0].second = end;
            const double t0 = _sim.currentTime();
            const bool stopped = t0 > 0.0;
            // Stopped in the first iteration, after the predictor's assemblies
            // (two of the first solver's iterated types, one else) took the
            // new prescribed values.
            _physics->codeAt = 1;
            _physics->codeSkip = p.automatic || p.second ? 1 : 2;
            _physics->codeTimes = stopped ? 1 : 0;
            for (int attempt = 0; attempt < 2 && _sim.currentTime() == t0; ++attempt) {
                double next = 0.0, error = 0.0;
                bool converged = false;
                int iterations = 0;
                ASSERT_TRUE(p.second ? second->step(dt, &next, &converged, nullptr, nullptr, false)
                                     : first->runStep(dt, &next, &converged, &error, &iterations, false));
                EXPECT_EQ(_sim.currentTime() == t0, stopped && attempt == 0 && !p.automatic) << "attempt " << attempt;
            }
            EXPECT_NEAR(_sim.currentTime(), t0 + dt, 1e-15);
            EXPECT_EQ(_physics->codeTimes, 0);
            for (double share : p.automatic && stopped ? std::vector<double>{0.25, 0.5, 0.25} : std::vector<double>{1.0})
                substeps.push_back({share * dt, end});
        }
        // Backward Euler on the bar of linear elements.
        const double h = 1.0 / n;
        arma::mat K(n + 1, n + 1, arma::fill::zeros), C(n + 1, n + 1, arma::fill::zeros);
        for (int e = 0; e < n; ++e) {
            K.submat(e, e, e + 1, e + 1) += k / h * arma::mat{{1, -1}, {-1, 1}};
            C.submat(e, e, e + 1, e + 1) += c * h / 6.0 * arma::mat{{2, 1}, {1, 2}};
        }
        arma::vec T(n + 1, arma::fill::zeros);
        for (const auto& s : substeps) {
            const arma::mat A = C + s.first * K;
            arma::vec b = C * T;
            T(0) = s.second;
            b -= A.col(0) * T(0);
            T.subvec(1, n - 1) = arma::solve(A.submat(1, 1, n - 1, n - 1), b.subvec(1, n - 1));
        }
        for (int i = 0; i <= n; ++i)
            EXPECT_NEAR(nodeT(i), T(i), 1e-12) << "node " << i;
        first.reset();
        second.reset();
        clearModel();
    }
}

// A sub-incremented step that fails (every assembly stops, the
// sub-increment quartered below timeMinIncrement) leaves the state it
// started from, the prescribed values too, in both solvers: the next step
// moves them from there.
TEST_F(TransientTest, AFailedSubIncrementedStepLeavesThePrescribedValues)
{
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "second solver" : "first solver");
        makeBar(4, 1.0, 2.0, 0.5, 0);
        _physics->fixed = {{0, 0.0}, {4, 0.0}};
        _physics->constantFixed = false;
        _sim.setCurrentTime(0.0, false);
        OvpFemSolverOptions o;
        o.numThreads = 0;
        o.solverType = OvpFemNLSolver::TransientAutomatic;
        o.tolerance = {1e-12};
        o.skipLocalErrorCheck = true;
        o.timeMinIncrement = 1e-3;
        std::unique_ptr<OvpFemNLSolver> first;
        std::unique_ptr<OvpFemNonLinearSolver> other;
        if (second)
            other.reset(new OvpFemNonLinearSolver(_mesh, &_sim, _list, &_numSolver, o, solverLogger()));
        else
            first.reset(new OvpFemNLSolver(_mesh, &_sim, _list, &_numSolver, o, solverLogger()));
        ASSERT_TRUE(second ? other->init() : first->init());
        double next = 0.0, error = 0.0;
        bool converged = false;
        int iterations = 0;
        auto step = [&]() {
            return second ? other->step(0.1, &next, &converged, nullptr, nullptr, false)
                          : first->runStep(0.1, &next, &converged, &error, &iterations, false);
        };
        ASSERT_TRUE(step());
        _physics->fixed[0].second = 1.0;
        // The initial rate's assemblies pass; every later one stops.
        _physics->codeAt = 1;
        EXPECT_FALSE(step());
        EXPECT_EQ(nodeT(0), 0.0);  // written back, not computed
        EXPECT_NEAR(_sim.currentTime(), 0.1, 1e-15);
        first.reset();
        other.reset();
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

TEST_F(TransientTest, StepsWithinOneTimeUnitShareTheirElementDataFile)
{
    // t1 = 0.25, 0.5, 0.75 are saved under 0, t1 = 1 under 1; a file left
    // by an earlier run is started anew.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("elements%1.txt"));
    auto read = [&](const char* number) {
        QFile file(name.arg(QLatin1String(number)));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    };
    for (int type : {int(OvpFemNLSolver::TransientNonlinear), int(OvpFemNLSolver::TransientDc)}) {
        {
            QFile stale(name.arg(QStringLiteral("000000")));
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
            stale.write("stale\n");
        }
        makeBar(4, 1.0, 1.0, 1.0);
        _sim.setCurrentTime(0.0, false);
        OvpFemSolverOptions o;
        o.numThreads = 0;
        o.solverType = type;
        o.tolerance = {1e-10};
        o.saveElementData = true;
        o.saveElementDataFile = name.arg(QStringLiteral("XXXXXX"));
        o.saveElementDataOptions = OvpFemSolverOptions::SaveIteration | OvpFemSolverOptions::SaveDofValues;
        OvpFemNLSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
        ASSERT_TRUE(solver.init());
        for (int m = 1; m <= 4; ++m) {
            double next = 0.0, error = 0.0;
            bool converged = false;
            int iterations = 0;
            ASSERT_TRUE(solver.runStep(0.25, &next, &converged, &error, &iterations, false)) << type;
            ASSERT_TRUE(converged) << type << " " << m;
        }
        const QString first = read("000000"), second = read("000001");
        EXPECT_EQ(first.count(QStringLiteral("Iteration 0\n")), 3) << type << first.toStdString();
        EXPECT_FALSE(first.contains(QStringLiteral("stale"))) << type;
        EXPECT_EQ(second.count(QStringLiteral("Iteration 1\n")), 1) << type << second.toStdString();
        EXPECT_EQ(first.count(QLatin1Char('\n')), 3 * second.count(QLatin1Char('\n'))) << type;
        clearModel();
    }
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
    // With timeMinIncrement 0 a sub-increment quartered by stopped
    // assemblies ends where it no longer moves the clock.
    o.timeMinIncrement = 0.0;
    o.resultAttributePrefix = QStringLiteral("later");
    _sim.setCurrentTime(1.0, false);
    {
        // A solver made after time 0 takes its first sub-increment of dt.
        OvpFemSolverOptions laterOptions = o;
        laterOptions.DTOL = 1e-3;
        OvpFemNLSolver later(_mesh, &_sim, _list, &_numSolver, laterOptions, solverLogger());
        ASSERT_TRUE(later.init());
        EXPECT_TRUE(later.runStep(0.01, &next, nullptr, nullptr, nullptr, false));
        EXPECT_NEAR(_sim.currentTime(), 1.01, 1e-12);
        _sim.setCurrentTime(1.0, false);
    }
    o.resultAttributePrefix = QStringLiteral("stuck");
    _physics->codeAt = _mesh->cell(1)->id();
    _physics->code = 1;
    OvpFemNLSolver stuck(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
    ASSERT_TRUE(stuck.init());
    EXPECT_FALSE(stuck.runStep(0.01, &next, nullptr, nullptr, nullptr, false));
    // The failed step puts its start time back: a copy, compared exactly.
    EXPECT_EQ(_sim.currentTime(), 1.0);
    const QStringList texts = log.texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.startsWith(QStringLiteral("Sub-increment ")) &&
               t.endsWith(QStringLiteral(" from t = 1 is below timeMinIncrement (0) or the clock's rounding: the "
                                         "step is not possible."));
    })) << texts.join('|').toStdString();
}

TEST_F(TransientTest, RetriesOfAStuckStepEndWhereTheClockCanNotMove)
{
    // Every assembly stops: each try proposes a quarter of its increment.
    // With timeMinIncrement 0 the retries end where t0 + dt is t0, long
    // before attemptsMax, and the time is back at its start.
    for (int type : {OvpFemNLSolver::TransientNonlinear, OvpFemNLSolver::TransientDc,
                     OvpFemNLSolver::TransientIterative}) {
        makeBar(4, 1.0, 1.0, 1.0);
        _sim.setCurrentTime(1.0, false);
        _physics->codeAt = _mesh->cell(1)->id();
        _physics->code = 1;
        OvpFemSolverOptions o;
        o.numThreads = 0;
        o.solverType = type;
        o.timeMinIncrement = 0.0;
        o.attemptsMax = 2147483647u;
        OvpFemNLSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
        ASSERT_TRUE(solver.init()) << type;
        OvLogCapture log("plugin.FemRun");
        double dt = 0.1, next = 0.0, error = 0.0;
        bool converged = false;
        int iterations = 0, tries = 0;
        while (solver.runStep(dt, &next, &converged, &error, &iterations, false) && tries < 200) {
            ASSERT_FALSE(converged) << type;
            ASSERT_LT(next, dt) << type;
            dt = next;
            ++tries;
        }
        EXPECT_LT(tries, 200) << type;
        // The start time put back, a copy.
        EXPECT_EQ(_sim.currentTime(), 1.0) << type;
        EXPECT_TRUE(log.texts().filter(QStringLiteral("fell below timeMinIncrement (0)")).size() == 1)
            << type << ": " << log.texts().join('|').toStdString();
        clearModel();
    }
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

// A solver of another plugin: some late operations replaced, the calls recorded.
class ProbeSolver : public OvpFemNLSolver
{
public:
    using OvpFemNLSolver::OvpFemNLSolver;
    void setSolverType(int type) { _options.solverType = type; }
    FemResultType assembleCapacityAndStiffness() { return assembleSets(false, false, true, true, false); }

    bool staticLinearSolver(double, double* value, bool* converged) override
    {
        calls << QStringLiteral("staticLinearSolver");
        *value = 7.0;
        *converged = true;
        return true;
    }
    bool transientSolver(double dt, double* nextDt, bool*, double*, int* iterations, bool) override
    {
        calls << QStringLiteral("transientSolver");
        *nextDt = 2.0 * dt;
        *iterations = 5;
        return true;
    }
    bool stepTransientNonlinearAut(double dt, double* nextDt) override
    {
        calls << QStringLiteral("stepTransientNonlinearAut");
        *nextDt = 3.0 * dt;
        return true;
    }
    void setTransientSystem(double dt) override
    {
        calls << QStringLiteral("setTransientSystem");
        OvpFemNLSolver::setTransientSystem(dt);
    }

    QStringList calls;
};

TEST_F(TransientTest, StepsGoThroughTheOperationsADerivedSolverReplaces)
{
    makeBar(2, 1.0, 1.0, 1.0);
    _sim.setCurrentTime(0.0, false);
    OvpFemSolverOptions o;
    o.numThreads = 0;
    ProbeSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
    ASSERT_TRUE(solver.init());
    const struct
    {
        int type;
        const char* call;
        double value;
    } cases[] = {{OvpFemNLSolver::StaticLinear, "staticLinearSolver", 7.0},
                 {OvpFemNLSolver::TransientNonlinear, "transientSolver", 0.2},
                 {OvpFemNLSolver::StaticAutomatic, "stepTransientNonlinearAut", 0.3},
                 {OvpFemNLSolver::HydraulicFracture, "stepTransientNonlinearAut", 0.3},
                 {OvpFemNLSolver::TransientAutomatic, "stepTransientNonlinearAut", 0.3}};
    for (const auto& c : cases) {
        solver.calls.clear();
        solver.setSolverType(c.type);
        double value = 0.0;
        bool converged = false;
        int iterations = 0;
        ASSERT_TRUE(solver.runStep(0.1, &value, &converged, nullptr, &iterations, false)) << c.type;
        EXPECT_EQ(solver.calls, QStringList{QString::fromLatin1(c.call)}) << c.type;
        EXPECT_NEAR(value, c.value, 1e-12 * std::abs(c.value)) << c.type;
    }
    // The built linear step forms its system through the replaceable operation.
    solver.calls.clear();
    solver.setSolverType(OvpFemNLSolver::TransientLinear);
    ASSERT_TRUE(solver.runStep(0.1, nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(solver.calls, QStringList{QStringLiteral("setTransientSystem")});
}

TEST_F(TransientTest, TransientSystemInTheStiffnessAndInitialFixedValues)
{
    // Two bar2 elements of h = 0.5, k = c = 1: K = (k/h) [1 -1; -1 1] and
    // C = (c h / 6) [2 1; 1 2] per element; theta = 0.5, dt = 0.1.
    makeBar(2, 1.0, 1.0, 1.0);
    _physics->fixed.clear();
    OvpFemSolverOptions o;
    o.numThreads = 0;
    o.integrationWeight = 0.5;
    ProbeSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
    ASSERT_TRUE(solver.init());
    ASSERT_EQ(solver.assembleCapacityAndStiffness(), OvpFemPhysics::FemOk);
    solver.setTransientSystem2(0.1);
    const OvSolverMatrix* K = solver.matrixSet().globalMatrix(OVP_FEM_K_MATRIX);
    const double f = 0.05;
    EXPECT_NEAR(K->at(0, 0), 1.0 / 6.0 + f * 2.0, 1e-14);
    EXPECT_NEAR(K->at(0, 1), 1.0 / 12.0 - f * 2.0, 1e-14);
    EXPECT_NEAR(K->at(1, 1), 1.0 / 3.0 + f * 4.0, 1e-14);
    EXPECT_NEAR(K->at(2, 0), 0.0, 1e-14);
    EXPECT_NEAR(K->at(2, 2), 1.0 / 6.0 + f * 2.0, 1e-14);

    _physics->fixed = {{0, 2.0}, {2, -1.0}};
    int count = -1;
    ASSERT_TRUE(solver.IntialFixedBoundaryConditions(&count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(solver.solution()(0), 2.0);
    EXPECT_EQ(solver.solution()(2), -1.0);
    EXPECT_EQ(solver.fixedDofs(), QList<int>({0, 2}));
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
    EXPECT_NEAR(counted.evalTimeIncrementSize(2, 0.0, 1.0, increment), 1.6, 1.6e-12);
    EXPECT_NEAR(counted.evalTimeIncrementSize(int(controls.iterationsMax), 0.0, 1.0, increment), 0.5, 5e-13);
    increment(1) = 2.0;
    _sim.setCurrentTime(3.0, false);
    EXPECT_NEAR(counted.evalTimeIncrementSize(2, 2.0, 1.0, increment), 0.425, 4.25e-13);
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

TEST_F(TransientTest, AnEmptyEquationOfTheTransientSystemIsNamed)
{
    // The last cell has neither stiffness nor capacity: the free end node
    // has no entry, which a unit diagonal would hide from the solver. The
    // static linear step's K alike.
    for (int type : {OvpFemNLSolver::StaticLinear, OvpFemNLSolver::TransientLinear,
                     OvpFemNLSolver::TransientNonlinear, OvpFemNLSolver::TransientDc,
                     OvpFemNLSolver::TransientAutomatic, OvpFemNLSolver::TransientIterative}) {
        makeBar(4, 1.0, 1.0, 1.0);
        _physics->fixed = {{0, 0.0}};
        _physics->emptyAt = _mesh->cell(3)->id();
        OvpFemSolverOptions o;
        o.numThreads = 0;
        o.solverType = type;
        o.tolerance = {1e-10};
        OvpFemNLSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
        ASSERT_TRUE(solver.init()) << type;
        OvLogCapture log("plugin.FemRun");
        double next = 0.0, error = 0.0;
        bool converged = false;
        int iterations = 0;
        // The refusal ends the step: no retry of a smaller increment finds the equation.
        EXPECT_FALSE(solver.runStep(0.01, &next, &converged, &error, &iterations, false)) << type;
        EXPECT_FALSE(converged) << type;
        EXPECT_TRUE(log.texts().contains(QStringLiteral("Physics 'heat': equation 5 (node 5, dof 0 (component 1 of "
                                                        "'T')) has no entry in the system matrix: the system is "
                                                        "singular.")))
            << type << ": " << log.texts().join('|').toStdString();
        clearModel();
    }
}

TEST_F(TransientTest, RungeKutta6IsRefused)
{
    makeBar(4, 1.0, 1.0, 1.0);
    OvLogCapture log("plugin.FemRun");
    EXPECT_FALSE(newSolver(RK6)->init());
    EXPECT_TRUE(log.texts().contains(QStringLiteral("Runge-Kutta-6 is not available.")))
        << log.texts().join('|').toStdString();
}

// The solver's implicit steps are backward Euler whatever the scheme: one
// asked for is named once at creation, the default is not.
TEST_F(TransientTest, AnIntegrationSchemeItDoesNotUseIsNamedOnce)
{
    makeBar(4, 1.0, 1.0, 1.0);
    FemScript script(&_sim, _physicsObject.release());
    const QString warning = QStringLiteral(
        "fem.initTransientSolver(): option 'integrationScheme' is not used by the transient solver, whose implicit "
        "steps are backward Euler; use fem.init with a transient type for the generalized trapezoidal scheme.");
    const struct {
        const char* option;
        int warnings;
    } cases[] = {{"", 0}, {", integrationScheme = 'implicit'", 0}, {", integrationScheme = 'crank_nicolson'", 1},
                 {", integrationScheme = 'explicit'", 1}};
    int prefix = 0;
    for (const auto& c : cases) {
        OvLogCapture log("plugin.FemRun");
        const QByteArray code = "s = fem.initTransientSolver('heat', 'dense', {resultAttributePrefix = 'p" +
                                QByteArray::number(++prefix) + "'" + c.option + "}, true) "
                                "fem.transientLinearStep(s, 0.01, 1) fem.transientLinearStep(s, 0.01, 1)";
        ASSERT_TRUE(script.run(code.constData())) << script.error.toStdString();
        EXPECT_EQ(log.texts().count(warning), c.warnings) << c.option << log.texts().join('|').toStdString();
    }
}

TEST_F(TransientTest, ExplicitStepsRefuseTheStabilizedDarcyPhysics)
{
    const int base = makeBarMesh(4, 1.0);
    setPhysics(new OvpTransientTestPhysics(&_sim, "Darcy_Problem", _mesh, base, 1.0, 1.0, 0.0));
    OvLogCapture log("plugin.FemRun");
    auto solver = newSolver(RK4);
    ASSERT_TRUE(solver->init());
    const double before = nodeT(2);
    EXPECT_FALSE(solver->transientStep(0.01, false));
    EXPECT_EQ(nodeT(2), before);
    EXPECT_TRUE(log.texts().contains(
        QStringLiteral("*** In the High Order Stabilized FEM Physics, C matrix is singular. Please use a implicit "
                       "temporal integration method.")))
        << log.texts().join('|').toStdString();
}

TEST(GuyanReduction, CondensesTheLastEquations)
{
    // By hand: condensing x3 of [4 1 0; 1 3 1; 0 1 2] x = (1, 2, 3) leaves
    // S = [4 1; 1 2.5], b = (1, 0.5), so x = (2, 1, 13) / 9; condensing two
    // equations gives the same.
    const arma::sp_mat A(arma::mat({{4.0, 1.0, 0.0}, {1.0, 3.0, 1.0}, {0.0, 1.0, 2.0}}));
    const arma::vec F = {1.0, 2.0, 3.0}, expected = arma::vec({2.0, 1.0, 13.0}) / 9.0;
    for (arma::uword m : {1u, 2u}) {
        arma::vec x;
        ASSERT_EQ(ovpFemGuyanReduction(A, F, m, x), OvpFemGuyanResult::Solved) << m;
        EXPECT_LT(arma::abs(x - expected).max(), 1e-14) << m;
    }
    // Unsymmetric banded systems against a dense solve: an interior block
    // of 7 coupled to retained unknowns that do not touch it, one of 300
    // (solved sparse), and interiors split into independent pairs.
    const struct
    {
        arma::uword n, m;
        bool pairs;
    } banded[] = {{20, 7, false}, {600, 300, false}, {40, 20, true}};
    for (const auto& c : banded) {
        const arma::uword n = c.n, r = n - c.m;
        arma::mat D(n, n, arma::fill::zeros);
        for (arma::uword i = 0; i < n; ++i) {
            D(i, i) = 4.0 + 0.1 * i;
            if (i + 1 < n && !(c.pairs && i >= r && (i - r) % 2 == 1)) {
                D(i, i + 1) = -1.0;
                D(i + 1, i) = -0.5;
            }
        }
        D(2, n - 3) = D(n - 3, 2) = 0.3;
        const arma::vec G = arma::linspace(1.0, 2.0, n);
        arma::vec x;
        ASSERT_EQ(ovpFemGuyanReduction(arma::sp_mat(D), G, c.m, x), OvpFemGuyanResult::Solved) << n;
        EXPECT_LT(arma::abs(x - arma::solve(D, G)).max(), 1e-12) << n;
    }

    // Partitions that do not fit and singular blocks leave x alone.
    const arma::vec kept = {7.0, 8.0, 9.0};
    const arma::sp_mat singularInterior(arma::mat({{4.0, 1.0, 0.0}, {1.0, 3.0, 0.0}, {0.0, 0.0, 0.0}}));
    const arma::sp_mat singularReduced(arma::mat({{1.0, 1.0, 0.0}, {1.0, 1.0, 0.0}, {0.0, 0.0, 2.0}}));
    const struct
    {
        const arma::sp_mat* A;
        arma::uword m;
        OvpFemGuyanResult result;
    } refusals[] = {{&A, 0, OvpFemGuyanResult::BadPartition},
                    {&A, 3, OvpFemGuyanResult::BadPartition},
                    {&singularInterior, 1, OvpFemGuyanResult::InteriorSingular},
                    {&singularReduced, 1, OvpFemGuyanResult::ReducedSingular}};
    for (const auto& r : refusals) {
        arma::vec y = kept;
        EXPECT_EQ(ovpFemGuyanReduction(*r.A, F, r.m, y), r.result) << r.m;
        EXPECT_TRUE(arma::all(y == kept));
    }
}

// Cells of first order in the interior functions: four condensed equations per cell.
class HierarchicalMesh : public SimMesh
{
public:
    using SimMesh::SimMesh;
    int hQOrder() const override { return 1; }
};

class GuyanTest : public TransientTest
{
protected:
    // A 2 x 2 mesh of hquadp cells over [0, 2]^2 (node i + 3 j at (i, j))
    // with three scalar fields, each on its own test physics (conductivity
    // k, capacity c).
    void makeQuads(double k, double c)
    {
        _mesh = new HierarchicalMesh(2, &_sim);
        _sim.modelData()->addMesh(_mesh);
        for (int j = 0; j <= 2; ++j)
            for (int i = 0; i <= 2; ++i)
                _mesh->addNode(i, j);
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                _mesh->addCell(OV_HQUADP, {i + 3 * j, i + 1 + 3 * j, i + 4 + 3 * j, i + 3 + 3 * j});
        for (const char* name : {"T", "S", "U"}) {
            auto info = [name] {
                return new OvValueInfo(name, name, Unit(), OV_VK_NODE_STATE_VARIABLE, OV_DIM_SCALAR, 1, 1);
            };
            _sim.modelData()->addStateVar(new OvStateVar(info()));
            _mesh->addNodeValueSet(info(), -1, -1);
            const int base = _sim.modelData()->stateVars().value(name)->baseDof();
            _fields.emplace_back(new OvpTransientTestPhysics(&_sim, name, _mesh, base, k, c, 0.0));
            _list << _fields.back().get();
        }
    }
    double field(int f, int node) const
    {
        const double x = node % 3, y = node / 3;
        return f == 0 ? 1.0 + 2.0 * x + 3.0 * y : f == 1 ? 2.0 - x + 0.5 * y : 3.0 * x - y;
    }
    // Every boundary node prescribed to its field, the centre started at 0.
    void prescribe()
    {
        for (int f = 0; f < 3; ++f) {
            std::unique_ptr<OvValueAccessor> acc(
                _mesh->nodeValueAccessor(_fields[f]->id(), Unit(), solverLogger()));
            for (int node = 0; node < 9; ++node) {
                const double v = node == 4 ? 0.0 : field(f, node);
                acc->setValue(node, &v);
                if (node != 4)
                    _fields[f]->fixed << qMakePair(node, v);
            }
        }
    }
    double value(int f, int node) const
    {
        std::unique_ptr<OvValueAccessor> acc(_mesh->nodeValueAccessor(_fields[f]->id(), Unit(), solverLogger()));
        return *acc->value(node);
    }
    std::unique_ptr<OvpFemTransientSolver> guyanSolver(int dofMode = OvpFemSolverOptions::AddFixedDofsMode)
    {
        OvpFemSolverOptions o;
        o.numThreads = 0;
        o.reductionMethod = 1;
        o.assemblerDofMode = dofMode;
        return std::unique_ptr<OvpFemTransientSolver>(
            new OvpFemTransientSolver(_mesh, &_sim, _list, &_numSolver, false, o, solverLogger()));
    }

    std::vector<std::unique_ptr<OvpTransientTestPhysics>> _fields;
};

TEST_F(GuyanTest, StepsOnAHierarchicalQuadMeshKeepALinearFieldExactly)
{
    // 27 equations with the fixed ones kept, the last 16 condensed, the
    // centre among them: without capacity a step reaches the linear fields
    // from a centre at 0, with one a step keeps them.
    for (double c : {0.0, 1.0}) {
        makeQuads(1.0, c);
        prescribe();
        if (c > 0.0)
            for (int f = 0; f < 3; ++f) {
                std::unique_ptr<OvValueAccessor> acc(
                    _mesh->nodeValueAccessor(_fields[f]->id(), Unit(), solverLogger()));
                const double v = field(f, 4);
                acc->setValue(4, &v);
            }
        auto solver = guyanSolver();
        ASSERT_TRUE(solver->init());
        ASSERT_EQ(solver->solution().n_elem, 27u);
        for (int step = 0; step < 2; ++step) {
            ASSERT_TRUE(solver->transientStep(0.1, false)) << c;
            for (int f = 0; f < 3; ++f)
                for (int node = 0; node < 9; ++node)
                    EXPECT_NEAR(value(f, node), field(f, node), 1e-12) << c << " " << f << " " << node;
        }
        solver.reset();
        _list.clear();
        _fields.clear();
        clearModel();
    }
}

TEST_F(GuyanTest, StepsThatCanNotBeCondensedFail)
{
    OvLogCapture log("plugin.FemRun");
    auto refused = [&](OvpFemTransientSolver& solver, const char* reason) {
        EXPECT_FALSE(solver.transientStep(0.1, false)) << reason;
        EXPECT_TRUE(log.texts().contains(QStringLiteral("Guyan reduction is not possible: %1.").arg(reason)))
            << log.texts().join('|').toStdString();
    };
    // A bar of ordinary cells.
    makeBar(4, 1.0, 1.0, 1.0);
    {
        OvpFemSolverOptions o;
        o.reductionMethod = 1;
        OvpFemTransientSolver solver(_mesh, &_sim, _list, &_numSolver, false, o, solverLogger());
        ASSERT_TRUE(solver.init());
        refused(solver, "the first cell is not a hierarchical quadrilateral or hexahedron");
    }
    clearModel();

    makeQuads(1.0, 1.0);
    prescribe();
    // Fixed dofs removed: one free equation per field, 3 against 16 interior ones.
    auto removed = guyanSolver(OvpFemSolverOptions::RemoveFixedDofsMode);
    ASSERT_TRUE(removed->init());
    refused(*removed, "16 interior equations do not fit a system of 3");
    removed.reset();
    // Another matrix storage.
    _numSolver.mode = hashLayout;
    auto other = guyanSolver();
    ASSERT_TRUE(other->init());
    refused(*other, "the system matrix is not an Armadillo sparse matrix");
    other.reset();
    _numSolver.mode = armadilloMatrix;
    _list.clear();
    _fields.clear();
    clearModel();
    // No conductivity and no capacity: nothing to solve for the centre.
    makeQuads(0.0, 0.0);
    prescribe();
    auto singular = guyanSolver();
    ASSERT_TRUE(singular->init());
    const double before = value(0, 4);
    refused(*singular, "the interior block can not be solved");
    EXPECT_EQ(value(0, 4), before);

    // A cancel request ends the step with the Lua error.
    AutoLuaEnv env;
    singular->setLuaState(env.state());
    _sim.threadManager()->setCancelFlag(true);
    QString error;
    EXPECT_FALSE(env.protectedCall([&] { singular->transientStep(0.1, false); }, error));
    EXPECT_EQ(error, QStringLiteral("Fem solver canceled by the user"));
    _sim.threadManager()->setCancelFlag(false);
    singular.reset();
    _list.clear();
    _fields.clear();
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
