// The monolithic TM physics as model files meet it: one block heated from
// the reference temperature 20 K to 120 K (E = 1e6 kPa, nu = 0.25,
// alpha = 1e-5), displacements and temperature solved together, against
// the closed forms of a heated elastic block; linear solves and Newton.

#include "materials/OvpMaterialIsotropicDamage.h"
#include "materials/OvpMaterialIsotropicTMDamage.h"
#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpMechanicalPhysics.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "physics/OvpFemPhysicsCoupled.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "testsupport/OvModelHarness.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include "OrvaTestPaths.h"

namespace {

QByteArray number(double v) { return QByteArray::number(v, 'g', 17); }

struct Block {
    QByteArray type = "TMPlaneStrain";
    int dim = 2;
    double r0 = 0.0;  // the inner radius of an axisymmetric block
    bool temperatureFirst = false;
    // Another physics' "T" numbered before u and the block's temperature,
    // which is then "Tm".
    bool diffusionFirst = false;
    bool quad8 = false;
    // {node, ux, uy[, uz]} lists, nil for a free component.
    QByteArray restraint;
    QByteArray constants = "E = 1e6, nu = 0.25, h = 1, k = 1, alpha = 1e-5";
    QByteArray conditions;  // more BoundaryCondition sections
    QByteArray bcIds;       // their ids, each followed by a comma

    QByteArray text() const
    {
        QByteArray nodes, cell, temperatures;
        const int count = dim == 2 && !quad8 ? 4 : 8;
        const double square[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};
        for (int i = 0; i < count; ++i) {
            nodes += "{" + number(r0 + square[quad8 ? i : i % 4][0]) + "," + number(square[quad8 ? i : i % 4][1]);
            if (dim == 3)
                nodes += "," + number(i / 4);
            nodes += "},";
            cell += QByteArray::number(i + 1) + ",";
            temperatures += "{" + QByteArray::number(i + 1) + ", 120},";
        }
        QByteArray properties;
        for (const QByteArray& entry : constants.split(','))
            properties += "{ id = '" + entry.split('=').first().trimmed() + "' },";
        const QByteArray u = "StateVar{ id = 'u', unit = 'm', dim = " + QByteArray::number(dim) + " }\n";
        const QByteArray tm = diffusionFirst ? "Tm" : "T";
        const QByteArray T = "StateVar{ id = '" + tm + "', unit = 'K' }\n";
        const QByteArray first = diffusionFirst ? "StateVar{ id = 'T', unit = 'K' }\n" : "";
        const QByteArray order = QByteArray(diffusionFirst ? "'T', " : "") +
                                 (temperatureFirst ? "'" + tm + "', 'u'" : "'u', '" + tm + "'");
        const QByteArray components = dim == 2 ? "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }"
                                               : "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, "
                                                 "{ id = 'uz', defVal = 1e20 }";
        return "Simulation{ name = 'tm', options = { maxThreads = 0 } }\n" + first +
               (temperatureFirst ? T + u : u + T) +
               "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {" + properties +
               "}, values = {{ id = 'one', " + constants +
               " }} }\n"
               "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = " + QByteArray::number(dim) +
               ", coordinateUnit = 'm', stateVars = { " + order + " }" +
               ", cellProperties = { 'mat' }, nodeData = {" + nodes + "}, cellData = {{ cellType = '" +
               (quad8 ? "quad8" : dim == 2 ? "quad4" : "hex8") + "', cellGroup = 'all', mat = 1, cellList = { {" + cell +
               "} } }}, boundaryEdgeData = { { id = 'right', cellList = { { 1, 2 } } } } }\n"
               "BoundaryCondition{ id = 'hot', type = 'node temperature', mesh = 'm', properties = { { id = 'T' } }, "
               "nodeValues = { " + temperatures + " } }\n"
               "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = { " +
               components + " }, nodeValues = { " + restraint + " } }\n" + conditions +
               "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
               "PhysicalMethod{ id = 'tm', typeName = 'TmCoupledFemPhysics." + type +
               "', type = 'fem', mesh = 'm', materials = 'elastic', stressMode = 'node', referenceT = 20, " +
               (diffusionFirst ? "stateVars = { T = 'Tm' }, " : "") + "boundaryConditions = { " + bcIds +
               "'hot', 'fix' } }\n";
    }
};

class MonolithicModel : public OvModelHarness
{
public:
    MonolithicModel() : OvModelHarness(ORVA_PLUGIN_DIR ";" ORVA_DIFFUSION_PLUGIN_DIR) {}
    arma::vec node(const char* id, int n) const
    {
        auto* m = dynamic_cast<OvElementMesh*>(mesh("m"));
        std::unique_ptr<OvValueAccessor> acc(m->nodeValueAccessor(id, Unit(), m->logger()));
        return arma::vec(acc->value(n), acc->info()->size());
    }
};

const char* const kLinear = "fem.solve('tm', 'ns')";
const char* const kMonolithicNewton = "local s = fem.solverInit('tm', 'ns', {incrementsStrategy = 'load control', "
                                      "iterationsStrategy = 'load control', loadPredictorIncrement = 1}) "
                                      "local v = fem.solverStep(s, 1) assert(v == 1)";

const QByteArray kClamped2 = "{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}";
// ux = 0 on the left, uy = 0 at the bottom.
const QByteArray kFree2 = "{1, 0, 0}, {2, nil, 0}, {4, 0, nil}";
// ux = 0 everywhere, uy = 0 at the bottom.
const QByteArray kFreeInY2 = "{1, 0, 0}, {2, 0, 0}, {3, 0, nil}, {4, 0, nil}";

TEST(TmMonolithic, ThermalStressesOfAHeatedBlock)
{
    const double third = -4000.0 / 3.0;
    QByteArray clamped3;
    for (int i = 1; i <= 8; ++i)
        clamped3 += "{" + QByteArray::number(i) + ", 0, 0, 0},";
    const struct {
        const char* name;
        const char* type;
        int dim;
        double r0;
        bool temperatureFirst;
        QByteArray restraint;
        std::vector<double> stress;  // the normal components, then the shear ones
        double uxRight, uyTop;
    } cases[] = {
        // -E alpha dT / (1 - 2 nu) in every normal component.
        {"plane strain clamped", "TMPlaneStrain", 2, 0.0, false, kClamped2, {-2000, -2000, -2000, 0}, 0, 0},
        {"plane strain clamped, T numbered first", "TMPlaneStrain", 2, 0.0, true, kClamped2, {-2000, -2000, -2000, 0},
         0, 0},
        // eps_yy = (1 + nu) / (1 - nu) alpha dT.
        {"plane strain free in y", "TMPlaneStrain", 2, 0.0, false, kFreeInY2, {third, 0, third, 0}, 0, 1e-3 * 5.0 / 3.0},
        // -E alpha dT / (1 - nu) in the plane, no zz stress.
        {"plane stress clamped", "TMPlaneStress", 2, 0.0, false, kClamped2, {third, third, 0, 0}, 0, 0},
        {"plane stress free", "TMPlaneStress", 2, 0.0, false, kFree2, {0, 0, 0, 0}, 1e-3, 1e-3},
        {"3D clamped", "TM3D", 3, 0.0, false, clamped3, {-2000, -2000, -2000, 0, 0, 0}, 0, 0},
        {"axisymmetric clamped", "TMAxisymmetric", 2, 1.0, false, kClamped2, {-2000, -2000, -2000, 0}, 0, 0},
    };
    for (const char* script : {kLinear, kMonolithicNewton}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (script == kLinear ? ", linear" : ", Newton"));
            Block b;
            b.type = c.type;
            b.dim = c.dim;
            b.r0 = c.r0;
            b.temperatureFirst = c.temperatureFirst;
            b.restraint = c.restraint;
            MonolithicModel m;
            ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(b.text(), script))) << m.log();
            ASSERT_TRUE(m.run()) << m.log();
            EXPECT_NEAR(m.node("T", 2)[0], 120.0, 1e-9);
            EXPECT_NEAR(m.node("u", 2)[0], c.uxRight, 1e-12);
            EXPECT_NEAR(m.node("u", 2)[1], c.uyTop, 1e-12);
            for (int n = 0; n < 4; ++n) {
                const arma::vec s = m.node("S", n);
                ASSERT_EQ(s.n_elem, c.stress.size());
                for (arma::uword k = 0; k < s.n_elem; ++k)
                    EXPECT_NEAR(s(k), c.stress[k], 1e-6) << "node " << n << " component " << k;
            }
        }
    }
}

