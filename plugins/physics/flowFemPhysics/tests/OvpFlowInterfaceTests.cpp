// "Interface" and its material: flow between parallel plates against the
// cubic law, leak-off between the faces, closed points, the aperture state
// and the refusals at load.

#include "OvpFlowTestModel.h"

#include "hydraulics/OvpHydraulicInterface.h"
#include "materials/OvpMaterialInterfaceFlow.h"
#include "dump/OvStateDump.h"
#include "model/OvGaussAccessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace flowtest;

// Gap 1e-3 m, uf 1e-6 kPa s: T = a^3 / (12 uf) = 8.3333e-5 m3/(kPa s).
const double kT = 1e-9 / 12e-6;

// Builds a one-element model with unit length and, in 3D, unit width. The extra constants are
// pasted straight after the defaults, so a non-empty argument must begin with a comma, as in ",
// Lkt = 1e-3".
Fixture plates(int dim, const QByteArray& constants = "")
{
    Fixture f;
    f.dim = dim;
    if (dim == 2) {
        f.cellType = "int2dl4";
        // Nodes 3 and 2 repeat the coordinates of 0 and 1, so the faces coincide and the opening
        // comes from "Gap" and not from the mesh. Nodes 0 and 1 are the bottom face, 3 and 2 the
        // top.
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}};
        f.cells = {{0, 1, 2, 3}};
    } else {
        f.cellType = "int3dl8";
        // Nodes 4 to 7 lie on 0 to 3, again with no thickness between the faces.
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    }
    f.physicsType = "Interface";
    f.material = "interfaceFlow";
    f.constants = "Gap = 1e-3, uf = 1e-6, Iopen = 1, h = 1" + constants;
    // The leak-off coefficients and "Mfw" are listed without a default value, so a test can switch
    // one on by adding its constant alone.
    f.properties = "{ id = 'Gap', unit = 'm' }, { id = 'uf' }, { id = 'Iopen' }, { id = 'h' }, { id = 'Lkt' }, "
                   "{ id = 'Lkb' }, { id = 'Mfw' }";
    return f;
}

// Assembles the element's internal vector for the nodal pressures p. There is one unknown per
// node, so p also fixes the size of the element system and must have one entry for each node.
arma::vec internalVector(Model& model, const arma::vec& p)
{
    // The pressures have to be in the model before fillElementData, which takes no pressure
    // argument.
    model.setNodeValues("P", p);
    ElementSets sets(int(p.n_elem), false, false, false, true);
    // This is an EXPECT because the fatal ASSERT macros can only be used in functions that return
    // void. A failed fill is reported here and the caller carries on.
    EXPECT_EQ(model.physics()->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk)
        << model.log();
    return sets.internal();
}

TEST(FlowFemPhysicsInterface, ParallelPlatesCarryTheCubicLawFlow)
{
    // 10 kPa over 1 m, width 1: Q = T dp / L = 8.3333e-4 m3/s, out of the
    // high end and into the low one.
    const struct {
        int dim;
        arma::vec p;
        arma::uvec inlet;
    } cases[] = {{2, arma::vec{10, 0, 0, 10}, arma::uvec{0, 3}},
                 {3, arma::vec{10, 0, 0, 10, 10, 0, 0, 10}, arma::uvec{0, 3, 4, 7}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dim);
        // The second pass sets "Lkb" without "Lkt". Nodes facing each other have equal pressure,
        // so the result along the plates must not change.
        for (const char* closed : {"", ", Lkb = 5"}) {
            Model model;
            ASSERT_TRUE(model.load(plates(c.dim, closed).text())) << model.log();
            const arma::vec F = internalVector(model, c.p);
            // The flow is shared between the nodes of both faces, so the whole end at x = 0 is
            // summed. In 2D that is F(0) + F(3) = 10 kT.
            EXPECT_NEAR(arma::accu(F(c.inlet)), 10.0 * kT, 1e-12 * kT);
            // What enters at one end leaves at the other, so the sum over all nodes vanishes.
            EXPECT_NEAR(arma::accu(F), 0.0, 1e-16);
        }
    }
    EXPECT_NEAR(10.0 * kT, 8.3333e-4, 1e-8);
}

