// The heat physics as model files meet it: the driver loads the plugin with
// femRun, the mesh, property-set and direct-solver plugins from the build's
// plugin folder; models are solved with the fem functions and compared with
// closed forms of one-dimensional conduction.

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "mesh/OvCell.h"
#include "model/OvModelData.h"
#include "model/OvSolutionData.h"
#include "physics/OvpFemPhysics.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "mesh/OvElementMesh.h"
#include "testsupport/OvModelHarness.h"
#include "OvpTransientPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>
#include <memory>
#include "OrvaTestPaths.h"

namespace {

QByteArray number(double v) { return QByteArray::number(v, 'g', 17); }

// A strip of nx quad4 cells over x0 <= x <= x1, one cell of height H: node
// sets "left" and "right", border "right" (edge 2 of the last cell).
struct Strip {
    int nx = 4;
    double x0 = 0.0, x1 = 1.0, H = 0.1;
    QByteArray type = "heat";
    QByteArray constants = "k = 2, h = 1";
    QByteArray physicsKeys;
    QByteArray conditions;  // BoundaryCondition sections
    QByteArray bcIds;       // their ids, quoted and comma separated
    int threads = 0;

    double x(int i) const { return x0 + (x1 - x0) * i / nx; }
    // Only the properties given: a listed one without a value reads 0.
    QByteArray properties() const
    {
        QByteArray list;
        for (const QByteArray& entry : constants.split(','))
            list += "{ id = '" + entry.split('=').first().trimmed() + "' },";
        return list;
    }
    QByteArray text() const
    {
        QByteArray nodes, cells;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i <= nx; ++i)
                nodes += "{" + number(x(i)) + "," + number(j * H) + "},";
        for (int i = 0; i < nx; ++i) {
            const int a = i + 1, b = i + 2;
            cells += "{" + QByteArray::number(a) + "," + QByteArray::number(b) + "," +
                     QByteArray::number(b + nx + 1) + "," + QByteArray::number(a + nx + 1) + "},";
        }
        return "Simulation{ name = 'heat', options = { maxThreads = " + QByteArray::number(threads) +
               " } }\n"
               "StateVar{ id = 'T', unit = 'K' }\n"
               "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {" + properties() +
               "}, values = {{ id = 'one', " + constants +
               " }} }\n"
               "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', "
               "stateVars = { 'T' }, cellProperties = { 'mat' }, nodeData = {" +
               nodes + "}, cellData = {{ cellType = 'quad4', cellGroup = 'all', mat = 1, cellList = {" + cells +
               "} }}, nodeSetData = { { id = 'left', nodeList = { 1, " + QByteArray::number(nx + 2) +
               " } }, { id = 'right', nodeList = { " + QByteArray::number(nx + 1) + ", " +
               QByteArray::number(2 * nx + 2) + " } } }, boundaryEdgeData = { { id = 'right', cellList = { { " +
               QByteArray::number(nx) + ", 2 } } } } }\n" + conditions +
               "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
               "PhysicalMethod{ id = 'p', typeName = 'HeatFemPhysics." + type +
               "', type = 'fem', mesh = 'm', boundaryConditions = { " + bcIds + " }" + physicsKeys + " }\n";
    }
};

// The fixed temperatures of the left and, unless NAN, the right end.
QByteArray fixed(double left, double right = NAN)
{
    QByteArray values = "{ 'left', " + number(left) + " }";
    if (!std::isnan(right))
        values += ", { 'right', " + number(right) + " }";
    return "BoundaryCondition{ id = 'fixed', type = 'node temperature', mesh = 'm', properties = { { id = 'T', "
           "unit = 'K' } }, nodeValues = { " + values + " } }\n";
}

QByteArray convective(double hc, double Ta)
{
    return "BoundaryCondition{ id = 'conv', type = 'convective', mesh = 'm', properties = { { id = 'hc' }, "
           "{ id = 'Ta', unit = 'K' } }, edgeValues = { { 'right', " + number(hc) + ", " + number(Ta) + " } } }\n";
}

QByteArray surfaceFlux(double q, const char* direction = nullptr)
{
    QByteArray props = "{ id = 'q' }";
    QByteArray values = number(q);
    if (direction) {
        props += ", { id = 'qDir', dim = 2 }";
        values += QByteArray(", ") + direction;
    }
    return "BoundaryCondition{ id = 'flux', type = 'surface flux', mesh = 'm', properties = { " + props +
           " }, edgeValues = { { 'right', " + values + " } } }\n";
}

class Model : public OvModelHarness
{
public:
    Model() : OvModelHarness(ORVA_PLUGIN_DIR) {}
    bool load(const Strip& s, const QByteArray& script) { return loadModel(withScript(s.text(), script)); }
    double T(int node) const
    {
        auto* m = dynamic_cast<OvElementMesh*>(mesh("m"));
        std::unique_ptr<OvValueAccessor> acc(m->nodeValueAccessor("T", Unit(), m->logger()));
        return acc->value(node)[0];
    }
};

const char* const kLinear = "fem.solve('p', 'ns')";
const char* const kNewton = "local s = fem.solverInit('p', 'ns', {incrementsStrategy = 'load control', "
                             "iterationsStrategy = 'load control', loadPredictorIncrement = 1}) "
                             "local v = fem.solverStep(s, 1) assert(v == 1)";

// -k T'' = G, T(0) = T(L) = 0: T(L/2) = G L^2 / (8 k), nodally exact.
TEST(HeatModel, GenerationBetweenFixedEnds)
{
    Strip s;
    s.constants = "k = 2, h = 1, G = 100";
    s.physicsKeys = ", enableGeneration = true";
    s.conditions = fixed(0.0, 0.0);
    s.bcIds = "'fixed'";
    Model m;
    ASSERT_TRUE(m.load(s, kLinear)) << m.log();
    ASSERT_TRUE(m.run()) << m.log();
    for (int j : {0, 1}) {
        EXPECT_NEAR(m.T(2 + j * 5), 6.25, 1e-9);
        EXPECT_NEAR(m.T(1 + j * 5), 100 * 0.25 * 0.75 / 4, 1e-9);
    }
}

