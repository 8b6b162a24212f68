// The dual-porosity dual-permeability physics and its "coupledDualPorosity"
// material, loaded through the driver: the equivalent stiffness of rock and
// fracture sets in series, the aperture and storage of the sets, the
// element layout and the matrix-fracture transfer against closed forms.

#include "OvpHmTestSupport.h"

#include "coupling/OvpDualPorosityDualPermeability.h"
#include "materials/OvpCoupledDualPorosityMaterial.h"
#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpMechanicalPhysics.h"

#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "testsupport/OvModelHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include "OrvaTestPaths.h"

namespace {

class Model : public OvModelHarness
{
public:
    Model() : OvModelHarness(ORVA_PLUGIN_DIR) {}
    OvElementMesh* elementMesh() const { return dynamic_cast<OvElementMesh*>(mesh("m")); }
    double node(const char* id, int n) const
    {
        std::unique_ptr<OvValueAccessor> acc(elementMesh()->nodeValueAccessor(id, Unit(), elementMesh()->logger()));
        return acc->value(n)[0];
    }
    OvpDualPorosityDualPermeability* physics() const
    {
        return dynamic_cast<OvpDualPorosityDualPermeability*>(data()->solutionData()->physics().value("dp"));
    }
    const OvElement* element() const { return static_cast<const OvElement*>(elementMesh()->cell(0)); }
    const OvpCoupledDualPorosityMaterial* material() const
    {
        return dynamic_cast<const OvpCoupledDualPorosityMaterial*>(physics()->materialList().value(1));
    }
};

// Rock and water, the sets given per case.
const QByteArray kRock = "h = 1, K = 1e-7, gw = 10, Pht = 0.1, uf = 1e-6, shpFacType = 3, Ksf = 1e7, ";

// D = (Cr + Cf)^-1; D Cr m + D Cf m = m whatever the sets.
TEST(DualPorosity, EquivalentStiffnessOfRockAndFractures)
{
    const struct {
        const char* name;
        QByteArray constants;
        double d00, d01;
    } cases[] = {
        // One set normal to x: 1 / (1 / E + 1 / (sx Knf)).
        {"one set", kRock + "E = 1e7, nu = 0, Knf = 1e7, Sx = 0.5, bx = 1e-4", 3.333333e6, 0.0},
        {"three sets", kRock + "E = 1e7, nu = 0.25, Knf = 1e7, Sx = 0.5, bx = 1e-4, Sy = 1, by = 1e-4, Sz = 2, "
                               "bz = 1e-4",
         3.430657e6, 5.109489e5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(hmtest::dualPorosityModel(c.constants), ""))) << m.log();
        const OvpCoupledDualPorosityMaterial* mat = m.material();
        ASSERT_NE(mat, nullptr);
        auto* solid = dynamic_cast<OvpMechanicalPhysics*>(m.physics()->mechanicalPhysics());
        OvpMechanicPoint* mp = solid->mechanicPoint();
        mp->ip = 0;
        const arma::vec xi(2, arma::fill::zeros);
        arma::mat D(4, 4), Cr, Cf;
        ASSERT_TRUE(mat->fillEquivalentStiffness(m.element(), D, Cr, Cf, &xi, mp, solid->stress_state()));
        EXPECT_NEAR(D(0, 0), c.d00, 1e-6 * c.d00);
        EXPECT_NEAR(D(0, 1), c.d01, 1e-6 * c.d00);
        const arma::vec one{1, 1, 1, 0};
        EXPECT_LT(arma::norm(D * Cr * one + D * Cf * one - one), 1e-12);
    }
}

// Rock and set in series over a spacing: eps_x = 1e-4 opens the set by
// sx E eps / (E + Knf sx) = 3.3333e-5 m. The set's storage counts the fluid
// and its opening under pressure: phi / Kw + 1 / (s Knf).
TEST(DualPorosity, ApertureAndStorageOfTheSets)
{
    Model m;
    ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(
        hmtest::dualPorosityModel(kRock + "E = 1e7, nu = 0, Knf = 1e7, Sx = 0.5, bx = 1e-4"), "")))
        << m.log();
    auto* solid = dynamic_cast<OvpMechanicalPhysics*>(m.physics()->mechanicalPhysics());
    OvpMechanicPoint* mp = solid->mechanicPoint();
    mp->ip = 0;
    const arma::vec xi(2, arma::fill::zeros), strain{1e-4, 0, 0, 0};
    ASSERT_TRUE(mp->savedAc(OvpMechanicPoint::oldStrain)->setValue(m.element(), 0, strain.memptr()));
    arma::vec a;
    m.material()->updatedFractureAperture(m.element(), a, &xi, mp, solid->stress_state());
    EXPECT_NEAR(a(0) - 1e-4, 3.333333e-5, 1e-11);

    Model s;
    ASSERT_TRUE(s.loadModel(OvModelHarness::withScript(
        hmtest::dualPorosityModel(kRock + "E = 1e7, nu = 0, Knf = 1e6, Kww = 2.2e6, Sx = 1, bx = 1e-4"), "")))
        << s.log();
    arma::mat S;
    s.material()->fillFractureStorage(s.element(), false, S, arma::vec{1.0}, 1.0,
                                      dynamic_cast<OvpMechanicalPhysics*>(s.physics()->mechanicalPhysics())->mechanicPoint(),
                                      &xi);
    EXPECT_NEAR(S(0, 0), 1.0000455e-6, 1e-13);
}

