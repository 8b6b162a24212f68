// The dual-porosity dual-permeability physics and its "coupledDualPorosity"
// and "generalizedDualPorosity" materials, loaded through the driver: the
// equivalent stiffness of rock and fracture sets in series, the aperture,
// conductivity and storage of the sets, the element layout and the
// matrix-fracture transfer against closed forms.

#include "OvpHmTestSupport.h"

#include "coupling/OvpDualPorosityDualPermeability.h"
#include "materials/OvpCoupledDualPorosityMaterial.h"
#include "materials/OvpHMGeneralizedDualPorosityMaterial.h"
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

class DualPorosityModel : public OvModelHarness
{
public:
    DualPorosityModel() : OvModelHarness(ORVA_PLUGIN_DIR) {}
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
    // The model's one material.
    const OvpCoupledDualPorosityMaterial* material() const
    {
        for (const OvpFemPhysicsCommonMaterial* m : physics()->materialList())
            if (m)
                return dynamic_cast<const OvpCoupledDualPorosityMaterial*>(m);
        return nullptr;
    }
    const OvpHMGeneralizedDualPorosityMaterial* generalized() const
    {
        return dynamic_cast<const OvpHMGeneralizedDualPorosityMaterial*>(material());
    }
    OvpMechanicalPhysics* solid() const { return dynamic_cast<OvpMechanicalPhysics*>(physics()->mechanicalPhysics()); }
    // u = G x at the nodes of the unit cell, G = [[exx, gxy / 2], [gxy / 2, eyy]].
    void setHomogeneousStrain(double exx, double eyy, double gxy) const
    {
        std::unique_ptr<OvValueAccessor> acc(elementMesh()->nodeValueAccessor("u", Unit(), elementMesh()->logger()));
        const double x[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int n = 0; n < 4; ++n) {
            const double u[2] = {exx * x[n][0] + 0.5 * gxy * x[n][1], 0.5 * gxy * x[n][0] + eyy * x[n][1]};
            acc->setValue(n, u);
        }
    }
};

QByteArray threeDimensional(QByteArray model);

// Rock and water, the sets given per case.
const QByteArray kRock = "h = 1, K = 1e-7, gw = 10, Pht = 0.1, uf = 1e-6, shpFacType = 3, Ksf = 1e7, ";
// The same for the generalized material, whose sets carry their own "Ksf".
const QByteArray kSetRock = "h = 1, K = 1e-7, gw = 10, Pht = 0.1, uf = 1e-6, shpFacType = 3, ";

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
        DualPorosityModel m;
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

// In 3D the shears across xz and yz slide on the sets normal to either
// axis of their plane, in series with the rock: with E = 1e7, nu = 0.25
// (1 / G = 2.5e-7) and Ktf = 4e6, one set of spacing 0.5 adds
// 1 / (L Ktf) = 5e-7 to the shears it crosses: 1.333333e6 there, G = 4e6
// where none is crossed. The set normal to y crosses xy and yz, not xz.
TEST(DualPorosity, ThreeDimensionalShearOfTheSets)
{
    const struct {
        const char* set;
        double d44, d55;
    } cases[] = {{"Sx = 0.5, bx = 1e-4", 1.0 / 7.5e-7, 4e6},
                 {"Sy = 0.5, by = 1e-4", 4e6, 1.0 / 7.5e-7},
                 {"Sz = 0.5, bz = 1e-4", 1.0 / 7.5e-7, 1.0 / 7.5e-7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        const QByteArray rock = kRock + "E = 1e7, nu = 0.25, Knf = 1e7, Ktf = 4e6, " + c.set;
        DualPorosityModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(threeDimensional(hmtest::dualPorosityModel(rock)), "")))
            << m.log();
        auto* solid = dynamic_cast<OvpMechanicalPhysics*>(m.physics()->mechanicalPhysics());
        OvpMechanicPoint* mp = solid->mechanicPoint();
        mp->ip = 0;
        const arma::vec xi(3, arma::fill::zeros);
        arma::mat D(6, 6), Cr, Cf;
        ASSERT_TRUE(m.material()->fillEquivalentStiffness(m.element(), D, Cr, Cf, &xi, mp, solid->stress_state()));
        EXPECT_NEAR(D(4, 4), c.d44, 1e-9 * c.d44);
        EXPECT_NEAR(D(5, 5), c.d55, 1e-9 * c.d55);
        const arma::vec one{1, 1, 1, 0, 0, 0};
        EXPECT_LT(arma::norm(D * Cr * one + D * Cf * one - one), 1e-12);
    }
}

