// The hydro-mechanical continuum as model files meet it: a solid and a flow
// sub-physics under one coupled physics, loaded through the driver, against
// the closed forms of Biot's poro-elasticity.

#include "OvpHmTestSupport.h"
#include "OvpTransientPaths.h"

#include "coupling/OvpHydroMechanical.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpHMGeneralizedDualPorosityMaterial.h"
#include "materials/OvpHMInterfaceMaterial.h"
#include "materials/OvpPorousElasticMaterial.h"
#include "plugin/OvpHmCoupledFemPhysicsFactory.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvElementDof.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "testsupport/OvModelHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <memory>
#include <vector>
#include "OrvaTestPaths.h"

namespace {

class HmModel : public OvModelHarness
{
public:
    HmModel() : OvModelHarness(ORVA_PLUGIN_DIR) {}
    arma::vec node(const char* id, int n) const
    {
        auto* m = dynamic_cast<OvElementMesh*>(mesh("m"));
        std::unique_ptr<OvValueAccessor> acc(m->nodeValueAccessor(id, Unit(), m->logger()));
        return arma::vec(acc->value(n), acc->info()->size());
    }
    OvpHydroMechanical* physics() const
    {
        return dynamic_cast<OvpHydroMechanical*>(data()->solutionData()->physics().value("hm"));
    }
};

// A unit cube of one hex8, rollers on x = 0, y = 0, z = 0, the pressure
// load P on the three other faces, sealed: an isotropic undrained load.
// The constants name "E", "nu", "Pht", "K", "gw" and any of "Kss", "Kww";
// supports replaces the rollers' node values (node sets x0, y0, z0 and
// x1, y1, z1 of the faces), load the pressure.
const char* const kRollers = "{ 'x0', 0 }, { 'y0', nil, 0 }, { 'z0', nil, nil, 0 }";
QByteArray cube(const QByteArray& constants, const QByteArray& keys = "", const QByteArray& stateVars = "'u', 'P'",
                const QByteArray& supports = kRollers, double load = 100.0)
{
    return QByteArray("Simulation{ name = 'hm', options = { maxThreads = 0 } }\n") +
           hmtest::declarations(stateVars, 3) +
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'E', unit = 'kPa' }, "
           "{ id = 'nu' }, { id = 'Pht' }, { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }" +
           QByteArray(constants.contains("Kss") ? ", { id = 'Kss', unit = 'kPa' }" : "") +
           (constants.contains("Kww") ? ", { id = 'Kww', unit = 'kPa' }" : "") + " }, values = {{ id = 'one', " +
           constants +
           " }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', "
           "stateVars = { " + stateVars + " }, cellProperties = { 'mat' }, nodeData = { {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, "
           "{0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1} }, cellData = {{ cellType = 'hex8', "
           "cellGroup = 'all', mat = 1, cellList = { {1, 2, 3, 4, 5, 6, 7, 8} } }}, nodeSetData = { "
           "{ id = 'x0', nodeList = {1, 4, 5, 8} }, { id = 'y0', nodeList = {1, 2, 5, 6} }, "
           "{ id = 'z0', nodeList = {1, 2, 3, 4} }, { id = 'x1', nodeList = {2, 3, 6, 7} }, "
           "{ id = 'y1', nodeList = {3, 4, 7, 8} }, { id = 'z1', nodeList = {5, 6, 7, 8} } }, boundaryFaceData = { { id = 'outer', "
           "cellList = { {1, 3}, {1, 4}, {1, 6} } } } }\n"
           "BoundaryCondition{ id = 'rollers', type = 'node displacements', mesh = 'm', properties = { "
           "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 } }, "
           "nodeValues = { " + supports + " } }\n"
           "BoundaryCondition{ id = 'load', type = 'pressure load', mesh = 'm', properties = { "
           "{ id = 'pl', unit = 'kPa' } }, faceValues = { { 'outer', " + QByteArray::number(load, 'g', 17) + " } } }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'hm', typeName = 'HmCoupledFemPhysics.3D', type = 'fem', mesh = 'm', "
           "materials = 'poroElastic', boundaryConditions = { 'rollers', 'load' }" +
           keys + " }\n";
}

const char* const kUndrainedStep = "local s = fem.initTransientSolver('hm', 'ns')\nfem.transientStep(s, 1e-6, true)";