// No heat crosses the strip's boundary: G = 300 W/m3 with rho cp = 600
// J/(m3.K) heats every node from 20 K by G t / (rho cp), whatever the steps.
TEST(HeatModel, AdiabaticStripHeatsByItsGeneration)
{
    const struct {
        const char* name;
        const char* steps;  // a Lua list of step lengths (s)
    } cases[] = {{"one step", "{ 8 }"}, {"uneven steps", "{ 0.25, 1.75, 6 }"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Strip s;
        s.constants = "k = 2, h = 1, G = 300, rho = 3, cp = 200";
        s.physicsKeys = ", enableGeneration = true";
        Model m;
        const QByteArray script = QByteArray("local m = modelData:mesh('m') local T = m:nodeValueAccessor('T') "
                                             "for n = 1, m:numNodes() do T:setValue(n, 20) end "
                                             "local s = fem.initTransientSolver('p', 'ns') local t = 0 "
                                             "for _, dt in ipairs(") +
                                  c.steps + ") do t = t + dt setCurrentTime(t) fem.transientStep(s, dt, true) end";
        ASSERT_TRUE(m.load(s, script)) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        for (int n = 0; n < 2 * (s.nx + 1); ++n)
            EXPECT_NEAR(m.T(n), 20.0 + 300.0 * 8.0 / 600.0, 1e-9 * 24.0) << "node " << n;
    }
}

// A slab L = 0.5, k = 2 at 400 K, convection hc = 10 to 300 K at x = L:
// q = 100 / (L / k + 1 / hc) = 285.714, T(L) = 300 + q / hc. Newton's
// residual needs the convective term in the internal vector.
TEST(HeatModel, ConvectionLinearAndNewton)
{
    for (const char* script : {kLinear, kNewton}) {
        Strip s;
        s.x1 = 0.5;
        s.conditions = fixed(400.0) + convective(10.0, 300.0);
        s.bcIds = "'fixed', 'conv'";
        Model m;
        ASSERT_TRUE(m.load(s, script)) << m.log();
        ASSERT_TRUE(m.run()) << script << m.log();
        const double q = 100.0 / (0.5 / 2 + 0.1);
        EXPECT_NEAR(q, 285.714, 1e-3);
        EXPECT_NEAR(m.T(4), 300 + q / 10, 1e-6) << script;
        EXPECT_NEAR(m.T(2), 400 - q * 0.25 / 2, 1e-6) << script;
    }
}

// A positive flux leaves through the border: T(L) = T(0) - q L / k; a
// direction along the border adds nothing, one along the normal the same.
TEST(HeatModel, SurfaceFluxAndItsDirection)
{
    const struct {
        const char* direction;
        double drop;
    } cases[] = {{nullptr, 50.0}, {"{ 1, 0 }", 50.0}, {"{ 0, 1 }", 0.0}, {"{ 0, 0 }", 50.0}};
    for (const auto& c : cases) {
        Strip s;
        s.conditions = fixed(400.0) + surfaceFlux(100.0, c.direction);
        s.bcIds = "'fixed', 'flux'";
        Model m;
        ASSERT_TRUE(m.load(s, kLinear)) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        EXPECT_NEAR(m.T(4), 400 - c.drop, 1e-9) << (c.direction ? c.direction : "none");
    }
}

// A wall 0.1 <= r <= 0.2, k = 2: T = 400 - 100 ln(r / 0.1) / ln 2 between 400
// and 300 K, Q' = 2 pi k 100 / ln 2 = 1812.94 W/m; with convection hc = 10
// to 300 K at r = 0.2 (no factor would miss 2 pi r on that border):
// Q' = 2 pi 100 / (ln 2 / k + 1 / (0.2 hc)) = 742.190, T(0.2) = 359.062,
// T(0.15) = 376.053.
TEST(HeatModel, AxisymmetricWall)
{
    const double tol = 0.02;
    for (bool conv : {false, true}) {
        Strip s;
        s.type = "AxHeat";
        s.nx = 40;
        s.x0 = 0.1;
        s.x1 = 0.2;
        s.H = 0.005;
        s.conditions = conv ? fixed(400.0) + convective(10.0, 300.0) : fixed(400.0, 300.0);
        s.bcIds = conv ? "'fixed', 'conv'" : "'fixed'";
        Model m;
        ASSERT_TRUE(m.load(s, kLinear)) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        if (conv) {
            EXPECT_NEAR(m.T(40), 359.062, tol);
            EXPECT_NEAR(m.T(20), 376.053, tol);
        } else {
            EXPECT_NEAR(m.T(20), 341.504, tol);
        }
    }
}

// Bad input is refused at load, naming the property.
TEST(HeatModel, RefusedInput)
{
    const struct {
        const char* constants;
        const char* text;
    } cases[] = {{"k = -2, h = 1", "Property 'k' of 'p' is out of range (-2)."},
                 {"k = 2, h = 0", "Property 'h' of 'p' is out of range (0)."},
                 {"k = 2, h = 1, rho = -1, cp = 1", "Property 'rho' of 'p' is out of range (-1)."}};
    for (const auto& c : cases) {
        Strip s;
        s.constants = c.constants;
        s.conditions = fixed(400.0);
        s.bcIds = "'fixed'";
        Model m;
        EXPECT_FALSE(m.load(s, kLinear) && m.run()) << c.constants;
        EXPECT_TRUE(m.logged(c.text)) << m.log();
    }
}

// A transient run needs density and specific heat, in that order.
TEST(HeatModel, TransientNeedsDensityAndSpecificHeat)
{
    const char* script = "local s = fem.initTransientSolver('p', 'ns', {}, true) fem.transientLinearStep(s, 1, 1)";
    const struct {
        const char* constants;
        const char* text;
    } cases[] = {{"k = 2, h = 1", "Missing density property in transient analysis."},
                 {"k = 2, h = 1, rho = 1", "Missing specific heat property in transient analysis."}};
    for (const auto& c : cases) {
        Strip s;
        s.constants = c.constants;
        s.conditions = fixed(400.0);
        s.bcIds = "'fixed'";
        Model m;
        ASSERT_TRUE(m.load(s, script)) << m.log();
        EXPECT_FALSE(m.run());
        EXPECT_TRUE(m.logged(c.text)) << m.log();
    }
}

// The strip as a bar of nx cells, k = 1, rho cp = 1e6 (alpha = 1e-6
// m2/s), its end x = 0 ramped by a node function of time, T(0, t) = R t,
// the other borders insulated: the field does not vary across the strip,
// so it is the bar's of linear elements, K = k / h [1 -1; -1 1] and
// C = rho cp h / 6 [2 1; 1 2] per cell, by the theta method from T = 0.
struct RampedBar {
    int nx = 40;
    double L = 0.2, R = 0.01;
    // byScript: the end's value a number that the script moves before each
    // step to R t at the step's end.
    Strip strip(bool byScript = false) const
    {
        Strip s;
        s.nx = nx;
        s.x1 = L;
        s.constants = "k = 1, h = 1, rho = 1000, cp = 1000";
        s.conditions = byScript ? QByteArray("BoundaryCondition{ id = 'fixed', type = 'node temperature', mesh = "
                                             "'m', properties = { { id = 'T', unit = 'K' } }, nodeValues = { "
                                             "{ 'left', 0 } } }\n")
                                : "NodeFunction{ id = 'ramp', parameters = { { src = 'time', unit = 's' } }, "
                                  "method = function(t) return " + number(R) + " * t end }\n"
                                  "BoundaryCondition{ id = 'fixed', type = 'node temperature', mesh = 'm', "
                                  "properties = { { id = 'T', unit = 'K', functions = true } }, nodeValues = { "
                                  "{ 'left', 'ramp' } } }\n";
        s.bcIds = "'fixed'";
        return s;
    }
    // The script's move(dt): the end to R t at the step's end, as the
    // tutorials move a condition (byScript), or nothing for the function.
    QByteArray mover(bool byScript) const
    {
        return byScript ? "local bc = modelData:boundaryCondition('fixed') "
                          "local end0 = bc:propertyAccessor('T')\n"
                          "local function move(dt) end0:setValue(1, " + number(R) +
                              " * (currentTime() + dt)) bc:reloadNodeBoundaryData(1) "
                              "fem.update(s, 'fixedBcsChanged') end\n"
                        : "local function move() end\n";
    }
    // The nodal temperatures of the bar after steps of the given lengths,
    // the end at R t where each step ends.
    arma::vec discrete(const std::vector<double>& steps, double theta) const
    {
        std::vector<std::pair<double, double>> ends;
        double t = 0.0;
        for (double dt : steps)
            ends.push_back({dt, R * (t += dt)});
        return discrete(ends, theta);
    }
    // The same after sub-steps (length, the end's value where it ends).
    arma::vec discrete(const std::vector<std::pair<double, double>>& steps, double theta) const
    {
        const double h = L / nx;
        arma::mat K(nx + 1, nx + 1, arma::fill::zeros), C(nx + 1, nx + 1, arma::fill::zeros);
        for (int e = 0; e < nx; ++e) {
            K.submat(e, e, e + 1, e + 1) += 1.0 / h * arma::mat{{1, -1}, {-1, 1}};
            C.submat(e, e, e + 1, e + 1) += 1e6 * h / 6.0 * arma::mat{{2, 1}, {1, 2}};
        }
        arma::vec T(nx + 1, arma::fill::zeros);
        for (const auto& [dt, end] : steps) {
            const arma::mat A = C + theta * dt * K;
            arma::vec b = (C - (1.0 - theta) * dt * K) * T;
            T(0) = end;
            b -= A.col(0) * T(0);
            T.subvec(1, nx) = arma::solve(A.submat(1, 1, nx, nx), b.subvec(1, nx));
        }
        return T;
    }
    // The same by explicit Runge-Kutta steps of the given stages (2: the
    // midpoint rule), each stage at t0 + c dt solving C k = dt (-K T) with
    // the end at R (t0 + c dt) in K and its rate R in C.
    arma::vec rungeKutta(int stages, int count, double dt) const
    {
        const double h = L / nx;
        arma::mat K(nx + 1, nx + 1, arma::fill::zeros), C(nx + 1, nx + 1, arma::fill::zeros);
        for (int e = 0; e < nx; ++e) {
            K.submat(e, e, e + 1, e + 1) += 1.0 / h * arma::mat{{1, -1}, {-1, 1}};
            C.submat(e, e, e + 1, e + 1) += 1e6 * h / 6.0 * arma::mat{{2, 1}, {1, 2}};
        }
        const arma::mat Kff = K.submat(1, 1, nx, nx), Cff = C.submat(1, 1, nx, nx);
        const arma::vec Kfp = K.submat(1, 0, nx, 0), Cfp = C.submat(1, 0, nx, 0);
        arma::vec u(nx, arma::fill::zeros);
        for (int i = 0; i < count; ++i) {
            const double t0 = i * dt;
            auto k = [&](const arma::vec& at, double c, double scale) {
                return arma::vec(arma::solve(Cff, scale * (-Kff * at - Kfp * (R * (t0 + c * dt)) - Cfp * R)));
            };
            if (stages == 2) {
                const arma::vec k1 = k(u, 0.0, 0.5 * dt);
                u += k(u + k1, 0.5, dt);
            } else {
                const arma::vec k1 = k(u, 0.0, dt), k2 = k(u + 0.5 * k1, 0.5, dt), k3 = k(u + 0.5 * k2, 0.5, dt),
                                k4 = k(u + k3, 1.0, dt);
                u += (k1 + 2.0 * k2 + 2.0 * k3 + k4) / 6.0;
            }
        }
        arma::vec T(nx + 1);
        T(0) = R * count * dt;
        T.subvec(1, nx) = u;
        return T;
    }
    // A semi-infinite bar: T = R t 4 i^2erfc(x / (2 sqrt(alpha t))).
    double closedForm(double x, double t) const
    {
        const double z = x / (2.0 * std::sqrt(1e-6 * t));
        const double i2 = 0.25 * ((1.0 + 2.0 * z * z) * std::erfc(z) - 2.0 * z / std::sqrt(M_PI) * std::exp(-z * z));
        return R * t * 4.0 * i2;
    }
};

// The temperatures of the strip's bottom row after the run, node x_i.
arma::vec bottomRow(const Model& m, int nx)
{
    arma::vec T(nx + 1);
    for (int i = 0; i <= nx; ++i)
        T(i) = m.T(i);
    return T;
}

// The steps a script printed as "taken <t>", each the time it advanced.
std::vector<double> takenSteps(const Model& m)
{
    std::vector<double> steps;
    double t = 0.0;
    for (const std::string& line : m.lines("taken ")) {
        const double e = std::stod(line.substr(6));
        steps.push_back(e - t);
        t = e;
    }
    return steps;
}

// Every transient path on the ramp, four steps of 100 s and one of 200 s,
// against the same discrete system solved here, the end moved by a node
// function of time and by the script as the tutorials move a condition
// (setValue, reloadNodeBoundaryData, fem.update) before each step. The
// sub-incremented types cover the long step in two sub-increments of 100 s,
// the function ramping the end by each one's own share, the script's value
// (where the step ends) taken by the first; the script's first value, a
// jump at t = 0, is the first step's move and no part of their initial
// rate. Crank-Nicolson rows for the types whose residual takes it.
TEST(HeatModel, ARampedEndFollowsTheDiscreteSystemOnEveryPath)
{
    const RampedBar bar;
    const QByteArray test = ", convergenceCriterion = 'load', tolerance = 1e-8";
    std::vector<femtest::TransientPath> paths = femtest::transientPaths("p", false, test);
    for (const femtest::TransientPath& p : femtest::transientPaths("p", true, test))
        paths.push_back(p);
    for (bool byScript : {false, true}) {
        const QByteArray move = bar.mover(byScript);
        const QByteArray script = move + "local dt = 100\nfor i = 1, 4 do move(dt) step(dt) end\n"
                                         "move(2 * dt) step(2 * dt)";
        for (const femtest::TransientPath& path : paths) {
            SCOPED_TRACE(path.name + (byScript ? ", moved by the script" : ", a function of time"));
            Model m;
            ASSERT_TRUE(m.load(bar.strip(byScript), path.init + script)) << m.log();
            if (!m.run()) {
                ADD_FAILURE() << m.lines("[Error]").front();
                continue;
            }
            std::vector<std::pair<double, double>> steps;
            for (int i = 1; i <= 4; ++i)
                steps.push_back({100.0, bar.R * 100.0 * i});
            // The script's value is where the step ends: the first sub-increment takes it.
            if (path.automatic)
                steps.insert(steps.end(), {{100.0, bar.R * (byScript ? 600.0 : 500.0)}, {100.0, bar.R * 600.0}});
            else
                steps.push_back({200.0, bar.R * 600.0});
            const arma::vec expected = bar.discrete(steps, path.theta), T = bottomRow(m, bar.nx);
            EXPECT_LT(arma::abs(T - expected).max(), 1e-9 * bar.R * 600.0);
            // The top row as the bottom one.
            EXPECT_NEAR(m.T(bar.nx + 1 + bar.nx / 4), T(bar.nx / 4), 1e-12 * bar.R * 600.0);
        }
    }
}

// The linear transient solver's explicit Runge-Kutta steps on the ramp of
// a bar of 10 cells (steps of 20 s, below the stable limits of 66 s and
// 92 s), the end moved by a node function of time and by the script: the
// end's move reaches every stage through C, and K takes the end where the
// stage is, as the same Runge-Kutta system solved here has them.
TEST(HeatModel, ARampedEndFollowsTheRungeKuttaSystem)
{
    RampedBar bar;
    bar.nx = 10;
    const int count = 20;
    const double dt = 20.0;
    for (bool byScript : {false, true}) {
        const QByteArray move = bar.mover(byScript);
        const QByteArray script = move + "for i = 1, " + QByteArray::number(count) + " do move(" + number(dt) +
                                  ") step(" + number(dt) + ") end\n";
        for (const femtest::TransientPath& path : femtest::rungeKuttaPaths("p")) {
            SCOPED_TRACE(path.name + (byScript ? ", moved by the script" : ", a function of time"));
            Model m;
            ASSERT_TRUE(m.load(bar.strip(byScript), path.init + script)) << m.log();
            if (!m.run()) {
                ADD_FAILURE() << m.lines("[Error]").front();
                continue;
            }
            const arma::vec expected = bar.rungeKutta(path.rungeKutta, count, dt);
            EXPECT_LT(arma::abs(bottomRow(m, bar.nx) - expected).max(), 1e-9 * bar.R * count * dt);
        }
    }
}

// The types that take a step back by their own control and propose a
// shorter one, followed to t = 400 s from a first step of 10 s and a second
// of 200 s: the rate form (its initial rate over timeMinIncrement with the
// end's move) by its local error, the iterative type by the change of its
// rate. The result is the discrete system of the steps taken, backward
// Euler.
TEST(HeatModel, StepsTakenBackOnARampAreRetriedFromWhereTheyStarted)
{
    const RampedBar bar;
    const struct {
        const char* name;
        const char* options;
    } cases[] = {
        {"rate form", "type = 'transient nonlinear dc', timeIncrementStrategy = 'rate_based', DTOL = 0.01, "
                      "timeMinIncrement = 1e-3, timeMaxIncrement = 1000"},
        {"iterative", "type = 'transient iterative', DTOL = 0.02, timeMaxIncrement = 1000"},
    };
    auto script = [](const char* options) {
        return QByteArray("local s = fem.init('p', 'ns', { ") + options +
               ", convergenceCriterion = 'load', tolerance = 1e-8 })\n"
               "local dt, calls, back = 10, 0, 0\n"
               "while currentTime() < 400 * (1 - 1e-12) do\n"
               "  calls = calls + 1 assert(calls < 1000, 'no end')\n"
               "  local next, taken = fem.step(s, dt)\n"
               "  if taken then print(string.format('taken %.17g', currentTime())) else back = back + 1 end\n"
               "  dt = math.min(calls == 1 and 200 or next, 400 - currentTime())\n"
               "end\n"
               "print('back ' .. back)";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        ASSERT_TRUE(m.load(bar.strip(), script(c.options))) << m.log();
        if (!m.run()) {
            ADD_FAILURE() << m.lines("[Error]").front();
            continue;
        }
        const std::vector<double> steps = takenSteps(m);
        const double t = std::accumulate(steps.begin(), steps.end(), 0.0);
        const std::vector<std::string> back = m.lines("back ");
        ASSERT_EQ(back.size(), 1u);
        EXPECT_GT(std::stoi(back.front().substr(5)), 0) << "no step was taken back";
        EXPECT_NEAR(t, 400.0, 1e-9);
        const arma::vec expected = bar.discrete(steps, 1.0);
        EXPECT_LT(arma::abs(bottomRow(m, bar.nx) - expected).max(), 1e-9 * bar.R * 400.0) << steps.size();
    }
    // Where no step down to timeMinIncrement passes the local error, the
    // call fails saying so instead of proposing the floor again.
    Model m;
    ASSERT_TRUE(m.load(bar.strip(), script("type = 'transient nonlinear dc', timeIncrementStrategy = 'rate_based', "
                                           "DTOL = 1e-14, timeMinIncrement = 1, timeMaxIncrement = 1000")))
        << m.log();
    EXPECT_FALSE(m.run());
    EXPECT_TRUE(m.logged("is rejected by its local error")) << m.lines("[Error]").front();
}

#ifndef HEAT_RATE_FORM_DTOL
#define HEAT_RATE_FORM_DTOL 3e-3
#endif

// The rate form on the ramp of a bar of 200 cells, its proposals followed
// to t = 500 s from a first step of 10 s, the end moved by a node function
// of time and by the script before each step (as the tutorials move a
// condition; each step's value is then a move the initial rate did not
// see): both reach the end with the discrete system of the steps taken,
// the end at R t, and within 2 % of the closed form of a semi-infinite bar
// 0.05 m in (0.1851 K; measured 0.05 % with DTOL = 1e-3, in 6,311 steps,
// and 0.3 % with 3e-3, in 2,110). Fixed steps of 100 s that the local
// error rejects end the run with the reason at the second call.
TEST(HeatModel, TheRateFormStepsOnARampTheScriptSets)
{
    RampedBar bar;
    bar.nx = 200;
    const double end = 500.0, dtol = HEAT_RATE_FORM_DTOL;
    EXPECT_NEAR(bar.closedForm(0.05, end), 0.1851, 5e-5);
    const QByteArray init = "local s = fem.init('p', 'ns', { type = 'transient nonlinear dc', timeIncrementStrategy = "
                            "'rate_based', DTOL = " + number(dtol) +
                            ", timeMinIncrement = 1e-3, timeMaxIncrement = 1000, convergenceCriterion = 'load', "
                            "tolerance = 1e-8 })\n";
    for (bool byScript : {false, true}) {
        SCOPED_TRACE(byScript ? "moved by the script" : "a function of time");
        const QByteArray script = init + bar.mover(byScript) +
                                  "local dt, calls = 10, 0\n"
                                  "while currentTime() < 500 * (1 - 1e-12) do\n"
                                  "  calls = calls + 1 assert(calls < 20000, 'no end')\n"
                                  "  move(dt)\n"
                                  "  local next, taken = fem.step(s, dt)\n"
                                  "  if taken then print(string.format('taken %.17g', currentTime())) end\n"
                                  "  dt = math.min(next, 500 - currentTime())\n"
                                  "end\n"
                                  "print(string.format('end %.17g', " + number(bar.R) + " * currentTime()))";
        Model m;
        ASSERT_TRUE(m.load(bar.strip(byScript), script)) << m.log();
        if (!m.run()) {
            ADD_FAILURE() << m.lines("[Error]").front();
            continue;
        }
        const std::vector<double> steps = takenSteps(m);
        const double t = std::accumulate(steps.begin(), steps.end(), 0.0);
        EXPECT_NEAR(t, end, 1e-9);
        EXPECT_LT(steps.size(), 8.0 / dtol);
        const arma::vec T = bottomRow(m, bar.nx);
        EXPECT_EQ(T(0), std::stod(m.lines("end ").front().substr(4)));
        EXPECT_LT(arma::abs(T - bar.discrete(steps, 1.0)).max(), 1e-9 * bar.R * end) << steps.size();
        const int at = bar.nx / 4;  // x = 0.05 m
        EXPECT_NEAR(T(at), bar.closedForm(0.05, end), 0.02 * bar.closedForm(0.05, end)) << steps.size();
    }
    // Fixed steps: the first call is rejected and proposes a quarter, the
    // second asks for the same step again.
    Model m;
    ASSERT_TRUE(m.load(bar.strip(true), init + bar.mover(true) +
                                             "for i = 1, 5 do move(100) local next, taken = fem.step(s, 100) "
                                             "print(string.format('fixed %g %s', next, tostring(taken))) end"))
        << m.log();
    EXPECT_FALSE(m.run());
    EXPECT_EQ(m.lines("fixed ").size(), 1u);
    EXPECT_TRUE(m.logged("fixed 25 false")) << m.log();
    EXPECT_TRUE(m.logged("The step of 100 from t = 0 is rejected by its local error")) << m.log();
    EXPECT_TRUE(m.logged("as it was before from this start")) << m.log();
    // Nothing was taken: the bar stays at its start, 0 K.
    EXPECT_LE(arma::abs(bottomRow(m, bar.nx)).max(), 1e-12 * bar.R * 100.0);
}

// The bar's end jumped to T1 by the script before the first step (setValue,
// reloadNodeBoundaryData, fem.update) and held, on the types whose initial
// rate steers their steps: the rate form and the automatic types of both
// solvers. The jump is the first step's move, not a rate over
// timeMinIncrement: the rate form, its proposals followed to t = 400 s,
// gets there (instead of rejecting its steps down to the floor), with the
// discrete system of the steps it took, backward Euler, and within its
// error control's and the bar's distance from the closed form of a
// semi-infinite bar, T1 erfc(x / (2 sqrt(alpha t))) (measured 2.2e-3 T1);
// the automatic types cover steps of 10 s in one sub-increment each
// (instead of starting from timeMinIncrement), so that their result is the
// discrete system of those steps.
TEST(HeatModel, AnEndJumpedBeforeTheFirstStepIsNoInitialRate)
{
    RampedBar bar;
    bar.nx = 200;
    const double T1 = 1.0, end = 400.0;
    // The automatic types' error control with skipLocalErrorCheck, as the
    // ramp's table has it: a sub-increment that takes a move at once.
    const QByteArray automatic = "type = 'transient automatic time step', skipLocalErrorCheck = true, "
                                 "timeMinIncrement = 1e-3, timeMaxIncrement = 1000";
    const QByteArray byProposal = "local dt, calls = 10, 0\n"
                                  "while currentTime() < 400 * (1 - 1e-12) do\n"
                                  "  calls = calls + 1 assert(calls < 1000, 'no end')\n"
                                  "  local next, taken = fem.step(s, dt)\n"
                                  "  if taken then print(string.format('taken %.17g', currentTime())) end\n"
                                  "  dt = math.min(next, 400 - currentTime())\n"
                                  "end\n";
    const QByteArray inSteps = "for i = 1, 40 do local t = currentTime() step(10) assert(currentTime() > t) "
                               "print(string.format('taken %.17g', currentTime())) end\n";
    const struct {
        const char* name;
        QByteArray init, steps;
        bool rateForm;
    } cases[] = {
        {"rate form",
         "local s = fem.init('p', 'ns', { type = 'transient nonlinear dc', timeIncrementStrategy = 'rate_based', "
         "DTOL = 0.01, timeMinIncrement = 1e-3, timeMaxIncrement = 1000, convergenceCriterion = 'load', "
         "tolerance = 1e-8 })\n",
         byProposal, true},
        {"transient automatic time step",
         "local s = fem.init('p', 'ns', { " + automatic + " })\nlocal function step(dt) fem.step(s, dt) end\n",
         inSteps, false},
        {"second solver, transient automatic time step",
         "local s = fem.solverInit('p', 'ns', { " + automatic +
             " })\nlocal function step(dt) fem.solverStep(s, dt) end\n",
         inSteps, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray script = c.init +
                                  "local bc = modelData:boundaryCondition('fixed') "
                                  "bc:propertyAccessor('T'):setValue(1, " + number(T1) +
                                  ") bc:reloadNodeBoundaryData(1) fem.update(s, 'fixedBcsChanged')\n" + c.steps;
        Model m;
        ASSERT_TRUE(m.load(bar.strip(true), script)) << m.log();
        if (!m.run()) {
            ADD_FAILURE() << m.lines("[Error]").front();
            continue;
        }
        std::vector<std::pair<double, double>> steps;
        double t = 0.0;
        for (const std::string& line : m.lines("taken ")) {
            const double e = std::stod(line.substr(6));
            steps.push_back({e - t, T1});
            t = e;
        }
        EXPECT_NEAR(t, end, 1e-9);
        const arma::vec T = bottomRow(m, bar.nx);
        EXPECT_LT(arma::abs(T - bar.discrete(steps, 1.0)).max(), 1e-9 * T1) << steps.size();
        if (!c.rateForm)
            continue;
        double largest = 0.0;
        for (int i = 0; i <= bar.nx; ++i) {
            const double x = bar.L * i / bar.nx;
            largest = std::max(largest, std::abs(T(i) - T1 * std::erfc(x / (2.0 * std::sqrt(1e-6 * end)))));
        }
        EXPECT_LT(largest, 5e-3 * T1);
    }
}

// Halving the step halves backward Euler's distance from the closed form
// and quarters Crank-Nicolson's, 0.02 m into the bar at t = 400 s (the
// distances measured with 800 cells, where the bar's own is far smaller).
TEST(HeatModel, ARampedEndConvergesInTimeByTheSchemesOrder)
{
    RampedBar bar;
    bar.nx = 800;
    for (const char* scheme : {"implicit", "crank_nicolson"}) {
        SCOPED_TRACE(scheme);
        double error[2] = {0.0, 0.0};
        for (int halving = 0; halving < 2; ++halving) {
            const int steps = 4 << halving;
            Model m;
            const QByteArray script = QByteArray("local s = fem.init('p', 'ns', { type = 'transient linear', "
                                                 "integrationScheme = '") + scheme + "' })\nfor i = 1, " +
                                      QByteArray::number(steps) + " do local _, taken = fem.step(s, " +
                                      number(400.0 / steps) + ") assert(taken) end";
            ASSERT_TRUE(m.load(bar.strip(), script)) << m.log();
            ASSERT_TRUE(m.run()) << m.log();
            const int i = 80;  // x = 0.02 m
            error[halving] = std::abs(m.T(i) - bar.closedForm(0.02, 400.0));
        }
        const double order = std::log2(error[0] / error[1]);
        EXPECT_NEAR(order, std::strcmp(scheme, "implicit") == 0 ? 1.0 : 2.0, 0.2) << error[0] << " " << error[1];
    }
}

}  // namespace

namespace {

// One int2dl4 of length 1: bottom nodes 1 (0, 0), 2 (1, 0), top 3 over 2
// and 4 over 1. Nodes 1 and 4 at 100 K, node 3 at 0 K; node 2 is free.
// Along the open interface the mean of the faces conducts, across it htc
// couples node 2 to node 3. Energy 1/2 Kti (Tm2 - Tm1)^2 + 1/2 htc T2^2 / 3
// (the jump grows linearly to -T2) gives T2 (Kti / 4 + htc / 3) = 50 Kti.
QByteArray interfaceModel(const QByteArray& constants, const QByteArray& type = "Interface")
{
    QByteArray props;
    for (const QByteArray& entry : constants.split(','))
        props += "{ id = '" + entry.split('=').first().trimmed() + "' },";
    return "Simulation{ name = 'joint', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'T', unit = 'K' }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {" + props +
           "}, values = {{ id = 'one', " + constants +
           " }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', "
           "stateVars = { 'T' }, cellProperties = { 'mat' }, nodeData = { {0, 0}, {1, 0}, {1, 0}, {0, 0} }, "
           "cellData = {{ cellType = 'int2dl4', cellGroup = 'j', mat = 1, cellList = { {1, 2, 3, 4} } }} }\n"
           "BoundaryCondition{ id = 'fixed', type = 'node temperature', mesh = 'm', properties = { { id = 'T', "
           "unit = 'K' } }, nodeValues = { { 1, 100 }, { 4, 100 }, { 3, 0 } } }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'p', typeName = 'HeatFemPhysics." + type +
           "', type = 'fem', mesh = 'm', boundaryConditions = { 'fixed' } }\n";
}

TEST(HeatModel, InterfaceConductionAndTransfer)
{
    const struct {
        const char* constants;
        double T2;
    } cases[] = {{"k = 1, h = 1, Iopen = 1, Kti = 2", 200.0},
                 {"k = 1, h = 1, Iopen = 0.5, Kti = 2, htc = 3", 0.0},
                 {"k = 1, h = 1, Iopen = 1, Kti = 2, htc = 3", 100.0 / 1.5}};
    for (const auto& c : cases) {
        Model m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(interfaceModel(c.constants), kLinear))) << m.log();
        ASSERT_TRUE(m.run()) << c.constants << m.log();
        EXPECT_NEAR(m.T(1), c.T2, 1e-9) << c.constants;
    }
}

