// "TwoPhaseFlowInterface" and its material "interfaceMultiPhaseFlow": the
// Brooks-Corey law of the gap against its closed form, each phase's
// cubic-law flow between parallel plates at a uniform capillary pressure,
// the leak-off of int2dl4 (top coefficients only), closed points, the
// capacity blocks, int2dl6 without isoParametric, the aperture through a
// state dump and the refusals at load.

#include "OvpFlowTestModel.h"

#include "dump/OvStateDump.h"
#include "hydraulics/OvpHydraulicInterfaceTwoPhaseFlow.h"
#include "materials/OvpMaterialInterfaceMultiPhaseFlow.h"
#include "model/OvGaussAccessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace flowtest;

// Gap 1e-3 m: a^3 / 12 = 8.3333e-11 m3; uw 1e-6, ug 2e-8 kPa s.
const double kA3 = 1e-9 / 12.0;

// The additions follow the defaults in the same list, so a key given again, such as ", Gap = 0",
// overrides the earlier value. The refusal cases at the end of the file depend on this.
Fixture twoPhasePlates(const QByteArray& more = "", const char* type = "int2dl4")
{
    Fixture f;
    f.cellType = type;
    if (QByteArray(type) == "int2dl4") {
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}};
        f.cells = {{0, 1, 2, 3}};
    } else {
        // The six-node type has a third pair of nodes, 4 and 5, at the same places as 0 and 1.
        // These carry the flow along the gap, while 0 to 3 belong to the faces.
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
        f.cells = {{0, 1, 2, 3, 4, 5}};
    }
    // Two state variables give two unknowns per node, so every element vector here has twice as
    // many entries as the element has nodes.
    f.stateVars = {"P", "Pg"};
    f.physicsType = "TwoPhaseFlowInterface";
    f.material = "interfaceMultiPhaseFlow";
    f.constants = "Gap = 1e-3, Pht = 0.5, uf = 1e-6, ug = 2e-8, R = 8.314e-3, T = 293.15, Mg = 0.029, "
                  "Rhog = 1.189866, Srw = 0.2, Srg = 0, Lambda = 2, Pb = 10, Iopen = 1, h = 1" +
                  more;
    // The four leak-off coefficients are listed but get no value by default, so there is no
    // exchange between the faces unless a test adds one.
    f.properties = "{ id = 'Gap', unit = 'm' }, { id = 'Pht' }, { id = 'uf' }, { id = 'ug' }, { id = 'R', unit = "
                   "'kJ/(mol*K)' }, { id = 'T', unit = 'K' }, { id = 'Mg' }, { id = 'Rhog' }, { id = 'Srw' }, "
                   "{ id = 'Srg' }, { id = 'Lambda' }, { id = 'Pb' }, { id = 'Iopen' }, { id = 'h' }, "
                   "{ id = 'Lktw' }, { id = 'Lkbw' }, { id = 'Lktg' }, { id = 'Lkbg' }";
    return f;
}

// Yields null when the element has another kind of material, so callers check the pointer before
// using it.
const OvpMaterialInterfaceMultiPhaseFlow* interfaceTwoPhaseMaterialOf(Model& model)
{
    return dynamic_cast<const OvpMaterialInterfaceMultiPhaseFlow*>(model.physics()->material(model.element(0)));
}

// One element's results, held by value so that they outlive the local ElementSets. assemble()
// fills the members by position, so their order here must match its return statement: internal
// vector, H, S.
struct Assembled {
    arma::vec F;
    arma::mat K, C;
};

// The element's matrices at pressures pw, pg (water at 2k, gas at 2k + 1).
Assembled assemble(Model& model, const arma::vec& pw, const arma::vec& pg, arma::vec* u = nullptr)
{
    // Both pressures are stored before the fill, since the capillary pressure pg - pw sets the
    // saturation and with it every coefficient.
    model.setNodeValues("P", pw);
    model.setNodeValues("Pg", pg);
    const int n = int(pw.n_elem);
    ElementSets sets(2 * n, true, true, false, true);
    EXPECT_EQ(model.physics()->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk)
        << model.log();
    // On request the state is returned in the same interleaved order as F, so that a caller can
    // form K * u. With two nodes, u would be pw0, pg0, pw1, pg1.
    if (u) {
        u->set_size(2 * n);
        for (int k = 0; k < n; ++k) {
            (*u)(2 * k) = pw(k);
            (*u)(2 * k + 1) = pg(k);
        }
    }
    return {sets.internal(), sets.H(), sets.S()};
}