// Vertices carry u, P, Pf; the mid-side nodes of a quad8 without
// isoParametric only u.
TEST(DualPorosity, ElementLayout)
{
    for (bool quadratic : {false, true}) {
        Model m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(
            hmtest::dualPorosityModel(kRock + "E = 1e7, nu = 0, Knf = 1e7, Sx = 0.5, bx = 1e-4", quadratic), "")))
            << m.log();
        const OvElementDof* map = m.physics()->dofMapping(m.element());
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->numDof(), quadratic ? 24 : 16);
        QList<int> u, p;
        m.physics()->fillDofIndexPosition(m.element(), u, p);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(u[2 * i], 4 * i);
            EXPECT_EQ(p[2 * i], 4 * i + 2);
            EXPECT_EQ(map->dof(p[2 * i]), m.physics()->baseDof(1));
            EXPECT_EQ(map->dof(p[2 * i + 1]), m.physics()->baseDof(2));
        }
        if (quadratic) {
            EXPECT_EQ(u[2 * 4], 16);
        }
    }
}

// The skeleton held, no gradient: pm - pf decays at sigma / gw (1 / S1 + 1 / S2)
// = 1.1 per second, and S1 pm + S2 pf stays. Backward Euler with dt = 0.01:
// 100 (1 + 0.011)^-100 = 33.4876 at t = 1 (exact 33.2871).
TEST(DualPorosity, MatrixFractureTransfer)
{
    const QByteArray constants = "h = 1, K = 1e-12, gw = 10, Pht = 0.1, Bp = 1e-6, uf = 1e-6, shpFacType = 4, "
                                 "Wff = 1e-5, E = 1e7, nu = 0, Knf = 1e5, Ksf = 1e5, Sx = 1, bx = 1e-4";
    const char* script = "local P = modelData:mesh('m'):nodeValueAccessor('P')\n"
                         "for n = 1, 4 do P:setValue(n, 100) end\n"
                         "local s = fem.initTransientSolver('dp', 'ns')\n"
                         "for i = 1, 100 do fem.transientStep(s, 0.01, true) end";
    Model m;
    ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(hmtest::dualPorosityModel(constants), script))) << m.log();
    ASSERT_TRUE(m.run()) << m.log();
    for (int n = 0; n < 4; ++n) {
        const double pm = m.node("P", n), pf = m.node("Pf", n);
        EXPECT_NEAR(pm - pf, 100.0 / std::pow(1.011, 100), 1e-6) << "node " << n;
        EXPECT_NEAR(1e-6 * pm + 1e-5 * pf, 1e-4, 1e-12) << "node " << n;
    }
}

// K is the derivative of the internal forces, the fracture flow from the
// flow material or from the cubic law of the apertures.
TEST(DualPorosity, StiffnessIsTheDerivativeOfTheInternalForces)
{
    for (const QByteArray keys : {"", ", permeabilityUpdate = true"})
        for (bool quadratic : {false, true}) {
            SCOPED_TRACE(keys.toStdString() + (quadratic ? " quad8" : " quad4"));
            Model m;
            ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(
                hmtest::dualPorosityModel(kRock + "E = 1e7, nu = 0.25, Knf = 1e6, Sx = 0.5, bx = 1e-3, Sy = 1, by = 1e-3", quadratic,
                      keys),
                "")))
                << m.log();
            hmtest::expectStiffnessIsDerivative(m.physics(), m.element(), {1e-3, 100.0, 100.0});
        }
}

// The one-cell model on a unit hex8, the third displacement fixed too.
QByteArray threeDimensional(QByteArray model)
{
    return model.replace("dim = 2", "dim = 3")
        .replace("coordinateDim = 2", "coordinateDim = 3")
        .replace("{0, 0}, {1, 0}, {1, 1}, {0, 1}",
                 "{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}")
        .replace("'quad4'", "'hex8'")
        .replace("{1, 2, 3, 4}", "{1, 2, 3, 4, 5, 6, 7, 8}")
        .replace("nodeList = { 1, 2, 3, 4 }", "nodeList = { 1, 2, 3, 4, 5, 6, 7, 8 }")
        .replace("{ id = 'uy', defVal = 1e20 } }, nodeValues = { { 'all', 0, 0 } }",
                 "{ id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 } }, nodeValues = { { 'all', 0, 0, 0 } }");
}

// Refused at load: 3D meshes, quadratic cells with isoParametric, and materials of
// the continuum (the default "poroElastic" included).
TEST(DualPorosity, BadModelsAreRefused)
{
    const QByteArray rock = kRock + "E = 1e7, nu = 0, Knf = 1e7, Sx = 0.5, bx = 1e-4";
    const struct {
        const char* name;
        QByteArray model;
        const char* text;
    } cases[] = {
        {"quadratic isoparametric", hmtest::dualPorosityModel(rock, true).replace("isoParametric = false", "isoParametric = true"),
         "HmCoupledFemPhysics: quadratic cells need \"isoParametric\" false."},
        {"no material list", hmtest::dualPorosityModel(rock).replace("materials = 'coupledDualPorosity', ", ""),
         "HmCoupledFemPhysics: Material 'poroElastic' has no linked 'OvpCoupledDualPorosityMaterial' sub-material."},
        {"no normal stiffness", hmtest::dualPorosityModel(rock).replace("Knf = 1e7, ", ""), "Knf"},
        {"3D mesh", threeDimensional(hmtest::dualPorosityModel(rock + ", Ktf = 1e7")), "Physics 'dp' does not support 3D meshes."},
        {"zero shear stiffness", hmtest::dualPorosityModel(QByteArray(rock).replace("Ksf = 1e7", "Ksf = 0")),
         "HmCoupledFemPhysics: Property 'Ksf' of 'coupledDualPorosity' is out of range (0)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        EXPECT_FALSE(m.loadModel(OvModelHarness::withScript(c.model, ""))) << m.log();
        EXPECT_TRUE(m.logged(c.text)) << m.log();
    }
}

}  // namespace
