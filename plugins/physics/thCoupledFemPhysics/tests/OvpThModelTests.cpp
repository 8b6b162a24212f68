// The thermo-hydraulic coupling as model files meet it: a horizontal column
// of cells with pore flow and heat transport solved together, and a sealed
// block heated, against closed forms.

#include "materials/OvpCoupledTHMaterial.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "physics/OvpFemPhysicsCoupled.h"
#include "testsupport/OvModelHarness.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include "OrvaTestPaths.h"

namespace {

QByteArray number(double v) { return QByteArray::number(v, 'g', 17); }

// nx cells over 0 <= x <= L, one cell of height H; node sets "left" and
// "right" (corner nodes), borders "left" and "right". Quad8 cells number
// their corners as quad4 ones do, then the mid-side nodes.
struct Column {
    int nx = 50;
    double L = 1.0, H = 0.02;
    bool quad8 = false;
    bool temperatureFirst = false;  // the order of the StateVar sections
    // Another physics' "T" numbered before P and the column's temperature,
    // which is then "Th".
    bool diffusionFirst = false;
    // ks = kF = 2: lambda = 2 whatever the porosity; rhoF cpF = 4e6.
    QByteArray constants = "K = 5e-7, gw = 10, Pht = 0.25, k = 2, kF = 2, alpha = 1e-5, alphaF = 2e-4, "
                           "rhoF = 1000, cpF = 4000, h = 1";
    QByteArray physicsKeys;
    QByteArray conditions;  // BoundaryCondition sections
    QByteArray bcIds;       // their ids, quoted and comma separated

    double x(int i) const { return L * i / nx; }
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
        const int c = nx + 1;  // corners per row
        QByteArray nodes, cells;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i <= nx; ++i)
                nodes += "{" + number(x(i)) + "," + number(j * H) + "},";
        if (quad8) {
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < nx; ++i)
                    nodes += "{" + number(x(i) + 0.5 * L / nx) + "," + number(j * H) + "},";
            for (int i = 0; i <= nx; ++i)
                nodes += "{" + number(x(i)) + "," + number(0.5 * H) + "},";
        }
        auto id = [](int k) { return QByteArray::number(k); };
        for (int i = 0; i < nx; ++i) {
            const int a = i + 1, b = i + 2;
            cells += "{" + id(a) + "," + id(b) + "," + id(b + c) + "," + id(a + c);
            if (quad8)
                cells += "," + id(2 * c + i + 1) + "," + id(2 * c + 2 * nx + i + 2) + "," + id(2 * c + nx + i + 1) +
                         "," + id(2 * c + 2 * nx + i + 1);
            cells += "},";
        }
        const QByteArray th = diffusionFirst ? "Th" : "T";
        const QByteArray P = "StateVar{ id = 'P', unit = 'kPa' }\n", T = "StateVar{ id = '" + th + "', unit = 'K' }\n";
        const QByteArray first = diffusionFirst ? "StateVar{ id = 'T', unit = 'K' }\n" : "";
        const QByteArray order = QByteArray(diffusionFirst ? "'T', " : "") +
                                 (temperatureFirst ? "'" + th + "', 'P'" : "'P', '" + th + "'");
        return "Simulation{ name = 'th', options = { maxThreads = 0 } }\n" + first +
               (temperatureFirst ? T + P : P + T) +
               "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {" + properties() +
               "}, values = {{ id = 'one', " + constants +
               " }} }\n"
               "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', stateVars = { " +
               order + " }" +
               ", cellProperties = { 'mat' }, nodeData = {" + nodes + "}, cellData = {{ cellType = '" +
               (quad8 ? "quad8" : "quad4") + "', cellGroup = 'all', mat = 1, cellList = {" + cells +
               "} }}, nodeSetData = { { id = 'left', nodeList = { 1, " + id(c + 1) +
               " } }, { id = 'right', nodeList = { " + id(c) + ", " + id(2 * c) +
               " } } }, boundaryEdgeData = { { id = 'left', cellList = { { 1, 4 } } }, { id = 'right', "
               "cellList = { { " + id(nx) + ", 2 } } } } }\n" + conditions +
               "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
               "PhysicalMethod{ id = 'th', typeName = 'ThCoupledFemPhysics.heatFlow', type = 'fem', mesh = 'm', "
               "materials = 'thermoPorous', " + (diffusionFirst ? "stateVars = { T = 'Th' }, " : "") +
               "boundaryConditions = { " + bcIds + " }" + physicsKeys + " }\n";
    }
};

