// The nonlinear static solver against closed forms: diffusion with a
// temperature-dependent conductivity, and the limit point of a softening
// spring traced by arc length; attempts, refusals and the fem functions.

#include "OvLogCapture.h"
#include "OvpLoggedConvergence.h"
#include "OvpFemTestSupport.h"
#include "OvpNonlinearTestPhysics.h"
#include "OvpNonlinearTestRig.h"

#include "assembly/OvpFemAssembler.h"
#include "dump/OvStateDump.h"
#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"
#include "model/OvSolutionData.h"
#include "nonlinear/OvpFemNLSolver.h"
#include "nonlinear/OvpFemNonLinearSolver.h"
#include "process/OvpFemRun.h"

#include <QCoreApplication>
#include <QMap>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace {

class NonlinearTest : public ::testing::Test, public NonlinearRig
{
protected:
    std::unique_ptr<OvpFemNLSolver> newSolver(const OvpFemSolverOptions& o)
    {
        return std::unique_ptr<OvpFemNLSolver>(new OvpFemNLSolver(_mesh, &_sim, _list, &_numSolver, o, solverLogger()));
    }
};

TEST_F(NonlinearTest, TemperatureDependentConductivityMatchesTheClosedForm)
{
    // -(k0 (1 + b T) T')' = s, T(0) = T(L) = 0: T = (sqrt(1 + b s x (L - x) / k0) - 1) / b at the nodes.
    const double k0 = 1.0, b = 1.0, s = 8.0, L = 1.0;
    for (int mode : {0, 1, 2}) {
        makeBar(8, L, OvpNonlinearTestPhysics::Conductivity, k0, b, s);
        _physics->fixed = {{0, 0.0}, {8, 0.0}};
        OvpFemSolverOptions o = options(0, 0, mode);
        o.loadPredictorIncrement = o.loadMaxIncrement = 0.25;
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init());
        double load = 0.0;
        for (int step = 1; step <= 4; ++step) {
            bool converged = false;
            ASSERT_TRUE(solver->runStep(step, &load, &converged, nullptr, nullptr, false)) << mode;
            EXPECT_TRUE(converged);
        }
        EXPECT_NEAR(load, 1.0, 1e-12);
        for (int i = 0; i <= 8; ++i) {
            const double x = L * i / 8, exact = (std::sqrt(1.0 + b * s * x * (L - x) / k0) - 1.0) / b;
            EXPECT_NEAR(nodeT(i), exact, 1e-9) << "mode " << mode << " node " << i;
        }
        solver.reset();
        clearModel();
    }
}

TEST_F(NonlinearTest, BfgsFailsEveryAttemptAndRestoresTheState)
{
    makeBar(4, 1.0, OvpNonlinearTestPhysics::Conductivity, 1.0, 1.0, 8.0);
    _physics->fixed = {{0, 0.0}, {4, 0.0}};
    auto solver = newSolver(options(0, 0, 3));
    ASSERT_TRUE(solver->init());
    OvLogCapture log("plugin.FemRun");
    double load = -1.0;
    bool converged = false;
    EXPECT_FALSE(solver->runStep(1.0, &load, &converged, nullptr, nullptr, false));
    EXPECT_FALSE(converged);
    EXPECT_EQ(load, 0.0);
    EXPECT_EQ(solver->load(), 0.0);
    EXPECT_EQ(nodeT(2), 0.0);
    EXPECT_TRUE(log.texts().contains(QStringLiteral("\tSolution not founded in step 1!")));
    EXPECT_TRUE(log.texts().contains(QStringLiteral("\tStep 1 doesn't converged in attempt 3")));
}

TEST_F(NonlinearTest, ArcLengthPassesTheLimitPointOfASofteningSpring)
{
    // lambda P = k (u - u^3 / a^2): the peak lambda = 2 k a / (3 sqrt(3) P) at u = a / sqrt(3).
    const double k = 2.0, a = 1.0, P = 1.0, peak = 2.0 * k * a / (3.0 * std::sqrt(3.0) * P);
    for (int strategy : {2, 3}) {
        makeSpring(k, a, P);
        OvpFemSolverOptions o = options(strategy, strategy == 2 ? 3 : 4);
        o.loadPredictorIncrement = 0.1;
        o.loadMaxIncrement = 1.0;
        o.loadMax = 10.0;
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init());
        double largest = 0.0, u = 0.0, load = 0.0;
        for (int step = 1; step <= 40 && u < 0.9 * a; ++step) {
            bool converged = false;
            ASSERT_TRUE(solver->runStep(step, &load, &converged, nullptr, nullptr, false)) << strategy << " " << step;
            ASSERT_TRUE(converged);
            u = nodeT(1);
            EXPECT_NEAR(load * P, k * (u - u * u * u / (a * a)), 1e-8) << strategy << " step " << step;
            largest = std::max(largest, load);
        }
        EXPECT_GT(u, a / std::sqrt(3.0)) << strategy;
        EXPECT_LT(load, largest) << strategy;
        EXPECT_LE(largest, peak + 1e-9) << strategy;
        EXPECT_GT(largest, 0.95 * peak) << strategy;
        solver.reset();
        clearModel();
    }
}