// The D each stress update returns is the derivative of its stress in the
// new strain, from a stressed, strained state; the axis-aligned set x is
// closed by the previous strain (its aperture 1e-4 + s E eps / (E + Knf s)
// < 0), the generalized sets are rotated.
TEST(DualPorosity, EquivalentStiffnessIsTheDerivativeOfTheStressUpdate)
{
    const struct {
        const char* material;
        QByteArray constants;
        bool closesX;
    } cases[] = {
        {"coupledDualPorosity",
         kRock + "E = 1e7, nu = 0.25, Knf = 1e6, Sx = 0.5, bx = 1e-4, Sy = 1, by = 1e-4, Closure = 1", true},
        {"generalizedDualPorosity",
         kSetRock + "E = 1e7, nu = 0.25, Knf = {1e6, 2e6}, Ksf = {1e6, 5e5}, Sfr = {0.5, 1}, bfr = {1e-3, 2e-3}, "
                    "Dip = {0.3, 1.8}, Strike = {0.3, 1.8}",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        DualPorosityModel m;
        ASSERT_TRUE(m.loadModel(
            OvModelHarness::withScript(hmtest::dualPorosityModel(c.constants, false, "", c.material), "")))
            << m.log();
        const OvpCoupledDualPorosityMaterial* mat = m.material();
        ASSERT_NE(mat, nullptr);
        OvpMechanicPoint* mp = m.solid()->mechanicPoint();
        mp->ip = 0;
        const arma::vec xi(2, arma::fill::zeros), oldStrain{-3e-4, 1e-4, 0, 2e-5}, oldStress{50, -30, 20, 10};
        ASSERT_TRUE(mp->savedAc(OvpMechanicPoint::oldStrain)->setValue(m.element(), 0, oldStrain.memptr()));
        ASSERT_TRUE(mp->savedAc(OvpMechanicPoint::oldStress)->setValue(m.element(), 0, oldStress.memptr()));
        const unsigned int mask = m.solid()->stress_state();
        arma::mat D(4, 4), Cr, Cf;
        auto stress = [&](const arma::vec& eps) {
            EXPECT_TRUE(mp->savedAc(OvpMechanicPoint::newStrain)->setValue(m.element(), 0, eps.memptr()));
            EXPECT_TRUE(mat->mechanicalConstitutiveModel(m.element(), D, Cr, Cf, mp, &xi, mask));
            return arma::vec(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(m.element(), 0, &xi), 4);
        };
        const arma::vec eps{2e-4, -1e-4, 0, 3e-4};
        stress(eps);
        const arma::mat D0 = D;
        if (c.closesX) {
            EXPECT_EQ(Cf(0, 0), 0.0);
            EXPECT_NEAR(Cf(1, 1), 1e-6, 1e-18);
        }
        const double h = 1e-6;
        for (arma::uword j = 0; j < 4; ++j) {
            arma::vec ep = eps, em = eps;
            ep(j) += h;
            em(j) -= h;
            const arma::vec column = (stress(ep) - stress(em)) / (2.0 * h);
            EXPECT_LT(arma::norm(column - D0.col(j)), 1e-6 * arma::norm(D0.col(j))) << "column " << j;
        }
    }
}

// Rock and set in series over a spacing: eps_x = 1e-4 opens the set by
// sx E eps / (E + Knf sx) = 3.3333e-5 m. The set's storage counts the fluid
// and its opening under pressure: phi / Kw + 1 / (s Knf).
TEST(DualPorosity, ApertureAndStorageOfTheSets)
{
    DualPorosityModel m;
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

    DualPorosityModel s;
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
        DualPorosityModel m;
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
// S2 is 1 / (s Knf) for the axis-aligned sets, "Bpf" for the generalized
// ones (no "Kww": the fluid adds nothing).
TEST(DualPorosity, MatrixFractureTransfer)
{
    const QByteArray rock = "h = 1, K = 1e-12, gw = 10, Pht = 0.1, Bp = 1e-6, uf = 1e-6, shpFacType = 4, "
                            "Wff = 1e-5, E = 1e7, nu = 0, Knf = 1e5, Ksf = 1e5, ";
    const struct {
        const char* material;
        QByteArray sets;
    } cases[] = {{"coupledDualPorosity", "Sx = 1, bx = 1e-4"},
                 {"generalizedDualPorosity", "Sfr = 1, bfr = 1e-4, Dip = 0.4, Strike = 0.4, Bpf = 1e-5"}};
    const char* script = "local P = modelData:mesh('m'):nodeValueAccessor('P')\n"
                         "for n = 1, 4 do P:setValue(n, 100) end\n"
                         "local s = fem.initTransientSolver('dp', 'ns')\n"
                         "for i = 1, 100 do fem.transientStep(s, 0.01, true) end";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        DualPorosityModel m;
        ASSERT_TRUE(m.loadModel(
            OvModelHarness::withScript(hmtest::dualPorosityModel(rock + c.sets, false, "", c.material), script)))
            << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        for (int n = 0; n < 4; ++n) {
            const double pm = m.node("P", n), pf = m.node("Pf", n);
            EXPECT_NEAR(pm - pf, 100.0 / std::pow(1.011, 100), 1e-6) << "node " << n;
            EXPECT_NEAR(1e-6 * pm + 1e-5 * pf, 1e-4, 1e-12) << "node " << n;
        }
    }
}

// One vertical set (dip = strike = pi/2, normal x) is the axis-aligned
// material's set Sx: D(0,0) = 1 / (1/E + 1/(s Knf)) = 3.333333e6, D(3,3) =
// 1 / (2/E + 1/(s Ksf)) = 2.5e6. eps_x = 1e-4 opens it by sigma / Knf =
// 3.3333e-5 m, and it conducts along y: a^3 / (12 s uf) = 3.950617e-7. The
// storage of a set with s = 1, a0 = 1e-4, Kw = 2.2e6 and cf = 1 / (s Knf):
// phi / Kw + cf = 1.0000455e-6.
TEST(GeneralizedDualPorosity, OneSetIsTheAxisAlignedSet)
{
    DualPorosityModel m;
    ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(
        hmtest::dualPorosityModel(kSetRock + "E = 1e7, nu = 0, Knf = 1e7, Ksf = 1e7, Sfr = 0.5, bfr = 1e-4, "
                                             "Dip = 1.5707963267948966, Strike = 1.5707963267948966",
                                  false, ", permeabilityUpdate = true", "generalizedDualPorosity"),
        "")))
        << m.log();
    const OvpHMGeneralizedDualPorosityMaterial* mat = m.generalized();
    ASSERT_NE(mat, nullptr);
    OvpMechanicPoint* mp = m.solid()->mechanicPoint();
    mp->ip = 0;
    const arma::vec xi(2, arma::fill::zeros);
    arma::mat D(4, 4), Cr, Cf;
    ASSERT_TRUE(mat->mechanicalConstitutiveModel(m.element(), D, Cr, Cf, mp, &xi, m.solid()->stress_state()));
    EXPECT_NEAR(D(0, 0), 3.333333e6, 1.0);
    EXPECT_NEAR(D(1, 1), 1e7, 1.0);
    EXPECT_NEAR(D(3, 3), 2.5e6, 1.0);
    EXPECT_NEAR(Cf(0, 0), 2e-7, 1e-15);
    EXPECT_NEAR(Cr(0, 0), 1e-7, 1e-15);
    // The residual stress enters the update: unstrained, sigma = Sr.
    const arma::vec sr{10.0, 20.0, 30.0, 5.0};
    ASSERT_TRUE(mp->savedAc(OvpMechanicPoint::residualStress)->setValue(m.element(), 0, sr.memptr()));
    ASSERT_TRUE(mat->mechanicalConstitutiveModel(m.element(), D, Cr, Cf, mp, &xi, m.solid()->stress_state()));
    EXPECT_LT(arma::norm(arma::vec(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(m.element(), 0, &xi), 4) - sr),
              1e-12);
    const arma::vec none(4, arma::fill::zeros);
    ASSERT_TRUE(mp->savedAc(OvpMechanicPoint::residualStress)->setValue(m.element(), 0, none.memptr()));

    m.setHomogeneousStrain(1e-4, 0.0, 0.0);
    ASSERT_TRUE(m.physics()->calcDerivedResults(false)) << m.log();
    for (int ip = 0; ip < 4; ++ip) {
        mp->ip = ip;
        const arma::vec a = mat->updatedFractureSetAperture(m.element(), mp, &xi);
        ASSERT_EQ(a.n_elem, 1u);
        EXPECT_NEAR(a(0) - 1e-4, 3.333333e-5, 1e-11) << "point " << ip;
    }
    arma::mat H;
    ASSERT_TRUE(mat->fillFractureFlowMatrix(m.element(), H, arma::eye(2, 2), 1.0, mp, &xi, m.solid()->stress_state()));
    EXPECT_NEAR(H(1, 1), 3.950617e-7, 1e-13);
    EXPECT_NEAR(H(0, 0), 0.0, 1e-20);
    EXPECT_NEAR(H(0, 1), 0.0, 1e-20);

    DualPorosityModel s;
    ASSERT_TRUE(s.loadModel(OvModelHarness::withScript(
        hmtest::dualPorosityModel(kSetRock + "E = 1e7, nu = 0, Knf = 1e6, Ksf = 1e6, Kww = 2.2e6, Sfr = 1, "
                                             "bfr = 1e-4, Dip = 0, Strike = 0, Bpf = 1e-6",
                                  false, "", "generalizedDualPorosity"),
        "")))
        << s.log();
    const arma::vec N{0.25, 0.75};
    const double c = 1.0000455e-6;
    arma::mat S;
    s.generalized()->fillFractureStorage(s.element(), false, S, N, 2.0, s.solid()->mechanicPoint(), &xi);
    EXPECT_LT(arma::abs(S - arma::diagmat(2.0 * c * N)).max(), 1e-13);
    s.generalized()->fillFractureStorage(s.element(), true, S, N, 2.0, s.solid()->mechanicPoint(), &xi);
    EXPECT_LT(arma::abs(S - 2.0 * c * N * N.t()).max(), 1e-13);
}

