// The second nonlinear solver against closed forms: diffusion with a
// temperature-dependent conductivity in every iteration mode, the limit
// point of a softening spring, the implicit decay of a sine mode in days
// and in seconds, sub-increments, failed assemblies, dumps and the fem
// functions.

#include "OvLogCapture.h"
#include "OvpLoggedConvergence.h"
#include "OvpNonlinearTestRig.h"
#include "OvpTransientTestPhysics.h"

#include "assembly/OvpFemAssembler.h"
#include "nonlinear/OvpFemNonLinearSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class NonLinearSolverTest : public ::testing::Test, public NonlinearRig
{
protected:
    std::unique_ptr<OvpFemNonLinearSolver> newSolver(const OvpFemSolverOptions& o)
    {
        return std::unique_ptr<OvpFemNonLinearSolver>(
            new OvpFemNonLinearSolver(_mesh, &_sim, _list, &_numSolver, o, solverLogger()));
    }
    static bool step(OvpFemNonLinearSolver& solver, double value, double* out)
    {
        bool flag = false;
        return solver.step(value, out, &flag, nullptr, nullptr, false);
    }
    // n bar2 elements over [0, 1] with conductivity k, capacity c, both ends
    // fixed at 0 and T = sin(pi x) at the start.
    OvpTransientTestPhysics* makeCapacityBar(int n, double k, double c)
    {
        const int base = makeBarMesh(n, 1.0);
        auto* p = setPhysics(new OvpTransientTestPhysics(&_sim, "heat", _mesh, base, k, c, 0.0));
        p->fixed = {{0, 0.0}, {n, 0.0}};
        setSine(1);
        _sim.setCurrentTime(0.0, false);
        return p;
    }
    static OvpFemSolverOptions transientOptions(int type)
    {
        OvpFemSolverOptions o;
        o.numThreads = 0;
        o.solverType = type;
        o.tolerance = {1e-13};
        return o;
    }
    void reset(std::unique_ptr<OvpFemNonLinearSolver>& solver)
    {
        solver.reset();
        clearModel();
    }
};

TEST_F(NonLinearSolverTest, ConductivityMatchesTheClosedFormInEveryIterationMode)
{
    // -(k0 (1 + b T) T')' = s, T(0) = T(L) = 0: T = (sqrt(1 + b s x (L - x) / k0) - 1) / b.
    const double k0 = 1.0, b = 1.0, s = 8.0, L = 1.0;
    for (int mode : {0, 1, 2, 3}) {
        makeBar(8, L, OvpNonlinearTestPhysics::Conductivity, k0, b, s);
        _physics->fixed = {{0, 0.0}, {8, 0.0}};
        OvpFemSolverOptions o = options(0, 0, mode);
        o.loadPredictorIncrement = o.loadMaxIncrement = 0.25;
        o.iterationsMax = 60;
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init());
        double load = 0.0;
        for (int n = 1; n <= 4; ++n)
            ASSERT_TRUE(step(*solver, n, &load)) << "mode " << mode << " step " << n;
        EXPECT_NEAR(load, 1.0, 1e-12);
        for (int i = 0; i <= 8; ++i) {
            const double x = L * i / 8, exact = (std::sqrt(1.0 + b * s * x * (L - x) / k0) - 1.0) / b;
            EXPECT_NEAR(nodeT(i), exact, 1e-9) << "mode " << mode << " node " << i;
        }
        reset(solver);
    }
}

TEST_F(NonLinearSolverTest, PrescribedValuesAreNotCountedTwice)
{
    // A linear spring k = 2 from u(0) = 1 under P = 1: u(1) = 1.5 at load factor 1.
    makeSpring(2.0, 1e6, 1.0);
    _physics->fixed = {{0, 1.0}};
    OvpFemSolverOptions o = options(0, 0);
    o.loadPredictorIncrement = 1.0;
    auto solver = newSolver(o);
    ASSERT_TRUE(solver->init());
    double load = 0.0;
    ASSERT_TRUE(step(*solver, 1.0, &load));
    EXPECT_NEAR(load, 1.0, 1e-12);
    EXPECT_NEAR(nodeT(1), 1.5, 1e-9);
}

TEST_F(NonLinearSolverTest, InternalForceThatIsNotANumberFailsTheStepAndKeepsTheState)
{
    // A linear spring k = 2 under P = 1 in steps of 0.5: u(1) = load / 2.
    makeSpring(2.0, 1e6, 1.0);
    OvpFemSolverOptions o = options(0, 0);
    o.loadPredictorIncrement = o.loadMaxIncrement = 0.5;
    auto solver = newSolver(o);
    ASSERT_TRUE(solver->init());
    double load = 0.0;
    ASSERT_TRUE(step(*solver, 1.0, &load));
    _physics->nanAt = 0;
    OvLogCapture log("plugin.FemRun");
    EXPECT_FALSE(step(*solver, 2.0, &load));
    EXPECT_NEAR(load, 0.5, 5e-13);
    EXPECT_NEAR(nodeT(1), 0.25, 1e-9);
    EXPECT_TRUE(log.texts().contains(QStringLiteral("Physics 'heat': the residual holds the value nan, which is not a "
                                                    "finite number, at equation 1 (node 2, dof 0 (component 1 of 'T')).")))
        << log.texts().join('|').toStdString();
    _physics->nanAt = -1;
    ASSERT_TRUE(step(*solver, 2.0, &load));
    EXPECT_NEAR(load, 1.0, 1e-12);
    EXPECT_NEAR(nodeT(1), 0.5, 1e-9);
}