// A bar clamped at both ends (ux = 0 everywhere, rollers across) and heated
// by 100 K from a reference temperature: the stress is -E alpha dT / (1 - nu)
// in plane strain and -E alpha dT in 3D whatever T0 is, and the supports
// carry the stress resultant, -sigma_xx A on the left and sigma_xx A on the
// right in equal shares, nothing across and nothing at the free dofs.
TEST(TmMonolithic, ReactionsOfAHeatedClampedBarAreTheStressResultant)
{
    const char* const staticLinear = "local s = fem.init('tm', 'ns', { type = 'static linear', stepsMax = 1 })\n"
                                     "fem.step(s, 1)\nfem.release(s)\n";
    const struct {
        const char* name;
        const char* type;
        int dim;
        QByteArray restraint;
        double sxx;
    } cases[] = {
        {"plane strain", "TMPlaneStrain", 2, kFreeInY2, -4000.0 / 3.0},
        {"3D", "TM3D", 3,
         "{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, nil, 0}, {4, 0, nil, 0}, {5, 0, 0, nil}, {6, 0, 0, nil}, "
         "{7, 0, nil, nil}, {8, 0, nil, nil}",
         -1000.0},
    };
    for (const char* script : {kLinear, kMonolithicNewton, staticLinear})
        for (const auto& c : cases)
            for (const double T0 : {0.0, 20.0, 300.0}) {
                SCOPED_TRACE(std::string(c.name) + ", T0 = " + std::to_string(T0) + ", " + script);
                Block b;
                b.type = c.type;
                b.dim = c.dim;
                b.restraint = c.restraint;
                // The stepping solver's heat capacity asks for them.
                b.constants += ", rho = 1, cp = 1";
                QByteArray text = b.text();
                text.replace("referenceT = 20,", "referenceT = " + number(T0) + ", reactionForceMode = 'node',");
                text.replace(", 120}", ", " + number(T0 + 100) + "}");
                MonolithicModel m;
                ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, script))) << m.log();
                ASSERT_TRUE(m.run()) << m.log();
                const int nodes = c.dim == 2 ? 4 : 8;
                const double share = std::abs(c.sxx) * 2.0 / nodes;
                for (int n = 0; n < nodes; ++n) {
                    // The stepping solver leaves the node stresses to a derived pass of its caller.
                    if (script != staticLinear) {
                        EXPECT_NEAR(m.node("S", n)[0], c.sxx, 1e-6) << "node " << n;
                    }
                    const arma::vec r = m.node("Rf", n);
                    ASSERT_EQ(r.n_elem, arma::uword(c.dim));
                    // Nodes 1, 2 (and 5, 6) lie on the right.
                    const bool right = n % 4 == 1 || n % 4 == 2;
                    EXPECT_NEAR(r(0), right ? -share : share, 1e-6) << "node " << n;
                    for (int k = 1; k < c.dim; ++k)
                        EXPECT_NEAR(r(k), 0.0, 1e-6) << "node " << n << " component " << k;
                }
            }
}

// Quadratic displacements over linear temperatures ("isoParametric" false,
// T only on the vertices of a quad8): T = 20 + 100 x in a free plane-stress
// square is stress-free, u = alpha a (x^2 - y^2) / 2, v = alpha a x y with
// a = 100, which the quadratic cell holds exactly; the mid-side
// temperatures are interpolated.
TEST(TmMonolithic, QuadraticCellsCarryLinearTemperatures)
{
    for (const char* script : {kLinear, kMonolithicNewton}) {
        SCOPED_TRACE(script);
        Block b;
        b.type = "TMPlaneStress";
        b.quad8 = true;
        b.restraint = "{1, 0, 0}, {2, nil, 0}";
        QByteArray text = b.text();
        text.replace("{1, 120},{2, 120},{3, 120},{4, 120},{5, 120},{6, 120},{7, 120},{8, 120},",
                     "{1, 20},{2, 120},{3, 120},{4, 20},");
        text.replace("referenceT = 20,", "referenceT = 20, isoParametric = false,");
        MonolithicModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, script))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        const double square[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};
        const double a = 1e-5 * 100.0;
        for (int n = 0; n < 8; ++n) {
            const double x = square[n][0], y = square[n][1];
            EXPECT_NEAR(m.node("T", n)[0], 20.0 + 100.0 * x, 1e-9) << "node " << n;
            EXPECT_NEAR(m.node("u", n)[0], a * (x * x - y * y) / 2.0, 1e-12) << "node " << n;
            EXPECT_NEAR(m.node("u", n)[1], a * x * y, 1e-12) << "node " << n;
            EXPECT_LT(arma::abs(m.node("S", n)).max(), 1e-6) << "node " << n;
        }
    }
}