// A set at 30 degrees (dip = strike = pi/6), normal n = (-sin, cos), along
// t = (cos, sin): rock and set in series, Ct = Cr + a a^T / (s Knf) +
// b b^T / (s Ksf) with a = (n1^2, n2^2, 0, 2 n1 n2) and b = (t1 n1, t2 n2,
// 0, t1 n2 + t2 n1) (the normal and the shear stress across the set). E =
// 1e7, nu = 0.25, Knf = 1e7, Ksf = 5e6, s = 0.5; eps = (1e-4, -2e-5, 0,
// 5e-5) gives the stresses of D = Ct^-1 below, a normal stress of 66.70439
// kPa that opens the set by 6.670439e-6 m, and the cubic law along t.
TEST(GeneralizedDualPorosity, RotatedSetAgainstTheSeriesCompliance)
{
    DualPorosityModel m;
    ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(
        hmtest::dualPorosityModel(kSetRock + "E = 1e7, nu = 0.25, Knf = 1e7, Ksf = 5e6, Sfr = 0.5, bfr = 1e-4, "
                                             "Dip = 0.5235987755982988, Strike = 0.5235987755982988",
                                  false, ", permeabilityUpdate = true", "generalizedDualPorosity"),
        "")))
        << m.log();
    const OvpHMGeneralizedDualPorosityMaterial* mat = m.generalized();
    ASSERT_NE(mat, nullptr);
    m.setHomogeneousStrain(1e-4, -2e-5, 5e-5);
    ASSERT_TRUE(m.physics()->calcDerivedResults(false)) << m.log();
    OvpMechanicPoint* mp = m.solid()->mechanicPoint();
    const arma::vec xi(2, arma::fill::zeros);
    const arma::vec sigma{8.7171014385e+02, 1.9483581451e+02, 2.6663648959e+02, 3.4335021529e+02};
    for (int ip = 0; ip < 4; ++ip) {
        mp->ip = ip;
        const arma::vec s(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(m.element(), ip, &xi), 4);
        EXPECT_LT(arma::norm(s - sigma), 1e-7 * arma::norm(sigma)) << "point " << ip;
        const arma::vec a = mat->updatedFractureSetAperture(m.element(), mp, &xi);
        ASSERT_EQ(a.n_elem, 1u);
        EXPECT_NEAR(a(0), 1.0667043880e-4, 1e-13) << "point " << ip;
    }
    mp->ip = 0;
    arma::mat D(4, 4), Cr, Cf;
    ASSERT_TRUE(mat->mechanicalConstitutiveModel(m.element(), D, Cr, Cf, mp, &xi, m.solid()->stress_state()));
    const arma::mat expected{{8.0361990950e+06, 2.3167420814e+06, 2.5882352941e+06, 2.2885015195e+06},
                             {2.3167420814e+06, 4.2714932127e+06, 1.6470588235e+06, 9.7182941239e+05},
                             {2.5882352941e+06, 1.6470588235e+06, 1.1058823529e+07, 8.1508273297e+05},
                             {2.2885015195e+06, 9.7182941239e+05, 8.1508273297e+05, 2.6787330317e+06}};
    EXPECT_LT(arma::abs(D - expected).max(), 1e-9 * 1.1e7);
    arma::mat H;
    ASSERT_TRUE(mat->fillFractureFlowMatrix(m.element(), H, arma::eye(2, 2), 1.0, mp, &xi, m.solid()->stress_state()));
    const arma::mat K{{1.5171979871e-07, 8.7595466629e-08}, {8.7595466629e-08, 5.0573266238e-08}};
    EXPECT_LT(arma::abs(H - K).max(), 1e-9 * 2.03e-7);
}