TEST_F(NonLinearSolverTest, ArcLengthAndDisplacementControlPassTheLimitPoint)
{
    // lambda P = k (u - u^3 / a^2): the peak lambda = 2 k a / (3 sqrt(3) P) at u = a / sqrt(3).
    const double k = 2.0, a = 1.0, P = 1.0, peak = 2.0 * k * a / (3.0 * std::sqrt(3.0) * P);
    const struct
    {
        int increments, iterations;
    } cases[] = {{2, 3}, {3, 4}, {1, 1}};
    for (const auto& c : cases) {
        makeSpring(k, a, P);
        OvpFemSolverOptions o = options(c.increments, c.iterations);
        o.loadPredictorIncrement = 0.1;
        o.loadMaxIncrement = 1.0;
        o.loadMax = 10.0;
        o.dispControlData = {2, 0};
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init());
        double largest = 0.0, u = 0.0, load = 0.0;
        for (int n = 1; n <= 60 && u < 0.9 * a; ++n) {
            ASSERT_TRUE(step(*solver, n, &load)) << c.increments << " step " << n;
            u = nodeT(1);
            EXPECT_NEAR(load * P, k * (u - u * u * u / (a * a)), 1e-8) << c.increments << " step " << n;
            largest = std::max(largest, load);
        }
        EXPECT_GT(u, a / std::sqrt(3.0)) << c.increments;
        EXPECT_LT(load, largest) << c.increments;
        EXPECT_LE(largest, peak + 1e-9) << c.increments;
        EXPECT_GT(largest, 0.95 * peak) << c.increments;
        reset(solver);
    }
}

TEST_F(NonLinearSolverTest, LoadControlStopsAtTheLimitPoint)
{
    // Beyond the peak no equilibrium lies near the traced branch: the step
    // fails and keeps the last converged state.
    const double k = 2.0, a = 1.0, peak = 2.0 * k * a / (3.0 * std::sqrt(3.0));
    makeSpring(k, a, 1.0);
    OvpFemSolverOptions o = options(0, 0);
    o.loadMax = 10.0;
    o.attemptsMax = 2;
    auto solver = newSolver(o);
    ASSERT_TRUE(solver->init());
    double load = 0.0;
    int n = 1;
    while (n <= 20 && step(*solver, n, &load)) {
        EXPECT_LE(load, peak) << n;
        EXPECT_LT(nodeT(1), a / std::sqrt(3.0)) << n;
        ++n;
    }
    // Seven steps of 0.1 and one halved attempt reach 0.75; the next step finds nothing.
    EXPECT_LE(n, 20);
    EXPECT_NEAR(load, 0.75, 7.5e-13);
}

TEST_F(NonLinearSolverTest, InitRefusals)
{
    const struct
    {
        int type;
        void (*set)(OvpFemSolverOptions&);
        const char* message;
    } cases[] = {
        {1, [](OvpFemSolverOptions& o) { o.attemptsMax = 0; }, "attemptsMax must be at least 1."},
        {1, [](OvpFemSolverOptions& o) { o.convergenceCriterion = 2; },
         "Convergence criterion velocity is not available for this solver type."},
        {3, [](OvpFemSolverOptions& o) { o.convergenceCriterion = 2; },
         "Convergence criterion velocity is not available for this solver type."},
        {5, [](OvpFemSolverOptions& o) { o.convergenceCriterion = 3; },
         "Convergence criterion flux is not available for this solver type."},
        {5, [](OvpFemSolverOptions& o) { o.DTOL = 1.0; }, "DTOL must be below 1."},
        // No step of these converges or moves the load.
        {1, [](OvpFemSolverOptions& o) { o.iterationsMax = 0; },
         "iterationsMax must be at least 1: no step of this type converges without an iteration."},
        {3, [](OvpFemSolverOptions& o) { o.iterationsMax = 0; },
         "iterationsMax must be at least 1: no step of this type converges without an iteration."},
        {1,
         [](OvpFemSolverOptions& o) {
             o.iterationsDesired = 0;
             o.loadAdjustStep = true;
         },
         "iterationsDesired must be at least 1 with loadAdjustStep: 0 would scale every load increment to 0."},
        // Node 1 is the fixed end of the spring, 0 and 3 are no nodes of it
        // (checked before any index is formed); one entry names no dof.
        {1, [](OvpFemSolverOptions& o) { o.dispControlData = {1, 0}; },
         "Invalid dispControlData: node 1 has no free equation for dof 0."},
        {1, [](OvpFemSolverOptions& o) { o.dispControlData = {2, 4}; },
         "Invalid dispControlData: node 2 has no free equation for dof 4."},
        {1, [](OvpFemSolverOptions& o) { o.dispControlData = {0, 0}; },
         "Invalid dispControlData: node 0 is not a node of the mesh (1 to 2)."},
        {1, [](OvpFemSolverOptions& o) { o.dispControlData = {3, 0}; },
         "Invalid dispControlData: node 3 is not a node of the mesh (1 to 2)."},
        {1, [](OvpFemSolverOptions& o) { o.dispControlData = {-2147483647 - 1, 0}; },
         "Invalid dispControlData: node -2147483648 is not a node of the mesh (1 to 2)."},
        {1, [](OvpFemSolverOptions& o) { o.dispControlData = {2}; },
         "Invalid dispControlData: displacement control needs a table {node, dof}."},
    };
    makeSpring(1.0, 1.0, 1.0);
    for (const auto& c : cases) {
        OvpFemSolverOptions o = options(1, 1);
        o.solverType = c.type;
        o.dispControlData = {2, 0};
        c.set(o);
        OvLogCapture log("plugin.FemRun");
        EXPECT_FALSE(newSolver(o)->init()) << c.message;
        EXPECT_TRUE(log.texts().contains(QString::fromLatin1(c.message))) << log.texts().join('|').toStdString();
    }
}

