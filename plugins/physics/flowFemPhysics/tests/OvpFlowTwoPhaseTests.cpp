// "TwoPhaseFlow" and its materials "brooksCorey" and "vanGenuchten": the
// retention curves and relative permeabilities against their closed forms
// and tabulated values, the mobilities of the material-point states, the
// storage and flow blocks of a unit square, the water and gas fluxes of a
// uniform capillary pressure, both dof orders of the mesh, and the refusals
// of bad input.

#include "OvpFlowTestModel.h"

#include "hydraulics/OvpHydraulicTwoPhaseFlow.h"
#include "materials/OvpHydraulicMaterialMultiPhase.h"
#include "model/OvGaussAccessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace flowtest;

const QByteArray kProperties =
    "{ id = 'K', unit = 'm2' }, { id = 'Pht' }, { id = 'Uw', unit = 'kPa*s' }, { id = 'Ug', unit = 'kPa*s' }, "
    "{ id = 'R', unit = 'kJ/(mol*K)' }, { id = 'T', unit = 'K' }, { id = 'Mg', unit = 'kg/mol' }, "
    "{ id = 'Rhog', unit = 'kg/m3' }, { id = 'Swr' }, { id = 'Sgr' }, { id = 'Pd', unit = 'kPa' }, "
    "{ id = 'h', unit = 'm' }";

// A unit quad4 of "TwoPhaseFlow": K 1e-12 m2, uw 1e-6, ug 2e-8 kPa s, the
// ideal gas of T 293.15 K, R 8.314e-3, Mg 0.029 and rho_g 1.189866 kg/m3
// (its density at 100 kPa).
Fixture twoPhaseSquare(const char* material, const QByteArray& law, const QByteArray& more = "",
                       const QByteArray& moreProperties = "", const char* drop = nullptr)
{
    Fixture f = unitCell();
    f.stateVars = {"P", "Pg"};
    f.physicsType = "TwoPhaseFlow";
    f.material = material;
    f.constants = "K = 1e-12, Pht = 0.3, Uw = 1e-6, Ug = 2e-8, R = 8.314e-3, T = 293.15, Mg = 0.029, "
                  "Rhog = 1.189866, h = 1, " +
                  law + more;
    const QByteArray shape = QByteArray(material) == "vanGenuchten" ? "{ id = 'nv' }" : "{ id = 'Lambda' }";
    f.properties = kProperties + ", " + shape + moreProperties;
    // A property listed without a value reads as 0: drop it from both lists.
    if (drop) {
        const QByteArray id = QByteArray("{ id = '") + drop + "'";
        const int at = f.properties.indexOf(id);
        f.properties.remove(at, f.properties.indexOf('}', at) + 3 - at);
        const int c = f.constants.indexOf(QByteArray(drop) + " = ");
        f.constants.remove(c, f.constants.indexOf(',', c) + 2 - c);
    }
    return f;
}

const QByteArray kBrooksCorey = "Swr = 0.2, Sgr = 0, Lambda = 2, Pd = 10";
const QByteArray kVanGenuchten = "Swr = 0.1, Sgr = 0.05, nv = 2, Pd = 10";

const OvpHydraulicMaterialMultiPhase* twoPhaseMaterialOf(Model& model)
{
    auto* p = dynamic_cast<OvpHydraulicTwoPhaseFlow*>(model.physics());
    return p ? p->twoPhaseMaterial(model.element(0)) : nullptr;
}