// The element's pressure rows of Fint under P = Pf = x, then y, are the
// nodal fluxes -+ k / 2 of the unit square (no transfer at P = Pf): the
// matrix k = K / gw = 1e-8, the vertical set's a^3 / (12 s uf) along y
// only, a = 1e-4 m (1.666667e-7), or with "permeabilityUpdate" the
// aperture opened by eps_x = 1e-4 in the last derived pass, 1.333333e-4 m
// (3.950617e-7).
TEST(GeneralizedDualPorosity, ElementFluxesOfMatrixAndSet)
{
    const struct {
        QByteArray keys;
        double a;
    } cases[] = {{"", 1e-4}, {", permeabilityUpdate = true", 1e-4 + 1e-4 / 3.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        const double k = c.a * c.a * c.a / (12.0 * 0.5) / 1e-6;
        DualPorosityModel m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(
            hmtest::dualPorosityModel(kSetRock + "E = 1e7, nu = 0, Knf = 1e7, Ksf = 1e7, Sfr = 0.5, bfr = 1e-4, "
                                                 "Dip = 1.5707963267948966, Strike = 1.5707963267948966",
                                      false, c.keys, "generalizedDualPorosity"),
            "")))
            << m.log();
        m.setHomogeneousStrain(1e-4, 0.0, 0.0);
        ASSERT_TRUE(m.physics()->calcDerivedResults(false)) << m.log();
        OvpDualPorosityDualPermeability* p = m.physics();
        const OvElement* e = m.element();
        QList<int> uIdx, pIdx;
        p->fillDofIndexPosition(e, uIdx, pIdx);
        OvpFemVectorSet vectors;
        vectors.initTypes(OvpFemVectorSet::MatchingVectors, 1, int(OVP_FEM_INTERNAL_FORCE_VECTOR));
        vectors.adjustSizes(0, 0, 16);
        OvpFemMatrixSet none;
        none.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 0);
        none.adjustSizes(0, 16, false);
        ASSERT_TRUE(p->beforeElementStiffnessLoop(none, vectors));
        std::unique_ptr<OvValueAccessor> P(m.elementMesh()->nodeValueAccessor("P", Unit(), m.elementMesh()->logger()));
        std::unique_ptr<OvValueAccessor> Pf(
            m.elementMesh()->nodeValueAccessor("Pf", Unit(), m.elementMesh()->logger()));
        const double x[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int axis = 0; axis < 2; ++axis) {
            for (int n = 0; n < 4; ++n) {
                P->setValue(n, &x[n][axis]);
                Pf->setValue(n, &x[n][axis]);
            }
            vectors.prepareSet(p->dofMapping(e)->numDof());
            none.prepareSet(p->dofMapping(e)->numDof());
            ASSERT_EQ(p->fillElementData(e, none, vectors), OvpFemPhysics::FemOk) << m.log();
            const arma::vec& F = vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR);
            const double kf = axis == 1 ? k : 0.0;
            for (int n = 0; n < 4; ++n) {
                const double side = x[n][axis] > 0.5 ? 0.5 : -0.5;
                EXPECT_NEAR(F(pIdx[2 * n]), side * 1e-8, 1e-15) << "axis " << axis << " node " << n;
                EXPECT_NEAR(F(pIdx[2 * n + 1]), side * kf, 1e-9 * k) << "axis " << axis << " node " << n;
            }
        }
    }
}