TEST_F(NonlinearTest, LoadControlCanNotPassTheLimitPoint)
{
    const double k = 2.0, a = 1.0, peak = 2.0 * k * a / (3.0 * std::sqrt(3.0));
    makeSpring(k, a, 1.0);
    OvpFemSolverOptions o = options(0, 0);
    o.loadMax = 10.0;
    auto solver = newSolver(o);
    ASSERT_TRUE(solver->init());
    // Beyond the peak the only equilibrium is on the far branch u < -a.
    bool beyond = false;
    for (int step = 1; step <= 20; ++step) {
        double load = 0.0;
        bool converged = false;
        solver->runStep(step, &load, &converged, nullptr, nullptr, false);
        const double u = nodeT(1);
        EXPECT_LT(u, a / std::sqrt(3.0)) << step;
        if (converged && load > peak) {
            beyond = true;
            EXPECT_LT(u, -a) << step;
        }
    }
    EXPECT_TRUE(beyond);
}

TEST_F(NonlinearTest, APrescribedValueMovedBetweenStepsReachesTheStateInItsStep)
{
    // Two unit springs, node 0 at 0 and node 2 prescribed, no forces: u1 = u2 / 2.
    // The loads are held (loadMaxIncrement 0); only the prescribed value moves.
    makeBar(2, 2.0, OvpNonlinearTestPhysics::Conductivity, 1.0, 0.0, 0.0);
    _physics->fixed = {{0, 0.0}, {2, 1.0}};
    OvpFemSolverOptions o = options(0, 0);
    o.loadPredictorIncrement = 1.0;
    o.loadMaxIncrement = 0.0;
    auto solver = newSolver(o);
    ASSERT_TRUE(solver->init());
    auto moveTo = [&](double value) {
        _physics->fixed = {{0, 0.0}, {2, value}};
        QString error;
        ASSERT_TRUE(solver->update(OvpFemAssembler::FullUpdate, error)) << error.toStdString();
    };
    double load = 0.0;
    for (int step = 1; step <= 2; ++step) {
        if (step == 2)
            moveTo(2.0);
        OvLogCapture log("plugin.FemRun");
        bool converged = false;
        ASSERT_TRUE(solver->runStep(step, &load, &converged, nullptr, nullptr, false)) << step;
        EXPECT_TRUE(converged);
        EXPECT_NEAR(nodeT(1), 0.5 * step, 1e-12) << step;
        EXPECT_NEAR(nodeT(2), 1.0 * step, 1e-12) << step;
        EXPECT_NEAR(load, 1.0, 1e-12) << step;
        // The predictor moves the free node with the prescribed one: a linear
        // law is in equilibrium at iteration 0.
        EXPECT_TRUE(log.texts().contains(QStringLiteral("Step %1 converged in iteration 0 with load 1").arg(step)))
            << log.texts().join('|').toStdString();
    }
    // A step whose internal force is not a number fails at once and leaves the
    // accepted state, the prescribed node included; the next one goes on.
    moveTo(3.0);
    _physics->nanAt = 0;
    {
        OvLogCapture log("plugin.FemRun");
        bool converged = false;
        EXPECT_FALSE(solver->runStep(3.0, &load, &converged, nullptr, nullptr, false));
        EXPECT_FALSE(converged);
        EXPECT_NEAR(load, 1.0, 1e-12);
        EXPECT_NEAR(solver->load(), 1.0, 1e-12);
        EXPECT_NEAR(nodeT(1), 1.0, 1e-12);
        EXPECT_NEAR(nodeT(2), 2.0, 1e-12);
        EXPECT_TRUE(log.texts().contains(QStringLiteral(
            "Physics 'heat': the residual holds the value nan, which is not a finite number, at equation 2 (node 2, "
            "dof 0 (component 1 of 'T')).")))
            << log.texts().join('|').toStdString();
        EXPECT_FALSE(log.texts().contains(QStringLiteral("\tStep 3 doesn't converged in attempt 0")));
    }
    _physics->nanAt = -1;
    bool converged = false;
    ASSERT_TRUE(solver->runStep(3.0, &load, &converged, nullptr, nullptr, false));
    EXPECT_NEAR(nodeT(1), 1.5, 1e-12);
    EXPECT_NEAR(nodeT(2), 3.0, 1e-12);
}