TEST_F(NonLinearSolverTest, ImplicitDecayOfASineModeInDaysAndSeconds)
{
    // Backward Euler on the semi-discrete sine mode: after m steps T = g^m sin(pi x),
    // g = 1 / (1 + dt lambda_h); a step of 2.5e-8 day is one of 0.00216 s of the physics.
    const double k = 1.0, c = 1.0;
    for (const char* unit : {"s", "day"}) {
        OvpTransientTestPhysics* physics = makeCapacityBar(6, k, c);
        physics->timeUnitValue = Unit(QStringLiteral("s"), false);
        _sim.setCurrentTimeUnit(Unit(QString::fromLatin1(unit), false));
        const double dt = std::string(unit) == "s" ? 0.00216 : 2.5e-8, g = 1.0 / (1.0 + 0.00216 * lambdaH(k / c, 1));
        OvpFemSolverOptions o = transientOptions(OvpFemNonLinearSolver::TransientNonlinear);
        o.timeMaxIncrement = 1.5 * dt;
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init());
        for (int m = 1; m <= 3; ++m) {
            double next = 0.0;
            ASSERT_TRUE(step(*solver, dt, &next)) << unit;
            EXPECT_LT(sineError(std::pow(g, m), 1), 1e-12) << unit << " step " << m;
            EXPECT_NEAR(next, 1.5 * dt, 1e-12 * std::abs(1.5 * dt));
        }
        EXPECT_NEAR(_sim.currentTime(), 3 * dt, 1e-15);
        reset(solver);
    }
}

TEST_F(NonLinearSolverTest, GeostaticStepInDaysAndSeconds)
{
    // A linear spring k = 2 under P = 1 moves by P / k, whatever the time units of the step kinds.
    for (int type : {1, 3, 5}) {
        for (const char* unit : {"s", "day"}) {
            makeSpring(2.0, 1e6, 1.0);
            _physics->timeUnitValue = Unit(QStringLiteral("s"), false);
            _sim.setCurrentTimeUnit(Unit(QString::fromLatin1(unit), false));
            OvpFemSolverOptions o = options(0, 0);
            o.solverType = type;
            auto solver = newSolver(o);
            ASSERT_TRUE(solver->init());
            ASSERT_TRUE(solver->geostatic());
            EXPECT_NEAR(nodeT(1), 0.5, 1e-12) << type << " " << unit;
            reset(solver);
        }
    }
}

TEST_F(NonLinearSolverTest, AutomaticSubIncrementsFollowTheDecay)
{
    // Sub-increments under DTOL track exp(-lambda_h t) of the semi-discrete
    // sine mode; the same run counted in days ends where the one in seconds does.
    const double k = 1.0, c = 1.0, day = 86400.0;
    const struct
    {
        double dtol;
        const char* unit;
    } cases[] = {{1e-3, "s"}, {1e-5, "s"}, {1e-3, "day"}};
    double errors[3], midNode[3];
    for (int n = 0; n < 3; ++n) {
        const double scale = std::string(cases[n].unit) == "s" ? 1.0 : 1.0 / day, dt = 0.02 * scale;
        OvpTransientTestPhysics* physics = makeCapacityBar(8, k, c);
        physics->timeUnitValue = Unit(QStringLiteral("s"), false);
        _sim.setCurrentTimeUnit(Unit(QString::fromLatin1(cases[n].unit), false));
        OvpFemSolverOptions o = transientOptions(OvpFemNonLinearSolver::TransientAutomatic);
        o.DTOL = cases[n].dtol;
        o.ITOL = 1e-10;
        o.timeMinIncrement = 1e-9 * scale;
        o.timeMaxIncrement = 1.0 * scale;
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init());
        double next = 0.0;
        for (int m = 1; m <= 5; ++m)
            ASSERT_TRUE(step(*solver, dt, &next)) << n;
        EXPECT_NEAR(_sim.currentTime(), 5 * dt, 1e-12 * scale);
        const double exact = std::exp(-lambdaH(k / c, 1) * 5 * 0.02);
        errors[n] = sineError(exact, 1) / exact;
        midNode[n] = nodeT(4);
        EXPECT_GE(next, dt);
        reset(solver);
    }
    EXPECT_LT(errors[0], 0.03);
    EXPECT_LT(errors[1], errors[0] / 5);
    EXPECT_NEAR(midNode[2], midNode[0], 1e-10);
}