// Squeezed by eps_x = -1e-3, the set's aperture 1e-4 m would go to
// -2.3e-4 m: it is closed and conducts nothing.
TEST(GeneralizedDualPorosity, ClosedSetCarriesNoFlow)
{
    DualPorosityModel m;
    ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(
        hmtest::dualPorosityModel(kSetRock + "E = 1e7, nu = 0, Knf = 1e7, Ksf = 1e7, Sfr = 0.5, bfr = 1e-4, "
                                             "Dip = 1.5707963267948966, Strike = 1.5707963267948966",
                                  false, ", permeabilityUpdate = true", "generalizedDualPorosity"),
        "")))
        << m.log();
    ASSERT_NE(m.generalized(), nullptr);
    m.setHomogeneousStrain(-1e-3, 0.0, 0.0);
    ASSERT_TRUE(m.physics()->calcDerivedResults(false)) << m.log();
    OvpMechanicPoint* mp = m.solid()->mechanicPoint();
    mp->ip = 0;
    const arma::vec xi(2, arma::fill::zeros);
    EXPECT_EQ(m.generalized()->updatedFractureSetAperture(m.element(), mp, &xi)(0), 0.0);
    arma::mat H;
    ASSERT_TRUE(m.generalized()->fillFractureFlowMatrix(m.element(), H, arma::eye(2, 2), 1.0, mp, &xi,
                                                        m.solid()->stress_state()));
    EXPECT_EQ(arma::abs(H).max(), 0.0);
}