TEST_F(NonlinearTest, AssemblyResultsInAnIterationOfEveryType)
{
    // Diffusion with k = 1 + T and a capacity from T = sin(pi x). The element
    // answers at the given call: the second iteration, an assembly before the
    // iterations, or the last assembly of the types that do not iterate
    // (after the state is written). 2 fails the step back at its start; 1
    // fails the linear types, has the iterated transient ones answer a
    // smaller increment from the start, and cuts the attempt or the
    // sub-increment of the others, which log cut and go on.
    enum Stop { Fails, Retries, GoesOn };
    const char* subIncrementCut = "Newton Raphson Iteration failed!..... New subincrement dt = 0.0025 \n";
    const struct
    {
        int type, call;
        Stop stop;
        const char* cut;
    } cases[] = {
        {OvpFemNLSolver::StaticLinear, 2, Fails, nullptr},
        {OvpFemNLSolver::StaticNonlinear, 3, GoesOn, "\tStep 1 doesn't converged in attempt 0"},
        {OvpFemNLSolver::TransientLinear, 4, Fails, nullptr},
        {OvpFemNLSolver::TransientNonlinear, 5, Retries, nullptr},
        {OvpFemNLSolver::TransientNonlinear, 2, Retries, nullptr},
        {OvpFemNLSolver::TransientDc, 5, Retries, nullptr},
        {OvpFemNLSolver::TransientDc, 2, Retries, nullptr},
        {OvpFemNLSolver::TransientAutomatic, 5, GoesOn, subIncrementCut},
        {OvpFemNLSolver::TransientAutomatic, 3, GoesOn, subIncrementCut},
        {OvpFemNLSolver::StaticAutomatic, 5, GoesOn, subIncrementCut},
        {OvpFemNLSolver::HydraulicFracture, 5, GoesOn, subIncrementCut},
        {OvpFemNLSolver::TransientIterative, 5, Retries, nullptr},
        {OvpFemNLSolver::TransientIterative, 2, Retries, nullptr},
    };
    const double dt = 0.01;
    for (const auto& c : cases)
        for (int code : {1, 2}) {
            makeBar(4, 1.0, OvpNonlinearTestPhysics::Conductivity, 1.0, 1.0, 8.0);
            _physics->fixed = {{0, 0.0}, {4, 0.0}};
            _physics->capacity = 1.0;
            _physics->codeAt = 1;
            _physics->codeCall = c.call;
            _physics->code = code;
            setSine(1);
            _sim.setCurrentTime(0.0, false);
            OvpFemSolverOptions o = options(0, 0);
            o.solverType = c.type;
            o.ITOL = 1e-10;
            auto solver = newSolver(o);
            ASSERT_TRUE(solver->init()) << c.type;
            const double start = nodeT(2);
            const Stop stop = code == 2 ? Fails : c.stop;
            OvLogCapture log("plugin.FemRun");
            double value = -1.0;
            bool converged = false;
            EXPECT_EQ(solver->runStep(c.type == OvpFemNLSolver::StaticNonlinear ? 1.0 : dt, &value, &converged,
                                      nullptr, nullptr, false),
                      stop != Fails)
                << c.type << " " << code;
            if (stop == GoesOn) {
                EXPECT_NE(nodeT(2), start) << c.type;
                EXPECT_EQ(_sim.currentTime(), c.type == OvpFemNLSolver::StaticNonlinear ? 0.0 : dt) << c.type;
                EXPECT_TRUE(log.texts().contains(QString::fromLatin1(c.cut))) << c.type;
            } else {
                EXPECT_EQ(nodeT(2), start) << c.type << " " << code;
                EXPECT_EQ(_sim.currentTime(), 0.0) << c.type << " " << code;
            }
            if (stop == Retries) {
                EXPECT_FALSE(converged) << c.type;
                EXPECT_LT(value, dt) << c.type;
            }
            solver.reset();
            clearModel();
        }
}