// Node values on the sets "left" and, unless NAN, "right".
QByteArray fixed(const char* id, const char* type, const char* name, double left, double right = NAN)
{
    QByteArray values = "{ 'left', " + number(left) + " }";
    if (!std::isnan(right))
        values += ", { 'right', " + number(right) + " }";
    return QByteArray("BoundaryCondition{ id = '") + id + "', type = '" + type + "', mesh = 'm', properties = { { " +
           "id = '" + name + "' } }, nodeValues = { " + values + " } }\n";
}

QByteArray pressures(double left, double right = NAN) { return fixed("P", "node pore pressure", "P", left, right); }
QByteArray temperatures(double left, double right = NAN) { return fixed("T", "node temperature", "T", left, right); }

QByteArray convective(double hc, double Ta)
{
    return "BoundaryCondition{ id = 'conv', type = 'convective', mesh = 'm', properties = { { id = 'hc' }, "
           "{ id = 'Ta' } }, edgeValues = { { 'right', " + number(hc) + ", " + number(Ta) + " } } }\n";
}

// Positive out of the body.
QByteArray poreFlow(double q)
{
    return "BoundaryCondition{ id = 'flow', type = 'surface pore flow', mesh = 'm', properties = { { id = 'inflow' } "
           "}, edgeValues = { { 'left', " + number(q) + " } } }\n";
}

class Model : public OvModelHarness
{
public:
    Model() : OvModelHarness(ORVA_PLUGIN_DIR ";" ORVA_DIFFUSION_PLUGIN_DIR) {}
    bool load(const Column& c, const QByteArray& script) { return loadModel(withScript(c.text(), script)); }
    double value(const char* id, int node) const
    {
        auto* m = dynamic_cast<OvElementMesh*>(mesh("m"));
        std::unique_ptr<OvValueAccessor> acc(m->nodeValueAccessor(id, Unit(), m->logger()));
        return acc->value(node)[0];
    }
};

// The advection reads the pressures of the state: a second solve takes
// those of the first (P does not depend on T).
const char* const kTwoSolves = "fem.solve('th', 'ns') fem.solve('th', 'ns')";