// "thermalStrain" true: "ET" holds alpha dT m at every point of the heated
// block (m without zz in plane stress).
TEST(TmMonolithic, ThermalStrainAtThePoints)
{
    for (const char* type : {"TMPlaneStrain", "TMPlaneStress"}) {
        SCOPED_TRACE(type);
        Block b;
        b.type = type;
        b.restraint = kClamped2;
        QByteArray text = b.text();
        text.replace("referenceT = 20,", "referenceT = 20, thermalStrain = true,");
        MonolithicModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, kLinear))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        auto* tm = dynamic_cast<OvpFemPhysicsCommon*>(m.data()->solutionData()->physics().value("tm"));
        ASSERT_NE(tm, nullptr);
        OvGaussAccessor* et = tm->gaussAttrAc(0);
        ASSERT_NE(et, nullptr);
        const auto* e = static_cast<const OvElement*>(tm->meshGroupSet()->cell(0));
        const arma::vec expected{1e-3, 1e-3, qstrcmp(type, "TMPlaneStress") == 0 ? 0.0 : 1e-3, 0.0};
        for (int q = 0; q < 4; ++q) {
            const arma::vec v(et->valueAt(e, q, nullptr), 4);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(v(k), expected(k), 1e-15) << "point " << q << " component " << k;
        }
    }
}

// Heat conditions reach the temperature rows: with 120 K held on the left
// only and 50 W/m2 taken out through the right edge (k = 1), T(1) = 70 K.
TEST(TmMonolithic, HeatConditionsReachTheTemperatureRows)
{
    Block b;
    b.restraint = kClamped2;
    b.conditions = "BoundaryCondition{ id = 'flux', type = 'surface flux', mesh = 'm', properties = { { id = 'q' } }, "
                   "edgeValues = { { 'right', 50 } } }\n";
    b.bcIds = "'flux', ";
    QByteArray text = b.text();
    text.replace("{2, 120},{3, 120},", "");
    MonolithicModel m;
    ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, kLinear))) << m.log();
    ASSERT_TRUE(m.run()) << m.log();
    EXPECT_NEAR(m.node("T", 1)[0], 70.0, 1e-9);
    EXPECT_NEAR(m.node("T", 2)[0], 70.0, 1e-9);
}

// With femRun's diffusion test physics numbered first (its "T" = x: 0 on
// the left, a unit flux in through the right, k = 1) and solved in the same
// system, the blocks land
// on the block's own unknowns: the heated plane-strain block free in y
// still gives eps_yy = (1 + nu) / (1 - nu) alpha dT and
// sigma_xx = sigma_zz = -4000 / 3, whichever of u and Tm comes next.
// Linear solves only: the test physics has no internal vector for Newton.
TEST(TmMonolithic, BlocksFollowTheDofsWithAnotherPhysicsFirst)
{
    const QByteArray diffusion = "PhysicalMethod{ id = 'diff', typeName = 'TestDiffusion.diffusion', type = 'fem', "
                                 "mesh = 'm', k = 1, fixed = { {1, 0}, {4, 0} }, fluxes = { {2, 0.5}, {3, 0.5} } }\n";
    for (const bool temperatureFirst : {false, true}) {
        SCOPED_TRACE(temperatureFirst ? "Tm, u" : "u, Tm");
        Block b;
        b.diffusionFirst = true;
        b.temperatureFirst = temperatureFirst;
        b.restraint = kFreeInY2;
        MonolithicModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(b.text() + diffusion, "fem.solve({'diff', 'tm'}, 'ns')")))
            << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        auto* tm = dynamic_cast<OvpFemPhysicsCoupled*>(m.data()->solutionData()->physics().value("tm"));
        ASSERT_NE(tm, nullptr);
        EXPECT_EQ(tm->baseDof(0), temperatureFirst ? 2 : 1);
        EXPECT_EQ(tm->baseDof(1), temperatureFirst ? 1 : 3);
        for (int n = 0; n < 4; ++n) {
            EXPECT_NEAR(m.node("T", n)[0], n == 1 || n == 2 ? 1.0 : 0.0, 1e-12) << "node " << n;
            EXPECT_NEAR(m.node("Tm", n)[0], 120.0, 1e-9) << "node " << n;
            const arma::vec s = m.node("S", n);
            ASSERT_EQ(s.n_elem, 4u);
            for (arma::uword k = 0; k < 4; ++k)
                EXPECT_NEAR(s(k), k == 0 || k == 2 ? -4000.0 / 3.0 : 0.0, 1e-6) << "node " << n << " component " << k;
        }
        EXPECT_NEAR(m.node("u", 2)[0], 0.0, 1e-12);
        EXPECT_NEAR(m.node("u", 2)[1], 1e-3 * 5.0 / 3.0, 1e-12);
        EXPECT_NEAR(m.node("u", 3)[1], 1e-3 * 5.0 / 3.0, 1e-12);
    }
}

// Generation G = 100 in a quad8 (k = 1) held at 20 K on the left and the
// right: -k T'' = G gives T(0.5) = 20 + G / (8 k) = 32.5 on the mid-side
// nodes, exact for the quadratic cell.
TEST(TmMonolithic, GenerationReachesTheTemperatureRows)
{
    for (const char* script : {kLinear, kMonolithicNewton}) {
        SCOPED_TRACE(script == kLinear ? "linear" : "Newton");
        Block b;
        b.quad8 = true;
        b.constants += ", G = 100";
        for (int n = 1; n <= 8; ++n)
            b.restraint += "{" + QByteArray::number(n) + ", 0, 0},";
        QByteArray text = b.text();
        text.replace("{5, 120},", "").replace("{7, 120},", "").replace(", 120}", ", 20}");
        text.replace("referenceT = 20,", "referenceT = 20, enableGeneration = true,");
        MonolithicModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, script))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        for (int n : {4, 6})
            EXPECT_NEAR(m.node("T", n)[0], 32.5, 1e-9) << "node " << n;
        EXPECT_NEAR(m.node("T", 5)[0], 20.0, 1e-9);
    }
}