// A transient nonlinear step whose start's internal force is not a number
// names the equation before its predictor's solve, which would otherwise
// report the system as singular, and leaves the state where it was.
TEST_F(NonlinearTest, TransientStepNamesANonFiniteStartResidual)
{
    makeBar(4, 1.0, OvpNonlinearTestPhysics::Conductivity, 1.0, 1.0, 8.0);
    _physics->fixed = {{0, 0.0}, {4, 0.0}};
    _physics->capacity = 1.0;
    _physics->nanAt = 0;
    setSine(1);
    _sim.setCurrentTime(0.0, false);
    OvpFemSolverOptions o = options(0, 0);
    o.solverType = OvpFemNLSolver::TransientNonlinear;
    auto solver = newSolver(o);
    ASSERT_TRUE(solver->init());
    const double start = nodeT(2);
    OvLogCapture log("plugin.FemRun");
    double value = -1.0;
    bool converged = false;
    EXPECT_FALSE(solver->runStep(0.01, &value, &converged, nullptr, nullptr, false));
    EXPECT_FALSE(converged);
    EXPECT_EQ(nodeT(2), start);  // put back, a copy
    EXPECT_FALSE(log.texts().filter(QStringLiteral("the residual holds the value nan")).isEmpty())
        << log.texts().join('|').toStdString();
    EXPECT_TRUE(log.texts().filter(QStringLiteral("singular")).isEmpty()) << log.texts().join('|').toStdString();
}

TEST_F(NonlinearTest, InitRefusals)
{
    makeSpring(1.0, 1.0, 1.0);
    const struct
    {
        void (*set)(OvpFemSolverOptions&);
        const char* message;
    } cases[] = {
        {[](OvpFemSolverOptions& o) { o.attemptsMax = 0; }, "attemptsMax must be at least 1."},
        {[](OvpFemSolverOptions& o) { o.convergenceCriterion = 2; },
         "Convergence criterion velocity is not available for this solver type."},
        {[](OvpFemSolverOptions& o) { o.convergenceCriterion = 3; },
         "Convergence criterion flux is not available for this solver type."},
        {[](OvpFemSolverOptions& o) {
             o.solverType = 0;
             o.stepsMax = 0;
         },
         "stepsMax must be at least 1."},
    };
    for (const auto& c : cases) {
        OvpFemSolverOptions o = options(0, 0);
        c.set(o);
        OvLogCapture log("plugin.FemRun");
        EXPECT_FALSE(newSolver(o)->init()) << c.message;
        EXPECT_TRUE(log.texts().contains(QString::fromLatin1(c.message))) << log.texts().join('|').toStdString();
    }
}

TEST_F(NonlinearTest, DisplacementControlOnAFixedFirstEquationIsRefused)
{
    makeSpring(1.0, 1.0, 1.0);
    auto solver = newSolver(options(1, 0));
    ASSERT_TRUE(solver->init());
    double load = 0.0;
    bool converged = false;
    ASSERT_TRUE(solver->runStep(1.0, &load, &converged, nullptr, nullptr, false));
    const double reached = nodeT(1);
    OvLogCapture log("plugin.FemRun");
    converged = false;
    EXPECT_FALSE(solver->runStep(2.0, &load, &converged, nullptr, nullptr, false));
    EXPECT_FALSE(converged);
    EXPECT_NEAR(load, 0.1, 1e-13);
    EXPECT_EQ(nodeT(1), reached);
    EXPECT_TRUE(log.texts().contains(QStringLiteral("Displacement control divides by zero at equation 0.")))
        << log.texts().join('|').toStdString();
}

TEST_F(NonlinearTest, StaticLinearStepsScaleTheLoad)
{
    // Type 0, stepsMax 4: run m solves k u = (m / 4) P.
    makeSpring(2.0, 1e6, 1.0);
    OvpFemSolverOptions o = options(0, 0);
    o.solverType = 0;
    o.stepsMax = 4;
    auto solver = newSolver(o);
    ASSERT_TRUE(solver->init());
    for (int m = 1; m <= 2; ++m) {
        double load = -1.0;
        bool converged = false;
        ASSERT_TRUE(solver->runStep(0.0, &load, &converged, nullptr, nullptr, false));
        EXPECT_TRUE(converged);
        EXPECT_NEAR(nodeT(1), m / 4.0 / 2.0, 1e-12);
    }
}