TEST(FlowFemPhysicsInterface, LeakOffAndClosedPoints)
{
    // Top 4 kPa above the bottom: ct dp A between the faces, whatever "Lkb" is.
    Model model;
    ASSERT_TRUE(model.load(plates(2, ", Lkt = 1e-3, Lkb = 7").text())) << model.log();
    // Each face has a uniform pressure, so nothing flows along the plates and the vector holds the
    // exchange alone: 1e-3 * 4 kPa * area 1 = 4e-3, positive on the top nodes 2 and 3.
    const arma::vec F = internalVector(model, arma::vec{0, 0, 4, 4});
    EXPECT_NEAR(F(2) + F(3), 1e-3 * 4.0, 1e-15);
    EXPECT_NEAR(F(0) + F(1), -1e-3 * 4.0, 1e-15);

    // "Iopen" 0.5: no longitudinal flow.
    Fixture f = plates(2);
    // The replacement relies on the exact text written by plates(). If that text changes, nothing
    // is replaced and the point stays open.
    f.constants.replace("Iopen = 1", "Iopen = 0.5");
    Model closed;
    ASSERT_TRUE(closed.load(f.text())) << closed.log();
    EXPECT_EQ(arma::abs(internalVector(closed, arma::vec{10, 0, 0, 10})).max(), 0.0);

    // No "Mfw": nothing stored.
    ElementSets sets(4, false, true, false, false);
    // Only the storage matrix is requested here, from the first model, whose "Mfw" has no value.
    ASSERT_EQ(model.physics()->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
    EXPECT_EQ(arma::abs(sets.S()).max(), 0.0);
}

// The material keeps two apertures per integration point, and cubicLaw() uses the old one. A
// change of the current aperture must not reach the conductivity within the same state.
TEST(FlowFemPhysicsInterface, TheCubicLawReadsTheApertureOneStateBack)
{
    Model model;
    ASSERT_TRUE(model.load(plates(2).text())) << model.log();
    const auto* m = dynamic_cast<const OvpMaterialInterfaceFlow*>(model.physics()->material(model.element(0)));
    ASSERT_NE(m, nullptr);
    arma::vec xi{0.0};
    EXPECT_NEAR(m->cubicLaw(model.element(0), &xi, 0), kT, 1e-12 * kT);
    const double w = 2e-3;
    // If cubicLaw() read this value, the doubled gap would give 8 kT in the next check and not kT.
    ASSERT_TRUE(m->gaussAttrAc(OvpMaterialInterfaceFlow::Aperture)->setValue(model.element(0), 0, &w));
    EXPECT_NEAR(m->cubicLaw(model.element(0), &xi, 0), kT, 1e-12 * kT);
}

// Saves the state, overwrites the aperture that cubicLaw() reads, then loads the state back and
// checks both the material and the assembled flow.
TEST(FlowFemPhysicsInterface, TheApertureSurvivesARestart)
{
    Model model;
    ASSERT_TRUE(model.load(plates(2).text())) << model.log();
    OvpHydraulic* p = model.physics();
    const auto* m = dynamic_cast<const OvpMaterialInterfaceFlow*>(p->material(model.element(0)));
    ASSERT_NE(m, nullptr);
    OvStateDump dump(model.data());
    dump.setMode(OvDumpMemory);
    dump.setSaveAndRestoreSupport(true);
    EXPECT_TRUE(p->supportsStateDumping());
    ASSERT_TRUE(p->addStateItemsToGroup(&dump, true, -1)) << model.log();
    EXPECT_EQ(dump.numStateItems(), 1);
    ASSERT_TRUE(dump.save()) << model.log();
    // A wider aperture after the save conducts 8 times more; the restored one as before.
    arma::vec xi{0.0};
    const double wide = 2e-3;
    // Both integration points are widened, because the flow assembled at the end depends on each
    // of them and would reveal a point that was not restored.
    for (int ip = 0; ip < 2; ++ip)
        ASSERT_TRUE(m->gaussAttrAc(OvpMaterialInterfaceFlow::OldAperture)->setValue(model.element(0), ip, &wide));
    // The conductivity goes with the cube of the gap: (2e-3 / 1e-3)^3 = 8. This proves that the
    // overwrite took effect, without which the check after the load would show nothing.
    EXPECT_NEAR(m->cubicLaw(model.element(0), &xi, 0), 8 * kT, 1e-12 * kT);
    ASSERT_TRUE(dump.load()) << model.log();
    EXPECT_NEAR(m->cubicLaw(model.element(0), &xi, 0), kT, 1e-12 * kT);
    EXPECT_NEAR(arma::accu(internalVector(model, arma::vec{10, 0, 0, 10}).rows(arma::uvec{0, 3})), 10 * kT,
                1e-12 * kT);
}

TEST(FlowFemPhysicsInterface, ARefusedDumpItemFailsThePhysicsDump)
{
    Model model;
    {
        RegistryStandIn standIn("interfaceFlow", &DumpRefusingMaterial<OvpMaterialInterfaceFlow>::instance,
                                &OvpMaterialInterfaceFlow::instance);
        ASSERT_TRUE(standIn.active());
        ASSERT_TRUE(model.load(plates(2).text())) << model.log();
    }
    OvStateDump dump(model.data());
    dump.setMode(OvDumpMemory);
    dump.setSaveAndRestoreSupport(true);
    // The material's refusal has to come through as the return value of the physics, not be
    // swallowed on the way.
    EXPECT_FALSE(model.physics()->addStateItemsToGroup(&dump, true, -1));
    // The registry has its own material again.
    Model after;
    ASSERT_TRUE(after.load(plates(2).text())) << after.log();
    OvStateDump again(after.data());
    again.setMode(OvDumpMemory);
    again.setSaveAndRestoreSupport(true);
    EXPECT_TRUE(after.physics()->addStateItemsToGroup(&again, true, -1)) << after.log();
}

TEST(FlowFemPhysicsInterface, BadDefinitionsAreRefusedAtLoad)
{
    Fixture saturated = plates(2);
    saturated.material = "saturated";
    // The saturated material gets its own required properties, so the load fails for the wrong
    // kind of material and not for a missing value.
    saturated.constants += ", K = 1e-6, gw = 10, Pht = 0.3";
    saturated.properties += ", { id = 'K' }, { id = 'gw' }, { id = 'Pht' }";
    Fixture wedge = plates(3);
    wedge.cellType = "int3dl9";
    wedge.nodes = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                   {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    wedge.cells = {{0, 1, 2, 3, 4, 5, 6, 7, 8}};
    Fixture ax = plates(3);
    ax.physicsType = "AxInterface";
    Fixture surface = plates(2);
    addSurfaceFlow(surface, "2");
    // The texts are searched for as fragments of the log, so a case may leave out the prefix or
    // the printed value, as the one for the infinite "Mfw" does.
    const struct {
        Fixture f;
        const char* text;
    } cases[] = {
        {saturated, "Interface element 1 needs an interfaceFlow material."},
        {wedge, "Interface type int3dl9 is not supported by physics 'p'."},
        {ax, "does not support 3D meshes"},
        {surface, "Physics 'p' does not support the condition 'surface pore flow'."},
        {plates(2, ", Lkt = -1"), "Property 'Lkt' of 'interfaceFlow' is out of range (-1)."},
        {plates(2, ", Mfw = 1/0"), "Property 'Mfw' of 'interfaceFlow' is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Model model;
        EXPECT_FALSE(model.load(c.f.text()));
        EXPECT_NE(model.log().find(c.text), std::string::npos) << model.log();
    }
    Model zero;
    Fixture f = plates(2);
    // Zero is refused for the gap, whereas the leak-off coefficients may stay at zero.
    f.constants.replace("Gap = 1e-3", "Gap = 0");
    EXPECT_FALSE(zero.load(f.text()));
    EXPECT_NE(zero.log().find("Property 'Gap' of 'interfaceFlow' is out of range (0)."), std::string::npos)
        << zero.log();
}

}  // namespace