// A free block with no heat condition, generating G = 1000 W/m3 with
// rho cp = 1000 J/(m3.K): adiabatic, T = 20 + G t / (rho cp) at every node
// whatever the steps, and the plane-strain block expands freely by
// (1 + nu) alpha dT in x and y (sigma_zz = -E alpha dT holds it in z).
TEST(TmMonolithic, AdiabaticBlockHeatsByItsGeneration)
{
    const struct {
        const char* name;
        const char* steps;  // a Lua list of step lengths (s)
        double t;
    } cases[] = {{"one step", "{ 10 }", 10.0}, {"uneven steps", "{ 0.5, 2, 7.5 }", 10.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Block b;
        b.restraint = kFree2;
        b.constants += ", G = 1000, rho = 2, cp = 500";
        QByteArray text = b.text();
        text.replace("referenceT = 20,", "referenceT = 20, enableGeneration = true,").replace("'hot', 'fix'", "'fix'");
        const QByteArray script = QByteArray("local m = modelData:mesh('m') local T = m:nodeValueAccessor('T') "
                                             "for n = 1, m:numNodes() do T:setValue(n, 20) end "
                                             "local s = fem.initTransientSolver('tm', 'ns') local t = 0 "
                                             "for _, dt in ipairs(") +
                                  c.steps + ") do t = t + dt setCurrentTime(t) fem.transientStep(s, dt, true) end";
        MonolithicModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, script))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        const double dT = 1000.0 * c.t / 1000.0, strain = 1.25 * 1e-5 * dT;
        for (int n = 0; n < 4; ++n) {
            EXPECT_NEAR(m.node("T", n)[0], 20.0 + dT, 1e-9 * dT) << "node " << n;
            // The unit square's corners, counter-clockwise from the origin.
            const double x = n == 1 || n == 2 ? 1.0 : 0.0, y = n >= 2 ? 1.0 : 0.0;
            EXPECT_NEAR(m.node("u", n)[0], strain * x, 1e-9 * strain) << "node " << n;
            EXPECT_NEAR(m.node("u", n)[1], strain * y, 1e-9 * strain) << "node " << n;
            const arma::vec S = m.node("S", n);
            EXPECT_NEAR(S(0), 0.0, 1e-9 * 1e6 * 1e-5 * dT) << "node " << n;
            EXPECT_NEAR(S(2), -1e6 * 1e-5 * dT, 1e-9 * 1e6 * 1e-5 * dT) << "node " << n;
        }
    }
}

// A pressure of 500 kPa on the right edge of a heated free plane-stress
// quad8: sigma_xx = -p and eps = alpha dT - p / E, alpha dT + nu p / E.
TEST(TmMonolithic, PressureOnAHeatedQuad8)
{
    for (const char* script : {kLinear, kMonolithicNewton}) {
        SCOPED_TRACE(script == kLinear ? "linear" : "Newton");
        Block b;
        b.type = "TMPlaneStress";
        b.quad8 = true;
        b.restraint = "{1, 0, 0}, {2, nil, 0}, {5, nil, 0}, {4, 0, nil}, {8, 0, nil}";
        b.conditions = "BoundaryCondition{ id = 'press', type = 'pressure load', mesh = 'm', properties = { { id = "
                       "'pl' } }, edgeValues = { { 'right', 500 } } }\n";
        b.bcIds = "'press', ";
        MonolithicModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(b.text(), script))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        for (int n : {2, 5}) {
            EXPECT_NEAR(m.node("u", n)[0], 1e-3 - 5e-4, 1e-12) << "node " << n;
            EXPECT_NEAR(m.node("u", n)[1], 0.5 * (n == 2 ? 2 : 1) * (1e-3 + 1.25e-4), 1e-12) << "node " << n;
        }
        for (int n = 0; n < 8; ++n) {
            EXPECT_NEAR(m.node("S", n)[0], -500.0, 1e-6) << "node " << n;
            EXPECT_NEAR(m.node("S", n)[1], 0.0, 1e-6) << "node " << n;
            EXPECT_NEAR(m.node("T", n)[0], 120.0, 1e-9) << "node " << n;
        }
    }
}

// A heated quad8 column (ux = 0, uy = 0 at the bottom) under its weight,
// gamma = 20 kN/m3 as gravity (rhob g / 1000) or as a self weight: the
// thermal eps_yy = (1 + nu) / (1 - nu) alpha dT and the weight's
// uy(y) = -gamma (y - y^2 / 2) / M, M = E (1 - nu) / ((1 + nu) (1 - 2 nu)),
// sigma_yy = -gamma (1 - y), sigma_xx = sigma_zz = nu / (1 - nu) sigma_yy - 4000 / 3.
TEST(TmMonolithic, WeightOfAHeatedColumn)
{
    const double M = 1.2e6, gamma = 20.0;
    const struct {
        const char* attribute;
        const char* constants;
    } loads[] = {{"enabledGravity = true", ", gr = 10, rhob = 2000"}, {"enabledBodyForce = true", ", Sws = 20"}};
    for (const char* script : {kLinear, kMonolithicNewton}) {
        for (const auto& l : loads) {
            SCOPED_TRACE(std::string(l.attribute) + (script == kLinear ? ", linear" : ", Newton"));
            Block b;
            b.quad8 = true;
            b.restraint = "{1, 0, 0}, {2, 0, 0}, {5, 0, 0}, {3, 0, nil}, {4, 0, nil}, {6, 0, nil}, {7, 0, nil}, "
                          "{8, 0, nil}";
            b.constants += l.constants;
            QByteArray text = b.text();
            text.replace("referenceT = 20,", QByteArray("referenceT = 20, ") + l.attribute + ",");
            MonolithicModel m;
            ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, script))) << m.log();
            ASSERT_TRUE(m.run()) << m.log();
            for (const auto& [node, y] : {std::pair<int, double>{2, 1.0}, {5, 0.5}, {7, 0.5}, {6, 1.0}}) {
                const double uy = 1e-3 * 5.0 / 3.0 * y - gamma * (y - y * y / 2.0) / M;
                EXPECT_NEAR(m.node("u", node)[1], uy, 1e-12) << "node " << node;
            }
            for (const auto& [node, y] : {std::pair<int, double>{0, 0.0}, {7, 0.5}, {3, 1.0}}) {
                const arma::vec s = m.node("S", node);
                const double syy = -gamma * (1.0 - y);
                EXPECT_NEAR(s(1), syy, 1e-6) << "node " << node;
                EXPECT_NEAR(s(0), syy / 3.0 - 4000.0 / 3.0, 1e-6) << "node " << node;
                EXPECT_NEAR(s(2), syy / 3.0 - 4000.0 / 3.0, 1e-6) << "node " << node;
            }
        }
    }
}