TEST(FlowFemPhysicsInterfaceTwoPhase, TheGapsRetentionLawMatchesItsClosedForm)
{
    Model model;
    ASSERT_TRUE(model.load(twoPhasePlates().text())) << model.log();
    const OvpMaterialInterfaceMultiPhaseFlow* m = interfaceTwoPhaseMaterialOf(model);
    ASSERT_NE(m, nullptr);
    const OvElement* e = model.element(0);
    // Srw 0.2, Srg 0, lambda 2, Pb 10: 0.2 + 0.8 (10 / pc)^2.
    EXPECT_NEAR(m->waterSaturation(e, nullptr, -1, 20), 0.4, 1e-15);
    // The derivative of 0.2 + 0.8 (10 / pc)^2 is -160 / pc^3, and at pc 20 that is -160 / 8000 =
    // -0.02.
    EXPECT_NEAR(m->derivativeWaterSaturation(e, nullptr, -1, 20), -0.02, 1e-15);
    // Just below the entry pressure of 10 the gap is still full of water. The value and the zero
    // slope are constants of that branch, hence the exact comparison.
    EXPECT_EQ(m->waterSaturation(e, nullptr, -1, 9.999), 1.0);
    EXPECT_EQ(m->derivativeWaterSaturation(e, nullptr, -1, 9.999), 0.0);
    // The sweep starts at 10.5 so that pc - h stays above the entry pressure. A difference taken
    // across the kink at 10 would match neither branch.
    for (double pc = 10.5; pc < 80.0; pc += 6.1) {
        const double h = 1e-4;
        const double fd =
            (m->waterSaturation(e, nullptr, -1, pc + h) - m->waterSaturation(e, nullptr, -1, pc - h)) / (2 * h);
        EXPECT_NEAR(m->derivativeWaterSaturation(e, nullptr, -1, pc), fd, 1e-8) << "pc " << pc;
    }
    // Se 0.5 (Sw 0.6): 0.5^4 and 0.25 (1 - 0.5^2); the floors 1e-9.
    EXPECT_NEAR(m->waterRelativePermeability(e, nullptr, -1, 0.6), 0.0625, 1e-15);
    EXPECT_NEAR(m->gasRelativePermeability(e, nullptr, -1, 0.6), 0.1875, 1e-15);
    // At full saturation the formula gives zero for the gas. The floor keeps a small conductivity,
    // so the phase's equations do not lose their flow terms.
    EXPECT_EQ(m->gasRelativePermeability(e, nullptr, -1, 1.0), 1e-9);
    EXPECT_EQ(m->waterRelativePermeability(e, nullptr, -1, 0.2), 1e-9);
    EXPECT_NEAR(m->gasRelativePermeability(e, nullptr, -1, 0.2), 1.0, 1e-15);
    double cw = 0, cg = 0;
    // Each coefficient is the relative permeability over the phase's viscosity: 62500 for water
    // and 9.375e6 for gas. The order of the outputs is water, then gas.
    m->computePermeabilityCoefficients(e, nullptr, -1, cw, cg, 0.6);
    EXPECT_NEAR(cw, 0.0625 / 1e-6, 1e-6);
    EXPECT_NEAR(cg, 0.1875 / 2e-8, 1e-3);
    arma::vec xi{0.0};
    // Here cubicLaw() is a^3 / 12 without a viscosity, unlike in the single-phase material,
    // because both phases share the gap and each brings its own viscosity through the coefficients
    // above.
    EXPECT_NEAR(m->cubicLaw(e, &xi, 0), kA3, 1e-12 * kA3);
}