// rhoF cpF v T' = lambda T'' with T(0) = 300, T(1) = 400: (T - 300) / 100 =
// (exp(Pe x) - 1) / (exp(Pe) - 1), Pe = rhoF cpF v L / lambda; the Darcy flux
// v = K (from P = 10 to 0 over 1 m, gw = 10).
TEST(ThModel, SteadyAdvectionDiffusionAlongAColumn)
{
    const struct {
        const char* name;
        double K;
        const char* extra;  // constants replaced
        bool quad8, temperatureFirst, poreFlow;
        double ratio;
    } cases[] = {
        {"Pe 1", 5e-7, nullptr, false, false, false, 0.377541},
        {"Pe 5", 2.5e-6, nullptr, false, false, false, 0.0758582},
        // T's dofs numbered first: the element keeps P, T per node.
        {"Pe 1, T numbered first", 5e-7, nullptr, false, true, false, 0.377541},
        // Vertex unknowns only.
        {"Pe 1, quad8", 5e-7, nullptr, true, false, false, 0.377541},
        // The same flux let in through the left border.
        {"Pe 1, surface pore flow", 5e-7, nullptr, false, false, true, 0.377541},
        // Without the fluid's density and heat capacity: no advection.
        {"no rhoF", 5e-7, "K = 5e-7, gw = 10, Pht = 0.25, k = 2, kF = 2, alpha = 1e-5, alphaF = 2e-4, h = 1", false,
         false, false, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Column col;
        col.quad8 = c.quad8;
        col.temperatureFirst = c.temperatureFirst;
        if (c.extra)
            col.constants = c.extra;
        col.constants.replace("K = 5e-7", "K = " + number(c.K));
        if (c.quad8)
            col.physicsKeys = ", isoParametric = false";
        col.conditions = temperatures(300.0, 400.0);
        col.bcIds = "'T', 'P'";
        if (c.poreFlow) {
            col.conditions += pressures(NAN) + poreFlow(-c.K);
            col.conditions.replace("{ 'left', nan }", "{ 'right', 0 }");
            col.bcIds += ", 'flow'";
        } else {
            col.conditions += pressures(10.0, 0.0);
        }
        Model m;
        ASSERT_TRUE(m.load(col, kTwoSolves)) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        const int mid = col.nx / 2;
        EXPECT_NEAR(m.value("P", mid), 5.0, 1e-9);
        EXPECT_NEAR(m.value("P", 0), 10.0, 1e-9);
        EXPECT_NEAR((m.value("T", mid) - 300.0) / 100.0, c.ratio, 1e-3);
        EXPECT_NEAR(m.value("T", mid + col.nx + 1), m.value("T", mid), 1e-9);
    }
}

// With femRun's diffusion test physics numbered first (its "T" = x: 0 on
// the left, a unit flux in through the right, k = 1) and solved in the same
// system, the blocks land on the column's own unknowns: P and the Pe 1
// profile of Th, whichever of them comes next.
TEST(ThModel, BlocksFollowTheDofsWithAnotherPhysicsFirst)
{
    for (const bool temperatureFirst : {false, true}) {
        SCOPED_TRACE(temperatureFirst ? "Th, P" : "P, Th");
        Column col;
        col.diffusionFirst = true;
        col.temperatureFirst = temperatureFirst;
        col.conditions = temperatures(300.0, 400.0) + pressures(10.0, 0.0);
        col.bcIds = "'T', 'P'";
        const int c = col.nx + 1;
        const QByteArray half = number(0.5 * col.H);
        const QByteArray diffusion = "PhysicalMethod{ id = 'diff', typeName = 'TestDiffusion.diffusion', type = "
                                     "'fem', mesh = 'm', k = 1, fixed = { {1, 0}, {" + QByteArray::number(c + 1) +
                                     ", 0} }, fluxes = { {" + QByteArray::number(c) + ", " + half + "}, {" +
                                     QByteArray::number(2 * c) + ", " + half + "} } }\n";
        Model m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(
            col.text() + diffusion, "fem.solve({'diff', 'th'}, 'ns') fem.solve({'diff', 'th'}, 'ns')")))
            << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        auto* th = dynamic_cast<OvpFemPhysicsCoupled*>(m.data()->solutionData()->physics().value("th"));
        ASSERT_NE(th, nullptr);
        EXPECT_EQ(th->baseDof(0), temperatureFirst ? 2 : 1);
        EXPECT_EQ(th->baseDof(1), temperatureFirst ? 1 : 2);
        const int mid = col.nx / 2;
        for (int n : {mid, mid + c}) {
            EXPECT_NEAR(m.value("P", n), 5.0, 1e-9) << "node " << n;
            EXPECT_NEAR((m.value("Th", n) - 300.0) / 100.0, 0.377541, 1e-3) << "node " << n;
            EXPECT_NEAR(m.value("T", n), 0.5, 1e-9) << "node " << n;
        }
        EXPECT_NEAR(m.value("T", c - 1), 1.0, 1e-9);
    }
}

// Heat through the column into air at 300 K (hc = 10), no advection:
// q = 100 / (L / lambda + 1 / hc), T(L) = 300 + q / hc. Newton's residual
// needs the convective term in the internal vector.
TEST(ThModel, ConvectionAtTheOutlet)
{
    const char* scripts[] = {
        "fem.solve('th', 'ns')",
        "local s = fem.solverInit('th', 'ns', {incrementsStrategy = 'load control', iterationsStrategy = "
        "'load control', loadPredictorIncrement = 1}) local v = fem.solverStep(s, 1) assert(v == 1)"};
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        Column col;
        col.nx = 4;
        col.constants = "K = 5e-7, gw = 10, Pht = 0.25, k = 2, kF = 2, alpha = 1e-5, alphaF = 2e-4, h = 1";
        col.conditions = temperatures(400.0) + pressures(0.0, 0.0) + convective(10.0, 300.0);
        col.bcIds = "'T', 'P', 'conv'";
        Model m;
        ASSERT_TRUE(m.load(col, script)) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        const double q = 100.0 / (0.5 + 0.1);
        EXPECT_NEAR(m.value("T", 4), 300.0 + q / 10.0, 1e-6);
        EXPECT_NEAR(m.value("T", 2), 400.0 - q * 0.5 / 2.0, 1e-6);
    }
}

