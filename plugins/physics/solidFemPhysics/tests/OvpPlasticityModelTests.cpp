// The single-surface plasticity models at one point of a loaded element:
// their returns against closed forms, their tangents against central
// differences, the substep chain, their load checks. Its own program: the
// test models it registers add material types to the process's registry.

#include "OvpMaterialPointFixture.h"
#include "OvpTestMaterials.h"

#include "materials/OvpMaterialBreslerPister.h"
#include "materials/OvpMaterialCapMohrCoulomb.h"
#include "materials/OvpMaterialDruckerPrager.h"
#include "materials/OvpMaterialExtendedDruckerPrager.h"
#include "materials/OvpMaterialGeneralYieldSurface.h"
#include "materials/OvpMaterialLadeKim.h"
#include "materials/OvpMaterialModifiedCamClay.h"
#include "materials/OvpMaterialModifiedMohrCoulomb.h"
#include "materials/OvpMaterialMohrCoulomb.h"
#include "materials/OvpMaterialOneDimPlasticity.h"
#include "materials/OvpMaterialVonMises.h"
#include "materials/OvpMechanicalUtils.h"
#include "plugin/OvpMechanicalPhysicsFactory.h"
#include "shape/OvShape.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace solidtest;
using P = OvpMechanicPoint;
using EP = OvpMaterialElastoplastic;

// Von Mises whose flow gradient is not finite above q = 1000 kPa: a full
// step from rest past that fails, which forces substeps.
class HalvingVonMises : public OvpMaterialVonMises
{
public:
    using OvpMaterialVonMises::OvpMaterialVonMises;
    // The base fills the matrix, then one entry is spoilt while the return value stays true, so
    // the failure shows only in the numbers. For the shear of 0.01 used below, the full step has a
    // trial q of 1332 and fails. The first half has 666, ends at 267, and the second half starts
    // from there with 933, so both halves stay under 1000.
    bool vonMisesflowVectorStressGradient(const OvElement* e, arma::mat& out, arma::vec stress, double alpha,
                                          const arma::vec* coords, int ip, unsigned int mask,
                                          bool ps) const override
    {
        OvpMaterialVonMises::vonMisesflowVectorStressGradient(e, out, stress, alpha, coords, ip, mask, ps);
        if (std::sqrt(3.0 * OvpMechanicalUtils::secondDeviatoricInvariant(stress, mask)) > 1000.0)
            out(0, 0) = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData*, int index, const QString& name,
                                                 const OvLogCategory& logger)
    {
        return new HalvingVonMises(index, name, logger);
    }
};

// The static makes the registration happen once per process, however many tests call this. The
// assertion leaves only this function, not the calling test, which would then fail at its own
// load().
void registerModels()
{
    static const bool done = registerTestMaterial("testHalvingVonMises", &HalvingVonMises::instance) >= 0;
    ASSERT_TRUE(done);
}

// ---- von Mises ------------------------------------------------------------

const double E = 2e5, nu = 0.3, G = E / (2 * (1 + nu)), Kb = E / (3 * (1 - 2 * nu));
// Shared by the closed forms below: G = 76923.08 and, with the hardening modulus H, 3 G + H =
// 240769.23.
const double Sy0 = 250, H = 1e4;

// An argument replaces the default as a whole. vonMises({}) therefore has no "K" and no hardening,
// and a test that adds a tolerance has to repeat "K" to keep the hardening.
Constants vonMises(Constants extra = {{"K", "1e4"}})
{
    return with({{"E", "2e5"}, {"nu", "0.3"}, {"Sy0", "250"}}, extra);
}

// Pure shear gamma: the radial return with linear hardening in closed form.
struct ShearReturn {
    // Each unit of the multiplier lowers q by 3 G and raises the yield stress by H, which gives
    // dlam in one division. For gamma = 0.01: qTrial = 1332.35, dlam = 1082.35 / 240769.23 =
    // 0.0044954, tau = (250 + 44.95) / sqrt(3) = 170.29. It holds only past yield, for gamma above
    // 250 / (sqrt(3) G) = 0.00188; below that dlam would come out negative.
    explicit ShearReturn(double gamma)
    {
        qTrial = std::sqrt(3.0) * G * gamma;
        dlam = (qTrial - Sy0) / (3 * G + H);
        tau = (Sy0 + H * dlam) / std::sqrt(3.0);
        beta = tau / (G * gamma);
    }
    double qTrial, dlam, tau, beta;
};

TEST(SolidFemPhysicsVonMises, PureShearWithLinearHardening)
{
    Point p;
    ASSERT_TRUE(p.load("vonMises", vonMises())) << p.model.log();
    arma::mat D;
    ASSERT_TRUE(p.call(shear(0.01), D));
    const ShearReturn r(0.01);
    EXPECT_NEAR(r.tau, 170.2916, 1e-4);
    EXPECT_NEAR(r.dlam, 0.00449537, 1e-8);
    arma::vec s = p.get(P::newStress);
    EXPECT_NEAR(s(3), r.tau, 1e-9);
    // With the shear component cleared, the norm covers the other five, which pure shear has to
    // leave at zero.
    s(3) = 0;
    EXPECT_LT(arma::norm(s), 1e-9);
    // In a single step from rest the accumulated hardening and the multiplier of the step are the
    // same number.
    EXPECT_NEAR(p.attrScalar(EP::Hardening), r.dlam, 1e-12);
    EXPECT_NEAR(p.attrScalar(EP::Multiplier), r.dlam, 1e-12);
    // The flow direction has df/dtau = sqrt(3), so the plastic shear strain is sqrt(3) times the
    // multiplier.
    EXPECT_NEAR(p.attr(EP::PlasticStrain)(3), std::sqrt(3.0) * r.dlam, 1e-12);
    EXPECT_NEAR(p.attr(EP::PlasticStrain)(3), 0.00778621, 1e-8);
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    EXPECT_NEAR(p.scalar(P::newYSR), 1.0, 1e-9);
    // Kb 1 1^T + 2 G beta I_dev along the normals; G H / (3 G + H) along the flow.
    EXPECT_NEAR(D(0, 0), Kb + 4.0 / 3.0 * G * r.beta, 1e-6);
    EXPECT_NEAR(D(0, 0), 189372.21, 0.01);
    EXPECT_NEAR(D(0, 1), 155313.89, 0.01);
    // Along the flow direction the hardening enters: 76923.08 * 1e4 / 240769.23 = 3194.89. The
    // shears across it only turn the stress at constant q and keep G beta = 17029, so the two
    // stiffnesses must differ.
    EXPECT_NEAR(D(3, 3), G * H / (3 * G + H), 1e-6);
    EXPECT_NEAR(D(3, 3), 3194.888, 1e-3);
    EXPECT_NEAR(D(4, 4), 17029.16, 0.01);
    EXPECT_NEAR(D(5, 5), D(4, 4), 1e-9);
}