// K is the derivative of the internal forces, the fracture flow from the
// flow material or from the cubic law of the apertures.
TEST(DualPorosity, StiffnessIsTheDerivativeOfTheInternalForces)
{
    const struct {
        const char* material;
        QByteArray constants;
    } materials[] = {
        {"coupledDualPorosity", kRock + "E = 1e7, nu = 0.25, Knf = 1e6, Sx = 0.5, bx = 1e-3, Sy = 1, by = 1e-3"},
        {"generalizedDualPorosity", kSetRock + "E = 1e7, nu = 0.25, Knf = {1e6, 2e6}, Ksf = {1e6, 5e5}, "
                                               "Sfr = {0.5, 1}, bfr = {1e-3, 2e-3}, Dip = {0.3, 1.8}, "
                                               "Strike = {0.3, 1.8}, Bpf = 1e-6"},
    };
    for (const auto& mat : materials)
        for (const QByteArray keys : {"", ", permeabilityUpdate = true"})
            for (bool quadratic : {false, true}) {
                SCOPED_TRACE(mat.material + keys.toStdString() + (quadratic ? " quad8" : " quad4"));
                DualPorosityModel m;
                ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(
                    hmtest::dualPorosityModel(mat.constants, quadratic, keys, mat.material), "")))
                    << m.log();
                hmtest::expectStiffnessIsDerivative(m.physics(), m.element(), {1e-3, 100.0, 100.0});
            }
}

