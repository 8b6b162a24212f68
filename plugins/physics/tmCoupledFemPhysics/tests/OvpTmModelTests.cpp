// The one-way thermal-strain coupling as model files meet it: a heat, a
// solid and the coupling physics solved together on one unit square, its
// temperature held 100 K above the reference, against the closed forms of
// a heated elastic block (E = 1e6 kPa, nu = 0.25, alpha = 1e-5).

#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "mesh/OvElementMesh.h"
#include "testsupport/OvModelHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include "OrvaTestPaths.h"

namespace {

// Nodes 1 (0, 0), 2 (1, 0), 3 (1, 1), 4 (0, 1). restraint: node
// displacement values ({node, ux, uy}, nil for a free component).
QByteArray model(const QByteArray& type, const QByteArray& restraint, const QByteArray& tmKeys = "",
                 const QByteArray& stressMode = "node")
{
    return "Simulation{ name = 'tm', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'T', unit = 'K' }\n"
           "StateVar{ id = 'u', unit = 'm', dim = 2 }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'E', unit = 'kPa' }, "
           "{ id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'k' }, { id = 'alpha' } }, values = {{ id = 'one', "
           "E = 1e6, nu = 0.25, h = 1, k = 1, alpha = 1e-5 }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', "
           "stateVars = { 'T', 'u' }, cellProperties = { 'mat' }, nodeData = { {0, 0}, {1, 0}, {1, 1}, {0, 1} }, "
           "cellData = {{ cellType = 'quad4', cellGroup = 'all', mat = 1, cellList = { {1, 2, 3, 4} } }} }\n"
           "BoundaryCondition{ id = 'hot', type = 'node temperature', mesh = 'm', properties = { { id = 'T', "
           "unit = 'K' } }, nodeValues = { {1, 100}, {2, 100}, {3, 100}, {4, 100} } }\n"
           "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = { { id = 'ux', "
           "unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 } }, nodeValues = { " +
           restraint +
           " } }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'heat', typeName = 'HeatFemPhysics.heat', type = 'fem', mesh = 'm', "
           "boundaryConditions = { 'hot' } }\n"
           "PhysicalMethod{ id = 'solid', typeName = 'SolidFemPhysics." + type +
           "', type = 'fem', mesh = 'm', materials = 'elastic', stressMode = '" + stressMode +
           "', boundaryConditions = { 'fix' } }\n"
           "PhysicalMethod{ id = 'tm', typeName = 'TmCoupledFemPhysics." + type +
           "', type = 'fem', mesh = 'm', materials = 'elastic', stressMode = '" + stressMode + "', referenceT = 0" + tmKeys +
           " }\n";
}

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

const char* const kSolve = "fem.solve({'heat', 'solid', 'tm'}, 'ns')";
const char* const kNewton = "local s = fem.solverInit({'heat', 'solid', 'tm'}, 'ns', {incrementsStrategy = "
                            "'load control', iterationsStrategy = 'load control', loadPredictorIncrement = 1}) "
                            "local v = fem.solverStep(s, 1) assert(v == 1)";
const QByteArray kClamped = "{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}";
// ux = 0 on the left, uy = 0 at the bottom.
const QByteArray kFree = "{1, 0, 0}, {2, nil, 0}, {4, 0, nil}";
// ux = 0 everywhere, uy = 0 at the bottom.
const QByteArray kFreeInY = "{1, 0, 0}, {2, 0, 0}, {3, 0, nil}, {4, 0, nil}";

TEST(TmModel, ThermalStressesOfAHeatedBlock)
{
    const double third = -4000.0 / 3.0;
    const struct {
        const char* type;
        QByteArray restraint;
        arma::vec stress;  // xx, yy, zz, xy
        double uxRight, uyTop;
    } cases[] = {
        // Plane strain clamped: -E alpha dT / (1 - 2 nu) in every normal
        // component (a factor 1 + nu would give -2500).
        {"PlaneStrain", kClamped, {-2000, -2000, -2000, 0}, 0.0, 0.0},
        // Plane strain free in y: eps_yy = (3 lambda + 2 mu) / (lambda + 2 mu) alpha dT.
        {"PlaneStrain", kFreeInY, {third, 0, third, 0}, 0.0, 1e-3 * 5.0 / 3.0},
        // Plane stress clamped: -E alpha dT / (1 - nu) in-plane, no zz stress.
        {"PlaneStress", kClamped, {third, third, 0, 0}, 0.0, 0.0},
        // Plane stress free: eps = alpha dT, no stress.
        {"PlaneStress", kFree, {0, 0, 0, 0}, 1e-3, 1e-3},
    };
    for (const char* script : {kSolve, kNewton}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.type) + " " + c.restraint.toStdString() +
                         (script == kSolve ? " linear" : " Newton"));
            Model m;
            ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(model(c.type, c.restraint), script))) << m.log();
            ASSERT_TRUE(m.run()) << m.log();
            EXPECT_NEAR(m.node("u", 2)[0], c.uxRight, 1e-12);
            EXPECT_NEAR(m.node("u", 2)[1], c.uyTop, 1e-12);
            for (int n = 0; n < 4; ++n) {
                const arma::vec s = m.node("S", n);
                ASSERT_EQ(s.n_elem, 4u);
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(s(k), c.stress(k), 1e-6) << "node " << n << " component " << k;
            }
        }
    }
}