// A negative conductance is refused at load.
TEST(HeatModel, InterfaceRefusals)
{
    Model negative;
    EXPECT_FALSE(negative.loadModel(
        OvModelHarness::withScript(interfaceModel("k = 1, h = 1, Iopen = 1, Kti = -2"), kLinear)));
    EXPECT_TRUE(negative.logged("Property 'Kti' of 'p' is out of range (-2).")) << negative.log();
}

// One interface cell of unit length (or area) with its own conditions:
// nodes as given (1-based in the file), fixed temperatures, one border or
// cell condition and its id.
struct Joint {
    const char* cellType = "int2dl4";
    QByteArray nodes = "{0, 0}, {1, 0}, {1, 0}, {0, 0}";
    int numNodes = 4;
    int dim = 2;
    QByteArray type = "Interface";
    QByteArray constants = "k = 1, h = 1, Iopen = 0, Kti = 0, htc = 4";
    QByteArray fixedNodes;  // "{ node, T }, ..."
    int border = 3;         // the top face
    QByteArray condition;   // a BoundaryCondition section with id 'c'
    QByteArray text() const
    {
        QByteArray props, cell;
        for (const QByteArray& entry : constants.split(','))
            props += "{ id = '" + entry.split('=').first().trimmed() + "' },";
        for (int i = 1; i <= numNodes; ++i)
            cell += QByteArray::number(i) + ",";
        const QByteArray borders = dim == 2 ? "boundaryEdgeData" : "boundaryFaceData";
        return "Simulation{ name = 'joint', options = { maxThreads = 0 } }\n"
               "StateVar{ id = 'T', unit = 'K' }\n"
               "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {" + props +
               "}, values = {{ id = 'one', " + constants + " }} }\n"
               "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = " + QByteArray::number(dim) +
               ", coordinateUnit = 'm', stateVars = { 'T' }, cellProperties = { 'mat' }, nodeData = { " + nodes +
               " }, cellData = {{ cellType = '" + cellType + "', cellGroup = 'j', mat = 1, cellList = { {" + cell +
               "} } }}, " + borders + " = { { id = 'face', cellList = { { 1, " + QByteArray::number(border) +
               " } } } } }\n"
               "BoundaryCondition{ id = 'fixed', type = 'node temperature', mesh = 'm', properties = { { id = 'T', "
               "unit = 'K' } }, nodeValues = { " + fixedNodes + " } }\n" + condition +
               "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
               "PhysicalMethod{ id = 'p', typeName = 'HeatFemPhysics." + type +
               "', type = 'fem', mesh = 'm', boundaryConditions = { 'fixed', 'c' } }\n";
    }
};