TEST(SolidFemPhysicsVonMises, CombinedStrainAndPerfectPlasticity)
{
    {
        Point p;
        ASSERT_TRUE(p.load("vonMises", vonMises())) << p.model.log();
        arma::mat D;
        ASSERT_TRUE(p.call(arma::vec{0.002, 0, 0, 0.004, 0, 0}, D));
        // By hand: the mean stress is Kb * 0.002 = 333.33 and the trial deviator 205.13, -102.56,
        // -102.56 with a shear of 307.69, so q = 615.39. The multiplier is 365.39 / 240769.23 =
        // 0.0015176, which scales the deviator by 265.18 / 615.39 = 0.4309: xx = 333.33 + 88.39
        // and xy = 132.59.
        const arma::vec expected{421.725, 289.137, 289.137, 132.588, 0, 0};
        EXPECT_LT(arma::abs(p.get(P::newStress) - expected).max(), 1e-3) << p.get(P::newStress).t();
        EXPECT_NEAR(p.attrScalar(EP::Multiplier), 0.00151757, 1e-8);
    }
    // No "K": the yield stress stays Sy0.
    Point p;
    ASSERT_TRUE(p.load("vonMises", vonMises({}))) << p.model.log();
    arma::mat D;
    ASSERT_TRUE(p.call(shear(0.01), D));
    // The stress stays at Sy0 / sqrt(3) = 144.34 however far the shear goes, and the multiplier
    // loses H from its denominator.
    EXPECT_NEAR(p.get(P::newStress)(3), 144.3376, 1e-4);
    EXPECT_NEAR(p.attrScalar(EP::Hardening), (std::sqrt(3.0) * G * 0.01 - Sy0) / (3 * G), 1e-12);
}

TEST(SolidFemPhysicsVonMises, TangentsAreTheDerivativesOfTheReturn)
{
    const struct {
        arma::vec strain;
        const char* what;
    } cases[] = {
        {arma::vec{2e-4, 0, 0, 1e-4, 0, 0}, "elastic"},
        {shear(0.01), "pure shear"},
        {arma::vec{0.002, -0.001, 0.0005, 0.004, -0.002, 0.001}, "general"},
    };
    for (const auto& c : cases) {
        Point p;
        // Central differences divide the remaining error of the return by a small strain step, so
        // the return has to converge much further than a solve would need.
        ASSERT_TRUE(p.load("vonMises", vonMises({{"K", "1e4"}, {"FTol", "1e-10"}, {"STol", "1e-14"}})))
            << p.model.log();
        arma::mat D;
        const arma::mat Dfd = p.finiteDifferences(c.strain);
        ASSERT_TRUE(p.call(c.strain, D));
        // The rows 0 to 5 of the differences belong to the stress. The matrix has a further row
        // for the hardening, which has no counterpart in D.
        EXPECT_LT(relativeError(D, Dfd.rows(0, 5)), 1e-6) << c.what << "\n" << D << Dfd;
    }
}

// Two plastic substeps of 0.5 end where one full step does, and so must
// their chained tangent and the hardening's derivative.
TEST(SolidFemPhysicsVonMises, TheTangentChainsOverSubsteps)
{
    Point p;
    registerModels();
    ASSERT_TRUE(p.load("testHalvingVonMises", vonMises({{"K", "1e4"}, {"substepping", "1"}}))) << p.model.log();
    arma::mat D;
    ASSERT_TRUE(p.call(shear(0.01), D));
    // The failed full step and the two halves: each attempt after a failure counts.
    EXPECT_EQ(p.scalar(P::substep), 3.0);
    const ShearReturn r(0.01);
    // The split changes nothing here because the flow direction is constant and the hardening
    // linear: the halves add multipliers of 0.0017285 and 0.0027669, together the 0.0044954 of the
    // full step.
    EXPECT_NEAR(p.get(P::newStress)(3), r.tau, 1e-9);
    EXPECT_NEAR(p.attrScalar(EP::Hardening), r.dlam, 1e-12);
    EXPECT_NEAR(D(3, 3), 3194.888, 1e-3);
    EXPECT_NEAR(D(4, 4), 17029.16, 0.01);
    const arma::mat Dfd = p.finiteDifferences(shear(0.01));
    // Row 6 is the derivative of the hardening with respect to the strain, and column 3 the shear:
    // d(dlam)/d(gamma) = sqrt(3) G / (3 G + H) = 133234.7 / 240769.2.
    EXPECT_NEAR(Dfd(6, 3), std::sqrt(3.0) * G / (3 * G + H), 1e-6);
    EXPECT_NEAR(Dfd(6, 3), 0.553371, 1e-6);
    EXPECT_LT(relativeError(D, Dfd.rows(0, 5)), 1e-6) << D << Dfd;
    // Without substepping the failed full step fails the call.
    Point q;
    registerModels();
    ASSERT_TRUE(q.load("testHalvingVonMises", vonMises())) << q.model.log();
    EXPECT_FALSE(q.call(shear(0.01), D));
}

