// Each phase's balance in the two-phase kernel where two materials meet, in
// rock and crack: closed rigid blocks whose stored volumes the test
// computes from the nodes' capillary pressures through the retention law,
// and a step's loss against the flow computed apart, at theta 1 and 0.5;
// drained blocks run to rest in long steps.

#include "tests/EfemModelFixture.h"
#include "tests/EfemTwoPhaseBlock.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace efem_balance {

class EfemHMBalance : public EfemMeshModel
{
};

// Closed rigid blocks (every displacement held, P held at one corner, no
// flow across any side, incompressible fluids: the water fills the pores
// the other phase leaves) of two rocks, the top cell layer 'two': two entry
// pressures (Brooks-Corey Pbb 40 over 10), two porosities, two residual
// saturations, uncut, cut at x = 1.5 and obliquely (x + y = 3.3, rectangles
// and trapezoids); top nodes at pc 45, the others and the crack at 5 kPa.
// One step of 1e-6 s, then six of 1e6 s: the non-wetting volume the law
// gives at the nodes' values stays its start to 1e-10 of the pore volume
// (so does the water's, the pores' rest), also with Crank-Nicolson. Every
// node ends at or above the lower entry pressure (Brooks-Corey's 10 kPa)
// to 1e-9, the saturated ones (from 5) held at it whatever theta: the
// start's share of the hold's offset is taken out (left in, Crank-Nicolson
// ends them at 9.962).
TEST_F(EfemHMBalance, ClosedHeterogeneousBlocksKeepEachPhase)
{
    const Plane x15{"x = 1.5", {1, 0, 0}, 1.5}, oblique{"x + y = 3.3", {1, 1, 0}, 3.3};
    const struct {
        const char* name;
        const Plane* plane;
        Rock two;
        const char* law = "BrooksAndCorey";
        const char* scheme = "implicit";
        const char* steps = "1e-6, 1e6, 1e6, 1e6, 1e6, 1e6, 1e6";
        double top = 45.0;
        unsigned cuts = 0;  // the solver's cuts of a try, over all steps
        BlockSize size = {};
    } cases[] = {
        // One law: the drainage front reaches the crack's faces, whose
        // node-sides at the entry lie beside others above it (the solver
        // may cut a try: its step of 1e6 s takes 2 cuts); also in a block
        // of 2 x 1 x 2 cells, two of them cut (no cuts of a try).
        {"one law x = 1.5", &x15, {10.0, 0.2, 0.2}, "BrooksAndCorey", "implicit", "1e-6, 1, 100, 1e4, 1e6", 45.0, 4},
        {"one law x = 1.5, 2 x 1 x 2", &x15, {10.0, 0.2, 0.2}, "BrooksAndCorey", "implicit", "1e-6, 1, 100, 1e4, 1e6",
         45.0, 4, {2, 1, 2}},
        {"two entries uncut", nullptr, {40.0, 0.2, 0.2}},
        {"two entries x = 1.5", &x15, {40.0, 0.2, 0.2}},
        {"two entries oblique", &oblique, {40.0, 0.2, 0.2}},
        {"two entries x = 1.5 Crank-Nicolson", &x15, {40.0, 0.2, 0.2}, "BrooksAndCorey", "crank_nicolson",
         "1e-6, 1e2, 1e2, 1e2, 1e2, 1e2, 1e2"},
        {"two porosities x = 1.5", &x15, {10.0, 0.2, 0.4}},
        {"two residual saturations x = 1.5", &x15, {10.0, 0.05, 0.2}},
        {"two Pbb van Genuchten x = 1.5", &x15, {40.0, 0.2, 0.2}, "vanGenuchtenMualem"},
        // Saturated throughout: every node held, those between the rocks at
        // the lower entry pressure.
        {"two entries saturated x = 1.5", &x15, {40.0, 0.2, 0.2}, "BrooksAndCorey", "implicit", "1e-6, 1e6", 5.0},
    };
    const Rock one;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Cuts> cuts(c.plane ? new Cuts(*c.plane, {}, 1, 1, c.size) : nullptr);
        OvModelHarness run(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(run.loadModel(OvModelHarness::withScript(
            blockModel(cuts.get(), one, c.two, "{1, 0}", 1e9, "{ id = 'P' }", c.size),
            blockScript(c.law, c.scheme, c.top, 5.0, c.steps, 5.0, c.cuts, c.size))))
            << run.log();
        ASSERT_TRUE(run.run()) << run.log();
        ASSERT_TRUE(run.logged("script done")) << run.log();
        const auto v = printedValues(run.log());
        ASSERT_EQ(v.size(), size_t(QByteArray(c.steps).count(',') + 2));
        const bool vg = c.law[0] == 'v';
        double pores = 0.0;
        const double start = stored(run, v[0], one, c.two, vg, pores, nullptr, c.size);
        ASSERT_GE(start, 0.0);
        for (size_t k = 1; k < v.size(); ++k) {
            const double now = stored(run, v[k], one, c.two, vg, pores, nullptr, c.size);
            EXPECT_LE(std::abs(now - start), 1e-10 * pores) << "step " << k << ": " << now << " against " << start;
        }
        const double entry = vg ? 0.0 : one.Pbb;
        for (int n = 0; n < c.size.numNodes(); ++n)
            EXPECT_GE(v.back()[size_t(2 * n)], entry - 1e-9) << "node " << n + 1;
        // The phase has moved: the top nodes have lost some.
        if (c.top > 10.0) {
            EXPECT_LT(v.back()[size_t(2 * nodeId(0, c.size.y, c.size.z, c.size))], c.top - 1e-3);
        }
    }
}