QByteArray faceCondition(const char* type, const QByteArray& props, const QByteArray& values, int dim)
{
    return QByteArray("BoundaryCondition{ id = 'c', type = '") + type + "', mesh = 'm', properties = { " + props +
           " }, " + (dim == 2 ? "edgeValues" : "faceValues") + " = { { 'face', " + values + " } } }\n";
}

// A flux q = -20 W/m2 into one face of a cell whose other face is held at
// 300 K, across a transfer htc = 4: the face reaches 300 + 20 / 4 at every
// node only when each gets its share q A / n. Convection hc = 10 to 300 K
// on the face, the other at 400 K, htc = 30: the series conductances give
// (30 400 + 10 300) / 40 = 375 K, by the linear solver and by Newton (the
// convective flux in the internal vector); in "AxInterface" only when
// convection carries 2 pi r as the transfer does. The three-layer int3dl12
// passes the flux through its middle layer: 305 there, 310 on the face.
// A direction weighs the flux by its component along the face's outward
// normal.
TEST(HeatModel, InterfaceFaceFluxAndConvection)
{
    const QByteArray flux = faceCondition("surface flux", "{ id = 'q' }", "-20", 2);
    const QByteArray conv = faceCondition("convective", "{ id = 'hc' }, { id = 'Ta', unit = 'K' }", "10, 300", 2);
    const QByteArray square = "{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, ";
    struct Case {
        const char* name;
        Joint joint;
        QList<int> nodes;  // 0-based nodes to check
        QList<double> T;
    };
    QList<Case> cases;
    Case topFlux{"int2dl4 top flux", {}, {2, 3}, {305, 305}};
    topFlux.joint.fixedNodes = "{ 1, 300 }, { 2, 300 }";
    topFlux.joint.condition = flux;
    cases << topFlux;
    Case bottomFlux{"int2dl4 bottom flux", {}, {0, 1}, {305, 305}};
    bottomFlux.joint.fixedNodes = "{ 3, 300 }, { 4, 300 }";
    bottomFlux.joint.border = 1;
    bottomFlux.joint.condition = flux;
    cases << bottomFlux;
    Case convection{"int2dl4 convection", {}, {2, 3}, {375, 375}};
    convection.joint.constants = "k = 1, h = 1, Iopen = 0, Kti = 0, htc = 30";
    convection.joint.fixedNodes = "{ 1, 400 }, { 2, 400 }";
    convection.joint.condition = conv;
    cases << convection;
    Case ring = convection;
    ring.name = "AxInterface convection";
    ring.joint.type = "AxInterface";
    ring.joint.nodes = "{0.1, 0}, {0.2, 0}, {0.2, 0}, {0.1, 0}";
    cases << ring;
    Case hex{"int3dl8 top flux", {}, {4, 5, 6, 7}, {305, 305, 305, 305}};
    hex.joint.cellType = "int3dl8";
    hex.joint.dim = 3;
    hex.joint.numNodes = 8;
    hex.joint.nodes = square + square;
    hex.joint.constants = "k = 1, Iopen = 0, Kti = 0, htc = 4";
    hex.joint.fixedNodes = "{ 1, 300 }, { 2, 300 }, { 3, 300 }, { 4, 300 }";
    hex.joint.border = 6;
    hex.joint.condition = faceCondition("surface flux", "{ id = 'q' }", "-20", 3);
    cases << hex;
    Case wedge = hex;
    wedge.name = "int3dl6 top flux";
    wedge.joint.cellType = "int3dl6";
    wedge.joint.numNodes = 6;
    wedge.joint.nodes = "{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}";
    wedge.joint.fixedNodes = "{ 1, 300 }, { 2, 300 }, { 3, 300 }";
    wedge.joint.border = 5;
    wedge.nodes = {3, 4, 5};
    wedge.T = {305, 305, 305};
    cases << wedge;
    Case layered = hex;
    layered.name = "int3dl12 top flux";
    layered.joint.cellType = "int3dl12";
    layered.joint.numNodes = 12;
    layered.joint.nodes = square + square + square;
    layered.nodes = {4, 5, 6, 7, 8, 9, 10, 11};
    layered.T = {310, 310, 310, 310, 305, 305, 305, 305};
    cases << layered;
    Case layeredWedge = layered;
    layeredWedge.name = "int3dl9 top flux";
    layeredWedge.joint.cellType = "int3dl9";
    layeredWedge.joint.numNodes = 9;
    layeredWedge.joint.nodes = wedge.joint.nodes + ", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}";
    layeredWedge.joint.fixedNodes = wedge.joint.fixedNodes;
    layeredWedge.joint.border = 5;
    layeredWedge.nodes = {3, 4, 5, 6, 7, 8};
    layeredWedge.T = {310, 310, 310, 305, 305, 305};
    cases << layeredWedge;
    // q = 20 against the face's outward normal (+y, +z on top) flows in as
    // -20 does; along the face it carries nothing.
    Case inward = topFlux;
    inward.name = "int2dl4 flux against the normal";
    inward.joint.condition = faceCondition("surface flux", "{ id = 'q' }, { id = 'qDir', dim = 2 }", "20, {0, -1}", 2);
    cases << inward;
    Case along = topFlux;
    along.name = "int2dl4 flux along the face";
    along.joint.condition = faceCondition("surface flux", "{ id = 'q' }, { id = 'qDir', dim = 2 }", "20, {1, 0}", 2);
    along.T = {300, 300};
    cases << along;
    Case hexInward = hex;
    hexInward.name = "int3dl8 flux against the normal";
    hexInward.joint.condition =
        faceCondition("surface flux", "{ id = 'q' }, { id = 'qDir', dim = 3 }", "20, {0, 0, -1}", 3);
    cases << hexInward;
    for (const Case& c : cases)
        for (const char* script : {kLinear, kNewton}) {
            Model m;
            ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(c.joint.text(), script))) << c.name << m.log();
            ASSERT_TRUE(m.run()) << c.name << m.log();
            for (int i = 0; i < c.nodes.size(); ++i)
                EXPECT_NEAR(m.T(c.nodes[i]), c.T[i], 1e-9) << c.name << " node " << c.nodes[i] << " " << script;
        }
}