// A column of n cells of height 1 under q = 100 kPa on its drained top (P =
// Pf = 0), the base fixed, rollers across: in 2D along y (quad4, plane
// strain, a vertical set Sx and a horizontal one Sy), in 3D along z (hex8,
// the horizontal set Sz). Consolidating in one dimension, both give the
// same pressures and settlements: the horizontal set closes under the
// column's normal strain, the vertical one carries the flow.
QByteArray dualColumn(int dim, int n)
{
    const QByteArray horizontal = dim == 2 ? "Sy = 0.5, by = 2e-4" : "Sz = 0.5, bz = 2e-4";
    const QByteArray constants = kRock + "E = 1e7, nu = 0, Knf = 1e7, Ktf = 1e7, Sx = 1, bx = 1e-4, " + horizontal;
    QByteArray names;
    for (const QByteArray& item : constants.split(','))
        names += "{ id = '" + item.split('=').first().trimmed() + "' }, ";
    auto number = [](double v) { return QByteArray::number(v, 'g', 17); };
    auto id = [](int k) { return QByteArray::number(k); };
    const int perLevel = dim == 2 ? 2 : 4;
    QByteArray nodes, cells, all, base, top;
    const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int j = 0; j <= n; ++j)
        for (int k = 0; k < perLevel; ++k) {
            nodes += dim == 2 ? "{" + number(corners[k][0]) + ", " + number(j) + "}, "
                              : "{" + number(corners[k][0]) + ", " + number(corners[k][1]) + ", " + number(j) + "}, ";
            const QByteArray node = id(j * perLevel + k + 1) + ", ";
            all += node;
            if (j == 0)
                base += node;
            if (j == n)
                top += node;
        }
    for (int j = 0; j < n; ++j) {
        const int a = j * perLevel + 1, b = a + perLevel;
        cells += dim == 2 ? "{" + id(a) + ", " + id(a + 1) + ", " + id(b + 1) + ", " + id(b) + "}, "
                          : "{" + id(a) + ", " + id(a + 1) + ", " + id(a + 2) + ", " + id(a + 3) + ", " + id(b) +
                                ", " + id(b + 1) + ", " + id(b + 2) + ", " + id(b + 3) + "}, ";
    }
    const QByteArray u = dim == 2 ? "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }"
                                  : "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, "
                                    "{ id = 'uz', defVal = 1e20 }";
    const QByteArray across = dim == 2 ? "{ 'all', 0 }, { 'base', 0, 0 }" : "{ 'all', 0, 0 }, { 'base', 0, 0, 0 }";
    const QByteArray border = dim == 2 ? "boundaryEdgeData = { { id = 'top', cellList = { { " + id(n) + ", 3 } } } }"
                                       : "boundaryFaceData = { { id = 'top', cellList = { { " + id(n) + ", 6 } } } }";
    auto pressure = [&](const char* bcId, const char* type, const char* name) {
        return QByteArray("BoundaryCondition{ id = '") + bcId + "', type = '" + type + "', mesh = 'm', properties = { { "
               "id = '" + name + "' } }, nodeValues = { { 'top', 0 } } }\n";
    };
    return "Simulation{ name = 'dp', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'u', unit = 'm', dim = " + id(dim) + " }\n"
           "StateVar{ id = 'P', unit = 'kPa' }\n"
           "StateVar{ id = 'Pf', unit = 'kPa' }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { " + names +
           " }, values = {{ id = 'rock', " + constants + " }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = " + id(dim) + ", coordinateUnit = 'm', "
           "stateVars = { 'u', 'P', 'Pf' }, cellProperties = { 'mat' }, nodeData = { " + nodes +
           " }, cellData = {{ cellType = '" + (dim == 2 ? "quad4" : "hex8") + "', cellGroup = 'all', mat = 1, "
           "cellList = { " + cells + " } }}, nodeSetData = { { id = 'all', nodeList = { " + all +
           " } }, { id = 'base', nodeList = { " + base + " } }, { id = 'top', nodeList = { " + top + " } } }, " +
           border + " }\n"
           "BoundaryCondition{ id = 'fixed', type = 'node displacements', mesh = 'm', properties = { " + u +
           " }, nodeValues = { " + across + " } }\n"
           "BoundaryCondition{ id = 'load', type = 'pressure load', mesh = 'm', properties = { { id = 'pl' } }, " +
           (dim == 2 ? "edgeValues" : "faceValues") + " = { { 'top', 100 } } }\n" +
           pressure("drained", "node pore pressure", "P") +
           pressure("drainedSets", "node fracture pore pressure", "Pf") +
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'dp', typeName = 'HmCoupledFemPhysics.DualPorosity', type = 'fem', mesh = 'm', "
           "materials = 'coupledDualPorosity', boundaryConditions = { 'fixed', 'load', 'drained', 'drainedSets' } }\n";
}