// A solver whose state can not be written back after its convergence test
// (its solution vector lost): the only way its start state fails to save.
class UnsavableSolver : public OvpFemNonLinearSolver
{
public:
    using OvpFemNonLinearSolver::OvpFemNonLinearSolver;
    bool convergenceNew() const override
    {
        const_cast<UnsavableSolver*>(this)->_x.reset();
        return false;
    }
};

TEST_F(NonLinearSolverTest, UnconvergedTransientStepIsTakenBack)
{
    // One iteration does not settle k(T): the step returns a quarter of dt,
    // true while that is above timeMinIncrement, with the time and state it
    // started from. A step that could not write its start state back fails
    // with a message instead of proposing a retry from the moved prescribed
    // values.
    auto unsettled = [this]() {
        makeBar(4, 1.0, OvpNonlinearTestPhysics::Conductivity, 1.0, 1.0, 8.0);
        _physics->fixed = {{0, 0.0}, {4, 0.0}};
        _sim.setCurrentTime(0.0, false);
        OvpFemSolverOptions o = options(0, 0);
        o.solverType = OvpFemNonLinearSolver::TransientNonlinear;
        o.iterationsMax = 1;
        o.timeMinIncrement = 1e-3;
        return o;
    };
    for (double dt : {0.1, 4e-3}) {
        auto solver = newSolver(unsettled());
        ASSERT_TRUE(solver->init());
        double next = 0.0;
        EXPECT_EQ(step(*solver, dt, &next), dt > 4e-3) << dt;
        EXPECT_NEAR(next, 0.25 * dt, 1e-12 * std::abs(0.25 * dt));
        EXPECT_EQ(_sim.currentTime(), 0.0);
        EXPECT_EQ(nodeT(2), 0.0);
        reset(solver);
    }
    const OvpFemSolverOptions o = unsettled();
    UnsavableSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
    ASSERT_TRUE(solver.init());
    OvLogCapture log("plugin.FemRun");
    double next = 0.0;
    EXPECT_FALSE(solver.step(0.1, &next, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(_sim.currentTime(), 0.0);
    bool reported = false;
    for (const QString& text : log.texts())
        reported = reported || text.startsWith(QStringLiteral("Error taking back the transient step from t = 0 "));
    EXPECT_TRUE(reported) << log.texts().join('|').toStdString();
}

TEST_F(NonLinearSolverTest, AutomaticSubIncrementRefusals)
{
    makeCapacityBar(4, 1.0, 1.0);
    OvpFemSolverOptions o = transientOptions(OvpFemNonLinearSolver::TransientAutomatic);
    // A sub-increment that must shrink below timeMinIncrement fails the step
    // and leaves the starting time and state.
    o.DTOL = 1e-12;
    o.timeMinIncrement = 1e-3;
    auto solver = newSolver(o);
    ASSERT_TRUE(solver->init());
    const double before = nodeT(2);
    OvLogCapture log("plugin.FemRun");
    double next = 0.0;
    EXPECT_FALSE(step(*solver, 0.01, &next));
    EXPECT_EQ(_sim.currentTime(), 0.0);
    EXPECT_EQ(nodeT(2), before);
    EXPECT_TRUE(log.texts().contains(
        QStringLiteral("Convergence to minimum  increase is not possible!.... finished at time: = 0 \n")));
    EXPECT_FALSE(step(*solver, 0.0, &next));
    EXPECT_TRUE(log.texts().contains(QStringLiteral("The time increment must be positive (0).")));
}

TEST_F(NonLinearSolverTest, FailedAssembliesInAnIteration)
{
    // Diffusion with k = 1 + T from T = sin(pi x); the element returns
    // its code at the given call: 1 cuts the attempt or the time increment
    // (type 5: the sub-increment, and the step goes on), 2 fails the step
    // back at its start.
    const struct
    {
        int type, call, code;
        bool result;
    } cases[] = {
        {1, 3, 1, true}, {1, 3, 2, false}, {3, 3, 1, true}, {3, 3, 2, false},
        {5, 4, 2, false}, {5, 5, 1, true}, {5, 5, 2, false},
    };
    for (const auto& c : cases) {
        makeBar(4, 1.0, OvpNonlinearTestPhysics::Conductivity, 1.0, 1.0, 8.0);
        _physics->fixed = {{0, 0.0}, {4, 0.0}};
        _physics->capacity = 1.0;
        _physics->codeAt = 1;
        _physics->codeCall = c.call;
        _physics->code = c.code;
        setSine(1);
        _sim.setCurrentTime(0.0, false);
        OvpFemSolverOptions o = options(0, 0);
        o.solverType = c.type;
        o.ITOL = 1e-8;
        o.timeMinIncrement = 1e-4;
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init());
        const double start = nodeT(2);
        OvLogCapture log("plugin.FemRun");
        double out = -1.0;
        EXPECT_EQ(step(*solver, c.type == 1 ? 1.0 : 0.1, &out), c.result) << c.type << " " << c.code;
        if (c.type == 1) {
            // The second attempt takes half the increment.
            EXPECT_NEAR(out, c.code == 1 ? 0.05 : 0.0, 5e-14);
        }
        if (c.type == 3 && c.code == 1) {
            EXPECT_NEAR(out, 0.025, 2.5e-14);
        }
        if (c.type == 5 && c.code == 1) {
            EXPECT_NEAR(_sim.currentTime(), 0.1, 1e-12);
            const QString cut = QStringLiteral("Stress integration failed!..... New subincrement dt = 0.025 \n");
            EXPECT_TRUE(log.texts().contains(cut));
        } else if (c.code == 2 || c.type == 3) {
            EXPECT_EQ(_sim.currentTime(), 0.0) << c.type << " " << c.code;
            EXPECT_EQ(nodeT(2), start) << c.type << " " << c.code;
        }
        reset(solver);
    }
}

TEST_F(NonLinearSolverTest, RetriedStepKeepsThePreviousPrescribedValues)
{
    // T(0) jumps from 0 to 1 in the step: its rate enters through C. A step
    // taken back after a stopped assembly and repeated ends where one step does.
    double results[2];
    for (int run = 0; run < 2; ++run) {
        OvpTransientTestPhysics* physics = makeCapacityBar(6, 1.0, 1.0);
        physics->constantFixed = false;
        auto solver = newSolver(transientOptions(OvpFemNonLinearSolver::TransientNonlinear));
        ASSERT_TRUE(solver->init());
        physics->fixed = {{0, 1.0}, {6, 0.0}};
        double next = 0.0;
        if (run == 1) {
            physics->codeAt = 2;
            ASSERT_TRUE(step(*solver, 0.01, &next));
            ASSERT_EQ(_sim.currentTime(), 0.0);
            physics->codeAt = -1;
        }
        ASSERT_TRUE(step(*solver, 0.01, &next));
        results[run] = nodeT(1);
        reset(solver);
    }
    EXPECT_GT(results[0], 0.5);
    EXPECT_NEAR(results[1], results[0], 1e-14);
}

TEST_F(NonLinearSolverTest, DumpRoundTripOfLoadControlAndTransientSteps)
{
    for (int type : {1, 3}) {
        // Load control on a linear spring k = 2, P = 1 (u = lambda / 2), or the decay of a sine mode.
        if (type == 1)
            makeSpring(2.0, 1e6, 1.0);
        else
            makeCapacityBar(6, 1.0, 1.0);
        OvpFemSolverOptions o = type == 1 ? options(0, 0) : transientOptions(type);
        o.solverType = type;
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init());
        const double value = type == 1 ? 1.0 : 0.01;
        const int node = type == 1 ? 1 : 3;
        double out = 0.0;
        ASSERT_TRUE(step(*solver, value, &out));
        const double saved = nodeT(node), savedLoad = solver->options().load;
        std::unique_ptr<OvStateDump> dump = savedDump(solver.get());
        ASSERT_TRUE(dump) << type;
        ASSERT_TRUE(step(*solver, 2.0 * value, &out));
        const double second = nodeT(node);
        ASSERT_TRUE(dump->load()) << type;
        EXPECT_EQ(nodeT(node), saved) << type;
        EXPECT_EQ(solver->options().load, savedLoad) << type;
        ASSERT_TRUE(step(*solver, 2.0 * value, &out));
        EXPECT_NEAR(nodeT(node), second, 1e-14) << type;
        if (type == 1) {
            EXPECT_NEAR(second, 0.1, 1e-9);
        }
        reset(solver);
    }
}