// pG = 10 W/m at a quarter of an open int2dl4 (Kti = 2, htc = 3) whose
// left pair is held at 0 K: the source goes to the mean of the faces, both
// faces warm alike and the cell conducts as a bar, T = pG 0.25 / Kti = 1.25
// at the far pair (nodally exact). A source off the mid line and a flux on
// an end of the cell are refused with their messages.
TEST(HeatModel, InterfacePointGeneration)
{
    auto source = [](const char* position) {
        return QByteArray("BoundaryCondition{ id = 'c', type = 'point generation', mesh = 'm', properties = { "
                          "{ id = 'pG' }, { id = 'pPos', dim = 2 } }, cellValues = { { 1, 10, { ") +
               position + " } } } }\n";
    };
    Joint j;
    j.constants = "k = 1, h = 1, Iopen = 1, Kti = 2, htc = 3";
    j.fixedNodes = "{ 1, 0 }, { 4, 0 }";
    j.condition = source("0.25, 0");
    Model m;
    ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(j.text(), kLinear))) << m.log();
    ASSERT_TRUE(m.run()) << m.log();
    EXPECT_NEAR(m.T(1), 1.25, 1e-9);
    EXPECT_NEAR(m.T(2), 1.25, 1e-9);

    j.condition = source("0.25, 0.1");
    Model off;
    ASSERT_TRUE(off.loadModel(OvModelHarness::withScript(j.text(), kLinear))) << off.log();
    EXPECT_FALSE(off.run());
    EXPECT_TRUE(off.logged("Point generation coordinate is outside referenced cell.")) << off.log();

    j.condition = faceCondition("surface flux", "{ id = 'q' }", "-20", 2);
    j.border = 2;
    Model end;
    ASSERT_TRUE(end.loadModel(OvModelHarness::withScript(j.text(), kLinear))) << end.log();
    EXPECT_FALSE(end.run());
    EXPECT_TRUE(end.logged("HeatFemPhysics: Border 2 of an interface cell is not one of its faces.")) << end.log();
}