// Bad input is refused, and so is a switch the mechanical sub-physics
// would read as well.
TEST(TmMonolithic, RefusedInput)
{
    const struct {
        const char* from;
        const char* to;
        const char* text;
    } cases[] = {
        // Gravity without the bulk density it weighs: the solid's check.
        {"referenceT = 20,", "referenceT = 20, enabledGravity = true,",
         "Error loading Bulk density that is required by gravity force"},
        // Not a type of the plugin (the solid's name).
        {"TmCoupledFemPhysics.TMPlaneStrain", "TmCoupledFemPhysics.3D", "3D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        Block b;
        b.restraint = kClamped2;
        b.constants += ", gr = 9.81";
        QByteArray text = b.text();
        text.replace(c.from, c.to);
        MonolithicModel m;
        EXPECT_FALSE(m.loadModel(OvModelHarness::withScript(text, kLinear)) && m.run());
        EXPECT_TRUE(m.logged(c.text)) << m.log();
    }
}

// Every material name of the registry is created and loads, linked to
// the mechanical material it wraps.
TEST(TmMonolithic, EveryRegisteredMaterialLoads)
{
    const QByteArray creep = ", R = 8.314, T = 300, XKo = 1, Xm = 1, Xc = 0, alphaH = 2, betaH = 0, deltaMin = 0.5";
    const QByteArray dm = ", QT = 0, R = 8.314, DEDT = 1e-8, So = 1000, To = 300, AN1 = 3, AN2 = 5, T = 300";
    const struct {
        const char* name;
        QByteArray constants;
    } cases[] = {
        {"elastic", ""},
        {"druckerPrager", ", Coh = 10, Phi = 0.5, Psi = 0.2"},
        {"modifiedMohrCoulomb", ", Coh = 10, Phi = 0.5, Psi = 0.2"},
        {"PLCreep", ", Af = 2e-12, An = 2, Am = -0.5, Ak = 1, T = 300"},
        {"DMCreep", dm},
        {"EDMTCreep", dm + ", XKo = 1, Xm = 1, Xc = 0, alphaH = 2, betaH = 0, deltaMin = 0.5"},
        {"MDCreep", creep + ", A1 = 10, n1 = 3, A2 = 0, n2 = 1, Q1 = 0, Q2 = 0, So = 2000, B1 = 0, B2 = 0, Xq = 1"},
        {"isotropicDamage", ", DAMCRT = 0, DAMLAW = 4, R0 = 1e-4, Gf = 0.1"},
        {"isotropicTMDamage", ", DAMCRT = 0, DAMLAW = 1, R0 = 1, A = 0, B = 0, Td0 = 50, TDLaw = 1"},
        {"WDTCreep", ", A = 1e3, B = 1e9, C1 = 1e12, C2 = 1e-22, N = 3, F = 1e6, R = 1, M = 2, Tref = 300, T = 300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Block b;
        b.restraint = kClamped2;
        b.constants += c.constants;
        QByteArray text = b.text();
        text.replace("materials = 'elastic'", "materials = '" + QByteArray(c.name) + "'");
        MonolithicModel m;
        EXPECT_TRUE(m.loadModel(OvModelHarness::withScript(text, kLinear))) << m.log();
    }
}

// The thermal damage of "isotropicTMDamage" on a clamped plane-strain block
// heated by dT from 20 K: sigma = (1 - d_T)(1 - d_m) D0 eps, eps = -alpha dT m,
// D0 m = E / (1 - 2 nu) m, so every normal stress is -2000 (dT / 100) f.
// Law 1: d_T = 1 - exp(-0.002 (theta - Td0)); law 0, the remaining
// stiffness ratio (1.296 - 9.92e-4 theta) 312.5 / (theta + 14.5) taken
// from 1. Above theta = 1306 that ratio turns negative: d_T is held at
// 1 - 1e-10 and the stress all but vanishes (unheld, +574 at 1400: a
// negative stiffness). With R0 = 1 no mechanical damage; with R0 = 1e-3,
// law 1 (A = 0) of the energy criterion, kappa = alpha dT sqrt(3 / (1 - 2 nu))
// and d_m = 1 - R0 / kappa.
const char* const kDamage = "DAMCRT = 0, DAMLAW = 1, A = 0, B = 0";

// A solved "isotropicTMDamage" block's material at its cell and the
// mechanical sub-physics' point, at Gauss point 0.
struct DamagePoint {
    OvpMechanicalPhysics* mech = nullptr;
    const OvElement* e = nullptr;
    const OvpMaterialIsotropicTMDamage* material = nullptr;
    OvpMechanicPoint* mp = nullptr;
};

void solvedDamagePoint(const Block& b, MonolithicModel& m, DamagePoint& p)
{
    QByteArray text = b.text();
    text.replace("materials = 'elastic'", "materials = 'isotropicTMDamage'");
    ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, kLinear))) << m.log();
    ASSERT_TRUE(m.run()) << m.log();
    auto* tm = dynamic_cast<OvpFemPhysicsCoupled*>(m.data()->solutionData()->physics().value("tm"));
    ASSERT_NE(tm, nullptr);
    p.mech = dynamic_cast<OvpMechanicalPhysics*>(tm->auxPhysics().value(0));
    ASSERT_NE(p.mech, nullptr);
    p.e = static_cast<const OvElement*>(tm->meshGroupSet()->cell(0));
    p.material = dynamic_cast<const OvpMaterialIsotropicTMDamage*>(tm->material(p.e));
    ASSERT_NE(p.material, nullptr);
    p.mp = p.mech->mechanicPoint();
    p.mp->ip = 0;
}

TEST(TmMonolithic, ThermalDamageOfAClampedBlock)
{
    const struct {
        const char* name;
        double dT;
        QByteArray constants;
        double dT_damage, dm;
    } cases[] = {
        {"law 1, theta - Td0 = 100", 150, "Td0 = 50, TDLaw = 1, R0 = 1", 0.181269246922018, 0},
        {"law 1 below the threshold", 40, "Td0 = 50, TDLaw = 1, R0 = 1", 0, 0},
        {"law 0 at 300", 300, "Td0 = 0, TDLaw = 0, R0 = 1", 0.0079491255961844, 0},
        {"law 0 at 500", 500, "Td0 = 0, TDLaw = 0, R0 = 1", 0.514091350826045, 0},
        {"law 0 at 1000", 1000, "Td0 = 0, TDLaw = 0, R0 = 1", 0.906357811729916, 0},
        {"law 0 below 298.09", 200, "Td0 = 0, TDLaw = 0, R0 = 1", 0, 0},
        {"law 0 beyond a remaining ratio of 0", 1400, "Td0 = 0, TDLaw = 0, R0 = 1", 0.9999999999, 0},
        {"law 1 and mechanical damage", 150, "Td0 = 50, TDLaw = 1, R0 = 1e-3", 0.181269246922018,
         1.0 - 1e-3 / (1.5e-3 * std::sqrt(6.0))},
    };
    for (const char* script : {kLinear, kMonolithicNewton}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (script == kLinear ? ", linear" : ", Newton"));
            Block b;
            b.restraint = kClamped2;
            b.constants += ", " + QByteArray(kDamage) + ", " + c.constants;
            QByteArray text = b.text();
            text.replace("materials = 'elastic'", "materials = 'isotropicTMDamage'");
            text.replace(", 120}", ", " + number(20 + c.dT) + "}");
            MonolithicModel m;
            ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, script))) << m.log();
            ASSERT_TRUE(m.run()) << m.log();
            const double expected = -2000.0 * c.dT / 100.0 * (1.0 - c.dT_damage) * (1.0 - c.dm);
            for (int n = 0; n < 4; ++n) {
                const arma::vec s = m.node("S", n);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(s(k), expected, 1e-6 * std::abs(expected)) << "node " << n << " component " << k;
                EXPECT_NEAR(s(3), 0.0, 1e-6);
            }
        }
    }
}