TEST_F(NonlinearTest, GeostaticStepEquilibratesTheInitialLoad)
{
    // A linear spring k = 2 under P = 1: the step moves node 1 by P / k;
    // "fixedNode" keeps the internal forces of the state instead.
    for (int type : {0, 1}) {
        makeSpring(2.0, 1e6, 1.0);
        OvpFemSolverOptions o = options(0, 0);
        o.geostaticType = type;
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init());
        ASSERT_TRUE(solver->geostatic(QStringLiteral("u"), QStringLiteral("Em")));
        EXPECT_NEAR(nodeT(1), type == 0 ? 0.5 : 0.0, 1e-12) << type;
        if (type == 1) {
            EXPECT_EQ(arma::norm(solver->geostaticForce()), 0.0);
        }
        solver.reset();
        clearModel();
    }
    // Resetting names its missing targets.
    const struct
    {
        const char* displacement;
        const char* message;
    } resets[] = {{"u", "Geostatic step: no state variable 'u' to reset to zero."},
                  {"T", "Geostatic step: no integration point attribute 'Em' to reset to zero."}};
    for (const auto& r : resets) {
        makeSpring(2.0, 1e6, 1.0);
        OvpFemSolverOptions o = options(0, 0);
        o.resetDisplacementToZero = true;
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init());
        OvLogCapture log("plugin.FemRun");
        EXPECT_FALSE(solver->geostatic(QString::fromLatin1(r.displacement), QStringLiteral("Em")));
        EXPECT_TRUE(log.texts().contains(QString::fromLatin1(r.message))) << log.texts().join('|').toStdString();
        solver.reset();
        clearModel();
    }
}

TEST_F(NonlinearTest, DumpRoundTripOfALoadControlledStep)
{
    // Linear spring k = 2, P = 1, load steps of 0.1: u = lambda / 2.
    makeSpring(2.0, 1e6, 1.0);
    auto solver = newSolver(options(0, 0));
    ASSERT_TRUE(solver->init());
    double load = 0.0;
    bool converged = false;
    ASSERT_TRUE(solver->runStep(1.0, &load, &converged, nullptr, nullptr, false));
    std::unique_ptr<OvStateDump> dump = savedDump(solver.get());
    ASSERT_TRUE(dump);
    ASSERT_TRUE(solver->runStep(2.0, &load, &converged, nullptr, nullptr, false));
    EXPECT_NEAR(nodeT(1), 0.1, 1e-9);
    ASSERT_TRUE(dump->load());
    EXPECT_NEAR(solver->load(), 0.1, 1e-12);
    EXPECT_NEAR(nodeT(1), 0.05, 1e-9);
    ASSERT_TRUE(solver->runStep(2.0, &load, &converged, nullptr, nullptr, false));
    EXPECT_NEAR(load, 0.2, 1e-12);
    EXPECT_NEAR(nodeT(1), 0.1, 1e-9);
}

TEST_F(NonlinearTest, SolverTypesWithoutADumpRefuseItNamingTheType)
{
    // Only static and transient nonlinear steps keep a state a dump restores.
    for (int type : {0, 2, 4, 5, 6, 8}) {
        makeSpring(2.0, 1e6, 1.0);
        OvpFemSolverOptions o = options(0, 0);
        o.solverType = type;
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init()) << type;
        OvLogCapture log("orva.dump");
        EXPECT_FALSE(savedDump(solver.get())) << type;
        const QString name = QString::fromLatin1(OvpFemSolverOptions::solverTypeOptions()[type]);
        EXPECT_TRUE(log.texts().contains(QStringLiteral("Error preparing FEM state dump: a solver of type '%1' keeps "
                                                        "no state a dump can restore (only 'static nonlinear' and "
                                                        "'transient nonlinear' solvers are dumped).")
                                             .arg(name)))
            << type << ": " << log.texts().join('|').toStdString();
        solver.reset();
        clearModel();
    }
}