TEST(FlowFemPhysicsInterfaceTwoPhase, OpenPlatesCarryEachPhasesCubicLawFlow)
{
    // pc 20 everywhere: Sw 0.4, Se 0.25, krw 3.90625e-3, krg 0.52734375;
    // 10 kPa over 1 m, width 1: Q = (a^3 / 12)(kr / mu) dp / L into the high end.
    const double qw = kA3 * 3.90625e-3 / 1e-6 * 10, qg = kA3 * 0.52734375 / 2e-8 * 10;
    // The inlet lists the nodes at x = 0 that receive the flow: both faces for int2dl4, but the
    // middle node 4 alone for int2dl6.
    const struct {
        const char* type;
        arma::vec pw;
        std::vector<int> inlet;
        const char* keys;
    } cases[] = {{"int2dl4", arma::vec{10, 0, 0, 10}, {0, 3}, ""},
                 {"int2dl6", arma::vec{10, 0, 0, 10, 10, 0}, {4}, ", isoParametric = false"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Fixture f = twoPhasePlates("", c.type);
        f.physicsKeys = c.keys;
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        arma::vec u;
        // Adding 20 to each water pressure keeps pc uniform while both phases get the same 10 kPa
        // drop. The relative permeabilities are then constant along the plates and the closed form
        // holds.
        const Assembled a = assemble(model, c.pw, c.pw + 20.0, &u);
        const arma::vec& F = a.F;
        ASSERT_EQ(F.n_elem, 2 * c.pw.n_elem);
        double w = 0, g = 0;
        for (int k : c.inlet) {
            w += F(2 * k);
            g += F(2 * k + 1);
        }
        EXPECT_NEAR(w, qw, 1e-9 * qw);
        EXPECT_NEAR(g, qg, 1e-9 * qg);
        // With the coefficients evaluated at this state, the internal vector must equal the matrix
        // times the unknowns. The tolerance is scaled by the gas flow, 2.197e-2, which is far
        // larger than the water flow, 3.255e-6.
        EXPECT_LT(arma::abs(F - a.K * u).max(), 1e-12 * qg);
        // The saturation is read after assemble(), which sets the pressures that lead to 0.4.
        OvGaussAccessor* sw = model.physics()->gaussAttrAc(OvpHydraulicInterfaceTwoPhaseFlow::GaussWaterSaturation);
        ASSERT_NE(sw, nullptr);
        EXPECT_NEAR(sw->scalarValueAt(model.element(0), 0, nullptr), 0.4, 1e-12);
    }
    // Closed ("Iopen" 0): no flow along the plates.
    Fixture f = twoPhasePlates();
    f.constants.replace("Iopen = 1", "Iopen = 0");
    Model closed;
    ASSERT_TRUE(closed.load(f.text())) << closed.log();
    // Both phases still have a drop of 10 kPa here, and facing nodes have equal pressures. Any
    // entry other than zero would therefore be flow along the closed plates.
    EXPECT_EQ(arma::abs(assemble(closed, {10, 0, 0, 10}, {30, 20, 20, 30}).F).max(), 0.0);
}

TEST(FlowFemPhysicsInterfaceTwoPhase, LeakOffAndCapacityOfInt2dl4)
{
    // pc 0 (Sw = 1 - Srg = 0.9, S' = 0, Se 1: krw 1): the top 4 kPa above
    // the bottom exchange Lktw / uw dp per unit area, whatever "Lkbw" is.
    Model model;
    // The replacement works on the finished model text. The comma is part of the pattern, so "Srg
    // = 0" is matched as a whole value.
    ASSERT_TRUE(model.load(twoPhasePlates(", Lktw = 1e-9, Lkbw = 7").text().replace("Srg = 0,", "Srg = 0.1,")))
        << model.log();
    const arma::vec p{0, 0, 4, 4};
    // The same vector serves as water and gas pressure, which makes pc zero at every node.
    const Assembled a = assemble(model, p, p);
    const arma::vec& F = a.F;
    // Entries 4 and 6 are the water unknowns of the top nodes 2 and 3. The exchange is 1e-9 / 1e-6
    // * 4 = 4e-3.
    EXPECT_NEAR(F(4) + F(6), 1e-3 * 4.0, 1e-15);
    EXPECT_NEAR(F(0) + F(2), -1e-3 * 4.0, 1e-15);
    // No gas leak-off coefficients: no gas exchange.
    EXPECT_EQ(arma::abs(arma::vec(F(arma::uvec{1, 3, 5, 7}))).max(), 0.0);
    // No coupling at S' = 0; the gas storage (1 - Sw) phi Mg / (R T rho_g) = 0.1 * 0.5 * 0.01 over L = 1.
    const arma::mat& C = a.C;
    // The index sets pick out the water rows (even) and the gas rows (odd), so that the blocks of
    // C can be checked separately.
    const arma::uvec w{0, 2, 4, 6}, g{1, 3, 5, 7};
    EXPECT_EQ(arma::abs(arma::mat(C(w, g))).max(), 0.0);
    EXPECT_EQ(arma::abs(arma::mat(C(g, w))).max(), 0.0);
    // The factor 0.01 comes from R T rho_g = 8.314e-3 * 293.15 * 1.189866 = 2.9, and 0.029 / 2.9 =
    // 0.01.
    EXPECT_NEAR(arma::accu(C(g, g)), 5e-4, 2e-5 * 5e-4);
}

TEST(FlowFemPhysicsInterfaceTwoPhase, TheApertureSurvivesARestart)
{
    Model model;
    ASSERT_TRUE(model.load(twoPhasePlates().text())) << model.log();
    OvpHydraulic* p = model.physics();
    const OvpMaterialInterfaceMultiPhaseFlow* m = interfaceTwoPhaseMaterialOf(model);
    ASSERT_NE(m, nullptr);
    OvStateDump dump(model.data());
    dump.setMode(OvDumpMemory);
    dump.setSaveAndRestoreSupport(true);
    ASSERT_TRUE(p->addStateItemsToGroup(&dump, true, -1)) << model.log();
    EXPECT_EQ(dump.numStateItems(), 1);
    ASSERT_TRUE(dump.save()) << model.log();
    arma::vec xi{0.0};
    const double wide = 2e-3;
    // The old aperture is the one that cubicLaw() reads, so overwriting it at both points makes
    // the stored state differ from the current one before the load.
    for (int ip = 0; ip < 2; ++ip)
        ASSERT_TRUE(
            m->gaussAttrAc(OvpMaterialInterfaceMultiPhaseFlow::OldAperture)->setValue(model.element(0), ip, &wide));
    EXPECT_NEAR(m->cubicLaw(model.element(0), &xi, 0), 8 * kA3, 1e-12 * kA3);
    ASSERT_TRUE(dump.load()) << model.log();
    EXPECT_NEAR(m->cubicLaw(model.element(0), &xi, 0), kA3, 1e-12 * kA3);
}

TEST(FlowFemPhysicsInterfaceTwoPhase, ARefusedDumpItemFailsThePhysicsDump)
{
    Model model;
    {
        RegistryStandIn standIn("interfaceMultiPhaseFlow",
                                &DumpRefusingMaterial<OvpMaterialInterfaceMultiPhaseFlow>::instance,
                                &OvpMaterialInterfaceMultiPhaseFlow::instance);
        ASSERT_TRUE(standIn.active());
        ASSERT_TRUE(model.load(twoPhasePlates().text())) << model.log();
    }
    OvStateDump dump(model.data());
    dump.setMode(OvDumpMemory);
    dump.setSaveAndRestoreSupport(true);
    EXPECT_FALSE(model.physics()->addStateItemsToGroup(&dump, true, -1));
}

TEST(FlowFemPhysicsInterfaceTwoPhase, BadDefinitionsAreRefusedAtLoad)
{
    // "K" and "gw" are added so that the saturated material is complete and the refusal is about
    // its kind.
    Fixture saturated = twoPhasePlates(", K = 1e-6, gw = 10");
    saturated.material = "saturated";
    saturated.properties += ", { id = 'K' }, { id = 'gw' }";
    Fixture noT = twoPhasePlates();
    // The value and the property entry are both taken out, so that "T" is missing altogether and
    // not listed without a value.
    noT.constants.replace("T = 293.15, ", "");
    noT.properties.replace("{ id = 'T', unit = 'K' }, ", "");
    Fixture surface = twoPhasePlates();
    addSurfaceFlow(surface, "2");
    // In the case of Srw 0.7 and Srg 0.3 the residuals add up to 1, which leaves no range of
    // mobile saturation to scale the effective saturation by. Each value alone would be possible.
    const struct {
        Fixture f;
        const char* text;
    } cases[] = {
        {saturated, "FlowFemPhysics: Interface element 1 needs an interfaceMultiPhaseFlow material."},
        {noT, "FlowFemPhysics: Material 'interfaceMultiPhaseFlow' needs 'T' for the gas storage."},
        {surface, "FlowFemPhysics: Physics 'p' does not support the condition 'surface pore flow'."},
        {twoPhasePlates(", Lambda = 0"), "Property 'Lambda' of 'interfaceMultiPhaseFlow' is out of range (0)."},
        {twoPhasePlates(", Srw = 0.7, Srg = 0.3"), "Property 'Srg' of 'interfaceMultiPhaseFlow' is out of range (0.3)."},
        {twoPhasePlates(", Lkbg = -1"), "Property 'Lkbg' of 'interfaceMultiPhaseFlow' is out of range (-1)."},
        {twoPhasePlates(", Gap = 0"), "Property 'Gap' of 'interfaceMultiPhaseFlow' is out of range (0)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Model model;
        EXPECT_FALSE(model.load(c.f.text()));
        EXPECT_TRUE(model.logged(c.text)) << model.log();
    }
}

}  // namespace