// The laws themselves, d_T and its derivative in theta, where a model's
// history cannot take them: law 1 below its threshold (a theta restored from
// a dump) is undamaged, not d_T = 1 - exp(0.02) < 0, which would stiffen the
// block as it heats; law 0 beyond 1306 is held below 1 with no slope.
TEST(TmMonolithic, ThermalDamageLawsAreHeldWithinTheirRange)
{
    const struct {
        const char* name;
        const char* constants;
        double theta, damage, slope;
    } cases[] = {
        {"law 1, 10 K below Td0", "Td0 = 50, TDLaw = 1", 40, 0, 0},
        // 1 - exp(-0.2) and 0.002 exp(-0.2).
        {"law 1, 100 K above Td0", "Td0 = 50, TDLaw = 1", 150, 0.181269246922018, 0.00163746150615596},
        // 1 - a b and 9.92e-4 b + a b / (theta + 14.5), a = 0.8, b = 312.5 / 514.5.
        {"law 0 at 500", "Td0 = 0, TDLaw = 0", 500, 0.514091350826045, 0.00154695558634394},
        {"law 0 at 1400", "Td0 = 0, TDLaw = 0", 1400, 0.9999999999, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Block b;
        b.restraint = kClamped2;
        b.constants += ", " + QByteArray(kDamage) + ", R0 = 1, " + c.constants;
        MonolithicModel m;
        DamagePoint p;
        ASSERT_NO_FATAL_FAILURE(solvedDamagePoint(b, m, p));
        double damage = -1.0, slope = -1.0;
        ASSERT_TRUE(p.material->thermalDamageLaw(p.e, nullptr, p.mp, damage, c.theta, slope));
        if (c.slope == 0.0) {
            // The held values as the law writes them.
            EXPECT_EQ(damage, c.damage);
            EXPECT_EQ(slope, 0.0);
        } else {
            EXPECT_NEAR(damage, c.damage, 1e-12 * c.damage);
            EXPECT_NEAR(slope, c.slope, 1e-12 * c.slope);
        }
    }
}

// Heated to 170 K, cooled to 120 K, warmed to 145 K: theta stays 150 from
// the first step, so the end holds d_T of 150 K (law 1, Td0 = 50) and
// sigma = -2500 (1 - d_T). Dumped after the second step and restored in a
// fresh run, the last step ends there too: the thermal damage and its
// history are in the dump (without them theta would restart at Td0 and
// the stress at the old step's unscaled one).
QByteArray heatingSteps(const char* mode, const QString& file)
{
    const QByteArray m(mode);
    return "local s = fem.init('tm', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',"
           " iterationsStrategy = 'load control', loadPredictorIncrement = 1.0, loadMaxIncrement = 0.0,"
           " tolerance = 1e-11 })\n"
           "local function dump(mode)\n"
           "  local d = StateDump{ mode = mode, file = '" + file.toUtf8() +
           "', saveAndRestore = mode == 'file' or nil }\n"
           "  d:addGroupItem(modelData:mesh('m'))\n"
           "  d:addGroupItem(s)\n"
           "  return d\n"
           "end\n"
           "local first = 1\n"
           "if '" + m + "' == 'restore' or '" + m + "' == 'peek' then\n"
           "  local d = dump('restore')\n"
           "  if not (d:init() and d:load()) then error('no state restored') end\n"
           "  first = 3\n"
           "  if '" + m + "' == 'peek' then return end\n"
           "end\n"
           "local bc = modelData:boundaryCondition('hot')\n"
           "local ac = bc:propertyAccessor('T')\n"
           "local temperatures = { 170, 120, 145 }\n"
           "for step = first, 3 do\n"
           "  for line = 1, 4 do ac:setValue(line, temperatures[step]); bc:reloadNodeBoundaryData(line) end\n"
           "  fem.update(s, 'fixedBcsChanged')\n"
           "  local _, converged = fem.step(s, step)\n"
           "  if not converged then error('step ' .. step .. ' did not converge') end\n"
           "  if '" + m + "' == 'save' and step == 2 then\n"
           "    local d = dump('file')\n"
           "    if not (d:init() and d:save()) then error('no state saved') end\n"
           "    d:flush()\n"
           "    break\n"
           "  end\n"
           "end\n"
           "fem.release(s)\n";
}

TEST(TmMonolithic, ARestoredDamageRunEndsAsTheUninterruptedOne)
{
    Block b;
    b.restraint = kClamped2;
    b.constants += ", " + QByteArray(kDamage) + ", Td0 = 50, TDLaw = 1, R0 = 1";
    QByteArray text = b.text();
    text.replace("materials = 'elastic'", "materials = 'isotropicTMDamage'");
    const double expected = -2500.0 * std::exp(-0.2);
    QTemporaryDir dir;
    const QString file = dir.filePath("tm.dmp");
    arma::vec whole;
    {
        MonolithicModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, heatingSteps("", "")))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        whole = m.node("S", 2);
        EXPECT_NEAR(whole(0), expected, 1e-6);
    }
    // The previous temperature change (dT of the second step) comes back
    // with the dump, as the materials read it through the point.
    auto previousChange = [](MonolithicModel& m) {
        auto* tm = dynamic_cast<OvpFemPhysicsCommon*>(m.data()->solutionData()->physics().value("tm"));
        return tm->gaussAttrAc(2)->scalarValueAt(static_cast<const OvElement*>(tm->meshGroupSet()->cell(0)), 0,
                                                 nullptr);
    };
    {
        MonolithicModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, heatingSteps("save", file)))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        EXPECT_NEAR(previousChange(m), 100.0, 1e-9);
    }
    {
        MonolithicModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, heatingSteps("peek", file)))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        EXPECT_NEAR(previousChange(m), 100.0, 1e-9);
    }
    MonolithicModel m;
    ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, heatingSteps("restore", file)))) << m.log();
    ASSERT_TRUE(m.run()) << m.log();
    const arma::vec restored = m.node("S", 2);
    EXPECT_NEAR(m.node("T", 2)[0], 145.0, 1e-9);
    for (arma::uword k = 0; k < whole.n_elem; ++k)
        EXPECT_NEAR(restored(k), whole(k), 1e-9) << "component " << k;
}