// Types are matched exactly.
TEST(HeatModel, TypeNamesAreCaseSensitive)
{
    Model m;
    EXPECT_FALSE(m.loadModel(OvModelHarness::withScript(interfaceModel("k = 1, h = 1, Iopen = 1, Kti = 2", "interface"),
                                                        kLinear)));
}

}  // namespace

namespace {

QByteArray pointSource(double x, double y)
{
    return "BoundaryCondition{ id = 'src', type = 'point generation', mesh = 'm', properties = { { id = 'pG' }, "
           "{ id = 'pPos', dim = 2 } }, cellValues = { { 3, 10, { " + number(x) + ", " + number(y) + " } } } }\n";
}

// pG = 10 W/m at the middle of a bar of section 0.1 m2 between two ends at
// 0 K: -k A T'' = pG delta(x - 0.5), T(0.4) = pG 0.5 0.4 / (k A) = 10,
// nodally exact. A position outside the named cell is refused.
TEST(HeatModel, PointGeneration)
{
    Strip s;
    s.nx = 5;
    s.conditions = fixed(0.0, 0.0) + pointSource(0.5, 0.05);
    s.bcIds = "'fixed', 'src'";
    Model m;
    ASSERT_TRUE(m.load(s, kLinear)) << m.log();
    ASSERT_TRUE(m.run()) << m.log();
    for (int node : {2, 3, 8, 9})
        EXPECT_NEAR(m.T(node), 10.0, 1e-9) << node;

    s.conditions = fixed(0.0, 0.0) + pointSource(0.9, 0.05);
    Model outside;
    ASSERT_TRUE(outside.load(s, kLinear)) << outside.log();
    EXPECT_FALSE(outside.run());
    EXPECT_TRUE(outside.logged("Point generation coordinate is outside referenced cell.")) << outside.log();
}

// The heat flux -k grad T of a bar losing q = 100 W/m2 at its far end is
// (100, 0) at every node and Gauss point; "none" leaves it out.
TEST(HeatModel, HeatFluxResults)
{
    for (const char* mode : {"node", "both"}) {
        Strip s;
        s.physicsKeys = QByteArray(", heatFluxMode = '") + mode + "'";
        s.conditions = fixed(400.0) + surfaceFlux(100.0);
        s.bcIds = "'fixed', 'flux'";
        Model m;
        ASSERT_TRUE(m.load(s, kLinear)) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        auto* mesh = dynamic_cast<OvElementMesh*>(m.mesh("m"));
        std::unique_ptr<OvValueAccessor> q(mesh->nodeValueAccessor("q", Unit(), mesh->logger()));
        ASSERT_TRUE(q) << mode;
        for (int node = 0; node < 10; ++node) {
            EXPECT_NEAR(q->value(node)[0], 100.0, 1e-9) << mode << node;
            EXPECT_NEAR(q->value(node)[1], 0.0, 1e-9) << mode << node;
        }
    }
}

}  // namespace