// K = 1e7 kPa (E = 1.2e7, nu = 0.3), phi = 0.1, Kw = 2.2e6: a sealed
// sample takes an isotropic load P with p = B P and eps_v = -P / Ku.
TEST(HmModel, UndrainedIsotropicLoad)
{
    const QByteArray base = "E = 1.2e7, nu = 0.3, K = 1e-7, gw = 10, ";
    const struct {
        const char* name;
        QByteArray constants;
        double B;   // p / P
        double Ku;  // P / -eps_v (0: no volume change)
    } cases[] = {
        // alpha = 0.75, 1/M = 6.170455e-8: Ku = K + alpha^2 M.
        {"compressible", base + "Pht = 0.1, Kss = 4e7, Kww = 2.2e6", 0.635838, 1.911602e7},
        // Incompressible grains and water: B = 1, no volume change.
        {"incompressible", base + "Pht = 0.1", 1.0, 0.0},
        // Grains as stiff as the skeleton: alpha = 0, the drained response.
        {"uncoupled", base + "Pht = 0.1, Kss = 1e7, Kww = 2.2e6", 0.0, 1e7},
    };
    // The pressure numbered before the displacement moves no block.
    for (const QByteArray order : {"'u', 'P'", "'P', 'u'"})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + order.toStdString());
        HmModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(cube(c.constants, "", order), kUndrainedStep))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        for (int n = 0; n < 8; ++n)
            EXPECT_NEAR(m.node("P", n)(0), 100.0 * c.B, 1e-4) << "node " << n;
        const double eps = c.Ku > 0.0 ? -100.0 / c.Ku : 0.0;
        // Node 7 (1, 1, 1): every component is a third of eps_v.
        const arma::vec u = m.node("u", 6);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(u(k), eps / 3.0, 1e-6 * std::abs(eps) + 1e-15) << "component " << k;
    }
}

QByteArray twoSteps(const femtest::TransientPath& path, double dt)
{
    return "local dt = " + QByteArray::number(dt, 'g', 17) + "\n" + path.init + "for i = 1, 2 do step(dt) end";
}

// The sealed cube of the compressible case above boxed in by rollers on all
// six faces, its top moved down by d in a short first step and held in a
// second: every displacement is prescribed, so only the storage of the
// prescribed move can raise the pressure, to p = alpha M d (alpha = 0.75,
// M = 1 / 6.170455e-8 kPa) after both steps.
TEST(HmModel, PrescribedCompressionRaisesTheUndrainedPressure)
{
    const double d = 1e-6, p = 0.75 / 6.170455e-8 * d;
    const QByteArray supports = "{ 'x0', 0 }, { 'x1', 0 }, { 'y0', nil, 0 }, { 'y1', nil, 0 }, "
                                "{ 'z0', nil, nil, 0 }, { 'z1', nil, nil, -" + QByteArray::number(d) + " }";
    const QByteArray model = cube("E = 1.2e7, nu = 0.3, K = 1e-7, gw = 10, Pht = 0.1, Kss = 4e7, Kww = 2.2e6", "",
                                  "'u', 'P'", supports, 0.0);
    for (const femtest::TransientPath& path : femtest::transientPaths("hm")) {
        SCOPED_TRACE(path.name);
        HmModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(model, twoSteps(path, 1e-6)))) << m.log();
        if (!m.run()) {
            ADD_FAILURE() << m.log();
            continue;
        }
        EXPECT_NEAR(m.node("u", 6)(2), -d, 1e-12 * d);
        for (int n = 0; n < 8; ++n)
            EXPECT_NEAR(m.node("P", n)(0), p, 1e-5 * p) << "node " << n;
    }
}