TEST(FlowFemPhysicsTwoPhase, RetentionCurvesMatchTheirClosedForms)
{
    struct Point {
        double pc, sw, dsw;
    };
    struct Kr {
        double sw, krw, krg;
    };
    const struct {
        const char* material;
        QByteArray law;
        std::vector<Point> points;
        std::vector<Kr> kr;
    } cases[] = {
        // Brooks-Corey: Sw = 0.2 + 0.8 (10 / pc)^2; at pc = Pd the curve's own value and slope.
        {"brooksCorey",
         kBrooksCorey,
         {{20, 0.4, -0.02}, {10, 1.0, -0.16}, {5, 1.0, 0.0}},
         // Se 0.25: Se^4 and 0.75^2 (1 - Se^2); the floors 1e-5 at Se 1 (gas) and Se 0 (water).
         {{0.4, 3.90625e-3, 0.52734375}, {1.0, 1.0, 1e-5}, {0.2, 1e-5, 1.0}}},
        // van Genuchten n 2: Sw = 0.1 + 0.85 (1 + (pc / 10)^2)^-0.5 for every pc > 0.
        {"vanGenuchten",
         kVanGenuchten,
         {{20, 0.48013, -0.0152053}, {10, 0.701041, -0.0300520}, {5, 0.860263, -0.0304105}, {0, 0.95, 0.0}},
         // Se 1: krw 1, krg the floor 1e-9; Se 0: krw the floor, krg 1.
         {{0.95, 1.0, 1e-9}, {0.1, 1e-9, 1.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        Model model;
        ASSERT_TRUE(model.load(twoPhaseSquare(c.material, c.law).text())) << model.log();
        const OvpHydraulicMaterialMultiPhase* m = twoPhaseMaterialOf(model);
        ASSERT_NE(m, nullptr);
        const OvElement* e = model.element(0);
        for (const Point& p : c.points) {
            EXPECT_NEAR(m->waterSaturation(e, nullptr, -1, p.pc), p.sw, 2e-6) << "pc " << p.pc;
            EXPECT_NEAR(m->derivativeWaterSaturation(e, nullptr, -1, p.pc), p.dsw, 1e-7) << "pc " << p.pc;
        }
        for (const Kr& k : c.kr) {
            EXPECT_NEAR(m->waterRelativePermeability(e, nullptr, -1, k.sw), k.krw, 1e-12 + 1e-9 * k.krw);
            EXPECT_NEAR(m->gasRelativePermeability(e, nullptr, -1, k.sw), k.krg, 1e-12 + 1e-9 * k.krg);
        }
        // The derivative is the slope of the curve away from the entry pressure.
        for (double pc = 11.0; pc < 60.0; pc += 3.7) {
            const double h = 1e-4;
            const double fd =
                (m->waterSaturation(e, nullptr, -1, pc + h) - m->waterSaturation(e, nullptr, -1, pc - h)) / (2 * h);
            EXPECT_NEAR(m->derivativeWaterSaturation(e, nullptr, -1, pc), fd, 1e-8) << "pc " << pc;
        }
    }
    // The van Genuchten curve has no step at Pe.
    Model model;
    ASSERT_TRUE(model.load(twoPhaseSquare("vanGenuchten", kVanGenuchten).text())) << model.log();
    const OvpHydraulicMaterialMultiPhase* m = twoPhaseMaterialOf(model);
    EXPECT_NEAR(m->waterSaturation(model.element(0), nullptr, -1, 10 - 1e-9),
                m->waterSaturation(model.element(0), nullptr, -1, 10), 1e-9);
}

TEST(FlowFemPhysicsTwoPhase, MobilitiesFollowTheMaterialPointState)
{
    Model model;
    ASSERT_TRUE(model.load(twoPhaseSquare("brooksCorey", kBrooksCorey).text())) << model.log();
    auto* p = dynamic_cast<OvpHydraulicTwoPhaseFlow*>(model.physics());
    ASSERT_NE(p, nullptr);
    const OvpHydraulicMaterialMultiPhase* m = p->twoPhaseMaterial(model.element(0));
    OvGaussAccessor* state = p->hydraulicMaterialPoint().stateAc;
    ASSERT_NE(state, nullptr);
    const OvElement* e = model.element(0);
    // Sw 0.4: Se 0.25, krw 3.90625e-3, krg 0.52734375.
    const struct {
        double state;
        double kw, kg;  // the diagonal; -1: left as it came (7)
    } cases[] = {{0, 1e-12 * 3.90625e-3 / 1e-6, 1e-12 * 0.52734375 / 2e-8}, {1, 0, 0}, {2, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        for (int ip = 0; ip < 4; ++ip)
            ASSERT_TRUE(state->setValue(e, ip, &c.state));
        arma::mat Kw(2, 2), Kg(2, 2);
        Kw.fill(7.0);
        Kg.fill(7.0);
        m->hydraulicConstitutiveModel(e, nullptr, 0, Kw, Kg, 0.4, p->hydraulicMaterialPoint(), 2);
        const arma::mat I = arma::eye(2, 2);
        if (c.kw < 0) {
            EXPECT_EQ(Kw.min(), 7.0);
            EXPECT_EQ(Kg.min(), 7.0);
        } else {
            EXPECT_LT(arma::abs(Kw - c.kw * I).max(), 1e-12 * (c.kw + 1e-20));
            EXPECT_LT(arma::abs(Kg - c.kg * I).max(), 1e-12 * (c.kg + 1e-20));
        }
    }
    // In state 2 the physics hands zeroed mobilities in: no flow, no stale values.
    ElementSets sets(8, true, false, false, true);
    ASSERT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    EXPECT_EQ(arma::abs(sets.H()).max(), 0.0);
}

TEST(FlowFemPhysicsTwoPhase, ElementBlocksOfAUnitSquare)
{
    // pw = pg: pc 0 below Pd, Sw = 1 - Sgr = 0.9, S' = 0 (Brooks-Corey).
    const QByteArray law = "Swr = 0.05, Sgr = 0.1, Lambda = 2, Pd = 10, Bp = 1e-5, Kww = 2e6";
    const QByteArray props = ", { id = 'Bp', unit = '1/kPa' }, { id = 'Kww', unit = 'kPa' }";
    for (const bool consistent : {true, false}) {
        SCOPED_TRACE(consistent);
        Fixture f = twoPhaseSquare("brooksCorey", law, "", props);
        if (!consistent)
            f.physicsKeys = ", useConsistentMatrix = false";
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        OvpHydraulic* p = model.physics();
        const arma::vec pw{3, -1, 7, 2};
        model.setNodeValues("P", pw);
        model.setNodeValues("Pg", pw);
        ElementSets sets(8, true, true, false, true);
        ASSERT_EQ(p->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk)
            << model.log();
        const double phi = 0.3, sw = 0.9, sg = 0.1, cs = 1e-5;
        // Mg / (R T rho_g) = 0.01 1/kPa = 1 / pg of the ideal gas at 100 kPa.
        const double cww = phi * sw / 2e6 + cs * sw * sw, cwg = cs * sw * sg, cgw = cs * sg * sw,
                     cgg = phi * sg * 0.01 + cs * sg * sg;
        const arma::mat M4 = consistent ? arma::mat{{4, 2, 1, 2}, {2, 4, 2, 1}, {1, 2, 4, 2}, {2, 1, 2, 4}} / 36.0
                                        : arma::mat(arma::eye(4, 4) * 0.25);
        const arma::uvec w{0, 2, 4, 6}, g{1, 3, 5, 7};
        const arma::mat C = sets.S(), K = sets.H();
        EXPECT_LT(arma::abs(arma::mat(C(w, w)) - cww * M4).max(), 1e-9 * cww);
        EXPECT_LT(arma::abs(arma::mat(C(w, g)) - cwg * M4).max(), 1e-9 * cwg);
        EXPECT_LT(arma::abs(arma::mat(C(g, w)) - cgw * M4).max(), 1e-9 * cgw);
        // The tabulated density gives 1 / pg to 1e-5.
        EXPECT_LT(arma::abs(arma::mat(C(g, g)) - cgg * M4).max(), 2e-5 * cgg);
        // Se 0.85 / 0.85 = 1: krw 1, krg the floor 1e-5; the unit-square Laplacian.
        EXPECT_LT(arma::abs(arma::mat(K(w, w)) - 1e-6 * L4).max(), 1e-15);
        EXPECT_LT(arma::abs(arma::mat(K(g, g)) - 5e-10 * L4).max(), 1e-18);
        EXPECT_EQ(arma::abs(arma::mat(K(w, g))).max(), 0.0);
        arma::vec u(8);
        u(w) = pw;
        u(g) = pw;
        EXPECT_LT(arma::abs(sets.internal() - K * u).max(), 1e-18);
    }
}

TEST(FlowFemPhysicsTwoPhase, UniformCapillaryPressureCarriesBothPhaseFluxes)
{
    // pw 100 -> 90 and pg 120 -> 110 over L = 1: pc 20 everywhere, Sw
    // 0.48013 and Se = 5^-0.5 (van Genuchten, n 2, m 0.5), Mualem's krw =
    // sqrt(Se) (1 - sqrt(1 - Se^2))^2, krg = sqrt(1 - Se) (1 - Se^2). The
    // inlet nodes carry the flux K kr / mu dp / L, half each.
    Model model;
    ASSERT_TRUE(model.load(twoPhaseSquare("vanGenuchten", kVanGenuchten).text())) << model.log();
    OvpHydraulic* p = model.physics();
    model.setNodeValues("P", {100, 90, 90, 100});
    model.setNodeValues("Pg", {120, 110, 110, 120});
    ElementSets sets(8, false, false, false, true);
    ASSERT_EQ(p->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
    const double se = 1.0 / std::sqrt(5.0);
    const double krw = std::sqrt(se) * std::pow(1.0 - std::sqrt(1.0 - se * se), 2);
    const double krg = std::sqrt(1.0 - se) * (1.0 - se * se);
    const double qw = 1e-12 * krw / 1e-6 * 10.0, qg = 1e-12 * krg / 2e-8 * 10.0;
    const arma::vec F = sets.internal();
    const double side[] = {1, -1, -1, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(F(2 * k), side[k] * qw / 2, 1e-9 * qw) << k;
        EXPECT_NEAR(F(2 * k + 1), side[k] * qg / 2, 1e-9 * qg) << k;
    }
    OvGaussAccessor* sw = p->gaussAttrAc(OvpHydraulicTwoPhaseFlow::GaussWaterSaturation);
    ASSERT_NE(sw, nullptr);
    EXPECT_NEAR(sw->scalarValueAt(model.element(0), 2, nullptr), 0.1 + 0.85 * se, 1e-12);
}

TEST(FlowFemPhysicsTwoPhase, BothDofOrdersSolveTheSamePressures)
{
    // Two unit cells in a row, pressures fixed at x = 0 and 2 on the profile
    // of pc 20, which the run starts from; an equal inflow q = 1e-8 m3/s at
    // each middle node raises each phase there by 2q / (2 k), k = K kr / mu:
    // the gas far less than the water.
    const double se = 1.0 / std::sqrt(5.0);
    const double kw = 1e-12 * std::sqrt(se) * std::pow(1.0 - std::sqrt(1.0 - se * se), 2) / 1e-6;
    const double kg = 1e-12 * std::sqrt(1.0 - se) * (1.0 - se * se) / 2e-8;
    // Water at 2k whatever the base dofs: (0, 1), (1, 0), and (1, 2) behind
    // another physics.
    std::vector<std::vector<QByteArray>> orders{{"P", "Pg"}, {"Pg", "P"}};
#ifdef FLOW_DIFFUSION_PLUGIN_DIR
    orders.push_back({"T", "P", "Pg"});
#endif
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0].toStdString());
        const bool heatFirst = order[0] == "T";
        Fixture f = twoPhaseSquare("vanGenuchten", kVanGenuchten);
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
        f.cells = {{0, 1, 4, 3}, {1, 2, 5, 4}};
        f.stateVars = order;
        auto lines = [](const char* id, const char* type, const char* value, const char* unit, const QByteArray& v) {
            return QByteArray("BoundaryCondition{ id = '") + id + "', type = '" + type +
                   "', mesh = 'm', properties = {{ id = '" + value + "', unit = '" + unit + "' }}, nodeValues = {" +
                   v + "} }\n";
        };
        f.extra = fixedPressures({{0, 100}, {3, 100}, {2, 80}, {5, 80}}) +
                  lines("gas", "node gas pore pressure", "Pg", "kPa", "{1, 120}, {4, 120}, {3, 100}, {6, 100}") +
                  lines("qw", "node pore flow", "qw", "m3/s", "{2, 1e-8}, {5, 1e-8}") +
                  lines("qg", "node gas pore flow", "qg", "m3/s", "{2, 1e-8}, {5, 1e-8}");
        f.physicsKeys = ", boundaryConditions = { 'fix', 'gas', 'qw', 'qg' }";
        QByteArray physics = "'p'";
#ifdef FLOW_DIFFUSION_PLUGIN_DIR
        if (heatFirst) {
            f.extra = diffusionFirst + f.extra;
            physics = "{'heat', 'p'}";
        }
        Model model(heatFirst ? diffusionPluginDirs : QByteArray(ORVA_PLUGIN_DIR));
#else
        Model model;
#endif
        ASSERT_TRUE(model.load(f.text(), "local m = modelData:mesh('m')\n"
                                         "local P, G = m:nodeValueAccessor('P'), m:nodeValueAccessor('Pg')\n"
                                         "for n = 1, 6 do local x = (n - 1) % 3\n"
                                         "  P:setValue(n, 100 - 10 * x); G:setValue(n, 120 - 10 * x) end\n"
                                         "fem.solve(" + physics + ", 'ns')"))
            << model.log();
        if (heatFirst) {
            EXPECT_EQ(model.physics()->baseDof(1), 2);
        }
        ASSERT_TRUE(model.run()) << model.log();
        for (int n : {1, 4}) {
            const double dw = model.nodeValue("P", n)(0) - 90.0, dg = model.nodeValue("Pg", n)(0) - 110.0;
            EXPECT_NEAR(std::abs(dw), 1e-8 / kw, 1e-6 * 1e-8 / kw) << "node " << n;
            EXPECT_NEAR(std::abs(dg), 1e-8 / kg, 1e-6 * 1e-8 / kg) << "node " << n;
            EXPECT_GT(dw * dg, 0.0);
        }
    }
}

TEST(FlowFemPhysicsTwoPhase, LoadsNodalFlowsAndGravity)
{
    Fixture f = twoPhaseSquare("brooksCorey", kBrooksCorey, ", Rhow = 1000, gr = 9.81",
                               ", { id = 'Rhow', unit = 'kg/m3' }, { id = 'gr', unit = 'm/s2' }");
    f.extra = "BoundaryCondition{ id = 'qg', type = 'node gas pore flow', mesh = 'm', properties = {{ id = 'qg', "
              "unit = 'm3/s' }}, nodeValues = {{3, 5e-7}} }\n";
    f.physicsKeys = ", enabledGravity = true, boundaryConditions = { 'qg' }";
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    OvpHydraulic* p = model.physics();
    QList<int> nodes, dofs;
    QList<double> values{42.0};  // another physics' entry stays as it is
    ASSERT_TRUE(p->fixedNodalForcesBc(nodes, dofs, values));
    EXPECT_EQ(values, (QList<double>{42.0, -5e-7}));
    EXPECT_EQ(nodes, QList<int>{2});
    EXPECT_EQ(dofs, QList<int>{p->baseDof(1)});
    // pc 0: Sw 1, krw 1 and krg 1e-5. Gw = rho_w K krw / uw integral of B^T (0, -a):
    // +- rho a k / 2 on the bottom and top nodes, rho in g/cm3.
    ElementSets sets(8, false, false, true, false);
    ASSERT_EQ(p->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk)
        << model.log();
    const arma::vec F = sets.external();
    const double gw = 1.0 * 9.81 * 1e-6 / 2, gg = 1.189866e-3 * 9.81 * 1e-12 * 1e-5 / 2e-8 / 2;
    const double sign[] = {1, 1, -1, -1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(F(2 * k), sign[k] * gw, 1e-9 * gw) << k;
        EXPECT_NEAR(F(2 * k + 1), sign[k] * gg, 1e-9 * gg) << k;
    }
}

TEST(FlowFemPhysicsTwoPhase, SurfaceFlowReachesTheWaterRowsOnly)
{
    Fixture f = twoPhaseSquare("brooksCorey", kBrooksCorey);
    addSurfaceFlow(f, "2");
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    OvpHydraulic* p = model.physics();
    ElementSets sets(8, false, false, true, false);
    ASSERT_EQ(p->fillElementDataForBc(model.element(0), p->boundaryCondition(OvpHydraulic::SurfacePoreFlow), 0, 0, 0,
                                      sets.matrices, sets.vectors),
              OvpFemPhysics::FemOk);
    // q = 2 on edge 0-1 of length 1: -1 on each of its nodes' water rows.
    EXPECT_LT(arma::abs(sets.external() - arma::vec{-1, 0, -1, 0, 0, 0, 0, 0}).max(), 1e-14) << sets.external().t();
}

TEST(FlowFemPhysicsTwoPhase, BadInputIsRefusedAtLoad)
{
    const struct {
        const char* material;
        QByteArray law;
        QByteArray more;
        QByteArray physicsKeys;
        const char* drop;
        const char* message;
    } cases[] = {
        {"saturated", kBrooksCorey, "", "", nullptr, "OvpHydraulicTwoPhaseFlow: Unsuported fluid material."},
        {"brooksCorey", kBrooksCorey, "", "", "T",
         "FlowFemPhysics: Material 'brooksCorey' needs 'T' for the gas storage."},
        {"vanGenuchten", kVanGenuchten, "", "", "Rhog",
         "FlowFemPhysics: Material 'vanGenuchten' needs 'Rhog' for the gas storage."},
        {"brooksCorey", kBrooksCorey, ", gr = 9.81", ", enabledGravity = true", nullptr,
         "FlowFemPhysics: Cell property 'Rhow' is required by the gravity of physics 'p'."},
        {"brooksCorey", "Swr = 0.6, Sgr = 0.4, Lambda = 2, Pd = 10", "", "", nullptr,
         "FlowFemPhysics: Property 'Sgr' of 'brooksCorey' is out of range (0.4)."},
        {"brooksCorey", "Swr = 1, Sgr = 0, Lambda = 2, Pd = 10", "", "", nullptr,
         "FlowFemPhysics: Property 'Swr' of 'brooksCorey' is out of range (1)."},
        {"brooksCorey", "Swr = -0.1, Sgr = 0, Lambda = 2, Pd = 10", "", "", nullptr,
         "FlowFemPhysics: Property 'Swr' of 'brooksCorey' is out of range (-0.1)."},
        {"brooksCorey", "Swr = 0.2, Sgr = 0, Lambda = 0, Pd = 10", "", "", nullptr,
         "FlowFemPhysics: Property 'Lambda' of 'brooksCorey' is out of range (0)."},
        {"vanGenuchten", "Swr = 0.1, Sgr = 0.05, nv = 1, Pd = 10", "", "", nullptr,
         "FlowFemPhysics: Property 'nv' of 'vanGenuchten' is out of range (1)."},
        {"brooksCorey", "Swr = 0.2, Sgr = 0, Lambda = 2, Pd = 0", "", "", nullptr,
         "FlowFemPhysics: Property 'Pd' of 'brooksCorey' is out of range (0)."},
        {"brooksCorey", "Swr = 0.2, Sgr = 0, Lambda = 2, Pd = 10, Ug = -1", "", "", nullptr,
         "FlowFemPhysics: Property 'Ug' of 'brooksCorey' is out of range (-1)."},
        {"brooksCorey", "Swr = 0.2, Sgr = 0, Lambda = 2, Pd = 10, K = -1e-12", "", "", nullptr,
         "FlowFemPhysics: Property 'K' of 'brooksCorey' is out of range (-1e-12)."},
        {"brooksCorey", "Swr = 0.2, Sgr = 0, Lambda = 2, Pd = 10, R = 0", "", "", nullptr,
         "FlowFemPhysics: Property 'R' of 'brooksCorey' is out of range (0)."},
        {"brooksCorey", "Swr = 0.2, Sgr = 0, Lambda = 2, Pd = 1/0", "", "", nullptr,
         "FlowFemPhysics: Property 'Pd' of 'brooksCorey' is out of range (inf)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Fixture f = twoPhaseSquare(c.material, c.law, c.more, ", { id = 'gr', unit = 'm/s2' }", c.drop);
        f.physicsKeys = c.physicsKeys;
        Model model;
        EXPECT_FALSE(model.load(f.text()));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
    // A gas density of 0 loads but no gas storage can be formed from it.
    Model model;
    ASSERT_TRUE(model.load(twoPhaseSquare("brooksCorey", kBrooksCorey, ", Rhog = 0").text())) << model.log();
    ElementSets sets(8, false, true, false, false);
    EXPECT_EQ(model.physics()->fillElementData(model.element(0), sets.matrices, sets.vectors),
              OvpFemPhysics::FemError);
    EXPECT_TRUE(model.logged("FlowFemPhysics: Invalid gas storage in element 1.")) << model.log();
}

TEST(FlowFemPhysicsTwoPhase, MultiPhaseFlowRefusesEveryRegisteredMaterialAtLoad)
{
    // It takes only a material named "multiPhaseFlow", which no registry entry creates.
    for (const char* material : {"brooksCorey", "vanGenuchten"}) {
        SCOPED_TRACE(material);
        Fixture f = twoPhaseSquare(material, QByteArray(material) == "brooksCorey" ? kBrooksCorey : kVanGenuchten);
        f.physicsType = "MultiPhaseFlow";
        f.stateVars = {"P", "Pc"};
        Model model;
        EXPECT_FALSE(model.load(f.text()));
        EXPECT_TRUE(model.logged("OvpHydraulicMultiPhaseFlow: Unsuported material.")) << model.log();
    }
}

}  // namespace