// A fresh solver restored from a file dump of the softening spring goes on
// as the solver that wrote it; a dump without the predictor's items goes on
// with its last predicted increment.
TEST_F(NonlinearTest, AFreshSolverRestoredFromAFileGoesOnAsTheWholeRun)
{
    const double k = 2.0, a = 1.0;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("spring.dmp"));
    auto fileDump = [&](OvpFemNLSolver* solver, OvMemoryDumpMode mode) {
        std::unique_ptr<OvStateDump> dump(new OvStateDump(&_sim));
        dump->setMode(mode);
        dump->setSaveAndRestoreSupport(mode == OvDumpFile);
        dump->setDumpFile(file);
        const bool ok = dump->addGroupItem(solver, -1) >= 0 && dump->init();
        return ok ? std::move(dump) : nullptr;
    };
    OvpFemSolverOptions o = options(0, 0);
    o.loadPredictorIncrement = 0.1;
    o.loadMaxIncrement = 1.0;
    o.loadAdjustStep = true;
    o.iterationsDesired = 1;
    auto steps = [&](OvpFemNLSolver* solver, int first, int last, std::vector<double>* loads) {
        for (int step = first; step <= last; ++step) {
            double load = 0.0;
            bool converged = false;
            ASSERT_TRUE(solver->runStep(step, &load, &converged, nullptr, nullptr, false)) << step;
            ASSERT_TRUE(converged) << step;
            loads->push_back(load);
            loads->push_back(nodeT(1));
        }
    };
    makeSpring(k, a, 1.0);
    std::vector<double> whole, restored, old;
    QMap<QString, QVariant> oldMap;
    {
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init());
        steps(solver.get(), 1, 2, &whole);
        std::unique_ptr<OvStateDump> dump = fileDump(solver.get(), OvDumpFile);
        ASSERT_TRUE(dump && dump->save());
        dump->flush();
        ASSERT_TRUE(solver->fillStateControlMapData(&oldMap));
        steps(solver.get(), 3, 4, &whole);
    }
    // The adjusted predictor changes the increment: a lost one shows.
    ASSERT_GT(std::abs(whole[4] - whole[2] - 0.1), 1e-3);
    oldMap.remove(QStringLiteral("NL_dl"));
    oldMap.remove(QStringLiteral("NL_its"));
    for (auto* out : {&restored, &old}) {
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init());
        std::unique_ptr<OvStateDump> dump = fileDump(solver.get(), OvDumpRestore);
        ASSERT_TRUE(dump && dump->load());
        if (out == &old) {
            ASSERT_TRUE(solver->stateControlMapDataLoaded(&oldMap));
        }
        steps(solver.get(), 3, out == &old ? 3 : 4, out);
    }
    ASSERT_EQ(restored.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(restored[i], whole[4 + i], 1e-12) << i;
    // The older dump: the step repeats the increment step 2 predicted, in
    // equilibrium k (u - u^3 / a^2) = lambda.
    const double predicted = oldMap.value(QStringLiteral("NL_dlo")).toDouble();
    ASSERT_EQ(old.size(), 2u);
    EXPECT_NEAR(old[0], whole[2] + predicted, 1e-12);
    EXPECT_NEAR(k * (old[1] - std::pow(old[1], 3) / (a * a)), old[0], 1e-8);
}

// Maxwell elements: sigma = (sigma_old + E (eps - eps_old)) / (1 + E dt / eta),
// dt the time since the previous step, as a creep law sees it.
class MaxwellBarPhysics : public OvpDiffusionTestPhysics
{
public:
    MaxwellBarPhysics(OvSimulationData* sim, HistoryBarMesh* mesh, int baseDof, double E, double eta)
        : OvpDiffusionTestPhysics(sim, "heat", mesh, baseDof, E, 0.0), _sim(sim), _mesh(mesh), _E(E), _eta(eta)
    {
    }

    FemResultType fillElementData(const OvElement* e, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override
    {
        const OvLogCategory& log = diffusionTestLogger();
        std::unique_ptr<OvValueAccessor> coord(_mesh->nodeCoordAccessor(Unit(), log)),
            T(_mesh->nodeValueAccessor("T", Unit(), log));
        const int a = e->nodeIndex(0), b = e->nodeIndex(1), i = e->id();
        const double h = coord->value(b)[0] - coord->value(a)[0], strain = (*T->value(b) - *T->value(a)) / h;
        const double relax = 1.0 + _E * (_sim->currentTime() - _sim->previousTime()) / _eta;
        const double sigma = (_mesh->old.stress[i] + _E * (strain - _mesh->old.strain[i])) / relax;
        _mesh->current.stress[i] = sigma;
        _mesh->current.strain[i] = strain;
        // A rejected attempt: the evaluation is written, then the assembly fails.
        if (failAfter.load() >= 0 && failAfter.fetch_sub(1) == 0)
            return FemError;
        matrices.useMatrix(OVP_FEM_K_MATRIX, true, false) = _E / relax / h * arma::mat({{1.0, -1.0}, {-1.0, 1.0}});
        vectors.useVector(OVP_FEM_FORCE_VECTOR, true).zeros(2);
        vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true) = sigma * arma::vec({-1.0, 1.0});
        return FemOk;
    }

    // Element evaluations that succeed before one fails (-1: none fails).
    std::atomic<int> failAfter{-1};

private:
    OvSimulationData* _sim;
    HistoryBarMesh* _mesh;
    double _E, _eta;
};