// The drained column with its top moved down by d instead of loaded: long
// steps leave no pressure and the uniform strain u(y) = -d y / H. The
// move is in the file, a value the state does not hold at t = 0: the first
// step's move, no part of an initial rate.
TEST(HmModel, PrescribedCompressionOfADrainedColumn)
{
    const double d = 1e-3;
    hmtest::Column c;
    const QByteArray model = c.text()
                                 .replace("{ 'base', 0, 0 } }",
                                          "{ 'base', 0, 0 }, { 'top', nil, " + QByteArray::number(-d) + " } }")
                                 .replace("{ 'top', 100 }", "{ 'top', 0 }");
    for (const femtest::TransientPath& path : femtest::transientPaths("hm")) {
        SCOPED_TRACE(path.name);
        HmModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(model, twoSteps(path, 1e12)))) << m.log();
        if (!m.run()) {
            ADD_FAILURE() << m.log();
            continue;
        }
        auto* mesh = dynamic_cast<OvElementMesh*>(m.mesh("m"));
        std::unique_ptr<OvValueAccessor> X(mesh->nodeCoordAccessor(Unit(), mesh->logger()));
        for (int n = 0; n < mesh->numNodes(); ++n) {
            EXPECT_NEAR(m.node("P", n)(0), 0.0, 1e-6) << "node " << n;
            EXPECT_NEAR(m.node("u", n)(1), -d * X->value(n)[1], 1e-9) << "node " << n;
        }
    }
}

// The column of four quad4 cells sealed, with the compressible
// constituents of the cube (alpha = 0.75, 1/M = 0.65 / Kss + 0.1 / Kww),
// every ux held and the base's uy, its top moved as the tutorials move a
// support (setValue, reloadNodeBoundaryData, fem.update 'fixedBcsChanged')
// to d = 1, 3, 3 and 2 micrometres in four steps of 1e-6 s: a move in the
// first two steps, none in the third, one back in the fourth. Only the
// storage of each step's move raises the pressure: uniform p = alpha M d / H
// over u_y = -d y / H after every step of every path, Crank-Nicolson too.
TEST(HmModel, APrescribedMoveInAnyStepReachesThePressure)
{
    const double alphaM = 0.75 / (0.65 / 4e7 + 0.1 / 2.2e6), moves[] = {1e-6, 3e-6, 3e-6, 2e-6};
    hmtest::Column c;
    const QByteArray model =
        c.text()
            .replace("{ 'base', 0, 0 } }", "{ 'base', 0, 0 }, { 'top', nil, 0 } }")
            .replace("{ id = 'gw', unit = 'kN/m3' } }",
                     "{ id = 'gw', unit = 'kN/m3' }, { id = 'Kss', unit = 'kPa' }, { id = 'Kww', unit = 'kPa' } }")
            .replace("E = 1e4, nu = 0.25, h = 1, Pht = 0.3, K = 1e-7, gw = 10",
                     "E = 1.2e7, nu = 0.3, h = 1, Pht = 0.1, K = 1e-7, gw = 10, Kss = 4e7, Kww = 2.2e6")
            .replace("boundaryConditions = { 'supports', 'drained', 'load' }", "boundaryConditions = { 'supports' }");
    const QByteArray script = "local dt = 1e-6\n"
                              "local m = modelData:mesh('m') local P, U = m:nodeValueAccessor('P'), "
                              "m:nodeValueAccessor('u')\n"
                              "local supports = modelData:boundaryCondition('supports') "
                              "local uy = supports:propertyAccessor('uy')\n"
                              "for k, d in ipairs({ 1e-6, 3e-6, 3e-6, 2e-6 }) do\n"
                              "  uy:setValue(3, -d) supports:reloadNodeBoundaryData(3) fem.update(s, 'fixedBcsChanged')\n"
                              "  step(dt)\n"
                              "  for n = 1, m:numNodes() do print(string.format('node %d %d %.17g %.17g', k, n, "
                              "P:value(n), U:value(n)(2))) end\n"
                              "end";
    // Nothing moves in the third step: a load test, absolute without a load.
    const QByteArray test = ", convergenceCriterion = 'load', tolerance = 1e-12";
    std::vector<femtest::TransientPath> paths = femtest::transientPaths("hm", false, test);
    for (const femtest::TransientPath& p : femtest::transientPaths("hm", true, test))
        paths.push_back(p);
    for (const femtest::TransientPath& path : paths) {
        SCOPED_TRACE(path.name);
        HmModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(model, path.init + script))) << m.log();
        if (!m.run()) {
            ADD_FAILURE() << m.lines("[Error]").front();
            continue;
        }
        auto* mesh = dynamic_cast<OvElementMesh*>(m.mesh("m"));
        std::unique_ptr<OvValueAccessor> X(mesh->nodeCoordAccessor(Unit(), mesh->logger()));
        int seen = 0;
        for (const std::string& line : m.lines("node ")) {
            int k = 0, n = 0;
            double p = 0.0, uy = 0.0;
            ASSERT_EQ(std::sscanf(line.c_str(), "node %d %d %lf %lf", &k, &n, &p, &uy), 4) << line;
            const double d = moves[k - 1], y = X->value(n - 1)[1];
            EXPECT_NEAR(p, alphaM * d, 1e-9 * alphaM * 3e-6) << "step " << k << " node " << n;
            EXPECT_NEAR(uy, -d * y, 1e-9 * 3e-6) << "step " << k << " node " << n;
            ++seen;
        }
        EXPECT_EQ(seen, 4 * mesh->numNodes());
    }
}