// The heat sub-physics' loads reach the T rows, no advection: generation
// G = 100 between ends at 0 K, -lambda T'' = G: T(L/2) = G L^2 / (8 lambda)
// = 6.25; 50 W/m2 into the right end (q = -50, positive out of the body)
// with the left one at 0 K:
// T(L) = q L / lambda = 25.
TEST(ThModel, HeatLoadsReachTheTemperatureRows)
{
    const QByteArray base = "K = 5e-7, gw = 10, Pht = 0.25, k = 2, kF = 2, alpha = 1e-5, alphaF = 2e-4, h = 1";
    const QByteArray flux = "BoundaryCondition{ id = 'flux', type = 'surface flux', mesh = 'm', properties = { "
                            "{ id = 'q' } }, edgeValues = { { 'right', -50 } } }\n";
    const struct {
        const char* name;
        QByteArray constants, keys, conditions, ids;
        int node;
        double T;
    } cases[] = {
        {"generation", base + ", G = 100", ", enableGeneration = true", temperatures(0.0, 0.0), "'T', 'P'", 2, 6.25},
        {"surface flux", base, "", temperatures(0.0) + flux, "'T', 'P', 'flux'", 4, 25.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Column col;
        col.nx = 4;
        col.constants = c.constants;
        col.physicsKeys = c.keys;
        col.conditions = c.conditions + pressures(0.0, 0.0);
        col.bcIds = c.ids;
        Model m;
        ASSERT_TRUE(m.load(col, "fem.solve('th', 'ns')")) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        EXPECT_NEAR(m.value("T", c.node), c.T, 1e-9);
        EXPECT_NEAR(m.value("T", c.node + col.nx + 1), c.T, 1e-9);
    }
}

// A sealed block heated by 10 K in one step: S dp = beta dT, with
// S = (1 - n) / Kss + n / Kww and beta = 3 ((1 - n) alpha + n alphaF) =
// 1.725e-4; n = 0.25, Kww = 2.2e6: dp / dT = 1282.82 kPa/K with Kss = 3.6e7,
// 1518.0 without (incompressible grains).
TEST(ThModel, SealedBlockPressurisedByHeating)
{
    const struct {
        const char* name;
        const char* kss;
        const char* keys;
        double rate;
    } cases[] = {{"Kss", ", Kss = 3.6e7", "", 1282.82},
                 {"Kss, lumped storage", ", Kss = 3.6e7", ", useConsistentMatrix = false", 1282.82},
                 {"no Kss", "", "", 1518.0},
                 // A function's modulus at or below 0: incompressible grains.
                 {"Kss from a function below 0", ", Kss = 'negative'", "", 1518.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Column col;
        col.nx = 1;
        col.H = 1.0;
        col.constants = "K = 1e-9, gw = 10, Pht = 0.25, Kww = 2.2e6, k = 2, kF = 0.6, alpha = 1e-5, alphaF = 2e-4, "
                        "rhoF = 1000, cpF = 4000, rho = 2600, cp = 800, h = 1" +
                        QByteArray(c.kss);
        col.physicsKeys = c.keys;
        col.conditions = temperatures(10.0, 10.0);
        col.bcIds = "'T'";
        QByteArray text = col.text();
        text.replace("{ id = 'Kss' }", "{ id = 'Kss', functions = true }");
        text.prepend("CellFunction{ id = 'negative', parameters = {}, method = function() return -1 end }\n");
        Model m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, "local s = fem.initTransientSolver('th', 'ns', {}, true) "
                                                                 "fem.transientLinearStep(s, 1, 1)")))
            << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        for (int n = 0; n < 4; ++n)
            EXPECT_NEAR(m.value("P", n) / 10.0, c.rate, 1e-5 * c.rate) << "node " << n;
    }
}