TEST_F(NonLinearSolverTest, StepKindsWithoutADumpRefuseItNamingWhy)
{
    // Sub-incremented steps and arc-length control keep no saved control
    // state; the refusal names the solver type or the increments strategy.
    const struct
    {
        int type, increments;
        const char* message;
    } cases[] = {
        {5, 0,
         "Error preparing FEM state dump: a solver of type 'transient automatic time step' keeps no state a dump can "
         "restore (only 'static nonlinear' and 'transient nonlinear' solvers are dumped)."},
        {1, 2,
         "Error filling the FEM state control map: a static step under 'cylindrical arc length' keeps no load path a "
         "dump can restore (only 'load control' and 'prescribed displacement' are dumped)."},
    };
    for (const auto& c : cases) {
        if (c.type == 1)
            makeSpring(2.0, 1.0, 0.5);
        else
            makeCapacityBar(4, 1.0, 1.0);
        OvpFemSolverOptions o = transientOptions(c.type);
        o.incrementsStrategy = c.increments;
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init());
        double out = 0.0;
        ASSERT_TRUE(step(*solver, c.type == 1 ? 1.0 : 0.01, &out)) << c.type;
        OvLogCapture log("");
        EXPECT_FALSE(savedDump(solver.get())) << c.type;
        EXPECT_TRUE(log.texts().contains(QString::fromLatin1(c.message)))
            << c.type << ": " << log.texts().join('|').toStdString();
        reset(solver);
    }
}