// Long steps drain the column: no pressure left and the settlement of a
// confined layer, q H / M. In axisymmetry the rollers keep u_r = 0, so the
// column is one-dimensional as well.
TEST(HmModel, DrainedColumnSettles)
{
    const char* const script = "local s = fem.initTransientSolver('hm', 'ns')\n"
                               "for i = 1, 3 do fem.transientStep(s, 1e12, true) end";
    for (const char* type : {"PlaneStrain", "Axisymmetric"})
        for (bool quadratic : {false, true}) {
            SCOPED_TRACE(std::string(type) + (quadratic ? " quad8" : " quad4"));
            hmtest::Column c;
            c.type = type;
            c.quadratic = quadratic;
            c.x0 = qstrcmp(type, "Axisymmetric") == 0 ? 1.0 : 0.0;
            HmModel m;
            ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(c.text(), script))) << m.log();
            ASSERT_TRUE(m.run()) << m.log();
            auto* mesh = dynamic_cast<OvElementMesh*>(m.mesh("m"));
            std::unique_ptr<OvValueAccessor> X(mesh->nodeCoordAccessor(Unit(), mesh->logger()));
            for (int n = 0; n < mesh->numNodes(); ++n) {
                EXPECT_NEAR(m.node("P", n)(0), 0.0, 1e-6) << "node " << n;
                EXPECT_NEAR(m.node("u", n)(1), -100.0 / 12000.0 * X->value(n)[1], 1e-9) << "node " << n;
            }
        }
}

// Under gravity the drained column ends with hydrostatic pressures
// gw (H - y) and settles under the load and its buoyant weight
// g' = phi gw + rhob g / 1000 - gw: u(y) = -(q y + g' (H y - y^2 / 2)) / M.
TEST(HmModel, DrainedColumnUnderGravity)
{
    const char* const script = "local s = fem.initTransientSolver('hm', 'ns')\n"
                               "for i = 1, 3 do fem.transientStep(s, 1e12, true) end";
    for (bool quadratic : {false, true}) {
        SCOPED_TRACE(quadratic ? "quad8" : "quad4");
        hmtest::Column c;
        c.quadratic = quadratic;
        c.keys = ", enabledGravity = true";
        const QByteArray text = c.text()
                                    .replace("{ id = 'gw', unit = 'kN/m3' } }",
                                             "{ id = 'gw', unit = 'kN/m3' }, { id = 'rhob' }, { id = 'gr', unit = 'm/s2' } }")
                                    .replace("gw = 10 }}", "gw = 10, rhob = 1800, gr = 9.81 }}");
        HmModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(text, script))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        auto* mesh = dynamic_cast<OvElementMesh*>(m.mesh("m"));
        std::unique_ptr<OvValueAccessor> X(mesh->nodeCoordAccessor(Unit(), mesh->logger()));
        const double buoyant = 0.3 * 10.0 + 1.8 * 9.81 - 10.0;
        for (int n = 0; n < mesh->numNodes(); ++n) {
            const double y = X->value(n)[1];
            EXPECT_NEAR(m.node("P", n)(0), 10.0 * (1.0 - y), 1e-6) << "node " << n;
            EXPECT_NEAR(m.node("u", n)(1), -(100.0 * y + buoyant * (y - 0.5 * y * y)) / 12000.0, 1e-8)
                << "node " << n;
        }
    }
}