// Heat carried into a column while it conducts, eight transient steps:
// dumped after the fourth and restored in a fresh run, the last four end on
// the uninterrupted run's pressures and temperatures, whether the solver
// is made before the restore or after it (its first step takes the old
// prescribed values from the restored state).
TEST(ThModel, ARestoredRunEndsAsTheUninterruptedOne)
{
    for (const bool solverFirst : {false, true}) {
        SCOPED_TRACE(solverFirst ? "solver made before the restore" : "solver made after the restore");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath("th.dump");
        const QByteArray init = "local s = fem.initTransientSolver('th', 'ns')\n";
        auto script = [&](const char* mode) {
            const QByteArray m(mode);
            return (solverFirst ? init : QByteArray()) + "local function dump(mode)\n"
                   "  local d = StateDump{ mode = mode, file = '" + file.toUtf8() +
                   "', saveAndRestore = mode == 'file' or nil }\n"
                   "  d:addGroupItem(modelData:mesh('m'))\n"
                   "  return d\n"
                   "end\n"
                   "local first = 1\n"
                   "if '" + m + "' == 'restore' then\n"
                   "  local d = dump('restore')\n"
                   "  if not (d:init() and d:load()) then error('no state restored') end\n"
                   "  first = 5\n"
                   "end\n" +
                   (solverFirst ? QByteArray() : init) +
                   "for step = first, 8 do\n"
                   "  setCurrentTime(step * 5000)\n"
                   "  fem.transientStep(s, 5000, true)\n"
                   "  if '" + m + "' == 'save' and step == 4 then\n"
                   "    local d = dump('file')\n"
                   "    if not (d:init() and d:save()) then error('no state saved') end\n"
                   "    d:flush()\n"
                   "  end\n"
                   "end\n";
        };
        Column col;
        col.nx = 10;
        col.constants += ", rho = 2600, cp = 800";
        col.conditions = pressures(10.0, 0.0) + temperatures(100.0);
        col.bcIds = "'P', 'T'";
        std::vector<double> straight, restored;
        for (const char* mode : {"save", "restore"}) {
            Model m;
            ASSERT_TRUE(m.load(col, script(mode))) << m.log();
            ASSERT_TRUE(m.run()) << m.log();
            std::vector<double>& v = std::string(mode) == "save" ? straight : restored;
            for (int n = 0; n < 22; ++n)
                v.insert(v.end(), {m.value("P", n), m.value("T", n)});
        }
        // Heat has reached the middle, not yet the end.
        EXPECT_GT(straight[2 * 5 + 1], 1.0);
        EXPECT_LT(straight[2 * 10 + 1], 50.0);
        for (size_t i = 0; i < straight.size(); ++i)
            EXPECT_NEAR(restored[i], straight[i], 1e-9 * (1.0 + std::abs(straight[i]))) << "entry " << i;
    }
}