class MaxwellBarTest : public NonlinearTest
{
protected:
    // Two Maxwell elements of unit length, the strain eps0 prescribed at t = 0
    // and held by steps of the static solver that keep the load.
    void SetUp() override
    {
        bar = new HistoryBarMesh(1, &_sim);
        const int base = makeBarMesh(2, 2.0, bar);
        maxwell = setPhysics(new MaxwellBarPhysics(&_sim, bar, base, E, eta));
        maxwell->fixed = {{0, 0.0}, {2, 2.0 * eps0}};
        _sim.setCurrentTime(0.0, false);
        solver = newSolver(maxwellOptions());
        ASSERT_TRUE(solver->init());
    }
    static OvpFemSolverOptions maxwellOptions()
    {
        OvpFemSolverOptions o = options(0, 0);
        o.loadPredictorIncrement = 1.0;
        o.loadMaxIncrement = 0.0;
        return o;
    }
    // Steps of the second nonlinear solver, before any step.
    void useSecondSolver()
    {
        solver.reset();
        second.reset(new OvpFemNonLinearSolver(_mesh, &_sim, _list, &_numSolver, maxwellOptions(), solverLogger()));
        ASSERT_TRUE(second->init());
    }
    // Step 2 rejected at t = 0.5, then retried at t = 0.3.
    void retryAtAnotherTime();
    // Steps at 0.1, 0.3, 0.3, 0.7, 0.7 and 1.5 against backward Euler.
    void zeroDurationSteps();
    bool step(int n, double* load)
    {
        bool converged = false;
        if (second)
            return second->step(n, load, &converged, nullptr, nullptr, false);
        return solver->runStep(n, load, &converged, nullptr, nullptr, false) && converged;
    }

    const double E = 2.0, eta = 3.0, eps0 = 0.01;
    HistoryBarMesh* bar = nullptr;
    MaxwellBarPhysics* maxwell = nullptr;
    std::unique_ptr<OvpFemNLSolver> solver;
    std::unique_ptr<OvpFemNonLinearSolver> second;
};

TEST_F(MaxwellBarTest, MaxwellRelaxationThroughStaticStepsStartsEachStepFromTheConvergedState)
{
    // A strain eps0 held from t = 0 with a growing time step: backward Euler
    // gives sigma_n = E eps0 / prod_k (1 + E dt_k / eta) in both elements.
    HistoryBarMesh* mesh = bar;
    double t = 0.0, expected = E * eps0, load = 0.0;
    for (int step = 1; step <= 5; ++step) {
        const double dt = 0.1 * std::pow(2.0, step - 1);
        t += dt;
        _sim.setCurrentTime(t, true);
        expected /= 1.0 + E * dt / eta;
        ASSERT_TRUE(this->step(step, &load)) << step;
        for (int element : {0, 1})
            EXPECT_NEAR(mesh->current.stress[element], expected, 1e-12 * E * eps0)
                << "step " << step << " element " << element;
        EXPECT_NEAR(nodeT(1), eps0, 1e-12) << step;
    }
}

// A step rejected in its iterations and retried with a shorter time step
// starts from the state accepted before it, once: neither the rejected
// evaluation nor the accepted state a second time become its history.
TEST_F(MaxwellBarTest, ARejectedStepRetriedAtAnotherTimeStartsFromTheAcceptedState)
{
    retryAtAnotherTime();
}

TEST_F(MaxwellBarTest, ARejectedStepOfTheSecondSolverRetriedAtAnotherTimeStartsFromTheAcceptedState)
{
    useSecondSolver();
    retryAtAnotherTime();
}

// The second solver's static steps at moving times: each starts from the
// converged state of the one before, as the step-by-step solver's do.
TEST_F(MaxwellBarTest, MaxwellRelaxationThroughStaticStepsOfTheSecondSolver)
{
    useSecondSolver();
    double t = 0.0, expected = E * eps0, load = 0.0;
    for (int n = 1; n <= 4; ++n) {
        const double dt = 0.1 * std::pow(2.0, n - 1);
        t += dt;
        _sim.setCurrentTime(t, true);
        expected /= 1.0 + E * dt / eta;
        ASSERT_TRUE(step(n, &load)) << n;
        for (int element : {0, 1})
            EXPECT_NEAR(bar->current.stress[element], expected, 1e-12 * E * eps0) << "step " << n << " " << element;
    }
}

// A step whose time equals the previous step's (the time set again, as for
// an instantaneous load change) relaxes nothing and keeps the history of the
// step before it; the steps after it go on from there.
TEST_F(MaxwellBarTest, AZeroDurationStepKeepsTheHistory)
{
    zeroDurationSteps();
}