// Every element entry lands on the dof the layout names, whichever state
// variable the mesh numbers first (one of another physics among them):
// nodes carry u, then P on the pressure nodes.
TEST(HmModel, ElementLayoutFollowsTheDofMap)
{
    for (const QByteArray order : {"'u', 'P'", "'P', 'u'", "'T', 'P', 'u'"})
        for (bool quadratic : {false, true}) {
            SCOPED_TRACE(order.toStdString() + (quadratic ? " quad8" : " quad4"));
            hmtest::Column c;
            c.quadratic = quadratic;
            c.stateVars = order;
            c.cells = 1;
            HmModel m;
            ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(c.text(), ""))) << m.log();
            OvpHydroMechanical* p = m.physics();
            ASSERT_NE(p, nullptr);
            // u and P after the dofs of the state variables listed before them.
            EXPECT_EQ(p->baseDof(0), order.startsWith("'u'") ? 0 : order.startsWith("'P'") ? 1 : 2);
            EXPECT_EQ(p->baseDof(1), order.startsWith("'u'") ? 2 : order.startsWith("'P'") ? 0 : 1);
            const auto* e = static_cast<const OvElement*>(dynamic_cast<OvElementMesh*>(m.mesh("m"))->cell(0));
            const OvElementDof* map = p->dofMapping(e);
            ASSERT_NE(map, nullptr);
            // quad4: 4 (2 + 1); quad8 without the mid-side pressures: 4 (2 + 1) + 4 2.
            EXPECT_EQ(map->numDof(), quadratic ? 20 : 12);
            QList<int> u, pr;
            p->fillDofIndexPosition(e, u, pr);
            ASSERT_EQ(u.size(), 2 * e->numNodes());
            ASSERT_EQ(pr.size(), 4);
            for (int a = 0; a < u.size(); ++a) {
                EXPECT_EQ(map->node(u[a]), a / 2);
                EXPECT_EQ(map->dof(u[a]), p->baseDof(0) + a % 2);
            }
            for (int a = 0; a < pr.size(); ++a) {
                EXPECT_EQ(map->node(pr[a]), a);
                EXPECT_EQ(map->dof(pr[a]), p->baseDof(1));
            }
            if (quadratic) {
                EXPECT_EQ(u[2 * 4 + 1], 13);  // node 4, y: after 4 (2 + 1) entries and node 4's x
            }
        }
}

// K is the derivative of the internal forces: central differences of Fint
// over every element entry, at random displacements and pressures.
TEST(HmModel, StiffnessIsTheDerivativeOfTheInternalForces)
{
    for (bool quadratic : {false, true}) {
        SCOPED_TRACE(quadratic ? "quad8" : "quad4");
        hmtest::Column c;
        c.quadratic = quadratic;
        c.cells = 1;
        c.stateVars = "'P', 'u'";
        HmModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(c.text(), ""))) << m.log();
        OvpHydroMechanical* p = m.physics();
        ASSERT_NE(p, nullptr);
        auto* mesh = dynamic_cast<OvElementMesh*>(m.mesh("m"));
        hmtest::expectStiffnessIsDerivative(p, static_cast<const OvElement*>(mesh->cell(0)), {1e-3, 100.0});
    }
}