TEST_F(NonLinearSolverTest, TransientStepMovesTheFreeValuesWithAPrescribedOne)
{
    // T(0) jumps from 0 to 1 in the step: the first solve moves the free
    // values with it through K's fixed columns, so the linear step is in
    // equilibrium at its first iterate and one iteration converges it (the
    // time moves on, the next increment doubles).
    OvpTransientTestPhysics* physics = makeCapacityBar(6, 1.0, 1.0);
    physics->constantFixed = false;
    OvpFemSolverOptions o = transientOptions(OvpFemNonLinearSolver::TransientNonlinear);
    o.iterationsMax = 1;
    o.tolerance = {1e-10};
    auto solver = newSolver(o);
    ASSERT_TRUE(solver->init());
    physics->fixed = {{0, 1.0}, {6, 0.0}};
    const double dt = 0.01;
    double next = 0.0;
    ASSERT_TRUE(step(*solver, dt, &next));
    EXPECT_EQ(_sim.currentTime(), dt);
    EXPECT_NEAR(next, 2.0 * dt, 1e-15);
    EXPECT_EQ(nodeT(0), 1.0);
    EXPECT_GT(nodeT(1), 0.5);
}

// The capacity physics with prescribed values that change in time and can
// not be fetched from the failAt-th request on.
class FailingBcPhysics : public OvpTransientTestPhysics
{
public:
    using OvpTransientTestPhysics::OvpTransientTestPhysics;
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values, bool& constant) const override
    {
        if (++requests >= failAt)
            return false;
        return OvpTransientTestPhysics::fixedNodalDofsBc(nodes, dofs, values, constant);
    }
    mutable int requests = 0;
    int failAt = 1000;
};

TEST_F(NonLinearSolverTest, FailedBoundaryConditionUpdateLeavesTheSolverUninitialised)
{
    // Init asks once; the request that fails is the step's own or, in the
    // automatic step, that of its initial rate or of its first sub-increment.
    const struct
    {
        int type, failAt;
        bool geostatic;
    } cases[] = {{3, 2, false}, {5, 2, false}, {5, 3, false}, {1, 2, true}, {3, 2, true}};
    for (const auto& c : cases) {
        const int base = makeBarMesh(4, 1.0);
        auto* physics = setPhysics(new FailingBcPhysics(&_sim, "heat", _mesh, base, 1.0, 1.0, 0.0));
        physics->fixed = {{0, 0.0}, {4, 0.0}};
        physics->constantFixed = false;
        setSine(1);
        _sim.setCurrentTime(0.0, false);
        OvpFemSolverOptions o = transientOptions(c.type);
        o.timeMinIncrement = 1e-6;
        auto solver = newSolver(o);
        ASSERT_TRUE(solver->init());
        ASSERT_EQ(physics->requests, 1);
        physics->failAt = c.failAt;
        const double before = nodeT(2);
        OvLogCapture log("plugin.FemRun");
        double next = -1.0;
        EXPECT_FALSE(c.geostatic ? solver->geostatic() : step(*solver, 0.01, &next)) << c.type << " " << c.failAt;
        EXPECT_EQ(physics->requests, c.failAt) << c.type;
        EXPECT_TRUE(log.texts().contains(QStringLiteral("Error while retrieving fixed boundary conditions for physics 'heat'")))
            << log.texts().join('|').toStdString();
        EXPECT_FALSE(solver->isInitialized());
        EXPECT_EQ(_sim.currentTime(), 0.0) << c.type << " " << c.failAt;
        EXPECT_EQ(nodeT(2), before) << c.type << " " << c.failAt;
        // The next calls are refused with the reason, and touch nothing.
        physics->failAt = 1000;
        const QString refusal = QStringLiteral("FEM solver is not initialized (re-initialization after a mesh change failed).");
        for (bool geostatic : {false, true}) {
            OvLogCapture again("plugin.FemRun");
            EXPECT_FALSE(geostatic ? solver->geostatic() : step(*solver, 0.01, &next)) << c.type;
            EXPECT_TRUE(again.texts().contains(refusal)) << again.texts().join('|').toStdString();
        }
        EXPECT_EQ(physics->requests, c.failAt);
        EXPECT_EQ(nodeT(2), before);
        reset(solver);
    }
    // Asked directly, updateBC fails the same way; without update it asks nothing.
    const int base = makeBarMesh(2, 1.0);
    auto* physics = setPhysics(new FailingBcPhysics(&_sim, "heat", _mesh, base, 1.0, 1.0, 0.0));
    physics->fixed = {{0, 0.0}};
    physics->constantFixed = false;
    auto solver = newSolver(transientOptions(3));
    ASSERT_TRUE(solver->init());
    physics->failAt = 2;
    EXPECT_TRUE(solver->updateBC(0.0, 1, false));
    EXPECT_TRUE(solver->isInitialized());
    EXPECT_FALSE(solver->updateBC(0.0, 1, true));
    EXPECT_FALSE(solver->isInitialized());
    EXPECT_NE(solver->assembler(), nullptr);
}