// The uncut block of two entry pressures (Pbb 40 over 10) with P held at
// every node, so the non-wetting phase alone moves: top nodes at pc 45,
// the others at 10, one step of 10 s, implicit and Crank-Nicolson. The
// volume the top nodes lose (the law at their values, each keeping phi / 8
// of every top cell around it) is the step times the flow out of them at
// the start, computed here: per top cell from each top node a to each
// node b below, kr(45) (k / mu_n) (-L_ab) (45 - 40), L the unit cube's
// Laplacian of the trilinear shapes, b below the cell's entry pressure
// counted at it; to 1e-3 (the pressures move within the step by far less).
TEST_F(EfemHMBalance, StepLossIsTheFlowComputedApart)
{
    // L_ab over the unit cube, 2 x 2 x 2 Gauss points (exact here).
    const auto laplacian = [](int a, int b) {
        const double g = 0.5 / std::sqrt(3.0);
        const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        double sum = 0.0;
        for (double x : {0.5 - g, 0.5 + g})
            for (double y : {0.5 - g, 0.5 + g})
                for (double z : {0.5 - g, 0.5 + g}) {
                    const double p[3] = {x, y, z};
                    const auto grad = [&](int n, int d) {
                        double v = 1.0;
                        for (int e = 0; e < 3; ++e)
                            v *= e == d ? (corner[n][e] ? 1.0 : -1.0) : (corner[n][e] ? p[e] : 1.0 - p[e]);
                        return v;
                    };
                    for (int d = 0; d < 3; ++d)
                        sum += 0.125 * grad(a, d) * grad(b, d);
                }
        return sum;
    };
    const Rock one, two{40.0, 0.2, 0.2};
    const double Se = std::pow(40.0 / 45.0, 3.0), krn = (1.0 - Se) * (1.0 - Se) * (1.0 - std::pow(Se, 5.0 / 3.0));
    double cellFlow = 0.0;
    for (int a = 4; a < 8; ++a)
        for (int b = 0; b < 4; ++b)
            cellFlow -= laplacian(a, b);
    const double h = 10.0, expected = h * kCells * kCells * krn * (1e-12 / 2e-5) * cellFlow * (45.0 - 40.0);
    QByteArray held;
    for (int n = 0; n < (kCells + 1) * (kCells + 1) * (kCells + 1); ++n)
        held += "{" + QByteArray::number(n + 1) + ", 0},";
    for (const char* scheme : {"implicit", "crank_nicolson"}) {
        SCOPED_TRACE(scheme);
        OvModelHarness run(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(run.loadModel(OvModelHarness::withScript(
            blockModel(nullptr, one, two, held), blockScript("BrooksAndCorey", scheme, 45.0, 10.0, "10", 10.0))))
            << run.log();
        ASSERT_TRUE(run.run()) << run.log();
        const auto v = printedValues(run.log());
        ASSERT_EQ(v.size(), 2u) << run.log();
        double lost = 0.0;
        for (int n = 48; n < 64; ++n) {
            const arma::vec3 x = nodeAt(n);
            const double cells = (x[0] > 0.0 && x[0] < kCells ? 2.0 : 1.0) * (x[1] > 0.0 && x[1] < kCells ? 2.0 : 1.0);
            lost += two.phi * cells / 8.0 *
                    (storedSn(two, false, v[0][size_t(2 * n)]) - storedSn(two, false, v[1][size_t(2 * n)]));
        }
        EXPECT_NEAR(lost, expected, 1e-3 * expected);
    }
}

// The closed rigid block cut at x = 1.5, one rock (Brooks-Corey, Pbb 10):
// saturated rock (pc 5) beside an unsaturated crack (30 kPa), and drained
// rock (30) beside a saturated crack (5). One step of 1e-6 s and six of
// 1e6 s keep the non-wetting volume to 1e-10 of the pores; the crack gives
// its phase to the saturated rock (its corners end within 0.3 kPa of the
// entry pressure, from 30: measured 10.281, the rock beside it 10.005), or
// takes it in from the draining rock while its water leaves (from 5 to
// within 1 kPa of the rock beside it: 28.870 and 29.597). Neither reaches
// one pc within these steps (steps of 1e8 s do not converge): the last of the phase
// leaves a side with that side's mobility, which vanishes as it empties
// (the crack's krn at the entry, its krw near Srw).
TEST_F(EfemHMBalance, CrackAndRockTradeBothPhases)
{
    const Rock one;
    const Cuts cuts(Plane{"x = 1.5", {1, 0, 0}, 1.5});
    for (const auto& [rock, crack] : {std::make_pair(5.0, 30.0), std::make_pair(30.0, 5.0)}) {
        SCOPED_TRACE("rock " + std::to_string(rock) + " crack " + std::to_string(crack));
        OvModelHarness run(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(run.loadModel(OvModelHarness::withScript(
            blockModel(&cuts, one, one, "{1, 0}"),
            blockScript("BrooksAndCorey", "implicit", rock, rock, "1e-6, 1e6, 1e6, 1e6, 1e6, 1e6, 1e6", crack))))
            << run.log();
        ASSERT_TRUE(run.run()) << run.log();
        const auto v = printedValues(run.log());
        ASSERT_EQ(v.size(), 8u);
        double pores = 0.0;
        const double start = stored(run, v[0], one, one, false, pores);
        for (size_t k = 1; k < v.size(); ++k)
            EXPECT_LE(std::abs(stored(run, v[k], one, one, false, pores) - start), 1e-10 * pores) << "step " << k;
        const std::vector<double>& end = v.back();
        const int nodes = (kCells + 1) * (kCells + 1) * (kCells + 1);
        ASSERT_GT(end.size(), size_t(2 * nodes));
        double low = 1e300, high = -1e300, rockLow = 1e300, rockHigh = -1e300;
        for (size_t g = size_t(2 * nodes); g < end.size(); ++g) {
            low = std::min(low, end[g]);
            high = std::max(high, end[g]);
        }
        for (int n = 0; n < nodes; ++n)
            if (cuts.cutNode[size_t(n)]) {
                rockLow = std::min(rockLow, end[size_t(2 * n)]);
                rockHigh = std::max(rockHigh, end[size_t(2 * n)]);
            }
        if (rock < crack) {
            EXPECT_GE(low, 10.0);
            EXPECT_LE(high, 10.3);
        } else {
            EXPECT_GE(low, rockHigh - 1.0);
            EXPECT_LE(high, rockHigh);
        }
    }
}
}  // namespace efem_balance

namespace efem_balance {

// A block drained from saturation through its top (P = 0 and pc = 20 kPa
// held on the 16 top nodes; the base's displacements held, the rest free)
// in steps growing threefold from 100 s (the last of 6.6e6 s, to t =
// 9.8e6 s), at the tutorials' tolerance; cut at x = 1.5 through the top,
// and by a crack that ends one cell layer below it. Uncut, the rock is of
// 1 MPa (E = 1e3 kPa); cut, of 100 MPa (van Genuchten) and 1 GPa
// (Brooks-Corey): a
// crack whose gas at 20 kPa pushes the faces of rock of 1 or 10 MPa apart
// opens it by many gaps, and under the cubic law a step then does not
// converge, and Brooks-Corey's crack in rock of 100 MPa is still 2e-6 of
// the suction short of rest at the end. The physics' flow carries no
// gravity, so the rest state it comes to is pc = 20 kPa at every point,
// rock and crack alike, Sw the law's there: uniform, which the shapes
// hold exactly, so the bound is the rest's approach. The "rest:" line
// holds every node's Pa2 and Pa3, then every rock point's "Sw"; the
// "crack:" line every ghost node's Pfnw, then every crack point's "Sw".
TEST_F(EfemHMBalance, DrainedBlockComesToRestAtTheTopsSuction)
{
    const Plane x15{"x = 1.5", {1, 0, 0}, 1.5};
    const struct {
        const char* name;
        const Plane* plane;
        const char* law;
        const char* E;  // the rock's Young's modulus (kPa)
        bool shortOfTop = false;  // the crack ends one cell layer below the top
    } cases[] = {
        {"Brooks-Corey uncut", nullptr, "BrooksAndCorey", "1e3"},
        {"van Genuchten uncut", nullptr, "vanGenuchtenMualem", "1e3"},
        {"Brooks-Corey x = 1.5", &x15, "BrooksAndCorey", "1e6"},
        {"van Genuchten x = 1.5", &x15, "vanGenuchtenMualem", "1e5"},
        {"Brooks-Corey x = 1.5 short of the top", &x15, "BrooksAndCorey", "1e6", true},
        {"van Genuchten x = 1.5 short of the top", &x15, "vanGenuchtenMualem", "1e5", true},
    };
    const Rock rock{10.0, 0.2, 0.2, 1e-9};
    const double top = 20.0;
    QByteArray held;
    for (int n = 48; n < 64; ++n)
        held += "{" + QByteArray::number(n + 1) + ", 0, " + number(top) + "},";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool vg = c.law[0] == 'v';
        const auto below = [](int, int, int k) { return k < kCells - 1; };
        std::unique_ptr<Cuts> cuts(
            c.plane ? new Cuts(*c.plane, c.shortOfTop ? std::function<bool(int, int, int)>(below) : nullptr) : nullptr);
        const QByteArray script =
            "local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = 1e-8, iterationsMax = 30 }, "
            "{ noPostProcessing = true, multiPhasic = true, saturationRelativePermeabilityModel = '" +
            QByteArray(c.law) + "' })\n" + R"(
local mesh = modelData:mesh('e')
local pc, pa = mesh:nodeValueAccessor('Pa2'), mesh:nodeValueAccessor('Pa3')
local Sw = mesh:enrichedGaussAttributeAccessor('Sw')
local dt = 100
while dt < 1.1e7 do
  local _, _, converged, n = efem.step(s, dt, true)
  if converged ~= 1 then error('the step of ' .. dt .. ' s did not converge') end
  dt = 3 * dt
end
local line = 'rest:'
for i = 1, mesh:numNodes() do line = line .. string.format(' %.17g %.17g', pc:value(i), pa:value(i)) end
for c = 1, mesh:numCells() do
  local cell, e = mesh:cell(c), mesh:element(c)
  for q = 1, mesh:enrichedElementRegularIntegrationRule(e):numPoints() do
    line = line .. string.format(' %.17g', Sw:value(cell, q))
  end
end
print(line)
local pcf, crack = mesh:nodeValueAccessor('Pfnw'), 'crack:'
for i = mesh:numNodes() + 1, mesh:numNodes() + mesh:numGhostNodes() do
  crack = crack .. string.format(' %.17g', pcf:value(i))
end
for c = 1, mesh:numCells() do
  local cell, e = mesh:cell(c), mesh:element(c)
  for k = 1, mesh:numFractureSubElements(e) do
    local piece = mesh:fractureSubElement(e, k)
    for q = 1, piece:numGaussPoints() do
      crack = crack .. string.format(' %.17g', Sw:value(cell, piece:firstGaussPoint() + q))
    end
  end
end
print(crack)
print('script done')
)";
        QByteArray model = blockModel(cuts.get(), rock, rock, held, 0.0, "{ id = 'P' }, { id = 'Pa2' }");
        const QByteArray E = "E = " + QByteArray(c.E) + ",";
        ASSERT_TRUE(model.replace("E = 1000,", E).contains(E));
        OvModelHarness run(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(run.loadModel(OvModelHarness::withScript(model, script))) << run.log();
        ASSERT_TRUE(run.run()) << run.log();
        ASSERT_TRUE(run.logged("script done")) << run.log();
        std::vector<double> v, crack;
        for (const QString& line : QString::fromStdString(run.log()).split('\n'))
            for (auto& [tag, into] : {std::make_pair("rest:", &v), std::make_pair("crack:", &crack)})
                if (line.contains(QLatin1String(tag)))
                    for (const QString& w : line.mid(line.indexOf(':') + 1).split(' ', Qt::SkipEmptyParts))
                        into->push_back(w.toDouble());
        const int nodes = (kCells + 1) * (kCells + 1) * (kCells + 1);
        ASSERT_GE(v.size(), size_t(2 * nodes + 8 * kCells * kCells * kCells));
        // The law's saturation at the top's suction, computed here; pc at
        // rest to 1e-6 of the suction, Sw to that times the law's slope
        // there (0.015 / kPa for Brooks-Corey, 0.016 for van Genuchten).
        const double Sw = 1.0 - storedSn(rock, vg, top);
        for (int n = 0; n < nodes; ++n) {
            EXPECT_NEAR(v[size_t(2 * n)], top, 1e-6 * top) << "node " << n + 1;
            EXPECT_NEAR(v[size_t(2 * n + 1)], 0.0, 1e-6 * top) << "node " << n + 1;
        }
        for (size_t k = size_t(2 * nodes); k < v.size(); ++k)
            EXPECT_NEAR(v[k], Sw, 0.016 * 1e-6 * top) << "point " << k - size_t(2 * nodes);
        // The crack's ghost nodes (a 4 x 4 grid on x = 1.5, 4 x 3 short of
        // the top), then its points.
        const size_t ghosts = c.plane ? (c.shortOfTop ? 12 : 16) : 0;
        ASSERT_GE(crack.size(), ghosts);
        EXPECT_EQ(crack.size() > ghosts, c.plane != nullptr);
        for (size_t k = 0; k < crack.size(); ++k)
            EXPECT_NEAR(crack[k], k < ghosts ? top : Sw, (k < ghosts ? 1.0 : 0.016) * 1e-6 * top) << "crack " << k;
    }
}

}  // namespace efem_balance