// One unit quad4 of a rock mass cut by one set of spacing 0.5 m (E = 1e4
// kPa, nu = 0, Knf = 1e5 kPa/m, aperture 1e-4 m, uf = 1e-6 kPa s, intact
// K = 1e-7 m/s), stretched by eps along the set's normal (x when
// "vertical", else y), drained everywhere, under gravity.
QByteArray jointedSquare(double eps, bool vertical)
{
    const QByteArray e = QByteArray::number(eps, 'g', 17);
    const QByteArray angle = vertical ? "1.5707963267948966" : "0";
    const QByteArray constants = "E = 1e4, nu = 0, h = 1, Pht = 0.3, K = 1e-7, gw = 10, Knf = 1e5, Ksf = 1e5, "
                                 "Sfr = 0.5, bfr = 1e-4, uf = 1e-6, rhob = 2000, gr = 10, Dip = " + angle + ", Strike = " + angle;
    QByteArray names;
    for (const QByteArray& item : constants.split(','))
        names += "{ id = '" + item.split('=').value(0).trimmed() + "' }, ";
    // Nodes 1 .. 4: (0, 0), (1, 0), (1, 1), (0, 1).
    const QByteArray moves = vertical ? "{ 'n2', " + e + ", 0 }, { 'n3', " + e + ", nil }, { 'n4', 0, nil }"
                                      : "{ 'n2', nil, 0 }, { 'n3', nil, " + e + " }, { 'n4', 0, " + e + " }";
    return "Simulation{ name = 'ec', options = { maxThreads = 0 } }\n" + hmtest::declarations("'u', 'P'", 2) +
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { " + names +
           " }, values = {{ id = 'rock', " + constants +
           " }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', "
           "stateVars = { 'u', 'P' }, cellProperties = { 'mat' }, nodeData = { {0, 0}, {1, 0}, {1, 1}, {0, 1} }, "
           "cellData = {{ cellType = 'quad4', cellGroup = 'all', mat = 1, cellList = { {1, 2, 3, 4} } }}, "
           "nodeSetData = { { id = 'all', nodeList = {1, 2, 3, 4} }, { id = 'n1', nodeList = {1} }, "
           "{ id = 'n2', nodeList = {2} }, { id = 'n3', nodeList = {3} }, { id = 'n4', nodeList = {4} } } }\n"
           "BoundaryCondition{ id = 'moves', type = 'node displacements', mesh = 'm', properties = { "
           "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 } }, nodeValues = { { 'n1', 0, 0 }, " +
           moves +
           " } }\n"
           "BoundaryCondition{ id = 'drained', type = 'node pore pressure', mesh = 'm', properties = { "
           "{ id = 'P', unit = 'kPa' } }, nodeValues = { { 'all', 0 } } }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'hm', typeName = 'HmCoupledFemPhysics.PlaneStrain', type = 'fem', mesh = 'm', "
           "materials = 'equivalentContinuum', boundaryConditions = { 'moves', 'drained' }, "
           "permeabilityUpdate = true, enabledGravity = true }\n";
}

// The set opens by s E eps / (E + Knf s) (the rock and the set in series),
// never below 0, and conducts a^3 / (12 s) gw / uf along its plane on top
// of the intact rock after the step, under either kind of transient solver.
// The pressure rows of Fint under p = x (then p = y) are the nodal fluxes
// -+ k / (2 gw) of the unit square; a hydrostatic p = gw (1 - y) is at
// rest, the fluid's gravity supply taking the same conductivity.
TEST(HmModel, PermeabilityFollowsTheFractureApertures)
{
    const char* const linear = "local s = fem.initTransientSolver('hm', 'ns')\nfem.transientStep(s, 1, true)";
    const char* const nonlinear = "local s = fem.init('hm', 'ns', { type = 'transient nonlinear', "
                                  "tolerance = 1e-10 })\nfem.step(s, 1)";
    const struct {
        const char* name;
        double eps;
        bool vertical;
        const char* script;
    } cases[] = {
        {"unstrained", 0.0, false, linear},
        {"opened", 1e-3, false, linear},
        {"opened, nonlinear solver", 1e-3, false, nonlinear},
        {"closed past zero", -2e-2, false, linear},
        {"vertical set opened", 1e-3, true, linear},
    };
    const double E = 1e4, kn = 1e5, s = 0.5, b0 = 1e-4, k0 = 1e-7, gw = 10.0, uf = 1e-6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HmModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(jointedSquare(c.eps, c.vertical), c.script))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        const double a = std::max(0.0, b0 + s * E * c.eps / (E + kn * s));
        const double along = k0 + a * a * a / (12.0 * s) * gw / uf;
        OvpHydroMechanical* p = m.physics();
        ASSERT_NE(p, nullptr);
        auto* mesh = dynamic_cast<OvElementMesh*>(m.mesh("m"));
        const auto* e = static_cast<const OvElement*>(mesh->cell(0));
        std::unique_ptr<OvValueAccessor> P(mesh->nodeValueAccessor("P", Unit(), mesh->logger()));
        std::unique_ptr<OvValueAccessor> X(mesh->nodeCoordAccessor(Unit(), mesh->logger()));
        QList<int> uIdx, pIdx;
        p->fillDofIndexPosition(e, uIdx, pIdx);
        OvpFemVectorSet vectors;
        vectors.initTypes(OvpFemVectorSet::MatchingVectors, 2, int(OVP_FEM_INTERNAL_FORCE_VECTOR),
                          int(OVP_FEM_FORCE_VECTOR));
        vectors.adjustSizes(0, 0, 16);
        OvpFemMatrixSet none;
        none.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 0);
        none.adjustSizes(0, 16, false);
        ASSERT_TRUE(p->beforeElementStiffnessLoop(none, vectors));
        // Axis 2: the hydrostatic pressure.
        for (int axis = 0; axis < 3; ++axis) {
            const double k = (axis == 0) != c.vertical ? along : k0;
            for (int n = 0; n < 4; ++n) {
                const double v = axis < 2 ? X->value(n)[axis] : gw * (1.0 - X->value(n)[1]);
                P->setValue(n, &v);
            }
            vectors.prepareSet(p->dofMapping(e)->numDof());
            none.prepareSet(p->dofMapping(e)->numDof());
            ASSERT_EQ(p->fillElementData(e, none, vectors), OvpFemPhysics::FemOk) << m.log();
            const arma::vec& F = vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR);
            const arma::vec& Fe = vectors.vector(OVP_FEM_FORCE_VECTOR);
            for (int n = 0; n < 4; ++n) {
                if (axis == 2)
                    EXPECT_NEAR(F(pIdx[n]), Fe(pIdx[n]), 1e-9 * along) << "hydrostatic, node " << n;
                else
                    EXPECT_NEAR(F(pIdx[n]), (X->value(n)[axis] > 0.5 ? 0.5 : -0.5) * k / gw, 1e-9 * k / gw)
                        << "axis " << axis << " node " << n;
            }
        }
    }
}