// The surface's gradient against differences of f, and dm/dsigma against
// differences of the gradient, over masks with and without gaps (11: xy at
// position 2) and off and on the plane-stress flag; at a hydrostatic stress
// (J2 floored) they stay finite and the gradient vanishes.
TEST(SolidFemPhysicsVonMises, SurfaceDerivativesAgainstDifferences)
{
    Point p;
    ASSERT_TRUE(p.load("vonMises", vonMises())) << p.model.log();
    // The surface functions that take alpha as an argument belong to the concrete class, so the
    // tests can set the hardening directly without bringing the point to that state.
    const auto* m = dynamic_cast<const OvpMaterialVonMises*>(p.material);
    ASSERT_NE(m, nullptr);
    const double alpha = 1e-3, h = 1e-4;
    // The stress columns are packed: they hold just the components whose mask bit is set, in
    // order. Mask 11 has three entries although xy is bit 3, so code that takes a bit number for a
    // position would read past the end there.
    const struct {
        unsigned int mask;
        bool ps;
        arma::vec s;
    } cases[] = {
        {63u, false, {120, -40, 15, 60, -25, 35}},
        {15u, false, {120, -40, 15, 60}},
        {15u, true, {120, -40, 0, 60}},
        {11u, false, {120, -40, 60}},
        {7u, false, {120, -40, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << (c.ps ? " plane stress" : ""));
        const arma::uword n = c.s.n_elem;
        arma::vec g;
        // Hides the hardening modulus H of this namespace, as the matrix after the loop does. That
        // is why the expected yield value at the end of the test writes 1e4 out.
        arma::mat H;
        m->vonMisesStressGradient(p.e, g, c.s, alpha, &p.nat, 0, c.mask, c.ps);
        m->vonMisesflowVectorStressGradient(p.e, H, c.s, alpha, &p.nat, 0, c.mask, c.ps);
        ASSERT_EQ(g.n_elem, n);
        ASSERT_EQ(H.n_rows, n);
        arma::vec gd(n);
        arma::mat Hd(n, n);
        for (arma::uword j = 0; j < n; ++j) {
            arma::vec plus = c.s, minus = c.s;
            plus(j) += h;
            minus(j) -= h;
            gd(j) = (m->vonMisesCriterion(p.e, plus, alpha, &p.nat, 0, c.mask) -
                     m->vonMisesCriterion(p.e, minus, alpha, &p.nat, 0, c.mask)) / (2 * h);
            arma::vec a, b;
            m->vonMisesStressGradient(p.e, a, plus, alpha, &p.nat, 0, c.mask, c.ps);
            m->vonMisesStressGradient(p.e, b, minus, alpha, &p.nat, 0, c.mask, c.ps);
            Hd.col(j) = (a - b) / (2 * h);
        }
        // Under plane stress zz is taken out of the flow: its gradient entry is 0 and its row and
        // column are those of a unit matrix, so the matrix stays invertible. The criterion takes
        // no such flag and its differences do depend on zz, so they are brought to the same form
        // before the comparison.
        if (c.ps) {
            EXPECT_EQ(g(2), 0.0);
            EXPECT_EQ(H(2, 2), 1.0);
            gd(2) = 0.0;
            Hd.row(2).zeros();
            Hd.col(2).zeros();
            Hd(2, 2) = 1.0;
        }
        EXPECT_LT(relativeError(g, gd), 1e-7) << g.t() << gd.t();
        EXPECT_LT(relativeError(H, Hd), 1e-6) << H << Hd;
    }
    // Hydrostatic: q = sqrt(3e-6), no gradient, a finite Hessian.
    const arma::vec s{-50, -50, -50, 0, 0, 0};
    arma::vec g;
    arma::mat H;
    m->vonMisesStressGradient(p.e, g, s, alpha, &p.nat, 0, 63u, false);
    m->vonMisesflowVectorStressGradient(p.e, H, s, alpha, &p.nat, 0, 63u, false);
    // With J2 floored at 1e-6, q is sqrt(3e-6) = 0.00173 rather than 0, which keeps the divisions
    // by q finite. The yield stress at this alpha is 250 + 10 = 260.
    EXPECT_NEAR(m->vonMisesCriterion(p.e, s, alpha, &p.nat, 0, 63u), std::sqrt(3e-6) - (Sy0 + 1e4 * alpha), 1e-9);
    EXPECT_LT(arma::abs(g).max(), 1e-12);
    EXPECT_TRUE(H.is_finite());
}

TEST(SolidFemPhysicsVonMises, PlaneStressKeepsZzOutOfTheFlow)
{
    Point p;
    ASSERT_TRUE(p.load("vonMises", vonMises(), "PlaneStress")) << p.model.log();
    ASSERT_EQ(p.n, 4);
    arma::mat D;
    ASSERT_TRUE(p.call(shear(0.01, 4), D));
    // Pure shear has no zz stress, so the three-dimensional closed form holds unchanged in plane
    // stress.
    EXPECT_NEAR(p.get(P::newStress)(3), ShearReturn(0.01).tau, 1e-9);
    EXPECT_EQ(p.get(P::newStress)(2), 0.0);
    // The unit diagonal left in the place of zz, so the returned tangent has no zero row there.
    EXPECT_EQ(D(2, 2), 1.0);
    EXPECT_NEAR(D(3, 3), 3194.888, 1e-3);
}

TEST(SolidFemPhysicsVonMises, BadPropertiesAreRefusedAtLoad)
{
    // Some messages are given only in part: the text of a printed NaN is not the same on all
    // platforms, so the case for 'K' checks the property's name alone. "(Sy0)" belongs to the case
    // that leaves the constant out.
    const struct {
        Constants constants;
        const char* message;
    } cases[] = {
        {{{"E", "2e5"}, {"nu", "0.3"}, {"Sy0", "0"}}, "vonMises: Error invalid value 0 of property 'Sy0'."},
        {{{"E", "2e5"}, {"nu", "0.3"}, {"Sy0", "-5"}}, "vonMises: Error invalid value -5 of property 'Sy0'."},
        {{{"E", "2e5"}, {"nu", "0.3"}, {"Sy0", "250"}, {"K", "0/0"}}, "of property 'K'."},
        {{{"E", "2e5"}, {"nu", "0.3"}}, "(Sy0)"},
        {{{"E", "0"}, {"nu", "0.3"}, {"Sy0", "250"}}, "vonMises: Error Young modulus"},
    };
    for (const auto& c : cases) {
        Point p;
        EXPECT_FALSE(p.load("vonMises", c.constants)) << c.message;
        EXPECT_TRUE(p.model.logged(c.message)) << c.message << "\n" << p.model.log();
    }
}

// ---- Drucker-Prager ---------------------------------------------------------

Constants druckerPrager(Constants extra = {})
{
    // Angles are in radians. Phi and Psi are equal by default, which makes the flow associated; a
    // test of non-associated flow overrides Psi.
    const QByteArray deg30 = number(M_PI / 6);
    Constants c{{"E", "2e5"}, {"nu", "0.25"}, {"Coh", "50"}, {"Phi", deg30}, {"Psi", deg30}};
    return with(c, extra);
}

TEST(SolidFemPhysicsDruckerPrager, ClosedFormReturnToTheConeAndTheApex)
{
    Point p;
    ASSERT_TRUE(p.load("druckerPrager", druckerPrager({{"returnAlgorithm", "5"}}))) << p.model.log();
    arma::mat D;
    const arma::vec strain{-0.001, 0, 0, 0, 0, 0};
    ASSERT_TRUE(p.call(strain, D));
    // The cone is q = Coh - tan(Phi) * mean stress. The trial has mean -133.33 and q = 160. The
    // return ends at mean -142.27 and q = 132.14 = 50 + 0.57735 * 142.27, with a multiplier of
    // (160 - 132.14) / (3 * 80000) = 1.1609e-4. The mean stress moves because the flow dilates.
    const arma::vec expected{-230.3626, -98.2232, -98.2232, 0, 0, 0};
    EXPECT_LT(arma::abs(p.get(P::newStress) - expected).max(), 1e-4) << p.get(P::newStress).t();
    EXPECT_NEAR(p.attrScalar(EP::Multiplier), 1.16086e-4, 1e-9);
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    EXPECT_NEAR(p.scalar(P::newYSR), 1.0, 1e-9);
    const arma::mat Dfd = p.finiteDifferences(strain);
    ASSERT_TRUE(p.call(strain, D));
    EXPECT_LT(relativeError(D, Dfd.rows(0, 5)), 1e-6) << D << Dfd;
    // phi = psi: a symmetric tangent.
    EXPECT_LT(arma::abs(D - D.t()).max(), 1e-6 * arma::abs(D).max());

    // A trial mean stress of 400 kPa lies beyond the tip of the cone, which sits at Coh / tan(Phi)
    // = 86.60 on the hydrostatic axis. The stress is put on that tip and does not move with small
    // strain changes, so the tangent is zero.
    ASSERT_TRUE(p.call(arma::vec{0.001, 0.001, 0.001, 0, 0, 0}, D));
    EXPECT_LT(arma::abs(p.get(P::newStress) - arma::vec{86.6025, 86.6025, 86.6025, 0, 0, 0}).max(), 1e-4);
    EXPECT_EQ(p.scalar(P::newState), OvpMaterialDruckerPrager::ApexState);
    EXPECT_EQ(arma::abs(D).max(), 0.0);
}

TEST(SolidFemPhysicsDruckerPrager, TheClosedFormAndTheImplicitReturnAgree)
{
    const arma::vec strain{-0.002, 0.0005, -0.0003, 0.001, -0.0004, 0.0002};
    arma::vec stress[2];
    arma::mat tangent[2];
    const char* codes[2] = {"5", "2"};
    for (int k = 0; k < 2; ++k) {
        Point p;
        // Psi differs from Phi here, so the comparison covers non-associated flow and a tangent
        // that is not symmetric. The tolerances are tight because the iteration error of code 2
        // has to stay below the 1e-8 allowed between the stresses.
        ASSERT_TRUE(p.load("druckerPrager", druckerPrager({{"returnAlgorithm", codes[k]}, {"Psi", "0.2"},
                                                           {"FTol", "1e-10"}, {"STol", "1e-14"}})))
            << p.model.log();
        ASSERT_TRUE(p.call(strain, tangent[k])) << codes[k];
        stress[k] = p.get(P::newStress);
        EXPECT_EQ(p.scalar(P::newState), 1.0);
    }
    EXPECT_LT(arma::abs(stress[0] - stress[1]).max(), 1e-8) << stress[0].t() << stress[1].t();
    EXPECT_LT(relativeError(tangent[0], tangent[1]), 1e-6);
}

// Plane stress has no radial return: code 5 takes the implicit one, which
// keeps zz at 0.
TEST(SolidFemPhysicsDruckerPrager, PlaneStressUsesTheImplicitReturn)
{
    const arma::vec strain{-0.002, 0.0005, 0, 0.001};
    arma::vec stress[2];
    const char* codes[2] = {"5", "2"};
    for (int k = 0; k < 2; ++k) {
        Point p;
        ASSERT_TRUE(p.load("druckerPrager", druckerPrager({{"returnAlgorithm", codes[k]}}), "PlaneStress"))
            << p.model.log();
        arma::mat D;
        ASSERT_TRUE(p.call(strain, D));
        stress[k] = p.get(P::newStress);
        EXPECT_EQ(p.scalar(P::newState), 1.0);
        EXPECT_EQ(stress[k](2), 0.0);
    }
    // Far tighter than the comparison in three dimensions: both codes run the same iteration here,
    // so even its remaining error is the same.
    EXPECT_LT(arma::abs(stress[0] - stress[1]).max(), 1e-12);
}

// A geostatic stress reached through an elastic strain or given as an
// initial stress: the same increment leaves the same plastic strain.
TEST(SolidFemPhysicsDruckerPrager, AnInitialStressIsNoPlasticStrain)
{
    const arma::vec sigma0{-100, -100, -100, 0, 0, 0}, increment{-0.002, 0, 0, 0, 0, 0};
    arma::vec plastic[2];
    for (int k = 0; k < 2; ++k) {
        Point p;
        ASSERT_TRUE(p.load("druckerPrager", druckerPrager({{"returnAlgorithm", "5"}}))) << p.model.log();
        arma::mat Ce(6, 6, arma::fill::zeros);
        OvpMechanicalUtils::elasticCompliance(Ce, 2e5, 0.25, 63, false);
        // For k = 0 the stress is simply there at zero strain; for k = 1 it comes with its elastic
        // strain of -2.5e-4 in each normal direction. A plastic strain formed as total strain
        // minus compliance times stress would differ between the two by just that amount.
        const arma::vec eps0 = k == 0 ? arma::vec(6, arma::fill::zeros) : arma::vec(Ce * sigma0);
        p.set(P::oldStress, sigma0);
        p.set(P::oldStrain, eps0);
        arma::mat D;
        ASSERT_TRUE(p.call(eps0 + increment, D));
        EXPECT_EQ(p.scalar(P::newState), 1.0);
        plastic[k] = p.attr(EP::PlasticStrain);
        // Makes sure that the increment really yields, since two zero plastic strains would agree
        // as well.
        EXPECT_GT(arma::norm(plastic[k]), 1e-4);
    }
    EXPECT_LT(arma::abs(plastic[0] - plastic[1]).max(), 1e-15);
}

TEST(SolidFemPhysicsDruckerPrager, BadStrengthsAreRefusedAtLoad)
{
    // At Phi = pi/2 the tangent in the cone's slope has no finite value. The last case leaves Psi
    // out, and its message has to name the constant.
    const struct {
        Constants constants;
        const char* message;
    } cases[] = {
        {druckerPrager({{"Coh", "-1"}}), "druckerPrager: Error invalid value -1 of property 'Coh'."},
        {druckerPrager({{"Phi", number(M_PI / 2)}}), "of property 'Phi'."},
        {druckerPrager({{"Psi", "-0.1"}}), "druckerPrager: Error invalid value -0.1 of property 'Psi'."},
        {druckerPrager({{"Coh", "0/0"}}), "of property 'Coh'."},
        {{{"E", "2e5"}, {"nu", "0.25"}, {"Coh", "50"}, {"Phi", "0.5"}}, "(Psi)"},
    };
    for (const auto& c : cases) {
        Point p;
        EXPECT_FALSE(p.load("druckerPrager", c.constants)) << c.message;
        EXPECT_TRUE(p.model.logged(c.message)) << c.message << "\n" << p.model.log();
    }
}

// ---- Mohr-Coulomb -------------------------------------------------------------

TEST(SolidFemPhysicsMohrCoulomb, DerivativesAreThoseOfTheSurface)
{
    // A generic state, one without shear whose axes are the principal ones, and a hydrostatic
    // stress plus shear with the principal stresses -50, -100 and -150. Each is cut to the number
    // of components of the physics under test.
    const arma::vec stresses[] = {
        {-300, -150, -60, 40, -25, 10}, {-200, -120, -80, 0, 0, 0}, {-100, -100, -100, 50, 0, 0}};
    for (const char* physics : kPhysics) {
        Point p;
        ASSERT_TRUE(p.load("mohrCoulomb", {{"E", "1e5"}, {"nu", "0.3"}, {"Coh", "10"}, {"Phi", "0.5"}, {"Psi", "0.2"}},
                           physics))
            << p.model.log();
        const auto* m = dynamic_cast<const OvpMaterialMohrCoulomb*>(p.material);
        ASSERT_NE(m, nullptr);
        for (const arma::vec& s : stresses)
            checkDerivatives(p, m, arma::vec(s.head(p.n)), &OvpMaterialMohrCoulomb::yieldHessian,
                             std::string(physics) + " " + std::to_string(s(0)));
    }
}

// Strain-driven triaxial compression of a point from 100 kPa all round:
// the return lands on the closed-form strength whatever the intermediate stress.
TEST(SolidFemPhysicsMohrCoulomb, TheReturnReachesTheClosedFormStrength)
{
    Point p;
    ASSERT_TRUE(p.load("mohrCoulomb", {{"E", "1e5"}, {"nu", "0.3"}, {"Coh", "10"}, {"Phi", number(M_PI / 6)},
                                       {"Psi", "0"}, {"FTol", "1e-9"}}))
        << p.model.log();
    const double phi = M_PI / 6, c = 10, s3 = -100;
    // With sin(phi) = 0.5 the first factor is 3 and the cohesion adds 2 * 10 * 0.866 / 0.5 =
    // 34.64, so -100 kPa of confinement carries -334.64 kPa.
    const double s1 = s3 * (1 + std::sin(phi)) / (1 - std::sin(phi)) - 2 * c * std::cos(phi) / (1 - std::sin(phi));
    EXPECT_NEAR(s1, -334.641, 1e-3);
    // The old strain stays zero, so the strain passed to call() acts as the increment from this
    // confined state.
    p.set(P::oldStress, arma::vec{-100, -100, -100, 0, 0, 0});
    arma::mat D;
    // yy shortened, xx stretched: xx stays the minor stress, zz between.
    ASSERT_TRUE(p.call(arma::vec{0.003, -0.01, 0.001, 0, 0, 0}, D)) << p.model.log();
    const arma::vec s = p.get(P::newStress);
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    // Tension is positive, so the major compression is the smallest of the three normal stresses.
    // With the shears at zero these are the principal stresses.
    const double major = s.head(3).min(), minor = s.head(3).max();
    // The strength is worked out again from the minor stress that the return arrived at: with the
    // strains prescribed, the confinement does not stay at -100.
    const double strength =
        minor * (1 + std::sin(phi)) / (1 - std::sin(phi)) - 2 * c * std::cos(phi) / (1 - std::sin(phi));
    EXPECT_NEAR(major, strength, 1e-6) << s.t();
    const arma::mat Dfd = p.finiteDifferences(arma::vec{0.003, -0.01, 0.001, 0, 0, 0});
    ASSERT_TRUE(p.call(arma::vec{0.003, -0.01, 0.001, 0, 0, 0}, D));
    EXPECT_LT(relativeError(D, Dfd.rows(0, 5)), 1e-5) << D << Dfd;
}

TEST(SolidFemPhysicsMohrCoulomb, BadStrengthsAreRefusedAtLoad)
{
    const Constants base{{"E", "1e5"}, {"nu", "0.3"}, {"Coh", "10"}, {"Phi", "0.5"}, {"Psi", "0"}};
    const struct {
        Constants constants;
        const char* message;
    } cases[] = {
        {with(base, {{"Coh", "-1"}}), "mohrCoulomb: Error invalid value -1 of property 'Coh'."},
        {with(base, {{"Phi", number(M_PI / 2)}}), "of property 'Phi'."},
        {with(base, {{"Psi", "1/0"}}), "of property 'Psi'."},
    };
    for (const auto& c : cases) {
        Point p;
        EXPECT_FALSE(p.load("mohrCoulomb", c.constants)) << c.message;
        EXPECT_TRUE(p.model.logged(c.message)) << c.message << "\n" << p.model.log();
    }
}

// ---- one-dimensional plasticity ------------------------------------------------

// The axial strain of a bar's point: the first component of its column.
arma::vec axial(const Point& p, double v)
{
    arma::vec a(p.n, arma::fill::zeros);
    a(0) = v;
    return a;
}

TEST(SolidFemPhysicsPlasticity1D, ClosedFormReturnOfABar)
{
    using M = OvpMaterialOneDimPlasticity;
    const Constants bar{{"E", "2e5"}, {"nu", "0"}, {"Sy0", "200"}, {"K", "1e4"}};
    Point p;
    ASSERT_TRUE(p.load("Plasticity1D", bar, "Bar")) << p.model.log();
    arma::mat D;
    // By hand: the trial is 400, the multiplier 200 / (E + K) = 200 / 210000 = 9.5238e-4, the
    // stress 200 + 9.52 and the tangent E K / (E + K) = 9523.81. The second pass expects the same
    // multiplier in compression, so call() has to start from the old state at rest and not from
    // the result of the first pass.
    for (double sign : {1.0, -1.0}) {
        ASSERT_TRUE(p.call(axial(p, sign * 0.002), D));
        EXPECT_NEAR(p.get(P::newStress)(0), sign * 209.5238, 1e-4);
        EXPECT_NEAR(D(0, 0), 9523.81, 0.01);
        EXPECT_NEAR(p.attrScalar(M::Multiplier), 9.5238e-4, 1e-8);
        EXPECT_NEAR(p.attrScalar(M::Hardening), 9.5238e-4, 1e-8);
        EXPECT_NEAR(p.attr(M::PlasticStrain)(0), sign * 9.5238e-4, 1e-8);
    }
    // Elastic: E and no multiplier.
    ASSERT_TRUE(p.call(axial(p, 0.0005), D));
    EXPECT_EQ(D(0, 0), 2e5);
    EXPECT_NEAR(p.get(P::newStress)(0), 100.0, 1e-9);
    EXPECT_EQ(p.attrScalar(M::Multiplier), 0.0);
    {
        // K = -2E: the multiplier would be negative.
        Point q;
        // Accepted at load, because a negative K is ordinary softening. Here E + K = -2e5 would
        // make the multiplier 200 / -2e5 = -0.001, so the return has to refuse it.
        ASSERT_TRUE(q.load("Plasticity1D", with(bar, {{"K", "-4e5"}}), "Bar")) << q.model.log();
        EXPECT_FALSE(q.call(axial(q, 0.002), D));
        EXPECT_TRUE(q.model.logged("MaterialOneDimPlasticity: Invalid Plastic Modulus")) << q.model.log();
    }
    // Softening past zero strength: the bar carries nothing.
    Point r;
    ASSERT_TRUE(r.load("Plasticity1D", with(bar, {{"K", "-1e5"}}), "Bar")) << r.model.log();
    // E + K = 1e5 gives a multiplier of 1800 / 1e5 = 0.018 and a strength of 200 - 1800, below
    // zero. The strength is cut off at zero instead, and the whole strain of 0.01 becomes plastic.
    ASSERT_TRUE(r.call(axial(r, 0.01), D));
    EXPECT_EQ(r.get(P::newStress)(0), 0.0);
    EXPECT_EQ(D(0, 0), 0.0);
    EXPECT_NEAR(r.attr(M::PlasticStrain)(0), 0.01, 1e-15);
}

// The bar physics checks its "Plasticity1D" material at load; nu is not asked for.
TEST(SolidFemPhysicsPlasticity1D, BadPropertiesAreRefusedAtLoad)
{
    const struct {
        Constants constants;
        const char* message;
    } cases[] = {
        {{{"E", "0/0"}, {"Sy0", "200"}}, "Plasticity1D: Error invalid value"},
        {{{"E", "0"}, {"Sy0", "200"}}, "Plasticity1D: Error invalid value 0 of property 'E'."},
        {{{"E", "2e5"}, {"Sy0", "0"}}, "Plasticity1D: Error invalid value 0 of property 'Sy0'."},
        {{{"E", "2e5"}, {"Sy0", "200"}, {"K", "1/0"}}, "Plasticity1D: Error invalid value inf of property 'K'."},
        {{{"E", "2e5"}}, "(Sy0)"},
    };
    for (const auto& c : cases) {
        Point p;
        EXPECT_FALSE(p.load("Plasticity1D", c.constants, "Bar")) << c.message;
        EXPECT_TRUE(p.model.logged(c.message)) << c.message << "\n" << p.model.log();
    }
    // "K" may be left out too: the modulus and the yield stress are enough for a load.
    Point q;
    EXPECT_TRUE(q.load("Plasticity1D", {{"E", "2e5"}, {"Sy0", "200"}}, "Bar")) << q.model.log();
}

// ---- Bresler-Pister ---------------------------------------------------------------

// No surface yet: any strain is elastic, and the strengths must still be given.
TEST(SolidFemPhysicsBreslerPister, AnswersAsTheElasticMaterial)
{
    Point p;
    ASSERT_TRUE(p.load("breslerPister", {{"E", "2e5"}, {"nu", "0.3"}, {"Coh", "10"}, {"Phi", "0.5"}, {"Psi", "0"}}))
        << p.model.log();
    arma::mat D;
    // Elastically this strain gives an xx stress of about 12308 kPa against a "Coh" of 10, so a
    // yield surface that took effect would show clearly.
    const arma::vec strain{0.05, -0.02, 0.01, 0.03, 0, 0};
    ASSERT_TRUE(p.call(strain, D));
    arma::mat De(6, 6, arma::fill::zeros);
    OvpMechanicalUtils::elasticStiffness(De, 2e5, 0.3, 63, false);
    EXPECT_LT(arma::abs(D - De).max(), 1e-9);
    EXPECT_LT(arma::abs(p.get(P::newStress) - De * strain).max(), 1e-9);
    EXPECT_EQ(p.scalar(P::newState), 0.0);
    Point q;
    EXPECT_FALSE(q.load("breslerPister", {{"E", "2e5"}, {"nu", "0.3"}, {"Coh", "10"}, {"Phi", "0.5"}}));
    EXPECT_TRUE(q.model.logged("(Psi)")) << q.model.log();
}

// ---- restart ------------------------------------------------------------------------

struct PointState {
    arma::vec stress, plastic;
    double hardening = 0;
};

PointState pointState(Model& model)
{
    const OvElement* e = element(model, 0);
    const auto* m = model.physics()->material(e);
    OvpMechanicPoint* mp = model.physics()->mechanicPoint();
    PointState out;
    // Reads the first integration point of the first element only. The constructor from a pointer
    // and a length copies the six numbers out of the model's storage.
    out.stress = arma::vec(mp->savedAc(P::newStress)->valueAt(e, 0, nullptr), 6);
    out.plastic = arma::vec(m->gaussAttrAc(EP::PlasticStrain)->valueAt(e, 0, nullptr), 6);
    out.hardening = m->gaussAttrAc(EP::Hardening)->scalarValueAt(e, 0, nullptr);
    return out;
}

// Dumped after step 2 and restored in a fresh run, the last two steps end
// where the uninterrupted run does: the hardening and plastic strain are in the dump.
TEST(SolidFemPhysicsVonMises, ARestoredRunGoesOnFromItsHardenedState)
{
    // The directory and the dump in it last until the end of the test, so the file written by one
    // model is still there for the next.
    QTemporaryDir dir;
    const QString file = dir.filePath("cube.dmp");
    PointState whole;
    {
        Model m;
        ASSERT_TRUE(m.load(pressedCube(), steps(1, 4, "", ""))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        whole = pointState(m);
    }
    // Without yielding the comparison would say nothing about the plastic history. For the same
    // reason the hardening at the time of the dump has to be above zero.
    EXPECT_GT(whole.hardening, 1e-4);
    {
        Model m;
        ASSERT_TRUE(m.load(pressedCube(), steps(1, 2, "save", file))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        EXPECT_GT(pointState(m).hardening, 0.0);
    }
    Model m;
    ASSERT_TRUE(m.load(pressedCube(), steps(1, 2, "restore", file))) << m.log();
    ASSERT_TRUE(m.run()) << m.log();
    // Two steps before the dump and two after it match the four of the whole run.
    const PointState restored = pointState(m);
    EXPECT_LT(arma::norm(restored.stress - whole.stress), 1e-9);
    EXPECT_LT(arma::norm(restored.plastic - whole.plastic), 1e-12);
    EXPECT_NEAR(restored.hardening, whole.hardening, 1e-12);
}

// A 2 m bar of "Plasticity1D" (A = 0.5 m2) pulled at its free end past
// yield (100 kN) in four load steps of 120 kN.
QByteArray pulledBar()
{
    Fixture f;
    f.cellType = "bar2";
    f.nodes = {{0, 0, 0}, {2, 0, 0}};
    // The fixture counts nodes from 0 and the model text from 1, so the bar between nodes 0 and 1
    // is loaded at "node 2". There 1e20, the value meaning no condition, leaves ux free while uy
    // is held.
    f.cells = {{0, 1}};
    f.physicsType = "Bar";
    f.properties = "{ id = 'E', unit = 'kPa' }, { id = 'Sy0', unit = 'kPa' }, { id = 'K', unit = 'kPa' }, "
                   "{ id = 'A', unit = 'm2' }";
    f.constants = "E = 200000, Sy0 = 200, K = 10000, A = 0.5";
    f.extra = "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
              "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, {2, 1e20, 0}} }\n"
              "BoundaryCondition{ id = 'load', type = 'node concentrated forces', mesh = 'm', properties = {"
              "{ id = 'f', unit = 'kN', dim = 2 }}, nodeValues = {{2, {480, 0}}} }\n";
    f.physicsKeys = ", boundaryConditions = { 'fix', 'load' }";
    // The text has to match what the fixture writes exactly: replace() changes nothing otherwise,
    // and the bar would keep the elastic material.
    return f.text().replace("materials = 'elastic'", "materials = 'Plasticity1D'");
}

// Stress, strain, plastic strain and hardening of the bar's points: the
// current ones, or with old those of the last accepted step.
arma::vec barState(Model& model, bool old = false)
{
    const OvElement* e = element(model, 0);
    const auto* m = model.mechanical()->material(e);
    OvpMechanicPoint* mp = model.mechanical()->mechanicPoint();
    const OvGaussAccessor* stress = mp->savedAc(old ? P::oldStress : P::newStress);
    const OvGaussAccessor* strain = mp->savedAc(old ? P::oldStrain : P::newStrain);
    const OvGaussAccessor* plastic = m->gaussAttrAc(old ? EP::OldPlasticStrain : EP::PlasticStrain);
    const OvGaussAccessor* hardening = m->gaussAttrAc(old ? EP::OldHardening : EP::Hardening);
    arma::vec out;
    // Four numbers per integration point, one after the other: entry 0 is the stress and entry 3
    // the hardening of the first point. Starting from an empty vector means an element without
    // points gives an empty result, which the caller checks.
    for (int ip = 0; ip < stress->numPoints(e); ++ip)
        out = arma::join_cols(out, arma::vec{stress->valueAt(e, ip, nullptr)[0], strain->valueAt(e, ip, nullptr)[0],
                                             plastic->valueAt(e, ip, nullptr)[0],
                                             hardening->scalarValueAt(e, ip, nullptr)});
    return out;
}

// The bar's dump (the solver's items only, the mesh left out) holds its
// points and its plastic history: restored after step 2 (already plastic),
// the points hold the dumped state and the run ends as the uninterrupted one.
TEST(SolidFemPhysicsPlasticity1D, ARestoredBarGoesOnFromItsHardenedState)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("bar.dmp");
    arma::vec whole, dumped;
    {
        Model m;
        ASSERT_TRUE(m.load(pulledBar(), steps(1, 4, "", ""))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        whole = barState(m);
    }
    ASSERT_FALSE(whole.is_empty());
    // sigma = F / A = 960 = Sy0 + K alpha.
    EXPECT_NEAR(whole(0), 960.0, 1e-8);
    EXPECT_NEAR(whole(3), 0.076, 1e-12);
    {
        Model m;
        ASSERT_TRUE(m.load(pulledBar(), steps(1, 2, "save", file, false))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        // Takes the old values, which are those of the last accepted step and so the ones that can
        // be compared with a restored model.
        dumped = barState(m, true);
    }
    // The dump holds step 2 accepted: plastic, 480 = Sy0 + K alpha.
    EXPECT_NEAR(dumped(0), 480.0, 1e-8);
    EXPECT_NEAR(dumped(3), 0.028, 1e-12);
    {
        Model m;
        // No step is run after the restore, so the values read are those the dump brought and not
        // the outcome of a new solve.
        ASSERT_TRUE(m.load(pulledBar(), steps(1, 0, "restore", file, false))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        EXPECT_LT(arma::abs(barState(m, true) - dumped).max(), 1e-12) << barState(m, true).t() << dumped.t();
    }
    Model m;
    ASSERT_TRUE(m.load(pulledBar(), steps(1, 2, "restore", file, false))) << m.log();
    ASSERT_TRUE(m.run()) << m.log();
    const arma::vec restored = barState(m);
    // Armadillo throws when columns of different length are subtracted, so the sizes are settled
    // first.
    ASSERT_EQ(restored.n_elem, whole.n_elem);
    EXPECT_LT(arma::abs(restored - whole).max(), 1e-12) << restored.t() << whole.t();
}

// The same for the models whose history is only the plastic strain and
// "Hd", with the solver's items only in the dump: the modified Mohr-Coulomb
// cone, which yields in confined compression at phi = 0.2, and Cam-Clay,
// which starts at rest under 200 kPa all round on its normal line (pc = p0)
// and so compresses plastically from the first step. The initial state is set
// in the runs from the start only: the restored one takes its own from the dump.
TEST(SolidFemPhysicsPlasticity, ARestoredRunGoesOnFromItsPlasticState)
{
    const struct {
        QByteArray material;
        Constants constants;
        double p0;
    } cases[] = {
        {"modifiedMohrCoulomb", {{"E", "100000"}, {"nu", "0.3"}, {"Coh", "10"}, {"Phi", "0.2"}, {"Psi", "0.1"}}, 0},
        {"modifiedCamClay",
         {{"E", "10000"}, {"nu", "0.3"}, {"M", "1.2"}, {"l", "0.2"}, {"k", "0.04"}, {"e0", "1"}},
         200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material.constData());
        // Builds the two Lua lists from the same constants, so that no property is declared
        // without a value. The emptiness tests put a separator before each entry but the first.
        QByteArray properties, constants;
        for (const auto& v : c.constants) {
            properties += (properties.isEmpty() ? "{ id = '" : ", { id = '") + v.first + "'" +
                          unitOf(v.first, c.material) + " }";
            constants += (constants.isEmpty() ? "" : ", ") + v.first + " = " + v.second;
        }
        const QByteArray model = pressedCube(c.material, properties, constants);
        // Every point at rest under p0 with pc = -p0.
        auto start = [&](Model& m) {
            if (c.p0 == 0)
                return;
            const OvElement* e = element(m, 0);
            const auto* mat = m.physics()->material(e);
            OvpMechanicPoint* mp = m.physics()->mechanicPoint();
            const arma::vec s0{-c.p0, -c.p0, -c.p0, 0, 0, 0};
            for (int ip = 0; ip < mp->savedAc(P::oldStress)->numPoints(e); ++ip) {
                ASSERT_TRUE(mp->savedAc(P::oldStress)->setValue(e, ip, s0.memptr()));
                ASSERT_TRUE(mp->savedAc(P::newStress)->setValue(e, ip, s0.memptr()));
                ASSERT_TRUE(mat->gaussAttrAc(EP::OldHardening)->setScalarValue(e, ip, -c.p0));
                ASSERT_TRUE(mat->gaussAttrAc(EP::Hardening)->setScalarValue(e, ip, -c.p0));
            }
        };
        QTemporaryDir dir;
        const QString file = dir.filePath("cube.dmp");
        PointState whole, half;
        {
            Model m;
            ASSERT_TRUE(m.load(model, steps(1, 4, "", ""))) << m.log();
            start(m);
            ASSERT_TRUE(m.run()) << m.log();
            whole = pointState(m);
        }
        {
            Model m;
            ASSERT_TRUE(m.load(model, steps(1, 2, "save", file, false))) << m.log();
            start(m);
            ASSERT_TRUE(m.run()) << m.log();
            half = pointState(m);
        }
        // The model has yielded before the dump and yields further after it. Without the first
        // check a lost history could go unnoticed, and without the second the restored steps would
        // not use it.
        EXPECT_GT(arma::abs(half.plastic).max(), 1e-5);
        EXPECT_GT(arma::abs(whole.plastic - half.plastic).max(), 1e-5);
        Model m;
        ASSERT_TRUE(m.load(model, steps(1, 2, "restore", file, false))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        // Stress and pc relative to their size: the runs differ by the round-off of
        // their last Newton iterations.
        const PointState restored = pointState(m);
        EXPECT_LT(arma::norm(restored.stress - whole.stress), 1e-12 * arma::norm(whole.stress))
            << restored.stress.t() << whole.stress.t();
        EXPECT_LT(arma::norm(restored.plastic - whole.plastic), 1e-12);
        // Relative for Cam-Clay, whose "Hd" is a pressure starting at -200, and absolute with
        // 1e-12 where the hardening is smaller than 1.
        EXPECT_NEAR(restored.hardening, whole.hardening, 1e-12 * std::max(1.0, std::abs(whole.hardening)));
    }
}

// Cam-Clay without a preconsolidation pressure: the first step fails naming
// the point.
TEST(SolidFemPhysicsModifiedCamClay, AModelWithoutPcFailsAtItsFirstStep)
{
    // pc is a state of the points and not one of the material's constants, so the load has nothing
    // to object to. Left at its initial value it is not negative, and the first evaluation of the
    // model finds that out.
    Model m;
    ASSERT_TRUE(m.load(pressedCube("modifiedCamClay",
                                   "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'M' }, { id = 'l' }, "
                                   "{ id = 'k' }, { id = 'e0' }",
                                   "E = 10000, nu = 0.3, M = 1.2, l = 0.2, k = 0.04, e0 = 1"),
                       steps(1, 1, "", "")))
        << m.log();
    EXPECT_FALSE(m.run());
    EXPECT_TRUE(m.logged("modifiedCamClay: Error preconsolidation pressure 'Hd' must be negative at element 1, "
                         "point 1."))
        << m.log();
}

// ---- extended Drucker-Prager ---------------------------------------------------------

Constants extendedDruckerPrager(Constants extra = {})
{
    // "K" is the shape factor of the section here, not a hardening modulus as in the von Mises
    // model.
    return with({{"E", "2e5"}, {"nu", "0.25"}, {"Coh", "50"}, {"Phi", "0.5"}, {"Psi", "0.2"}, {"K", "0.8"}}, extra);
}

TEST(SolidFemPhysicsExtendedDruckerPrager, DerivativesAreThoseOfTheSurface)
{
    // Generic, pure shear (J3 = 0) at tau = 577.35 and a triaxial state.
    const arma::vec stresses[] = {
        {-300, -150, -60, 40, -25, 10}, {0, 0, 0, 577.35, 0, 0}, {-1000, -200, -200, 0, 0, 0}};
    for (const char* physics : kPhysics) {
        Point p;
        ASSERT_TRUE(p.load("extendedDruckerPrager", extendedDruckerPrager(), physics)) << p.model.log();
        const auto* m = dynamic_cast<const OvpMaterialExtendedDruckerPrager*>(p.material);
        ASSERT_NE(m, nullptr);
        for (const arma::vec& s : stresses)
            checkDerivatives(p, m, arma::vec(s.head(p.n)), &OvpMaterialExtendedDruckerPrager::flowVectorStressGradient,
                             std::string(physics) + " " + std::to_string(s(3)));
    }
}

// K is the ratio of the strengths in triaxial tension and compression; the
// circular cone at K = 1.
TEST(SolidFemPhysicsExtendedDruckerPrager, TheSectionAgainstItsMeridians)
{
    Point p;
    // Phi = 0 removes the pressure term, so the criterion is t - Coh and shows the section alone:
    // 300 - 50 = 250 in compression and 375 - 50 = 325 in tension.
    ASSERT_TRUE(p.load("extendedDruckerPrager", extendedDruckerPrager({{"Phi", "0"}}))) << p.model.log();
    const auto* m = dynamic_cast<const OvpMaterialExtendedDruckerPrager*>(p.material);
    ASSERT_NE(m, nullptr);
    // q = 300 on both meridians: compression t = q, tension t = q / K.
    const arma::vec compression{-300, 0, 0, 0, 0, 0}, tension{300, 0, 0, 0, 0, 0};
    EXPECT_NEAR(m->yieldCriterion(p.e, compression, &p.nat, 0, 63), 300 - 50, 1e-9);
    EXPECT_NEAR(m->yieldCriterion(p.e, tension, &p.nat, 0, 63), 300 / 0.8 - 50, 1e-9);
    Point q;
    ASSERT_TRUE(q.load("extendedDruckerPrager", extendedDruckerPrager({{"K", "1"}}))) << q.model.log();
    const arma::vec s{-300, -150, -60, 40, -25, 10};
    // With K = 1 the shape term drops out and the circular cone q + tan(Phi) * I1 / 3 - Coh is
    // left, with the 0.5 and 50 of the default constants.
    const double circular = std::sqrt(3 * OvpMechanicalUtils::secondDeviatoricInvariant(s, 63)) +
                            std::tan(0.5) * OvpMechanicalUtils::firstInvariant(s, 63) / 3 - 50;
    const auto* round = dynamic_cast<const OvpMaterialExtendedDruckerPrager*>(q.material);
    ASSERT_NE(round, nullptr);
    EXPECT_NEAR(round->yieldCriterion(q.e, s, &q.nat, 0, 63), circular, 1e-9);
    // Code 5 is not offered.
    Point r;
    // The code passes the load and is refused only when the point is evaluated, so both results
    // have to be checked.
    ASSERT_TRUE(r.load("extendedDruckerPrager", extendedDruckerPrager({{"returnAlgorithm", "5"}}))) << r.model.log();
    arma::mat D;
    EXPECT_FALSE(r.call(shear(0.01), D));
    EXPECT_TRUE(r.model.logged("extendedDruckerPrager: Return algorithm 5 is not available for this material."));
}

TEST(SolidFemPhysicsExtendedDruckerPrager, AShapeFactorNotAbove0IsRefused)
{
    // A NaN compares false with everything, so a test for K <= 0 alone would let "0/0" through. It
    // has to be refused with the same message as the other two.
    for (const char* K : {"0", "-1", "0/0"}) {
        Point p;
        EXPECT_FALSE(p.load("extendedDruckerPrager", extendedDruckerPrager({{"K", K}}))) << K;
        EXPECT_TRUE(p.model.logged("extendedDruckerPrager: Error shape factor 'K' must be positive.")) << p.model.log();
    }
}

// ---- registry and descriptions ----------------------------------------------------------

template <class T>
bool is(const OvpFemPhysicsCommonMaterial* m)
{
    return dynamic_cast<const T*>(m) != nullptr;
}

TEST(SolidFemPhysicsPlasticityModels, EachNameCreatesItsClassUnderItsId)
{
    // Any loaded model would do: it is there for its simulation data, its registry and its logger.
    Point p;
    ASSERT_TRUE(p.load("vonMises", vonMises())) << p.model.log();
    const OvpFemPhysicsCommonMaterialFactory* registry = OvpMechanicalPhysicsFactory::materialFactory(p.model.data());
    ASSERT_NE(registry, nullptr);
    // The ids and property counts are fixed expectations. A property added to a model's
    // description, or to the base description it builds on, changes the count and has to be
    // followed here.
    const struct {
        const char* name;
        int id;
        bool (*isClass)(const OvpFemPhysicsCommonMaterial*);
        int properties;
    } cases[] = {
        {"vonMises", 11, &is<OvpMaterialVonMises>, 12},
        {"druckerPrager", 10, &is<OvpMaterialDruckerPrager>, 13},
        {"mohrCoulomb", 8, &is<OvpMaterialMohrCoulomb>, 13},
        {"breslerPister", 9, &is<OvpMaterialBreslerPister>, 13},
        {"extendedDruckerPrager", 19, &is<OvpMaterialExtendedDruckerPrager>, 14},
        {"Plasticity1D", 33, &is<OvpMaterialOneDimPlasticity>, 6},
        {"generalYieldSurface", 26, &is<OvpMaterialGeneralYieldSurface>, 17},
        {"modifiedCamClay", 17, &is<OvpMaterialModifiedCamClay>, 15},
        {"modifiedMohrCoulomb", 7, &is<OvpMaterialModifiedMohrCoulomb>, 13},
        {"capMohrCoulomb", 14, &is<OvpMaterialCapMohrCoulomb>, 15},
        {"ladeKim", 31, &is<OvpMaterialLadeKim>, 13},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registry->typeIndex(c.name), c.id) << c.name;
        // The registry hands out a new object by plain pointer, which the unique_ptr deletes at
        // the end of each pass.
        std::unique_ptr<OvpFemPhysicsCommonMaterial> m(
            registry->instance(p.model.data(), c.name, p.model.physics()->logger()));
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_TRUE(c.isClass(m.get())) << c.name;
        const auto properties =
            m->materialMetaDataMap()->value("properties").value<OvpFemPhysicsCommon::ValueList>();
        EXPECT_EQ(properties.size(), c.properties) << c.name;
        // Every model keeps the plastic history in the dump.
        EXPECT_EQ(m->materialMetaDataMap()->value("savedGaussAttributes").value<OvpFemPhysicsCommon::IntList>(),
                  (OvpFemPhysicsCommon::IntList{1, 3}))
            << c.name;
        EXPECT_EQ(m->materialMetaDataMap()->value("savedGaussAttributesPrefix").toString(), "FEM_MEC") << c.name;
    }
}

}  // namespace