namespace {

// Two quad8 over 0 <= x <= 1, height 0.1, ends at 0 K, G = 100, k = 2.
// Isoparametric, the quadratic T = G x (1 - x) / (2 k) is exact at every
// node; with "isoParametric" false the vertices carry T (nodally exact in
// one dimension) and the mid-side nodes get the vertices' interpolation.
TEST(HeatModel, Quad8WithAndWithoutIsoparametricTemperature)
{
    const QByteArray nodes = "{0, 0}, {0.25, 0}, {0.5, 0}, {0.75, 0}, {1, 0}, {0, 0.1}, {0.25, 0.1}, {0.5, 0.1}, "
                             "{0.75, 0.1}, {1, 0.1}, {0, 0.05}, {0.5, 0.05}, {1, 0.05}";
    const QByteArray cells = "{1, 3, 8, 6, 2, 12, 7, 11}, {3, 5, 10, 8, 4, 13, 9, 12}";
    for (bool iso : {true, false}) {
        const QByteArray text =
            "Simulation{ name = 'heat', options = { maxThreads = 0 } }\n"
            "StateVar{ id = 'T', unit = 'K' }\n"
            "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'k' }, { id = 'h' }, "
            "{ id = 'G' } }, values = {{ id = 'one', k = 2, h = 1, G = 100 }} }\n"
            "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', "
            "stateVars = { 'T' }, cellProperties = { 'mat' }, nodeData = {" + nodes +
            "}, cellData = {{ cellType = 'quad8', cellGroup = 'all', mat = 1, cellList = {" + cells + "} }} }\n"
            "BoundaryCondition{ id = 'fixed', type = 'node temperature', mesh = 'm', properties = { { id = 'T', "
            "unit = 'K' } }, nodeValues = { {1, 0}, {6, 0}, {5, 0}, {10, 0}" +
            QByteArray(iso ? ", {11, 0}, {13, 0}" : "") +
            " } }\n"
            "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
            "PhysicalMethod{ id = 'p', typeName = 'HeatFemPhysics.heat', type = 'fem', mesh = 'm', "
            "boundaryConditions = { 'fixed' }, enableGeneration = true, isoParametric = " +
            QByteArray(iso ? "true" : "false") + " }\n";
        Model m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, kLinear))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        EXPECT_NEAR(m.T(2), 6.25, 1e-9) << iso;
        EXPECT_NEAR(m.T(7), 6.25, 1e-9) << iso;
        EXPECT_NEAR(m.T(1), iso ? 4.6875 : 3.125, 1e-9) << iso;
        EXPECT_NEAR(m.T(11), 6.25, 1e-9) << iso;
    }
}

}  // namespace