// Bad "isotropicTMDamage" data is refused at load.
TEST(TmMonolithic, RefusedDamageInput)
{
    const struct {
        const char* constants;
        const char* text;
    } cases[] = {
        {"Td0 = 50, TDLaw = 2, R0 = 1", "MaterialIsotropicTMDamage: Invalid Thermal damage law"},
        {"Td0 = 0/0, TDLaw = 1, R0 = 1", "TmCoupledFemPhysics: Property 'Td0' of 'isotropicTMDamage' is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.constants);
        Block b;
        b.restraint = kClamped2;
        b.constants += ", " + QByteArray(kDamage) + ", " + c.constants;
        QByteArray text = b.text();
        text.replace("materials = 'elastic'", "materials = 'isotropicTMDamage'");
        MonolithicModel m;
        EXPECT_FALSE(m.loadModel(OvModelHarness::withScript(text, kLinear)) && m.run());
        EXPECT_TRUE(m.logged(c.text)) << m.log();
    }
}

// Bad data of the mechanical material a coupled one wraps is refused at
// load, naming it.
TEST(TmMonolithic, RefusedSubMaterialData)
{
    const QByteArray kElastic = "E = 1e6, nu = 0.25, h = 1, k = 1, alpha = 1e-5";
    const QByteArray kDamage0 = "DAMCRT = 0, A = 0, B = 0, Td0 = 50, TDLaw = 1";
    const struct {
        const char* name;
        const char* material;
        QByteArray constants;
        const char* text;
    } cases[] = {
        {"elastic without E", "elastic", "nu = 0.25, h = 1, k = 1, alpha = 1e-5",
         "elastic: Error Young modulus property data. Missing value"},
        // The wrapped "isotropicDamage": its law and its threshold.
        {"damage law", "isotropicTMDamage", kElastic + ", " + kDamage0 + ", DAMLAW = 9, R0 = 1",
         "MaterialIsotropicDamage: Invalid Damage law"},
        {"damage without R0", "isotropicTMDamage", kElastic + ", " + kDamage0 + ", DAMLAW = 1",
         "Missing required property: 'Damage threshold' (R0)"},
        // Names are case-sensitive: no mechanical material to link.
        {"unknown name", "Elastic", kElastic, "SolidFemPhysics: Material type 'Elastic' could not be translated."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Block b;
        b.restraint = kClamped2;
        b.constants = c.constants;
        QByteArray text = b.text();
        text.replace("materials = 'elastic'", "materials = '" + QByteArray(c.material) + "'");
        MonolithicModel m;
        EXPECT_FALSE(m.loadModel(OvModelHarness::withScript(text, kLinear)) && m.run());
        EXPECT_TRUE(m.logged(c.text)) << m.log();
    }
}

// The tangent of "isotropicTMDamage" against central differences of its
// stress over the strain at a fixed temperature change (dT = 150, Td0 = 50:
// d_T = 0.181269): loading (the energy norm above R0) and unloading (a
// larger stored internal variable), plane strain and plane stress, whose zz
// entry is the unit one. A residual stress at the point shifts the stress,
// not its derivative: the tangent's correction takes D0 eps, without it.
TEST(TmMonolithic, DamageTangentMatchesCentralDifferences)
{
    using P = OvpMechanicPoint;
    for (const char* type : {"TMPlaneStrain", "TMPlaneStress"}) {
        for (const int variant : {0, 1, 2}) {
            const bool unloading = variant == 1, residual = variant == 2;
            SCOPED_TRACE(std::string(type) + (unloading ? " unloading" : residual ? " residual stress" : " loading"));
            Block b;
            b.type = type;
            b.restraint = kClamped2;
            b.constants += ", " + QByteArray(kDamage) + ", Td0 = 50, TDLaw = 1, R0 = 1e-3";
            MonolithicModel m;
            DamagePoint p;
            ASSERT_NO_FATAL_FAILURE(solvedDamagePoint(b, m, p));
            OvpMechanicalPhysics* mech = p.mech;
            const OvElement* e = p.e;
            const OvpMaterialIsotropicTMDamage* material = p.material;
            OvpMechanicPoint* mp = p.mp;
            const unsigned int mask = mech->stress_state();
            const bool ps = mech->isPlaneStress();
            const arma::vec times = mech->timeSim();
            if (unloading) {
                const double r = 1.0;
                ASSERT_TRUE(dynamic_cast<const OvpMaterialIsotropicDamage*>(material->mechanical())
                                ->gaussAttrAc(OvpMaterialIsotropicDamage::OldInternalVariable)
                                ->setValue(e, 0, &r));
            }
            const arma::vec eps0{2e-3, -5e-4, ps ? 0.0 : 3e-4, 1e-3};
            OvGaussAccessor* strain = mp->savedAc(P::newStrain);
            if (residual) {
                arma::vec sr(std::max<arma::uword>(arma::uword(mp->savedAc(P::residualStress)->info()->size()), 4),
                             arma::fill::zeros);
                sr.head(4) = arma::vec{500.0, -300.0, ps ? 0.0 : 100.0, 200.0};
                ASSERT_TRUE(mp->savedAc(P::residualStress)->setValue(e, 0, sr.memptr()));
            }
            auto stress = [&](const arma::vec& eps, arma::mat& D) {
                arma::vec stored(std::max<arma::uword>(arma::uword(strain->info()->size()), 4), arma::fill::zeros);
                stored.head(4) = eps;
                EXPECT_TRUE(strain->setValue(e, 0, stored.memptr()));
                EXPECT_TRUE(material->thermoMechanicalConstitutiveModel(e, D, mp, nullptr, times, 150.0, mask, ps));
                return arma::vec(mp->savedAc(P::newStress)->valueAt(e, 0, nullptr), 4);
            };
            arma::mat D(4, 4), scratch(4, 4);
            stress(eps0, D);
            const double h = 1e-9, tolerance = 1e-6 * arma::abs(D).max();
            for (int j = 0; j < 4; ++j) {
                arma::vec up = eps0, down = eps0;
                up(j) += h;
                down(j) -= h;
                const arma::vec column = (stress(up, scratch) - stress(down, scratch)) / (2.0 * h);
                for (int i = 0; i < 4; ++i) {
                    if (!(ps && i == 2 && j == 2)) {
                        EXPECT_NEAR(D(i, j), column(i), tolerance) << "entry " << i << ", " << j;
                    }
                }
            }
            if (ps) {
                EXPECT_EQ(D(2, 2), 1.0);
            }
            // Unloading keeps the elastic stiffness's form: nu / (1 - nu), or nu
            // in plane stress, off the diagonal.
            if (unloading) {
                EXPECT_NEAR(D(0, 1) / D(0, 0), ps ? 0.25 : 1.0 / 3.0, 1e-12);
            }
        }
    }
}

// A damaging TM block stepped by the second solver beside a heat physics
// on the same mesh (field T, held 0 on the left and 1 on the right),
// stepped by a solver of its own: the block heated from 20 K to 30, 40 and
// 35 K, the heat physics stepped between. One run takes a step of the block
// with its right side at 520 K between, which damages it and does not
// converge in the iterations allowed, so it is taken back, and a step of the heat solver
// follows before the block's is taken again: its acceptance must leave the
// block's history (the mechanical sub-physics' stresses and damage among
// it, which the coupled physics claims) where the block's own solver put
// it, so that both runs end with the same histories.
TEST(TmMonolithic, HistoryBesideAnotherSolverOutlivesARejectedStep)
{
    const QByteArray heat =
        "BoundaryCondition{ id = 'ends', type = 'node temperature', mesh = 'm', properties = { { id = 'T', "
        "unit = 'K' } }, nodeValues = { {1, 0}, {2, 1}, {3, 1}, {4, 0} } }\n"
        "PhysicalMethod{ id = 'diff', typeName = 'HeatFemPhysics.heat', type = 'fem', mesh = 'm', "
        "boundaryConditions = { 'ends' } }\n";
    const QByteArray solvers =
        "local options = { incrementsStrategy = 'load control', iterationsStrategy = 'load control', "
        "loadPredictorIncrement = 0.5, loadMaxIncrement = 0.5, loadMax = 10, tolerance = 1e-10 } "
        // The block's steps take one iteration at most; a damaging one more.
        "local tm = fem.solverInit('tm', 'ns', { incrementsStrategy = 'load control', iterationsStrategy = "
        "'load control', loadPredictorIncrement = 1, loadMaxIncrement = 0, iterationsMax = 2, attemptsMax = 1, "
        "tolerance = 1e-10, resultAttributePrefix = 'femTm' }) "
        "local diff = fem.solverInit('diff', 'ns', options) "
        "local hot = modelData:boundaryCondition('hot'):propertyAccessor('T') "
        "local function heat(T, right) for row = 1, 4 do hot:setValue(row, (row == 2 or row == 3) and right or T) end "
        "fem.update(tm) end "
        "local function block(n, T) heat(T, T) fem.solverStep(tm, n) end ";
    const QByteArray uninterrupted =
        "block(1, 30) fem.solverStep(diff, 1) fem.solverStep(diff, 2) block(2, 40) block(3, 35) "
        "fem.solverStep(diff, 3)";
    const QByteArray interrupted =
        "block(1, 30) fem.solverStep(diff, 1) "
        "heat(30, 520) assert(not pcall(fem.solverStep, tm, 2), 'the hot step converged') "
        "fem.solverStep(diff, 2) block(2, 40) block(3, 35) fem.solverStep(diff, 3)";
    Block b;
    b.diffusionFirst = true;
    b.restraint = kFreeInY2;
    // Mechanical damage from kappa = 1e-3 (past some 40 K of heating); none
    // of the temperature.
    b.constants += ", " + QByteArray(kDamage) + ", Td0 = 2000, TDLaw = 1, R0 = 1e-3";
    QByteArray text = b.text() + heat;
    text.replace("materials = 'elastic'", "materials = 'isotropicTMDamage'");
    // Per Gauss value with history, its states 0 and 1 at every point;
    // then the heat physics' field.
    std::vector<std::vector<double>> runs[2];
    QStringList history;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "uninterrupted" : "interrupted");
        MonolithicModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, solvers + (run == 0 ? uninterrupted : interrupted))))
            << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        auto* tm = dynamic_cast<OvpFemPhysicsCoupled*>(m.data()->solutionData()->physics().value("tm"));
        ASSERT_NE(tm, nullptr);
        // The mechanical sub-physics' history is the coupled physics' too.
        for (const OvpFemPhysicsCommon* aux : tm->auxPhysics())
            for (const QString& id : aux->historyValues())
                EXPECT_TRUE(tm->historyValues().contains(id)) << id.toStdString();
        EXPECT_TRUE(tm->historyValues().contains(QStringLiteral("S")));
        auto* mesh = dynamic_cast<OvElementMesh*>(m.mesh("m"));
        const OvCell* cell = mesh->cell(0);
        history.clear();
        for (const QString& id : mesh->gaussAttributeIds()) {
            if (mesh->gaussAttributeInfo(id)->history() < 0)
                continue;
            history << id;
            for (int state : {0, 1}) {
                std::unique_ptr<OvGaussAccessor> a(
                    mesh->gaussAttributeAccessor(id, state, false, Unit(), mesh->logger()));
                ASSERT_NE(a, nullptr) << id.toStdString();
                std::vector<double> values;
                for (int ip = 0; ip < a->numPoints(cell); ++ip) {
                    const double* v = a->valueAt(cell, ip, nullptr);
                    values.insert(values.end(), v, v + a->accessor()->valueSize());
                }
                runs[run].push_back(values);
            }
        }
        std::vector<double> T;
        for (int n = 0; n < 4; ++n)
            T.push_back(m.node("T", n)[0]);
        runs[run].push_back(T);
    }
    ASSERT_TRUE(history.contains(QStringLiteral("S"))) << history.join(' ').toStdString();
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t k = 0; k < runs[0].size(); ++k) {
        ASSERT_EQ(runs[0][k].size(), runs[1][k].size()) << k;
        for (size_t i = 0; i < runs[0][k].size(); ++i)
            EXPECT_NEAR(runs[1][k][i], runs[0][k][i], 1e-9 * (1.0 + std::abs(runs[0][k][i])))
                << (k / 2 < size_t(history.size()) ? history[int(k / 2)].toStdString() + " state " + std::to_string(k % 2)
                                                    : std::string("T"))
                << " entry " << i;
    }
}

}  // namespace