TEST_F(MaxwellBarTest, AZeroDurationStepOfTheSecondSolverKeepsTheHistory)
{
    useSecondSolver();
    zeroDurationSteps();
}

void MaxwellBarTest::zeroDurationSteps()
{
    double expected = E * eps0, load = 0.0, previous = 0.0;
    int n = 0;
    for (double t : {0.1, 0.3, 0.3, 0.7, 0.7, 1.5}) {
        _sim.setCurrentTime(t, true);
        expected /= 1.0 + E * (t - previous) / eta;
        previous = t;
        ASSERT_TRUE(step(++n, &load)) << n;
        for (int element : {0, 1})
            EXPECT_NEAR(bar->current.stress[element], expected, 1e-12 * E * eps0)
                << "step " << n << ", element " << element;
    }
}

void MaxwellBarTest::retryAtAnotherTime()
{
    double load = 0.0, expected = E * eps0 / (1.0 + E * 0.1 / eta);
    _sim.setCurrentTime(0.1, true);
    ASSERT_TRUE(step(1, &load));
    // The predictor's assembly passes, the first iterate's fails.
    maxwell->failAfter = 2;
    _sim.setCurrentTime(0.5, true);
    EXPECT_FALSE(step(2, &load));
    EXPECT_NEAR(load, 1.0, 1e-12);
    // The retry at t = 0.3, from t = 0.1.
    _sim.setCurrentTime(0.3, false);
    _sim.setPreviousTime(0.1);
    ASSERT_TRUE(step(2, &load));
    expected /= 1.0 + E * 0.2 / eta;
    for (int element : {0, 1})
        EXPECT_NEAR(bar->current.stress[element], expected, 1e-12 * E * eps0) << element;
    _sim.setCurrentTime(0.7, true);
    ASSERT_TRUE(step(3, &load));
    expected /= 1.0 + E * 0.4 / eta;
    for (int element : {0, 1})
        EXPECT_NEAR(bar->current.stress[element], expected, 1e-12 * E * eps0) << element;
}

TEST_F(NonlinearTest, FemFunctionsOfTheNonlinearSolver)
{
    // A cubic spring (limit force 1.54): the steps take Newton iterations.
    makeSpring(2.0, 2.0, 1.0);
    // fem.run keeps a prescribed value: u(0) = 1, force 1 on k = 2 gives u(1) = 1.5.
    _physics->fixed = {{0, 1.0}};
    FemScript script(&_sim, _physicsObject.release());
    ASSERT_TRUE(script.run("fem.run('heat', 'dense')")) << script.error.toStdString();
    EXPECT_NEAR(nodeT(1), 1.5, 1e-9);
    ASSERT_TRUE(script.run("s = fem.init('heat', 'dense', {resultAttributePrefix = 'nl', tolerance = 1e-12, loadPredictorIncrement = 0.5, "
                    "incrementsStrategy = 'load control', iterationsStrategy = 'load control'}) "
                    "local a, b, c, d = fem.step(s, 1) "
                    "assert(a == 0.5 and b == true) "
                    "assert(math.type == nil or math.type(d) == 'integer')"))
        << script.error.toStdString();
    // A static step leaves the error and the iteration count at 0 and 1,
    // whatever its log says; the transient steps report theirs.
    {
        OvLogCapture log("plugin.FemRun");
        ASSERT_TRUE(script.run("err, its = select(3, fem.step(s, 2)) assert(err == 0, err) assert(its == 1, its)"))
            << script.error.toStdString();
        const LoggedConvergence logged = loggedConvergence(log, 2);
        EXPECT_GT(logged.iteration, 1) << log.texts().join('|').toStdString();
        EXPECT_GT(logged.ratio, 0.0);
    }
    ASSERT_TRUE(script.run("assert(fem.geostatic(s, 'T') == true) ls = fem.initLinearSolver('heat', 'dense')"))
        << script.error.toStdString();
    script.expectRefused({
        {"fem.step(ls, 1)", "Invalid solver parameter in call to fem.step()"},
        {"fem.geostatic(ls)", "Invalid solver parameter in call to fem.geostatic()"},
        {"fem.release(s) fem.step(s, 1)", "Invalid solver parameter in call to fem.step()"},
        {"fem.init('heat', 'dense', {resultAttributePrefix = 'x', attemptsMax = 0})", "Error executing fem.init()"},
    });
}

}  // namespace