namespace efem_balance {

// A step that runs out of iterations says which measure it missed: the
// drained block's first step with one iteration, the phases' balances
// named, and the row of the largest residual by field and node; where no
// retry is left (timeMinIncrement above the step), the failing call's
// error carries the same. Cut at x = 1.5 with the crack's fields in a group
// of their own, that group's largest row is on a ghost node, named by the
// ghost's own number (1 to 16), not by its flagged index.
TEST_F(EfemHMBalance, AStepThatDoesNotConvergeSaysWhy)
{
    QByteArray held;
    for (int n = 48; n < 64; ++n)
        held += "{" + QByteArray::number(n + 1) + ", 0, 20},";
    const Rock rock;
    const Plane x15{"x = 1.5", {1, 0, 0}, 1.5};
    const struct {
        const char* minimum;
        const Plane* plane;
    } cases[] = {{"0", nullptr}, {"1000", nullptr}, {"0", &x15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("timeMinIncrement ") + c.minimum + (c.plane ? ", cut" : ""));
        std::unique_ptr<Cuts> cuts(c.plane ? new Cuts(*c.plane) : nullptr);
        QByteArray model = blockModel(cuts.get(), rock, rock, held, 0.0, "{ id = 'P' }, { id = 'Pa2' }");
        // Pf and Pfnw, the only fields on both kinds of node.
        model.replace("affectedNodes = 'both' }", "affectedNodes = 'both', groupName = 'crack' }");
        OvModelHarness run(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(run.loadModel(OvModelHarness::withScript(
            model,
            "local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = 1e-8, iterationsMax = 1, "
            "timeMinIncrement = " + QByteArray(c.minimum) + " }, { noPostProcessing = true, multiPhasic = true })\n"
            "local _, _, converged = efem.step(s, 100, true)\n"
            "print('converged ' .. converged)\n")))
            << run.log();
        const bool retry = std::string(c.minimum) == "0";
        EXPECT_EQ(run.run(), retry) << run.log();
        EXPECT_EQ(run.logged("converged 0"), retry) << run.log();
        const char* lead = retry ? "The step of 100 did not converge: "
                                 : "The time increment 100 fell below timeMinIncrement (1000) or can not move the "
                                   "clock from t = 0. The step missed ";
        EXPECT_TRUE(run.logged(QString::fromLatin1(lead) +
                               "at its best iterate (iteration 0) the non-wetting phase's mass residual is"))
            << run.log();
        EXPECT_TRUE(run.logged("against its tolerance 1e-08, largest in a 'u' row (node ")) << run.log();
        if (!c.plane)
            continue;
        const QRegularExpression ghost("group 1 is [^;]* largest in a 'Pf(nw)?' row \\(node ghost (\\d+), dof ");
        const QRegularExpressionMatch m = ghost.match(QString::fromStdString(run.log()));
        ASSERT_TRUE(m.hasMatch()) << run.log();
        EXPECT_GE(m.captured(2).toInt(), 1) << run.log();
        EXPECT_LE(m.captured(2).toInt(), 16) << run.log();
    }
}

}  // namespace efem_balance
namespace efem_balance {

// The single-phase kernel shares the load test: the uncut block (P held at
// 50 kPa on its top, 0 elsewhere at the start, the water compressible)
// consolidates in steps growing threefold from 100 s to 5e8 s, each one
// converging, to P = 50 kPa at every node.
TEST_F(EfemHMBalance, PlainKernelLongStepsConverge)
{
    const Rock rock;
    QByteArray held;
    for (int n = 48; n < 64; ++n)
        held += "{" + QByteArray::number(n + 1) + ", 50},";
    QByteArray model = blockModel(nullptr, rock, rock, held, 0.0);
    model.replace("Kww = 1e20", "Kww = 1e5");
    const QByteArray script =
        "local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = 1e-8, iterationsMax = 30 }, "
        "{ noPostProcessing = true })\n"
        R"(
local mesh = modelData:mesh('e')
local p = mesh:nodeValueAccessor('P')
local dt = 100
while dt < 1e9 do
  local _, _, converged = efem.step(s, dt, true)
  if converged ~= 1 then error('the step of ' .. dt .. ' s did not converge') end
  dt = 3 * dt
end
local line = 'rest:'
for i = 1, mesh:numNodes() do line = line .. string.format(' %.17g', p:value(i)) end
print(line)
)";
    OvModelHarness run(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(run.loadModel(OvModelHarness::withScript(model, script))) << run.log();
    ASSERT_TRUE(run.run()) << run.log();
    std::vector<double> v;
    for (const QString& line : QString::fromStdString(run.log()).split('\n'))
        if (line.contains(QStringLiteral("rest:")))
            for (const QString& w : line.mid(line.indexOf(':') + 1).split(' ', Qt::SkipEmptyParts))
                v.push_back(w.toDouble());
    ASSERT_EQ(v.size(), size_t((kCells + 1) * (kCells + 1) * (kCells + 1))) << run.log();
    for (size_t n = 0; n < v.size(); ++n)
        EXPECT_NEAR(v[n], 50.0, 1e-6 * 50.0) << "node " << n + 1;
}

}  // namespace efem_balance
namespace efem_balance {

// The closed rigid block cut by 2x + 3y + 4z = 13.3 (triangles,
// quadrilaterals, pentagons), one rock, unsaturated: the nodes at pc = 15
// + 48 (2x + 3y + 4z) / 27 kPa (15 to 63), the crack at 40. The water's
// mobility is far below the gas's (krw 1e-2 to 1e-9 against krn near 1),
// so the gas pressure is all but uniform and the upstream side of a node
// pair flips at ties. A first step of 1e4, 1e5, 1e6 or 1e7 s, both laws,
// solved to 1e-10, converges within six iterations (a sharp upstream
// switch stalled Brooks-Corey's from 1e5 s at several times the
// tolerance); water leaves the wet corner for the dry one, so the lowest pc
// rises, and no node leaves the start's range (the diffusion makes no new
// extremes).
TEST_F(EfemHMBalance, ClosedObliqueBlockTakesLongSteps)
{
    const Rock one;
    const Cuts cuts(Plane{"2x + 3y + 4z = 13.3", {2, 3, 4}, 13.3});
    for (const char* law : {"BrooksAndCorey", "vanGenuchtenMualem"})
        for (const char* dt : {"1e4", "1e5", "1e6", "1e7"}) {
            SCOPED_TRACE(std::string(law) + " " + dt);
            const QByteArray script =
                "local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = 1e-10, iterationsMax = 6 "
                "}, { noPostProcessing = true, multiPhasic = true, saturationRelativePermeabilityModel = '" +
                QByteArray(law) + "' })\nlocal dt = " + dt + "\n" + R"(
local mesh = modelData:mesh('e')
local pc, pcf = mesh:nodeValueAccessor('Pa2'), mesh:nodeValueAccessor('Pfnw')
for i = 1, mesh:numNodes() do
  local x, y, z = (i - 1) % 4, math.floor((i - 1) / 4) % 4, math.floor((i - 1) / 16)
  pc:setValue(i, 15 + 48 * (2 * x + 3 * y + 4 * z) / 27)
end
for i = mesh:numNodes() + 1, mesh:numNodes() + mesh:numGhostNodes() do pcf:setValue(i, 40) end
local _, _, converged = efem.step(s, dt, true)
if converged ~= 1 then error('the step of ' .. dt .. ' s did not converge') end
local line = 'values 1:'
for i = 1, mesh:numNodes() do line = line .. string.format(' %.17g', pc:value(i)) end
print(line)
print('script done')
)";
            OvModelHarness run(ORVA_PLUGIN_DIR);
            ASSERT_TRUE(run.loadModel(OvModelHarness::withScript(blockModel(&cuts, one, one, "{1, 0}"), script)))
                << run.log();
            ASSERT_TRUE(run.run()) << run.log();
            ASSERT_TRUE(run.logged("script done")) << run.log();
            const auto printed = printedValues(run.log());
            ASSERT_EQ(printed.size(), 1u);
            const std::vector<double>& v = printed[0];
            ASSERT_EQ(v.size(), size_t((kCells + 1) * (kCells + 1) * (kCells + 1)));
            const auto [low, high] = std::minmax_element(v.begin(), v.end());
            EXPECT_GT(*low, 15.0 + 1e-2);
            EXPECT_LE(*high, 63.0 + 1e-9);
        }
}

}  // namespace efem_balance
