// The monolithic TM physics as model files meet it: one block heated from
// the reference temperature 20 K to 120 K (E = 1e6 kPa, nu = 0.25,
// alpha = 1e-5), displacements and temperature solved together, against
// the closed forms of a heated elastic block; linear solves and Newton.

#include "mesh/OvElementMesh.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "testsupport/OvModelHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include "OrvaTestPaths.h"

namespace {

QByteArray number(double v) { return QByteArray::number(v, 'g', 17); }

struct Block {
    QByteArray type = "TMPlaneStrain";
    int dim = 2;
    double r0 = 0.0;  // the inner radius of an axisymmetric block
    bool temperatureFirst = false;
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
        const QByteArray T = "StateVar{ id = 'T', unit = 'K' }\n";
        const QByteArray components = dim == 2 ? "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }"
                                               : "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, "
                                                 "{ id = 'uz', defVal = 1e20 }";
        return "Simulation{ name = 'tm', options = { maxThreads = 0 } }\n" + (temperatureFirst ? T + u : u + T) +
               "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {" + properties +
               "}, values = {{ id = 'one', " + constants +
               " }} }\n"
               "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = " + QByteArray::number(dim) +
               ", coordinateUnit = 'm', stateVars = " + (temperatureFirst ? "{ 'T', 'u' }" : "{ 'u', 'T' }") +
               ", cellProperties = { 'mat' }, nodeData = {" + nodes + "}, cellData = {{ cellType = '" +
               (quad8 ? "quad8" : dim == 2 ? "quad4" : "hex8") + "', cellGroup = 'all', mat = 1, cellList = { {" + cell +
               "} } }}, boundaryEdgeData = { { id = 'right', cellList = { { 1, 2 } } } } }\n"
               "BoundaryCondition{ id = 'hot', type = 'node temperature', mesh = 'm', properties = { { id = 'T' } }, "
               "nodeValues = { " + temperatures + " } }\n"
               "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = { " +
               components + " }, nodeValues = { " + restraint + " } }\n" + conditions +
               "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
               "PhysicalMethod{ id = 'tm', typeName = 'TmCoupledFemPhysics." + type +
               "', type = 'fem', mesh = 'm', materials = 'elastic', stressMode = 'node', referenceT = 20, "
               "boundaryConditions = { " + bcIds + "'hot', 'fix' } }\n";
    }
};

class Model : public OvModelHarness
{
public:
    Model() : OvModelHarness(ORVA_PLUGIN_DIR) {}
    arma::vec node(const char* id, int n) const
    {
        auto* m = dynamic_cast<OvElementMesh*>(mesh("m"));
        std::unique_ptr<OvValueAccessor> acc(m->nodeValueAccessor(id, Unit(), m->logger()));
        return arma::vec(acc->value(n), acc->info()->size());
    }
};

const char* const kLinear = "fem.solve('tm', 'ns')";
const char* const kNewton = "local s = fem.solverInit('tm', 'ns', {incrementsStrategy = 'load control', "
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
    for (const char* script : {kLinear, kNewton}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (script == kLinear ? ", linear" : ", Newton"));
            Block b;
            b.type = c.type;
            b.dim = c.dim;
            b.r0 = c.r0;
            b.temperatureFirst = c.temperatureFirst;
            b.restraint = c.restraint;
            Model m;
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
    Model m;
    ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, kLinear))) << m.log();
    ASSERT_TRUE(m.run()) << m.log();
    EXPECT_NEAR(m.node("T", 1)[0], 70.0, 1e-9);
    EXPECT_NEAR(m.node("T", 2)[0], 70.0, 1e-9);
}

// A pressure of 500 kPa on the right edge of a heated free plane-stress
// quad8: sigma_xx = -p and eps = alpha dT - p / E, alpha dT + nu p / E.
TEST(TmMonolithic, PressureOnAHeatedQuad8)
{
    for (const char* script : {kLinear, kNewton}) {
        SCOPED_TRACE(script == kLinear ? "linear" : "Newton");
        Block b;
        b.type = "TMPlaneStress";
        b.quad8 = true;
        b.restraint = "{1, 0, 0}, {2, nil, 0}, {5, nil, 0}, {4, 0, nil}, {8, 0, nil}";
        b.conditions = "BoundaryCondition{ id = 'press', type = 'pressure load', mesh = 'm', properties = { { id = "
                       "'pl' } }, edgeValues = { { 'right', 500 } } }\n";
        b.bcIds = "'press', ";
        Model m;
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
    for (const char* script : {kLinear, kNewton}) {
        for (const auto& l : loads) {
            SCOPED_TRACE(std::string(l.attribute) + (script == kLinear ? ", linear" : ", Newton"));
            Block b;
            b.quad8 = true;
            b.restraint = "{1, 0, 0}, {2, 0, 0}, {5, 0, 0}, {3, 0, nil}, {4, 0, nil}, {6, 0, nil}, {7, 0, nil}, "
                          "{8, 0, nil}";
            b.constants += l.constants;
            QByteArray text = b.text();
            text.replace("referenceT = 20,", QByteArray("referenceT = 20, ") + l.attribute + ",");
            Model m;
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
        {"referenceT = 20,", "referenceT = 20, isoParametric = false,",
         "TmCoupledFemPhysics: \"isoParametric\" false is not supported by this physics."},
        // A registered name whose coupled class this build lacks.
        {"materials = 'elastic'", "materials = 'isotropicTMDamage'",
         "TmCoupledFemPhysics: material type 'isotropicTMDamage' is not available in this build."},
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
        Model m;
        EXPECT_FALSE(m.loadModel(OvModelHarness::withScript(text, kLinear)) && m.run());
        EXPECT_TRUE(m.logged(c.text)) << m.log();
    }
}

}  // namespace