TEST(DualPorosity, AHex8ColumnConsolidatesAsThePlaneOne)
{
    const int n = 10;
    const char* const steps = "local s = fem.initTransientSolver('dp', 'ns')\n"
                              "for step = 1, 6 do\n"
                              "  setCurrentTime(step * 20)\n"
                              "  fem.transientStep(s, 20, true)\n"
                              "end\n";
    DualPorosityModel plane, solid;
    ASSERT_TRUE(plane.loadModel(OvModelHarness::withScript(dualColumn(2, n), steps))) << plane.log();
    ASSERT_TRUE(plane.run()) << plane.log();
    ASSERT_TRUE(solid.loadModel(OvModelHarness::withScript(dualColumn(3, n), steps))) << solid.log();
    ASSERT_TRUE(solid.run()) << solid.log();
    auto vertical = [](DualPorosityModel& m, int node, int dim) {
        std::unique_ptr<OvValueAccessor> acc(m.elementMesh()->nodeValueAccessor("u", Unit(), m.elementMesh()->logger()));
        return acc->value(node)[dim - 1];
    };
    // Still consolidating: the base pressures between 0 and q, the set's apart from the matrix's.
    EXPECT_GT(plane.node("P", 0), 1.0);
    EXPECT_LT(plane.node("P", 0), 99.0);
    EXPECT_GT(std::abs(plane.node("P", 0) - plane.node("Pf", 0)), 1e-3);
    for (int j = 0; j <= n; ++j) {
        const int a = 2 * j, b = 4 * j;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE("level " + std::to_string(j) + ", corner " + std::to_string(k));
            const int p = a + k % 2;
            EXPECT_NEAR(solid.node("P", b + k), plane.node("P", p), 1e-9 * 100.0);
            EXPECT_NEAR(solid.node("Pf", b + k), plane.node("Pf", p), 1e-9 * 100.0);
            EXPECT_NEAR(vertical(solid, b + k, 3), vertical(plane, p, 2), 1e-9 * std::abs(vertical(plane, 2 * n, 2)));
        }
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

// Refused at load: 3D without "Ktf", quadratic cells with isoParametric, materials of
// the continuum (the default "poroElastic" included), and bad fracture sets.
TEST(DualPorosity, BadModelsAreRefused)
{
    const QByteArray rock = kRock + "E = 1e7, nu = 0, Knf = 1e7, Sx = 0.5, bx = 1e-4";
    const QByteArray sets = kSetRock + "E = 1e7, nu = 0, Knf = {1e6, 2e6}, Ksf = {1e6, 1e6}, Sfr = {0.5, 1}, "
                                       "bfr = {1e-3, 2e-3}, Dip = {0, 1}, Strike = {0, 1}";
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
        {"3D without Ktf", threeDimensional(hmtest::dualPorosityModel(rock)),
         "HmCoupledFemPhysics: Property 'Ktf' of 'coupledDualPorosity' is required above 0 in 3D (0)."},
        {"zero shear stiffness", hmtest::dualPorosityModel(QByteArray(rock).replace("Ksf = 1e7", "Ksf = 0")),
         "HmCoupledFemPhysics: Property 'Ksf' of 'coupledDualPorosity' is out of range (0)."},
        {"generalized, zero set stiffness",
         hmtest::dualPorosityModel(QByteArray(sets).replace("Knf = {1e6, 2e6}", "Knf = {1e6, 0}"), false, "",
                                   "generalizedDualPorosity"),
         "equivalentContinuum: Fracture set data are inconsistent: Knf."},
        // No set (spacing 0) has no equivalent continuum either.
        {"generalized, zero spacing",
         hmtest::dualPorosityModel(QByteArray(sets).replace("Sfr = {0.5, 1}", "Sfr = {0.5, 0}"), false, "",
                                   "generalizedDualPorosity"),
         "equivalentContinuum: Fracture set data are inconsistent: Sfr."},
        {"generalized, one aperture for two sets",
         hmtest::dualPorosityModel(QByteArray(sets).replace("bfr = {1e-3, 2e-3}", "bfr = 1e-3"), false, "",
                                   "generalizedDualPorosity"),
         "equivalentContinuum: Fracture set data are inconsistent: bfr."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DualPorosityModel m;
        EXPECT_FALSE(m.loadModel(OvModelHarness::withScript(c.model, ""))) << m.log();
        EXPECT_TRUE(m.logged(c.text)) << m.log();
    }
}

}  // namespace