// Each refused model names what is wrong.
// A column of horizontal joints under the hyperbolic closure ("Closure" 2)
// consolidating, its permeability following the apertures: the closure
// stiffens with the set's closing ("Bfr" of the last state, "Vmfr" from the
// initial stress), so a restored run must bring both back to end as the
// uninterrupted one.
TEST(HmModel, ARestoredJointedColumnEndsAsTheUninterruptedOne)
{
    hmtest::Column c;
    c.keys = ", permeabilityUpdate = true";
    const QByteArray text =
        c.text()
            .replace("{ id = 'gw', unit = 'kN/m3' } }",
                     "{ id = 'gw', unit = 'kN/m3' }, { id = 'Knf' }, { id = 'Ksf' }, { id = 'Sfr' }, { id = 'bfr' }, "
                     "{ id = 'uf' }, { id = 'Dip' }, { id = 'Strike' }, { id = 'Closure' } }")
            .replace("gw = 10 }}", "gw = 10, Knf = 1e4, Ksf = 1e4, Sfr = 0.25, bfr = 0.02, uf = 1e-6, Dip = 0, "
                                   "Strike = 0, Closure = 2 }}")
            .replace("materials = 'poroElastic'", "materials = 'equivalentContinuum'");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("column.dump");
    std::map<QString, std::vector<double>> straight, restored;
    for (const char* mode : {"save", "restore"}) {
        HmModel model;
        ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(text, hmtest::restartScript(mode, file, 2000))))
            << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        (std::string(mode) == "save" ? straight : restored) =
            hmtest::meshValues(dynamic_cast<OvElementMesh*>(model.mesh("m")));
    }
    hmtest::expectSameValues(straight, restored, 1e-12);
}

// The coupled physics and its two auxiliary physics read one table: a model
// without materials is told once, by the coupled physics' id, and a key of
// any of the three is known while a misspelt one is refused.
TEST(HmModel, OneTableForTheCoupledPhysicsAndItsAuxiliaryPhysics)
{
    const QByteArray constants = "E = 1.2e7, nu = 0.3, K = 1e-7, gw = 10, Pht = 0.1";
    {
        HmModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(
            cube(constants).replace("materials = 'poroElastic', ", ""), "")))
            << m.log();
        const QString log = QString::fromStdString(m.log());
        EXPECT_EQ(log.count("gives no 'materials'"), 1) << m.log();
        EXPECT_TRUE(m.logged("Physics 'hm' gives no 'materials'; it takes the default material 'poroElastic'."))
            << m.log();
    }
    HmModel m;
    EXPECT_FALSE(m.loadModel(OvModelHarness::withScript(cube(constants, ", permeabilityUpdat = true"), "")));
    EXPECT_TRUE(m.logged("PhysicalMethod 'hm': unknown key 'permeabilityUpdat' (did you mean 'permeabilityUpdate'?)"))
        << m.log();
}