TEST_F(NonLinearSolverTest, FastUpdateTakesEffectAtTheNextInit)
{
    // Either way the implicit step decays the sine mode by g = 1 / (1 + dt lambda_h).
    const double dt = 0.01, g = 1.0 / (1.0 + dt * lambdaH(1.0, 1));
    for (bool fast : {false, true}) {
        makeCapacityBar(6, 1.0, 1.0);
        auto solver = newSolver(transientOptions(OvpFemNonLinearSolver::TransientNonlinear));
        ASSERT_TRUE(solver->init());
        ASSERT_FALSE(solver->assembler()->fastUpdate());
        solver->enableFastUpdate(fast);
        EXPECT_FALSE(solver->assembler()->fastUpdate());
        reset(solver);
        makeCapacityBar(6, 1.0, 1.0);
        solver = newSolver(transientOptions(OvpFemNonLinearSolver::TransientNonlinear));
        solver->enableFastUpdate(fast);
        ASSERT_TRUE(solver->init());
        EXPECT_EQ(solver->assembler()->fastUpdate(), fast);
        double next = 0.0;
        ASSERT_TRUE(step(*solver, dt, &next)) << fast;
        EXPECT_LT(sineError(g, 1), 1e-12) << fast;
        reset(solver);
    }
}

TEST_F(NonLinearSolverTest, MeshWithoutActiveCellsChangesNothing)
{
    for (int type : {1, 3, 5}) {
        makeCapacityBar(3, 1.0, 1.0);
        for (int i = 0; i < 3; ++i)
            _mesh->testCell(i)->setActive(false);
        _sim.setCurrentTime(0.5, false);
        const double before = nodeT(1);
        auto solver = newSolver(transientOptions(type));
        ASSERT_TRUE(solver->init()) << type;
        EXPECT_EQ(solver->assembler(), nullptr);
        double out = -7.0;
        EXPECT_TRUE(step(*solver, type == 1 ? 1.0 : 0.01, &out)) << type;
        EXPECT_TRUE(solver->geostatic()) << type;
        EXPECT_EQ(out, -7.0) << type;
        EXPECT_EQ(solver->runCount(), 0u) << type;
        EXPECT_NEAR(_sim.currentTime(), 0.5, 5e-13) << type;
        EXPECT_EQ(nodeT(1), before) << type;
        EXPECT_EQ(solver->options().load, 0.0) << type;
        reset(solver);
    }
}

// Crack hooks that fail at detection or propagation.
class CrackSolver : public OvpFemNonLinearSolver
{
public:
    using OvpFemNonLinearSolver::OvpFemNonLinearSolver;
    bool crackDetection() override { return detects; }
    bool crackPropagation() override { return propagates; }
    bool detects = true, propagates = true;
};

TEST_F(NonLinearSolverTest, PosRunsTheCrackHooksWhenTracking)
{
    makeSpring(2.0, 1e6, 1.0);
    OvpFemSolverOptions o = options(0, 0);
    EXPECT_TRUE(newSolver(o)->pos());
    o.crackTracking = true;
    EXPECT_TRUE(newSolver(o)->pos());
    const struct
    {
        bool detects, propagates;
        const char* message;
    } cases[] = {{false, true, "Error running new crack detection!"}, {true, false, "Error running crack propagation!"}};
    for (const auto& c : cases) {
        CrackSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
        solver.detects = c.detects;
        solver.propagates = c.propagates;
        OvLogCapture log("plugin.FemRun");
        EXPECT_FALSE(solver.pos()) << c.message;
        EXPECT_TRUE(log.texts().contains(QString::fromLatin1(c.message))) << log.texts().join('|').toStdString();
    }
}