namespace {

// A ring source pG = 100 W/m at r0 = 0.15 in a wall 0.1 <= r <= 0.2 of
// height H = 0.005 with both faces at 0 K gives the ring 2 pi r0 pG;
// T(r0) = r0 pG / (H k (1 / ln(r0 / 0.1) + 1 / ln(0.2 / r0))) = 252.425 K.
// Without the factor 2 pi r at the source it would be 6 % off.
TEST(HeatModel, AxisymmetricRingSource)
{
    Strip s;
    s.type = "AxHeat";
    s.nx = 40;
    s.x0 = 0.1;
    s.x1 = 0.2;
    s.H = 0.005;
    s.conditions = fixed(0.0, 0.0) +
                   "BoundaryCondition{ id = 'src', type = 'point generation', mesh = 'm', properties = { "
                   "{ id = 'pG' }, { id = 'pPos', dim = 2 } }, cellValues = { { 21, 100, { 0.15, 0.0025 } } } }\n";
    s.bcIds = "'fixed', 'src'";
    Model m;
    ASSERT_TRUE(m.load(s, kLinear)) << m.log();
    ASSERT_TRUE(m.run()) << m.log();
    const double exact = 0.15 * 100 / (0.005 * 2 * (1 / std::log(1.5) + 1 / std::log(4.0 / 3.0)));
    EXPECT_NEAR(exact, 252.425, 1e-3);
    EXPECT_NEAR(m.T(20), exact, 2e-3 * exact);
}

}  // namespace

namespace {

// The capacity of a unit-square interface (rho cp = 6 per area): an int3dl8
// spreads it over both faces through their mean, an int3dl12 puts it on its
// middle layer, nodes 8 to 11; either way the entries sum to 6 (3 over the
// half square of an int3dl9, on its nodes 6 to 8).
TEST(HeatModel, InterfaceCapacity)
{
    const QByteArray square = "{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, ";
    const QByteArray triangle = "{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, ";
    const struct {
        const char* type;
        int nodes;
        int first;  // first node carrying capacity
        int faceNodes;
        double capacity;
    } cases[] = {{"int3dl8", 8, 0, 4, 6.0}, {"int3dl12", 12, 8, 4, 6.0}, {"int3dl9", 9, 6, 3, 3.0}};
    for (const auto& c : cases) {
        QByteArray nodes, cell;
        for (int layer = 0; layer < c.nodes / c.faceNodes; ++layer)
            nodes += c.faceNodes == 4 ? square : triangle;
        for (int i = 1; i <= c.nodes; ++i)
            cell += QByteArray::number(i) + ",";
        const QByteArray text =
            "Simulation{ name = 'joint', options = { maxThreads = 1 } }\n"
            "StateVar{ id = 'T', unit = 'K' }\n"
            "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'k' }, { id = 'Iopen' }, "
            "{ id = 'Kti' }, { id = 'rho' }, { id = 'cp' } }, values = {{ id = 'one', k = 1, Iopen = 1, Kti = 1, "
            "rho = 2, cp = 3 }} }\n"
            "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', "
            "stateVars = { 'T' }, cellProperties = { 'mat' }, nodeData = {" + nodes + "}, cellData = {{ cellType = '" +
            c.type + "', cellGroup = 'j', mat = 1, cellList = { {" + cell + "} } }} }\n"
            "PhysicalMethod{ id = 'p', typeName = 'HeatFemPhysics.Interface', type = 'fem', mesh = 'm' }\n";
        Model m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, ""))) << c.type << m.log();
        auto* physics = dynamic_cast<OvpFemPhysics*>(m.data()->solutionData()->physics().value("p"));
        ASSERT_TRUE(physics);
        auto* mesh = dynamic_cast<OvElementMesh*>(m.mesh("m"));
        const OvElement* e = static_cast<const OvElement*>(mesh->cell(0));
        OvpFemVectorSet vectors;
        vectors.initTypes(OvpFemVectorSet::MatchingVectors, 1, int(OVP_FEM_FORCE_VECTOR));
        vectors.adjustSizes(0, 0, 64);
        vectors.prepareSet(c.nodes);
        OvpFemMatrixSet matrices;
        matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 2, int(OVP_FEM_K_MATRIX),
                           int(OVP_FEM_C_MATRIX));
        matrices.adjustSizes(0, 64, false);
        matrices.prepareSet(c.nodes);
        ASSERT_TRUE(physics->beforeElementStiffnessLoop(matrices, vectors)) << m.log();
        ASSERT_EQ(physics->fillElementData(e, matrices, vectors), OvpFemPhysics::FemOk);
        const arma::mat C = matrices.matrix(OVP_FEM_C_MATRIX);
        ASSERT_EQ(C.n_rows, arma::uword(c.nodes)) << c.type;
        EXPECT_NEAR(arma::accu(C), c.capacity, 1e-12) << c.type;
        EXPECT_NEAR(arma::accu(C.submat(c.first, c.first, c.nodes - 1, c.nodes - 1)), c.capacity, 1e-12) << c.type;
        // The mean of the faces: each face node carries a quarter of the pair's share.
        if (c.first == 0) {
            EXPECT_NEAR(arma::accu(C.row(0)), arma::accu(C.row(4)), 1e-12);
        }
    }
}

}  // namespace