// A block clamped in x and on rollers at the bottom, heated by 100 K from a
// reference temperature: sigma_xx = -E alpha dT / (1 - nu) whatever T0 is,
// and the supports carry it, -sigma_xx / 2 at each left node and
// sigma_xx / 2 at each right one, nothing across.
TEST(TmModel, ReactionsUnderAReferenceTemperature)
{
    const double sxx = -4000.0 / 3.0;
    for (const char* script : {kSolve, kNewton})
        for (const double T0 : {0.0, 20.0, 300.0}) {
            SCOPED_TRACE(std::string(script == kSolve ? "linear" : "Newton") + ", T0 = " + std::to_string(T0));
            QByteArray text = model("PlaneStrain", kFreeInY, ", referenceT = " + QByteArray::number(T0));
            text.replace("referenceT = 0, referenceT", "referenceT");
            text.replace(", 100}", ", " + QByteArray::number(T0 + 100) + "}");
            text.replace("boundaryConditions = { 'fix' }", "boundaryConditions = { 'fix' }, reactionForceMode = 'node'");
            Model m;
            ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, script))) << m.log();
            ASSERT_TRUE(m.run()) << m.log();
            for (int n = 0; n < 4; ++n) {
                EXPECT_NEAR(m.node("S", n)(0), sxx, 1e-6) << "node " << n;
                const arma::vec r = m.node("Rf", n);
                const bool right = n == 1 || n == 2;
                EXPECT_NEAR(r(0), right ? sxx / 2 : -sxx / 2, 1e-6) << "node " << n;
                EXPECT_NEAR(r(1), 0.0, 1e-6) << "node " << n;
            }
        }
}

// A solve repeated adds the thermal stress once: the solid rebuilds its
// stresses from the previous state each time.
TEST(TmModel, RepeatedSolveCountsTheThermalStressOnce)
{
    Model m;
    ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(model("PlaneStrain", kClamped),
                                                       QByteArray(kSolve) + " " + kSolve)))
        << m.log();
    ASSERT_TRUE(m.run()) << m.log();
    EXPECT_NEAR(m.node("S", 2)[0], -2000.0, 1e-6);
}

// 50 K, a new state, then 100 K: the solid starts from the stresses of
// 50 K, so only the second 50 K may be added (the whole 100 K gives -3000).
TEST(TmModel, TemperatureChangeOverAStateCountsOnce)
{
    const QByteArray warm =
        "BoundaryCondition{ id = 'warm', type = 'node temperature', mesh = 'm', properties = { { id = 'T', "
        "unit = 'K' } }, nodeValues = { {1, 50}, {2, 50}, {3, 50}, {4, 50} } }\n"
        "PhysicalMethod{ id = 'heat50', typeName = 'HeatFemPhysics.heat', type = 'fem', mesh = 'm', "
        "boundaryConditions = { 'warm' } }\n";
    const QByteArray newton50 = QByteArray(kNewton).replace("'heat'", "'heat50'") + " fem.release(s)";
    const QByteArray scripts[] = {"fem.solve({'heat50', 'solid', 'tm'}, 'ns')\n"
                                  "assert(modelData:mesh('m'):saveState('copy'))\n" +
                                      QByteArray(kSolve),
                                  newton50 + "\nassert(modelData:mesh('m'):saveState('copy'))\n" + kNewton};
    const struct {
        const char* type;
        QByteArray restraint;
        double sxx, uxRight;
    } cases[] = {{"PlaneStrain", kClamped, -2000.0, 0.0}, {"PlaneStress", kFree, 0.0, 1e-3}};
    for (const QByteArray& script : scripts) {
        for (const char* mode : {"node", "both"}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(mode) + " " + c.type + (&script == scripts ? " linear" : " Newton"));
                Model m;
                ASSERT_TRUE(
                    m.loadModel(OvModelHarness::withScript(model(c.type, c.restraint, "", mode) + warm, script)))
                    << m.log();
                ASSERT_TRUE(m.run()) << m.log();
                EXPECT_NEAR(m.node("u", 2)[0], c.uxRight, 1e-12);
                for (int n = 0; n < 4; ++n)
                    EXPECT_NEAR(m.node("S", n)[0], c.sxx, 1e-6) << "node " << n;
            }
        }
    }
}

// Border conditions on the coupling would stop every assembly: refused.
TEST(TmModel, BorderConditionsAreRefused)
{
    Model m;
    EXPECT_FALSE(m.loadModel(
        OvModelHarness::withScript(model("PlaneStrain", kClamped, ", boundaryConditions = { 'fix' }"), kSolve)));
    EXPECT_TRUE(m.logged("TmCoupledFemPhysics: The TM coupled physics takes no boundary conditions.")) << m.log();
}

// The coupling placed before the physics that own its dofs is refused.
TEST(TmModel, CouplingMustFollowItsPhysics)
{
    Model m;
    ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(model("PlaneStrain", kClamped),
                                                       "fem.solve({'tm', 'heat', 'solid'}, 'ns')")))
        << m.log();
    EXPECT_FALSE(m.run());
    EXPECT_TRUE(m.logged("should be placed after them in the physics")) << m.log();
}

}  // namespace