TEST_F(NonLinearSolverTest, FemFunctionsOfTheSecondSolver)
{
    // A cubic spring (limit force 1.54): the steps take Newton iterations.
    makeSpring(2.0, 2.0, 1.0);
    FemScript script(&_sim, _physicsObject.release());
    ASSERT_TRUE(script.run("s = fem.solverInit('heat', 'dense', {resultAttributePrefix = 'nl', tolerance = 1e-12, "
                           "loadPredictorIncrement = 0.5, incrementsStrategy = 'load control', "
                           "iterationsStrategy = 'load control'}) "
                           "assert(select('#', fem.solverStep(s, 1)) == 1)"))
        << script.error.toStdString();
    // The details of a step are the values the call preset (error 0, one
    // iteration), whatever its log says.
    {
        OvLogCapture log("plugin.FemRun");
        ASSERT_TRUE(script.run("local a, err, b, its = fem.solverStep(s, 2, true) "
                               "assert(math.abs(a - 0.6) < 1e-12, a) assert(b == false) "
                               "assert(err == 0, err) assert(its == 1, its) "
                               "assert(math.type == nil or math.type(its) == 'integer')"))
            << script.error.toStdString();
        const LoggedConvergence logged = loggedConvergence(log, 2);
        EXPECT_GT(logged.iteration, 1) << log.texts().join('|').toStdString();
        EXPECT_GT(logged.ratio, 0.0);
    }
    ASSERT_TRUE(script.run("assert(fem.solverGeostatic(s) == true) "
                           "n = fem.init('heat', 'dense', {resultAttributePrefix = 'n1'})"))
        << script.error.toStdString();
    script.expectRefused({
        {"fem.step(s, 1)", "Invalid solver parameter in call to fem.step()"},
        {"fem.geostatic(s)", "Invalid solver parameter in call to fem.geostatic()"},
        {"fem.solverStep(n, 1)", "Invalid solver parameter in call to fem.solverStep()"},
        {"fem.solverGeostatic(n)", "Invalid solver parameter in call to fem.solverGeostatic()"},
        {"fem.release(s) fem.solverStep(s, 1)", "Invalid solver parameter in call to fem.solverStep()"},
        {"fem.solverInit('heat', 'dense', {resultAttributePrefix = 'x', attemptsMax = 0})",
         "Error executing fem.solverInit()"},
        {"fem.solverInit('nothing', 'dense')",
         "Physics object 'nothing' not found or not of FEM physics type in call to fem.solverInit()"},
        {"t = fem.solverInit('heat', 'dense', {resultAttributePrefix = 'y', iterationsMax = 0, attemptsMax = 1})",
         "Error executing fem.solverInit()"},
    });
}

TEST_F(NonLinearSolverTest, ARetryMeasuresTheArcLengthOnItsOwnIncrement)
{
    // A spring linear to 1e-7 (k = 1, a = 1e3) under cylindrical arc length:
    // step 2 predicts the increment 0.1 of step 1; its attempts 0 and 1 stop
    // at their first assembly. Attempt 2 starts from a quarter of the
    // increment on the arc of that start, so the step adds 0.025 (an arc
    // divided again in every attempt, by 8, would add 0.0125).
    makeSpring(1.0, 1e3, 1.0);
    OvpFemSolverOptions o = options(2, 3);
    o.tolerance = {1e-12};
    auto solver = newSolver(o);
    ASSERT_TRUE(solver->init());
    double first = 0.0, second = 0.0;
    ASSERT_TRUE(step(*solver, 1, &first));
    EXPECT_NEAR(first, 0.1, 1e-6);
    _physics->codeAt = _mesh->cell(0)->id();
    _physics->code = 1;
    // The call after the step's first assembly, and the next.
    _physics->codeCall = _physics->calls() + 2;
    _physics->codeCalls = 2;
    OvLogCapture log("plugin.FemRun");
    ASSERT_TRUE(step(*solver, 2, &second)) << log.texts().join('|').toStdString();
    EXPECT_TRUE(log.texts().contains(QStringLiteral("\tStep 2 doesn't converged in attempt 1")))
        << log.texts().join('|').toStdString();
    EXPECT_NEAR(second - first, 0.025, 1e-6);
}

TEST_F(NonLinearSolverTest, GeostaticRunsATypeTheStepRefuses)
{
    // From the unloaded spring the geostatic step is one Newton step:
    // u = P / k at the tangent k of the origin.
    const double k = 2.0, P = 1.0;
    makeSpring(k, 2.0, P);
    FemScript script(&_sim, _physicsObject.release());
    ASSERT_TRUE(script.run("g = fem.solverInit('heat', 'dense', {resultAttributePrefix = 'g', type = 'static linear'}) "
                           "assert(fem.solverGeostatic(g) == true)"))
        << script.error.toStdString();
    EXPECT_NEAR(nodeT(1), P / k, 1e-12 * P / k);
    // The step refuses what it can not run, naming the type and those it steps.
    int prefix = 0;
    for (const char* type : {"static linear", "transient linear", "state"}) {
        ASSERT_TRUE(script.run(QStringLiteral("t = fem.solverInit('heat', 'dense', {resultAttributePrefix = 'z%2', "
                                              "type = '%1'})")
                                   .arg(QLatin1String(type))
                                   .arg(++prefix)
                                   .toLatin1()
                                   .constData()))
            << script.error.toStdString();
        OvLogCapture log("plugin.FemRun");
        EXPECT_FALSE(script.run("fem.solverStep(t, 1)"));
        EXPECT_TRUE(script.error.endsWith(QStringLiteral("Error executing fem.solverStep()"))) << script.error.toStdString();
        EXPECT_TRUE(log.texts().contains(QStringLiteral("fem.solverStep can not step a solver of type '%1'; it steps "
                                                        "'static nonlinear', 'transient nonlinear', 'transient "
                                                        "automatic time step'.")
                                             .arg(QLatin1String(type))))
            << log.texts().join('|').toStdString();
    }
}

}  // namespace