TEST(HmModel, BadModelsAreRefusedAtLoad)
{
    const struct {
        const char* name;
        QByteArray model;
        const char* text;
    } cases[] = {
        {"quadratic isoparametric", hmtest::Column{1, true, "PlaneStrain", "", "'u', 'P'", 0.0}.text().replace("isoParametric = false", "isoParametric = true"),
         "HmCoupledFemPhysics: quadratic cells need \"isoParametric\" false."},
        {"permeability update", hmtest::Column{1, false, "PlaneStrain", ", permeabilityUpdate = true"}.text(),
         "HmCoupledFemPhysics: permeabilityUpdate needs equivalentContinuum materials."},
        {"axisymmetric 3D", cube("E = 1.2e7, nu = 0.3, K = 1e-7, gw = 10, Pht = 0.1").replace("HmCoupledFemPhysics.3D",
                                                                                           "HmCoupledFemPhysics.Axisymmetric"),
         "Physics 'hm' does not support 3D meshes."},
        {"grains softer than the skeleton", cube("E = 1.2e7, nu = 0.3, K = 1e-7, gw = 10, Pht = 0.1, Kss = 5e6"),
         "HmCoupledFemPhysics: Property 'Kss' of 'poroElastic' is out of range (5e+06)."},
        {"water without stiffness", cube("E = 1.2e7, nu = 0.3, K = 1e-7, gw = 10, Pht = 0.1, Kww = 0"),
         "FlowFemPhysics: Property 'Kww' of 'saturated' is out of range (0)."},
        {"negative bulk density",
         hmtest::Column{}.text()
             .replace("{ id = 'gw', unit = 'kN/m3' } }", "{ id = 'gw', unit = 'kN/m3' }, { id = 'rhob' } }")
             .replace("gw = 10 }}", "gw = 10, rhob = -1 }}"),
         "HmCoupledFemPhysics: Property 'rhob' of 'hm' is out of range (-1)."},
        {"dual-porosity material", hmtest::Column{}.text().replace("'poroElastic'", "'coupledDualPorosity'"),
         "SolidFemPhysics: Material type 'coupledDualPorosity' could not be translated."},
        // A damage material without its damage properties: the solid's check.
        {"damage material", hmtest::Column{}.text().replace("'poroElastic'", "'isotropicDamage'"),
         "Missing required property: 'Damage criterion' (DAMCRT)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HmModel m;
        EXPECT_FALSE(m.loadModel(OvModelHarness::withScript(c.model, ""))) << m.log();
        EXPECT_TRUE(m.logged(c.text)) << m.log();
    }
    // Type names are case-sensitive.
    HmModel m;
    EXPECT_FALSE(m.loadModel(OvModelHarness::withScript(
        hmtest::Column{}.text().replace("HmCoupledFemPhysics.PlaneStrain", "HmCoupledFemPhysics.planeStrain"), "")));
}

// The registry of the information file: nine names, "poroElastic" the
// default, and the classes that serve them.
TEST(HmModel, MaterialRegistry)
{
    HmModel m;
    ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(hmtest::Column{}.text(), ""))) << m.log();
    const OvpFemPhysicsCommonMaterialFactory* registry = OvpHmCoupledFemPhysicsFactory::materialFactory(m.data());
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->numMaterialTypes(), 9);
    EXPECT_EQ(registry->defaultMaterialType(), QStringLiteral("poroElastic"));
    const QStringList names = OvpHmCoupledFemPhysicsFactory::materialNames();
    ASSERT_EQ(names.size(), 9);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(registry->typeIndex(names[i]), i) << names[i].toStdString();
    const OvLogCategory logger(QStringLiteral("test"));
    for (const char* name : {"poroElastic", "isotropicDamage", "equivalentContinuum", "modifiedMohrCoulomb"}) {
        std::unique_ptr<OvpFemPhysicsCommonMaterial> material(registry->instance(m.data(), name, logger));
        EXPECT_NE(dynamic_cast<OvpPorousElasticMaterial*>(material.get()), nullptr) << name;
        EXPECT_EQ(material->typeName(), QString::fromLatin1(name));
    }
    std::unique_ptr<OvpFemPhysicsCommonMaterial> sets(registry->instance(m.data(), "generalizedDualPorosity", logger));
    EXPECT_NE(dynamic_cast<OvpHMGeneralizedDualPorosityMaterial*>(sets.get()), nullptr);
    for (const char* name : {"elasticInterface", "cohesiveLinearSoftening", "poroInterfaceMC"}) {
        std::unique_ptr<OvpFemPhysicsCommonMaterial> material(registry->instance(m.data(), name, logger));
        EXPECT_NE(dynamic_cast<OvpHMInterfaceMaterial*>(material.get()), nullptr) << name;
    }
}

}  // namespace