// Bad input is refused at load, naming what is wrong.
TEST(ThModel, RefusedInput)
{
    const QByteArray base = Column().constants;
    const struct {
        const char* name;
        QByteArray constants;
        const char* keys;
        bool quad8;
        const char* text;
    } cases[] = {
        {"gravity", base + ", gr = 9.81", ", enabledGravity = true", false,
         "ThCoupledFemPhysics: \"enabledGravity\" is not supported by this physics."},
        {"quad8 isoparametric", base, "", true, "ThCoupledFemPhysics: quadratic cells need \"isoParametric\" false."},
        {"Kss", base + ", Kss = -1", "", false, "ThCoupledFemPhysics: Property 'Kss' of 'thermoPorous' is out of range (-1)."},
        {"rhoF", QByteArray(base).replace("rhoF = 1000", "rhoF = 0"), "", false,
         "ThCoupledFemPhysics: Property 'rhoF' of 'th' is out of range (0)."},
        {"kF", QByteArray(base).replace("kF = 2", "kF = -2"), "", false,
         "ThCoupledFemPhysics: Property 'kF' of 'th' is out of range (-2)."},
        {"alpha", QByteArray(base).replace("alpha = 1e-5", "alpha = 0/0"), "", false,
         "ThCoupledFemPhysics: Property 'alpha' of 'th' is out of range (nan)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Column col;
        col.nx = 2;
        col.quad8 = c.quad8;
        col.constants = c.constants;
        col.physicsKeys = c.keys;
        col.conditions = temperatures(300.0, 400.0) + pressures(10.0, 0.0);
        col.bcIds = "'T', 'P'";
        Model m;
        EXPECT_FALSE(m.load(col, kTwoSolves) && m.run());
        EXPECT_TRUE(m.logged(c.text)) << m.log();
    }
}

// The registry of the information file: one name, "thermoPorous" (id 0),
// also the default; any other name is refused (names are case-sensitive,
// the flow sub-physics' own "saturated" is not one of them).
TEST(ThModel, MaterialRegistry)
{
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named" : "default");
        Column col;
        col.nx = 2;
        col.conditions = temperatures(300.0, 400.0) + pressures(10.0, 0.0);
        col.bcIds = "'T', 'P'";
        QByteArray text = col.text();
        if (!named)
            text.replace("materials = 'thermoPorous', ", "");
        Model m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, ""))) << m.log();
        auto* th = dynamic_cast<OvpFemPhysicsCoupled*>(m.data()->solutionData()->physics().value("th"));
        ASSERT_NE(th, nullptr);
        // One slot per registered name.
        EXPECT_EQ(th->materialList().size(), 1);
        const auto* material = dynamic_cast<const OvpCoupledTHMaterial*>(
            th->material(static_cast<const OvElement*>(th->meshGroupSet()->cell(0))));
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->typeName(), QStringLiteral("thermoPorous"));
        EXPECT_EQ(material->typeIndex(), 0);
    }
    for (const char* name : {"ThermoPorous", "saturated"}) {
        SCOPED_TRACE(name);
        Column col;
        col.nx = 2;
        QByteArray text = col.text();
        text.replace("materials = 'thermoPorous'", "materials = '" + QByteArray(name) + "'");
        Model m;
        EXPECT_FALSE(m.loadModel(OvModelHarness::withScript(text, "")));
        // The flow sub-physics translates the names first.
        EXPECT_TRUE(m.logged(QStringLiteral("FlowFemPhysics: Material type '%1' could not be translated.").arg(name)))
            << m.log();
    }
}

// The material's fluid values ("rhof", "cpf": 0 when negative) and the
// reference temperature, "referenceT" or the node attribute "To", load.
TEST(ThModel, MaterialFluidValuesAndReferenceTemperature)
{
    const struct {
        const char* name;
        const char* constants;
        double rho, cp;
    } cases[] = {{"given", ", rhof = 1000, cpf = 4200", 1000.0, 4200.0},
                 {"negative", ", rhof = -5, cpf = -1", 0.0, 0.0},
                 {"not given", "", 0.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Column col;
        col.nx = 2;
        col.constants += c.constants;
        col.physicsKeys = ", referenceT = 290";
        col.conditions = temperatures(300.0, 400.0) + pressures(10.0, 0.0);
        col.bcIds = "'T', 'P'";
        Model m;
        ASSERT_TRUE(m.load(col, kTwoSolves)) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        auto* th = dynamic_cast<OvpFemPhysicsCoupled*>(m.data()->solutionData()->physics().value("th"));
        ASSERT_NE(th, nullptr);
        const auto* e = static_cast<const OvElement*>(th->meshGroupSet()->cell(0));
        const auto* material = dynamic_cast<const OvpCoupledTHMaterial*>(th->material(e));
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->fluidDensity(e, nullptr, -1), c.rho);
        EXPECT_EQ(material->fluidHeatCapacity(e, nullptr, -1), c.cp);
        EXPECT_EQ(material->solidBulkModulus(e, nullptr, -1), 1e25);
        EXPECT_EQ(th->attribute(1).toDouble(), 290.0);
    }
}

// "heatFlow" is the plugin's one type.
TEST(ThModel, OnlyHeatFlowIsAType)
{
    Column col;
    col.nx = 2;
    QByteArray text = col.text();
    text.replace("ThCoupledFemPhysics.heatFlow", "ThCoupledFemPhysics.AxHeatFlow");
    Model m;
    EXPECT_FALSE(m.loadModel(OvModelHarness::withScript(text, kTwoSolves)) && m.run());
}

}  // namespace
