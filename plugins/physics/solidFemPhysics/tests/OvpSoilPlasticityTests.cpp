// The soil and rock surfaces at one point of a loaded element: their
// derivatives against differences of the surface, their returns against
// closed forms, tangents against central differences, the load checks.

#include "OvpMaterialPointFixture.h"

#include "materials/OvpMaterialCapMohrCoulomb.h"
#include "materials/OvpMaterialGeneralYieldSurface.h"
#include "materials/OvpMaterialLadeKim.h"
#include "materials/OvpMaterialModifiedCamClay.h"
#include "materials/OvpMaterialModifiedMohrCoulomb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace solidtest;
using P = OvpMechanicPoint;
using EP = OvpMaterialElastoplastic;

// ---- general yield surface ------------------------------------------------------

Constants generalYieldSurface(Constants extra = {})
{
    return with({{"E", "1e5"}, {"nu", "0.3"}, {"Coh", "10"}, {"Phi", "0.5"}, {"Psi", "0.2"}, {"Alpha", "1"},
                 {"Beta", "0.9"}, {"Gamma", "0.2"}, {"A", "5"}},
                extra);
}

// M and k of the cone with angle a.
double slope(double a) { return 6 * std::sin(a) / ((3 - std::sin(a)) * std::sqrt(3.0)); }
double intercept(double a, double c) { return 6 * c * std::cos(a) / ((3 - std::sin(a)) * std::sqrt(3.0)); }

// The J3 terms count in pure shear (beta != 0, gamma != 1); the hydrostatic
// axis and the triaxial meridians stay finite.
TEST(SolidFemPhysicsGeneralYieldSurface, DerivativesAreThoseOfTheSurface)
{
    const arma::vec stresses[] = {{-300, -150, -60, 40, -25, 10},
                                  {0, 0, 0, 60, 0, 0},
                                  {-100, -100, -100, 0, 0, 0},
                                  {-1000, -200, -200, 0, 0, 0},
                                  {-200, -1000, -1000, 0, 0, 0}};
    for (const char* physics : kPhysics) {
        Point p;
        ASSERT_TRUE(p.load("generalYieldSurface", generalYieldSurface(), physics)) << p.model.log();
        const auto* m = dynamic_cast<const OvpMaterialGeneralYieldSurface*>(p.material);
        ASSERT_NE(m, nullptr);
        // On the hydrostatic axis J2 is floored: the differences see the floor.
        for (const arma::vec& s : stresses)
            checkDerivatives(p, m, arma::vec(s.head(p.n)), &OvpMaterialGeneralYieldSurface::yieldHessian,
                             std::string(physics) + " " + std::to_string(s(0)) + " " + std::to_string(s(3)),
                             s(3) == 0 && s(1) == s(0) ? 1e-5 : 1e-6);
    }
}

TEST(SolidFemPhysicsGeneralYieldSurface, ReducesToTheConeAndIsAssociatedWithPsiEqualPhi)
{
    Point p;
    ASSERT_TRUE(p.load("generalYieldSurface", generalYieldSurface({{"Beta", "0"}, {"A", "0"}, {"Psi", "0.5"}})))
        << p.model.log();
    const auto* m = dynamic_cast<const OvpMaterialGeneralYieldSurface*>(p.material);
    ASSERT_NE(m, nullptr);
    const arma::vec s{-300, -150, -60, 40, -25, 10};
    const double R = std::cos(0.8 * M_PI / 6);
    const double cone = slope(0.5) * OvpMechanicalUtils::firstInvariant(s, 63) / 3 - intercept(0.5, 10) +
                        R * std::sqrt(OvpMechanicalUtils::secondDeviatoricInvariant(s, 63));
    EXPECT_NEAR(m->yieldCriterion(p.e, s, &p.nat, 0, 63), cone, 1e-10);
    EXPECT_EQ(m->yieldStrengthRatio(p.e, s, &p.nat, 0, 63), m->yieldCriterion(p.e, s, &p.nat, 0, 63));
    arma::vec n(6, arma::fill::zeros), g(6, arma::fill::zeros);
    arma::mat Hf(6, 6), Hg(6, 6);
    m->yieldStressGradient(p.e, n, s, &p.nat, 0, 63, false);
    m->flowVector(p.e, g, s, &p.nat, 0, 63, false);
    m->yieldHessian(p.e, Hf, s, &p.nat, 0, 63, false);
    m->flowVectorStressGradient(p.e, Hg, s, &p.nat, 0, 63, false);
    EXPECT_LT(arma::abs(n - g).max(), 1e-15);
    EXPECT_LT(arma::abs(Hf - Hg).max(), 1e-15);
}

// Pure shear with psi = 0 and beta = 0 keeps I1 = 0: the return lands on
// R tau = sqrt(k^2 - A^2 M^2); with beta = 0.9 it lands on the surface.
// The framework's tangent against central differences in both.
TEST(SolidFemPhysicsGeneralYieldSurface, TheReturnReachesTheSurface)
{
    for (const char* beta : {"0", "0.9"}) {
        Point p;
        ASSERT_TRUE(p.load("generalYieldSurface",
                           generalYieldSurface({{"Psi", "0"}, {"Beta", beta}, {"FTol", "1e-10"}, {"STol", "1e-10"}})))
            << p.model.log();
        const arma::vec strain = shear(0.002);
        arma::mat D;
        ASSERT_TRUE(p.call(strain, D)) << p.model.log();
        const arma::vec s = p.get(P::newStress);
        EXPECT_EQ(p.scalar(P::newState), 1.0) << beta;
        EXPECT_GT(p.attrScalar(EP::Multiplier), 0.0);
        const auto* m = dynamic_cast<const OvpMaterialGeneralYieldSurface*>(p.material);
        EXPECT_NEAR(m->yieldCriterion(p.e, s, &p.nat, 0, 63), 0.0, 1e-8) << beta << s.t();
        // "newYSR" holds f itself.
        EXPECT_NEAR(p.scalar(P::newYSR), 0.0, 1e-8);
        if (std::string(beta) == "0") {
            const double R = std::cos(0.8 * M_PI / 6), M = slope(0.5), k = intercept(0.5, 10);
            EXPECT_NEAR(s(3), std::sqrt(k * k - 25 * M * M) / R, 1e-8) << s.t();
            EXPECT_LT(arma::abs(s.head(3)).max(), 1e-8) << s.t();
        }
        const arma::mat Dfd = p.finiteDifferences(strain);
        ASSERT_TRUE(p.call(strain, D));
        EXPECT_LT(relativeError(D, Dfd.rows(0, 5)), 1e-5) << beta << D << Dfd;
    }
}

TEST(SolidFemPhysicsGeneralYieldSurface, BadPropertiesAreRefusedAtLoad)
{
    const struct {
        Constants constants;
        const char* message;
    } cases[] = {
        {generalYieldSurface({{"Coh", "-1"}}), "generalYieldSurface: Error invalid value -1 of property 'Coh'."},
        {generalYieldSurface({{"Phi", number(M_PI / 2)}}), "of property 'Phi'."},
        {generalYieldSurface({{"Beta", "1.5"}}), "generalYieldSurface: Error invalid value 1.5 of property 'Beta'."},
        {generalYieldSurface({{"Alpha", "0/0"}}), "of property 'Alpha'."},
        {generalYieldSurface({{"A", "1/0"}}), "of property 'A'."},
    };
    for (const auto& c : cases) {
        Point p;
        EXPECT_FALSE(p.load("generalYieldSurface", c.constants)) << c.message;
        EXPECT_TRUE(p.model.logged(c.message)) << c.message << "\n" << p.model.log();
    }
    Point q;
    auto missing = generalYieldSurface();
    missing.pop_back();
    EXPECT_FALSE(q.load("generalYieldSurface", missing));
    EXPECT_TRUE(q.model.logged("(A)")) << q.model.log();
}

// ---- modified Cam-Clay ------------------------------------------------------------

using MCC = OvpMaterialModifiedCamClay;

Constants camClay(Constants extra = {})
{
    // E is not used by the return, but the elastic checks ask for it.
    return with({{"E", "1e4"}, {"nu", "0.3"}, {"M", "1.2"}, {"l", "0.2"}, {"k", "0.04"}, {"e0", "1"}}, extra);
}

// A point at rest under p0 all round with pc = -pc0.
void consolidate(Point& p, double p0, double pc0)
{
    p.set(P::oldStress, arma::vec{-p0, -p0, -p0, 0, 0, 0});
    p.set(P::oldStrain, arma::vec(6, arma::fill::zeros));
    p.setAttrScalar(EP::OldHardening, -pc0);
    p.setAttrScalar(EP::Hardening, -pc0);
}

double meanPressure(const arma::vec& s) { return -(s(0) + s(1) + s(2)) / 3; }
double deviator(const arma::vec& s) { return std::sqrt(3 * OvpMechanicalUtils::secondDeviatoricInvariant(s, 63)); }

// Steps of strain increments, each from the accepted state of the last;
// lateral() (when set) gives the yy, zz strains that keep the lateral
// stresses at sLateral: Newton on the returned tangent.
arma::vec strainPath(Point& p, int steps, const arma::vec& increment, const double* sLateral = nullptr)
{
    arma::vec strain = p.get(P::oldStrain);
    arma::mat D;
    for (int i = 0; i < steps; ++i) {
        strain += increment;
        if (!p.call(strain, D))
            return arma::vec();
        for (int it = 0; sLateral && it < 20; ++it) {
            const arma::vec s = p.get(P::newStress);
            const arma::vec r{s(1) - *sLateral, s(2) - *sLateral};
            if (arma::abs(r).max() < 1e-9)
                break;
            const arma::vec d = arma::solve(arma::mat(D.submat(1, 1, 2, 2)), r);
            strain(1) -= d(0);
            strain(2) -= d(1);
            if (!p.call(strain, D))
                return arma::vec();
        }
        p.accept();
    }
    return p.get(P::newStress);
}

// Undrained (isochoric) triaxial compression of normally consolidated clay
// ends on the critical state line at p0 (1/2)^((l - k) / l).
TEST(SolidFemPhysicsModifiedCamClay, UndrainedTriaxialEndsAtTheCriticalState)
{
    Point p;
    ASSERT_TRUE(p.load("modifiedCamClay", camClay())) << p.model.log();
    consolidate(p, 200, 200);
    const arma::vec s = strainPath(p, 400, arma::vec{-0.15, 0.075, 0.075, 0, 0, 0} / 400);
    ASSERT_FALSE(s.is_empty()) << p.model.log();
    const double pCs = 200 * std::pow(0.5, 0.8);
    EXPECT_NEAR(pCs, 114.870, 1e-3);
    EXPECT_NEAR(meanPressure(s), pCs, 0.1) << s.t();
    EXPECT_NEAR(deviator(s) / meanPressure(s), 1.2, 2e-3) << s.t();
    EXPECT_EQ(p.scalar(P::newState), 1.0);
}

// Drained: the lateral stress held, the path q = 3 (p - p0) meets
// q = M p at p = 3 p0 / (3 - M).
TEST(SolidFemPhysicsModifiedCamClay, DrainedTriaxialTendsToTheCriticalState)
{
    Point p;
    ASSERT_TRUE(p.load("modifiedCamClay", camClay())) << p.model.log();
    consolidate(p, 200, 200);
    const double lateral = -200;
    const arma::vec s = strainPath(p, 800, arma::vec{-1.0, 0, 0, 0, 0, 0} / 800, &lateral);
    ASSERT_FALSE(s.is_empty()) << p.model.log();
    EXPECT_NEAR(s(1), lateral, 1e-8);
    EXPECT_NEAR(meanPressure(s), 1000.0 / 3, 1.0) << s.t();
    EXPECT_NEAR(deviator(s), 400, 3.0) << s.t();
    EXPECT_LT(deviator(s), 400);
}

// Isotropic compression on the normal line from p0 = 100: the volumetric
// strain ln(1 - l ln 2 / (1 + e0)) doubles p, closer with smaller steps.
TEST(SolidFemPhysicsModifiedCamClay, IsotropicCompressionFollowsTheNormalLine)
{
    const double ev = std::log(1 - 0.2 * std::log(2.0) / 2);
    EXPECT_NEAR(ev, -0.0718341, 1e-7);
    for (const auto& c : {std::make_pair(100, 0.5), std::make_pair(1000, 0.05)}) {
        Point p;
        ASSERT_TRUE(p.load("modifiedCamClay", camClay())) << p.model.log();
        consolidate(p, 100, 100);
        const arma::vec s = strainPath(p, c.first, arma::vec{1, 1, 1, 0, 0, 0} * (ev / 3 / c.first));
        ASSERT_FALSE(s.is_empty()) << p.model.log();
        EXPECT_NEAR(meanPressure(s), 200, c.second) << c.first;
        EXPECT_GT(meanPressure(s), 200) << c.first;
        EXPECT_NEAR(-p.attrScalar(EP::Hardening), meanPressure(s), 1e-6);
    }
}

// The derivatives in stress and pc against differences of f, m and H.
TEST(SolidFemPhysicsModifiedCamClay, DerivativesAreThoseOfTheSurface)
{
    Point p;
    ASSERT_TRUE(p.load("modifiedCamClay", camClay({{"beta", "0.8"}}))) << p.model.log();
    const auto* m = dynamic_cast<const MCC*>(p.material);
    ASSERT_NE(m, nullptr);
    const double pc = -200;
    p.setAttrScalar(EP::Hardening, pc);
    p.setAttrScalar(MCC::VoidRatio, 0.9);
    const arma::vec s{-150, -120, -90, 30, -20, 10};
    auto at = [&](double pcAt, const std::function<void()>& f) {
        p.setAttrScalar(EP::Hardening, pcAt);
        f();
        p.setAttrScalar(EP::Hardening, pc);
    };
    const double h = 1e-4;
    arma::vec n(6), ndiff(6), mp(6), mpdiff(6), Hs(6), Hsdiff(6), a(6), b(6);
    arma::mat Q(6, 6), Qdiff(6, 6);
    m->yieldStressGradient(p.e, n, s, &p.nat, 0, 63, false);
    m->flowVectorStressGradient(p.e, Q, s, &p.nat, 0, 63, false);
    m->plasticdsdp(p.e, mp, s, &p.nat, 0, 63);
    m->CamClayHardeningGradient(p.e, Hs, s, &p.nat, 0, 63);
    for (int j = 0; j < 6; ++j) {
        arma::vec plus = s, minus = s;
        plus(j) += h;
        minus(j) -= h;
        ndiff(j) =
            (m->yieldCriterion(p.e, plus, &p.nat, 0, 63) - m->yieldCriterion(p.e, minus, &p.nat, 0, 63)) / (2 * h);
        Hsdiff(j) = (m->CamClayHardeningLaw(p.e, plus, &p.nat, 0, 63) -
                     m->CamClayHardeningLaw(p.e, minus, &p.nat, 0, 63)) / (2 * h);
        m->flowVector(p.e, a, plus, &p.nat, 0, 63, false);
        m->flowVector(p.e, b, minus, &p.nat, 0, 63, false);
        Qdiff.col(j) = (a - b) / (2 * h);
    }
    double fPlus = 0, fMinus = 0, hPlus = 0, hMinus = 0;
    at(pc + h, [&] {
        fPlus = m->yieldCriterion(p.e, s, &p.nat, 0, 63);
        hPlus = m->CamClayHardeningLaw(p.e, s, &p.nat, 0, 63);
        m->flowVector(p.e, a, s, &p.nat, 0, 63, false);
    });
    at(pc - h, [&] {
        fMinus = m->yieldCriterion(p.e, s, &p.nat, 0, 63);
        hMinus = m->CamClayHardeningLaw(p.e, s, &p.nat, 0, 63);
        m->flowVector(p.e, b, s, &p.nat, 0, 63, false);
    });
    mpdiff = (a - b) / (2 * h);
    EXPECT_LT(relativeError(n, ndiff), 1e-6) << n.t() << ndiff.t();
    EXPECT_LT(relativeError(Q, Qdiff), 1e-6);
    EXPECT_LT(relativeError(Hs, Hsdiff), 1e-6) << Hs.t() << Hsdiff.t();
    EXPECT_LT(relativeError(mp, mpdiff), 1e-6) << mp.t() << mpdiff.t();
    EXPECT_NEAR(m->yielddP(p.e, s, &p.nat, 0, 63), (fPlus - fMinus) / (2 * h), 1e-9);
    EXPECT_NEAR(m->CamClayHardeningGradientP(p.e, s, &p.nat, 0, 63), (hPlus - hMinus) / (2 * h),
                1e-6 * std::abs(hPlus));
}

// The tangent of the return in stress and pc against central differences.
TEST(SolidFemPhysicsModifiedCamClay, TheTangentIsTheDerivativeOfTheReturn)
{
    Point p;
    ASSERT_TRUE(p.load("modifiedCamClay", camClay())) << p.model.log();
    consolidate(p, 200, 200);
    const arma::vec strain{-0.004, 0.001, 0.0005, 0.002, -0.001, 0.0005};
    arma::mat D;
    ASSERT_TRUE(p.call(strain, D)) << p.model.log();
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    EXPECT_GT(p.attrScalar(EP::Multiplier), 0.0);
    const arma::mat Dfd = p.finiteDifferences(strain, 1e-8);
    ASSERT_TRUE(p.call(strain, D));
    EXPECT_LT(relativeError(D, Dfd.rows(0, 5)), 1e-5) << D << Dfd;
    // Elastic unloading: the pressure-dependent elastic matrix, K = (1 + e0) p / k.
    ASSERT_TRUE(p.call(arma::vec{1e-5, 0, 0, 0, 0, 0}, D));
    EXPECT_EQ(p.scalar(P::newState), 0.0);
    const double K = 2 * 200 / 0.04, G = 3 * K * (1 - 2 * 0.3) / (2 * 1.3);
    EXPECT_NEAR(D(0, 0), K + 4 * G / 3, 1e-6 * K);
    EXPECT_NEAR(D(3, 3), G, 1e-6 * K);
    EXPECT_EQ(p.attrScalar(EP::Multiplier), 0.0);
}

// Plane stress: zz stays out of the flow and at 0, the return lands on the
// ellipse and its tangent matches differences.
TEST(SolidFemPhysicsModifiedCamClay, PlaneStressKeepsZzOutOfTheFlow)
{
    Point p;
    ASSERT_TRUE(p.load("modifiedCamClay", camClay(), "PlaneStress")) << p.model.log();
    const auto* m = dynamic_cast<const MCC*>(p.material);
    ASSERT_NE(m, nullptr);
    p.set(P::oldStress, arma::vec{-200, -200, 0, 0});
    p.setAttrScalar(EP::OldHardening, -150);
    p.setAttrScalar(EP::Hardening, -150);
    const arma::vec strain{-0.003, 0.0005, 0, 0.001};
    arma::mat D;
    ASSERT_TRUE(p.call(strain, D)) << p.model.log();
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    const arma::vec s = p.get(P::newStress);
    EXPECT_NEAR(s(2), 0.0, 1e-12) << s.t();
    EXPECT_NEAR(p.attr(EP::PlasticStrain)(2), 0.0, 1e-15);
    EXPECT_NEAR(m->yieldCriterion(p.e, s, &p.nat, 0, p.mask), 0.0, 1e-6) << s.t();
    const arma::mat Dfd = p.finiteDifferences(strain, 1e-8);
    ASSERT_TRUE(p.call(strain, D));
    const arma::uvec inPlane{0, 1, 3};
    EXPECT_LT(relativeError(D.submat(inPlane, inPlane), Dfd.submat(inPlane, inPlane)), 1e-5) << D << Dfd;
}

// A step far too large for ten Newton passes fails, naming the point,
// and leaves the point's new values as they were.
TEST(SolidFemPhysicsModifiedCamClay, AReturnThatDoesNotConvergeFails)
{
    Point p;
    ASSERT_TRUE(p.load("modifiedCamClay", camClay())) << p.model.log();
    consolidate(p, 200, 200);
    const arma::vec before = p.get(P::newStress);
    arma::mat D;
    EXPECT_FALSE(p.call(arma::vec{-0.5, 0.3, 0.3, 0.4, 0, 0}, D));
    EXPECT_TRUE(p.model.logged("modifiedCamClay: the stress return did not converge in 10 passes at element 1, "
                               "point 1."))
        << p.model.log();
    EXPECT_EQ(arma::abs(p.get(P::newStress) - before).max(), 0.0);
}

TEST(SolidFemPhysicsModifiedCamClay, BadParametersAndAMissingPcAreRefused)
{
    const char* const message = "modifiedCamClay: Error Cam-Clay parameters: M, k, e0 and beta must be positive and l "
                                "greater than k.";
    for (const Constants& c : {camClay({{"l", "0.04"}}), camClay({{"M", "0"}}), camClay({{"k", "0/0"}}),
                               camClay({{"e0", "-1"}}), camClay({{"beta", "0"}})}) {
        Point p;
        EXPECT_FALSE(p.load("modifiedCamClay", c));
        EXPECT_TRUE(p.model.logged(message)) << p.model.log();
    }
    Point p;
    ASSERT_TRUE(p.load("modifiedCamClay", camClay())) << p.model.log();
    EXPECT_FALSE(p.material->setInitialConditions(p.e, p.mp, &p.nat, 63));
    EXPECT_TRUE(p.model.logged("modifiedCamClay: Error preconsolidation pressure 'Hd' must be negative at element 1, "
                               "point 1."))
        << p.model.log();
    p.setAttrScalar(EP::OldHardening, -100);
    EXPECT_TRUE(p.material->setInitialConditions(p.e, p.mp, &p.nat, 63));
}

// ---- modified Mohr-Coulomb -----------------------------------------------------------

using MMC = OvpMaterialModifiedMohrCoulomb;

Constants modifiedMohrCoulomb(Constants extra = {})
{
    return with({{"E", "1e5"}, {"nu", "0.3"}, {"Coh", "10"}, {"Phi", "0.5"}, {"Psi", "0.2"}}, extra);
}

// Principal stresses of mean p, J2 and Lode angle theta (sin 3 theta =
// -3 sqrt(3) J3 / (2 J2^1.5)), with small shears that turn the axes.
arma::vec lodeStress(double p, double J2, double theta)
{
    const double b = M_PI / 6 + theta, r = 2 * std::sqrt(J2 / 3);
    return arma::vec{p + r * std::cos(b), p + r * std::cos(b - 2 * M_PI / 3), p + r * std::cos(b + 2 * M_PI / 3), 0,
                     0, 0};
}

// Both sides of the 28.5 degree switch, the meridians themselves (where the
// sharp formulas divide by cos 3 theta = 0), pure shear (J3 = 0), the
// hydrostatic axis (J2 = 0) and a stress next to it (J2 = 4e-6, where the
// Lode angle is held at 0).
TEST(SolidFemPhysicsModifiedMohrCoulomb, DerivativesAreThoseOfTheSurface)
{
    const double t = 28.5 * M_PI / 180;
    const std::vector<arma::vec> stresses = {{-300, -150, -60, 40, -25, 10},
                                             {0, 0, 0, 60, 0, 0},
                                             {-100, -100, -100, 0, 0, 0},
                                             {-100, -100, -100.003, 0.001, 0, 0},
                                             {-1000, -200, -200, 0, 0, 0},
                                             {-200, -1000, -1000, 0, 0, 0},
                                             lodeStress(-200, 1e4, t - 1e-6),
                                             lodeStress(-200, 1e4, t + 1e-6),
                                             lodeStress(-200, 1e4, -t - 1e-6),
                                             lodeStress(-200, 1e4, -t + 1e-6)};
    for (const char* physics : kPhysics) {
        Point p;
        ASSERT_TRUE(p.load("modifiedMohrCoulomb", modifiedMohrCoulomb(), physics)) << p.model.log();
        const auto* m = dynamic_cast<const MMC*>(p.material);
        ASSERT_NE(m, nullptr);
        for (const arma::vec& s : stresses) {
            const arma::vec sp = s.head(p.n);
            // Next to the hydrostatic axis J2 and J3 of the stress keep few digits.
            const bool axis = s(0) == s(1) && s(1) == s(2);
            checkDerivatives(p, m, sp, &MMC::yieldHessian,
                             std::string(physics) + " " + std::to_string(s(0)) + " " + std::to_string(s(2)),
                             axis ? 1e-3 : 1e-6);
            arma::mat H(p.n, p.n);
            m->yieldHessian(p.e, H, sp, &p.nat, 0, p.mask, p.ps);
            EXPECT_TRUE(H.is_finite());
        }
    }
}

// The axial stress at which f = 0 with the others held, by bisection.
double strength(const MMC* m, const Point& p, arma::vec s, double lo, double hi)
{
    s(0) = lo;
    const bool outsideAtLo = m->yieldCriterion(p.e, s, &p.nat, 0, 63) > 0;
    for (int i = 0; i < 200; ++i) {
        s(0) = 0.5 * (lo + hi);
        ((m->yieldCriterion(p.e, s, &p.nat, 0, 63) > 0) == outsideAtLo ? lo : hi) = s(0);
    }
    return s(0);
}

// phi = 30 degrees, c = 10, 100 kPa lateral: the apex hyperbola takes a
// little from the pyramid's 334.641 between the meridians, the rounding
// more on them.
TEST(SolidFemPhysicsModifiedMohrCoulomb, StrengthsAgainstTheirTabulatedValues)
{
    Point p;
    ASSERT_TRUE(p.load("modifiedMohrCoulomb", modifiedMohrCoulomb({{"Phi", number(M_PI / 6)}, {"Psi", "0"}})))
        << p.model.log();
    const auto* m = dynamic_cast<const MMC*>(p.material);
    ASSERT_NE(m, nullptr);
    for (double zz : {-150.0, -200.0, -300.0})
        EXPECT_NEAR(strength(m, p, arma::vec{0, -100, zz, 0, 0, 0}, -1000, -100), -334.638, 1e-3) << zz;
    EXPECT_NEAR(strength(m, p, arma::vec{0, -100, -100, 0, 0, 0}, -1000, -100), -329.437, 1e-3);
    EXPECT_NEAR(strength(m, p, arma::vec{0, -100, -100, 0, 0, 0}, -100, 0), -21.986, 1e-3);
    // On the hydrostatic axis the hyperbola's vertex: f = 0.05 c cos(phi) + I1 sin(phi) / 3 - c cos(phi).
    const arma::vec h{-50, -50, -50, 0, 0, 0};
    EXPECT_NEAR(m->yieldCriterion(p.e, h, &p.nat, 0, 63), -0.95 * 10 * std::cos(M_PI / 6) - 25, 1e-12);
    // At yield the ratio is 1.
    const arma::vec y{-329.437, -100, -100, 0, 0, 0};
    EXPECT_NEAR(m->yieldStrengthRatio(p.e, arma::vec{strength(m, p, y, -1000, -100), -100, -100, 0, 0, 0}, &p.nat, 0,
                                      63),
                1.0, 1e-9);
}

// A plane-strain point pressed in yy under 100 kPa in xx (Newton on the
// returned tangent) reaches the peak and its tangent matches differences.
TEST(SolidFemPhysicsModifiedMohrCoulomb, ABiaxialPointReachesThePeak)
{
    Point p;
    ASSERT_TRUE(p.load("modifiedMohrCoulomb",
                       modifiedMohrCoulomb({{"Phi", number(M_PI / 6)}, {"Psi", "0"}, {"FTol", "1e-10"}}),
                       "PlaneStrain"))
        << p.model.log();
    p.set(P::oldStress, arma::vec{-100, -100, -100, 0});
    arma::vec strain(4, arma::fill::zeros);
    arma::mat D;
    for (int step = 0; step < 40; ++step) {
        strain(1) -= 0.01 / 40;
        for (int it = 0; it < 30; ++it) {
            ASSERT_TRUE(p.call(strain, D)) << p.model.log();
            const double r = p.get(P::newStress)(0) + 100;
            if (std::abs(r) < 1e-9)
                break;
            strain(0) -= r / D(0, 0);
        }
        p.accept();
    }
    const arma::vec s = p.get(P::newStress);
    EXPECT_NEAR(s(1), -334.638, 1e-3) << s.t();
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    const arma::vec last = p.get(P::newStrain);
    const arma::mat Dfd = p.finiteDifferences(last + arma::vec{0, -1e-4, 0, 0});
    ASSERT_TRUE(p.call(last + arma::vec{0, -1e-4, 0, 0}, D));
    EXPECT_LT(relativeError(D, Dfd.rows(0, 3)), 1e-5) << D << Dfd;
}

TEST(SolidFemPhysicsModifiedMohrCoulomb, BadStrengthsAreRefusedAtLoad)
{
    for (const auto& c : {std::make_pair(modifiedMohrCoulomb({{"Coh", "-1"}}),
                                         "modifiedMohrCoulomb: Error invalid value -1 of property 'Coh'."),
                          std::make_pair(modifiedMohrCoulomb({{"Phi", number(M_PI / 2)}}), "of property 'Phi'."),
                          std::make_pair(modifiedMohrCoulomb({{"Psi", "0/0"}}), "of property 'Psi'.")}) {
        Point p;
        EXPECT_FALSE(p.load("modifiedMohrCoulomb", c.first));
        EXPECT_TRUE(p.model.logged(c.second)) << p.model.log();
    }
}

// ---- cap Mohr-Coulomb -----------------------------------------------------------------

using CMC = OvpMaterialCapMohrCoulomb;

// The cap from p = 300 kPa; its length 2 (300 sin(phi) + 10 cos(phi)).
Constants capMohrCoulomb(Constants extra = {})
{
    return with(modifiedMohrCoulomb({{"Pa", "300"}, {"R", "2"}}), extra);
}

TEST(SolidFemPhysicsCapMohrCoulomb, DerivativesAreThoseOfTheSurface)
{
    const double t = 28.5 * M_PI / 180;
    const std::vector<arma::vec> stresses = {{-300, -150, -60, 40, -25, 10},  {-500, -400, -300, 40, -25, 10},
                                             {0, 0, 0, 60, 0, 0},             {-400, -400, -400, 50, 0, 0},
                                             {-1000, -200, -200, 0, 0, 0},    {-200, -500, -500, 0, 0, 0},
                                             lodeStress(-350, 1e4, t - 1e-6), lodeStress(-350, 1e4, t + 1e-6),
                                             lodeStress(-350, 1e4, -t - 1e-6), {-400, -400, -400, 0, 0, 0},
                                             {-500, -500, -500.003, 0.001, 0, 0}};
    for (const char* physics : kPhysics) {
        Point p;
        ASSERT_TRUE(p.load("capMohrCoulomb", capMohrCoulomb(), physics)) << p.model.log();
        const auto* m = dynamic_cast<const CMC*>(p.material);
        ASSERT_NE(m, nullptr);
        for (size_t i = 0; i < stresses.size(); ++i) {
            const arma::vec& s = stresses[i];
            // On the axis the invariants keep few digits; 1e-6 from the
            // switch the differences straddle it.
            const bool axis = s(0) == s(1) && s(1) == s(2) && s(3) == 0, nearSwitch = i >= 6 && i <= 8;
            checkDerivatives(p, m, arma::vec(s.head(p.n)), &CMC::yieldHessian,
                             std::string(physics) + " " + std::to_string(s(0)) + " " + std::to_string(s(2)),
                             axis ? 1e-3 : nearSwitch ? 1e-5 : 1e-6);
        }
    }
}

// Below the cap the cone; on the axis the strength falls to 0 at p = pa + e
// and the gradient is continuous at p = pa.
TEST(SolidFemPhysicsCapMohrCoulomb, TheCapClosesTheCone)
{
    Point p;
    ASSERT_TRUE(p.load("capMohrCoulomb", capMohrCoulomb({{"Psi", "0.5"}}))) << p.model.log();
    const auto* m = dynamic_cast<const CMC*>(p.material);
    ASSERT_NE(m, nullptr);
    const double sa = std::sin(0.5), ca = std::cos(0.5), e = 2 * (300 * sa + 10 * ca);
    const double ah2 = std::pow(0.05 * 10 / std::tan(0.5) * sa, 2);
    auto axis = [](double pr) { return arma::vec{-pr, -pr, -pr, 0, 0, 0}; };
    EXPECT_NEAR(m->yieldCriterion(p.e, axis(100), &p.nat, 0, 63), std::sqrt(ah2 + 1e-10) - (100 * sa + 10 * ca),
                1e-12);
    const double pr = 300 + 0.5 * e;
    EXPECT_NEAR(m->yieldCriterion(p.e, axis(pr), &p.nat, 0, 63),
                std::sqrt(ah2 + 1e-10) - 0.75 * (pr * sa + 10 * ca), 1e-9);
    EXPECT_NEAR(m->yieldCriterion(p.e, axis(300 + e), &p.nat, 0, 63), std::sqrt(ah2 + 1e-10), 1e-9);
    arma::vec below(6, arma::fill::zeros), at(6, arma::fill::zeros);
    m->yieldStressGradient(p.e, below, axis(300 - 1e-9), &p.nat, 0, 63, false);
    m->yieldStressGradient(p.e, at, axis(300), &p.nat, 0, 63, false);
    EXPECT_LT(arma::abs(below - at).max(), 1e-9);
    EXPECT_NEAR(at(0), sa / 3, 1e-12);
    // psi = phi: the flow is associated.
    const arma::vec s{-500, -400, -300, 40, -25, 10};
    arma::vec n(6, arma::fill::zeros), g(6, arma::fill::zeros);
    m->yieldStressGradient(p.e, n, s, &p.nat, 0, 63, false);
    m->flowVector(p.e, g, s, &p.nat, 0, 63, false);
    EXPECT_EQ(arma::abs(n - g).max(), 0.0);
    EXPECT_EQ(m->plasticFPotential(p.e, s, &p.nat, 0, 63), m->yieldCriterion(p.e, s, &p.nat, 0, 63));
}

// Isotropic compression past the cap: the framework's return lands on it
// with a tangent matching differences.
TEST(SolidFemPhysicsCapMohrCoulomb, TheReturnLandsOnTheCap)
{
    Point p;
    ASSERT_TRUE(p.load("capMohrCoulomb", capMohrCoulomb({{"Psi", "0.5"}, {"FTol", "1e-10"}, {"STol", "1e-12"}})))
        << p.model.log();
    const auto* m = dynamic_cast<const CMC*>(p.material);
    ASSERT_NE(m, nullptr);
    p.set(P::oldStress, arma::vec{-400, -400, -400, 0, 0, 0});
    const arma::vec strain{-0.0012, -0.001, -0.0008, 0.0003, 0, 0};
    arma::mat D;
    ASSERT_TRUE(p.call(strain, D)) << p.model.log();
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    const arma::vec s = p.get(P::newStress);
    EXPECT_NEAR(m->yieldCriterion(p.e, s, &p.nat, 0, 63), 0.0, 1e-8);
    EXPECT_GT(-(s(0) + s(1) + s(2)) / 3, 300.0) << s.t();
    const arma::mat Dfd = p.finiteDifferences(strain, 1e-7);
    ASSERT_TRUE(p.call(strain, D));
    EXPECT_LT(relativeError(D, Dfd.rows(0, 5)), 1e-5) << D << Dfd;
}

// Hydrostatic compaction past the cap's end lands on the axis where the cap
// meets the apex, sqrt(ah^2 sin^2(phi) + 1e-10) = Fc (p sin(phi) + c cos(phi)),
// in full Newton steps: the rounding off the axis must not grow. Strains
// just off the axis (the tangent's differences) return as well.
TEST(SolidFemPhysicsCapMohrCoulomb, AHydrostaticCompactionStaysOnTheAxis)
{
    Point p;
    ASSERT_TRUE(p.load("capMohrCoulomb", capMohrCoulomb({{"FTol", "1e-10"}, {"STol", "1e-12"}}))) << p.model.log();
    const arma::vec strain{-3e-3, -3e-3, -3e-3, 0, 0, 0};
    arma::mat D;
    ASSERT_TRUE(p.call(strain, D)) << p.model.log();
    const double sa = std::sin(0.5), ca = std::cos(0.5), e = 2 * (300 * sa + 10 * ca);
    const double apex = std::sqrt(std::pow(0.05 * 10 / std::tan(0.5) * sa, 2) + 1e-10);
    double lo = 300, hi = 300 + e;
    for (int i = 0; i < 200; ++i) {
        const double pr = 0.5 * (lo + hi);
        (apex < (1 - std::pow((pr - 300) / e, 2)) * (pr * sa + 10 * ca) ? lo : hi) = pr;
    }
    const arma::vec s = p.get(P::newStress);
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    EXPECT_NEAR(-arma::mean(s.head(3)), lo, 1e-8 * lo) << s.t();
    EXPECT_LT(s.head(3).max() - s.head(3).min(), 1e-9 * lo) << s.t();
    EXPECT_LT(arma::abs(s.tail(3)).max(), 1e-9 * lo) << s.t();
    EXPECT_EQ(p.scalar(P::linesearch), 0.0);
    EXPECT_LE(p.scalar(P::iteration), 6.0);
    // Steps small enough to keep the Lode angle held.
    const arma::mat Dfd = p.finiteDifferences(strain, 1e-8);
    ASSERT_TRUE(p.call(strain, D));
    EXPECT_LT(relativeError(D, Dfd.rows(0, 5)), 1e-5) << D << Dfd;
}

TEST(SolidFemPhysicsCapMohrCoulomb, AZeroCapLengthIsRefused)
{
    const char* const message = "capMohrCoulomb: Error cap length R (pa sin(a) + c cos(a)) must be positive.";
    for (const Constants& c : {capMohrCoulomb({{"R", "0"}}), capMohrCoulomb({{"Pa", "-50"}}),
                               capMohrCoulomb({{"R", "0/0"}})}) {
        Point p;
        EXPECT_FALSE(p.load("capMohrCoulomb", c));
        EXPECT_TRUE(p.model.logged(message)) << p.model.log();
    }
    Point q;
    EXPECT_FALSE(q.load("capMohrCoulomb", capMohrCoulomb({{"Pa", "1/0"}})));
    EXPECT_TRUE(q.model.logged("of property 'Pa'.")) << q.model.log();
}

// ---- Lade-Kim -------------------------------------------------------------------------

using LK = OvpMaterialLadeKim;

Constants ladeKim(Constants extra = {})
{
    const QByteArray deg30 = number(M_PI / 6);
    return with({{"E", "2e5"}, {"nu", "0.25"}, {"Coh", "50"}, {"Phi", deg30}, {"Psi", deg30}}, extra);
}

TEST(SolidFemPhysicsLadeKim, DerivativesAreThoseOfTheSurface)
{
    const arma::vec stresses[] = {
        {-300, -150, -60, 40, -25, 10}, {0, 0, 0, 60, 0, 0}, {-1000, -200, -200, 0, 0, 0}};
    for (const char* physics : kPhysics) {
        Point p;
        ASSERT_TRUE(p.load("ladeKim", ladeKim({{"Psi", "0.2"}}), physics)) << p.model.log();
        const auto* m = dynamic_cast<const LK*>(p.material);
        ASSERT_NE(m, nullptr);
        for (const arma::vec& s : stresses)
            checkDerivatives(p, m, arma::vec(s.head(p.n)), &LK::yieldHessian, std::string(physics) + " " +
                                                                                   std::to_string(s(0)));
        // On the axis J2 is floored: finite.
        arma::vec n(p.n, arma::fill::zeros);
        arma::mat H(p.n, p.n);
        const arma::vec axis = arma::vec{-100, -100, -100, 0, 0, 0}.head(p.n);
        m->yieldStressGradient(p.e, n, axis, &p.nat, 0, p.mask, p.ps);
        m->yieldHessian(p.e, H, axis, &p.nat, 0, p.mask, p.ps);
        EXPECT_TRUE(n.is_finite() && H.is_finite());
    }
}

// The closed form of the Drucker-Prager cone: uniaxial strain to the cone,
// equal stretches beyond the apex; the framework's return lands on the same stress.
TEST(SolidFemPhysicsLadeKim, TheClosestPointReturnInClosedForm)
{
    Point p;
    ASSERT_TRUE(p.load("ladeKim", ladeKim({{"FTol", "1e-10"}, {"STol", "1e-12"}}))) << p.model.log();
    const auto* m = dynamic_cast<const LK*>(p.material);
    ASSERT_NE(m, nullptr);
    arma::mat D(6, 6);
    const arma::vec strain{-0.001, 0, 0, 0, 0, 0};
    p.set(P::newStrain, strain);
    ASSERT_TRUE(m->closestPointReturnAlgorithm(p.e, D, p.mp, &p.nat, 63, false));
    const arma::vec expected{-230.3626, -98.2232, -98.2232, 0, 0, 0};
    EXPECT_LT(arma::abs(p.get(P::newStress) - expected).max(), 1e-4) << p.get(P::newStress).t();
    EXPECT_NEAR(p.attrScalar(EP::Multiplier), 1.16086e-4, 1e-9);
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    EXPECT_NEAR(p.scalar(P::newYSR), 1.0, 1e-9);
    const arma::vec closed = p.get(P::newStress);
    ASSERT_TRUE(p.call(strain, D)) << p.model.log();
    EXPECT_LT(arma::abs(p.get(P::newStress) - closed).max(), 1e-6);

    p.set(P::newStrain, arma::vec{0.001, 0.001, 0.001, 0, 0, 0});
    ASSERT_TRUE(m->closestPointReturnAlgorithm(p.e, D, p.mp, &p.nat, 63, false));
    EXPECT_LT(arma::abs(p.get(P::newStress) - arma::vec{86.6025, 86.6025, 86.6025, 0, 0, 0}).max(), 1e-4);
    EXPECT_EQ(p.scalar(P::newState), 7.0);
    // A point held at zero stress stays so.
    ASSERT_TRUE(p.mp->savedAc(P::oldState)->setScalarValue(p.e, 0, 3.0));
    ASSERT_TRUE(m->closestPointReturnAlgorithm(p.e, D, p.mp, &p.nat, 63, false));
    EXPECT_EQ(arma::abs(p.get(P::newStress)).max(), 0.0);
    EXPECT_EQ(p.scalar(P::newState), 3.0);
}

// Plane stress: Newton iterations keep zz at 0 and land on the cone; an
// initial stress is no plastic strain.
TEST(SolidFemPhysicsLadeKim, ThePlaneStressReturnIterates)
{
    Point p;
    ASSERT_TRUE(p.load("ladeKim", ladeKim({{"Psi", "0.2"}}), "PlaneStress")) << p.model.log();
    const auto* m = dynamic_cast<const LK*>(p.material);
    ASSERT_NE(m, nullptr);
    const arma::vec initial{-20, -10, 0, 5};
    p.set(P::oldStress, initial);
    arma::mat D(4, 4);
    p.set(P::newStrain, arma::vec{-0.001, 0.0002, 0, 0.0004});
    ASSERT_TRUE(m->closestPointReturnAlgorithm(p.e, D, p.mp, &p.nat, p.mask, true)) << p.model.log();
    const arma::vec s = p.get(P::newStress);
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    EXPECT_NEAR(std::abs(m->yieldCriterion(p.e, s, &p.nat, 0, p.mask)), 0.0, 1e-5) << s.t();
    EXPECT_NEAR(s(2), 0.0, 1e-9);
    // Ep = -C (sigma - trial): the flow direction times the multiplier.
    arma::vec n(4, arma::fill::zeros);
    m->flowVector(p.e, n, s, &p.nat, 0, p.mask, true);
    const arma::vec ep = p.attr(EP::PlasticStrain);
    EXPECT_LT(arma::abs(ep - p.attrScalar(EP::Multiplier) * n).max(), 1e-6 * arma::abs(ep).max()) << ep.t() << n.t();
}

// ---- every model -------------------------------------------------------------------------

// The materials are const: eight threads on the eight points of a hex8,
// each with its own copy of the material point, give what one thread gives.
TEST(SolidFemPhysicsSoilPlasticityModels, EightThreadsOnDistinctPointsEqualOne)
{
    const struct {
        const char* name;
        Constants constants;
        double pressure, pc, scale;
    } cases[] = {
        {"generalYieldSurface", generalYieldSurface(), 0, 0, -1},
        {"modifiedCamClay", camClay(), 200, -200, 1},
        {"modifiedMohrCoulomb", modifiedMohrCoulomb(), 0, 0, 1},
        {"capMohrCoulomb", capMohrCoulomb(), 350, 0, 1},
        {"ladeKim", ladeKim(), 100, 0, 1},
    };
    for (const auto& c : cases) {
        Point p;
        ASSERT_TRUE(p.load(c.name, c.constants)) << p.model.log();
        OvGaussAccessor* stress = p.mp->savedAc(P::newStress);
        const int points = stress->numPoints(p.e);
        ASSERT_EQ(points, 8);
        const arma::vec old{-c.pressure, -c.pressure, -c.pressure, 0, 0, 0};
        for (int i = 0; i < points; ++i) {
            ASSERT_TRUE(p.mp->savedAc(P::oldStress)->setValue(p.e, i, old.memptr()));
            ASSERT_TRUE(p.material->gaussAttrAc(EP::OldHardening)->setScalarValue(p.e, i, c.pc));
            const arma::vec strain =
                arma::vec{-0.002, 0.0005, -0.0003, 0.001, -0.0004, 0.0002} * (c.scale * (1 + 0.1 * i));
            ASSERT_TRUE(p.mp->savedAc(P::newStrain)->setValue(p.e, i, strain.memptr()));
        }
        auto run = [&](int i, arma::mat& D) {
            OvpMechanicPoint mp = *p.mp;
            mp.ip = i;
            D.zeros(6, 6);
            return p.material->mechanicalConstitutiveModel(p.e, D, &mp, &p.nat, arma::vec{0, 0}, 63, false);
        };
        auto results = [&] {
            arma::mat out(12, points);
            const OvGaussAccessor* plastic = p.material->gaussAttrAc(EP::PlasticStrain);
            for (int i = 0; i < points; ++i)
                out.col(i) = arma::join_cols(arma::vec(stress->valueAt(p.e, i, nullptr), 6),
                                             arma::vec(plastic->valueAt(p.e, i, nullptr), 6));
            return out;
        };
        std::vector<arma::mat> one(points), eight(points);
        for (int i = 0; i < points; ++i)
            ASSERT_TRUE(run(i, one[i])) << c.name << " " << i << "\n" << p.model.log();
        const arma::mat sequential = results();
        EXPECT_GT(arma::abs(sequential.rows(6, 11)).max(), 0.0) << c.name;
        std::vector<std::thread> threads;
        std::vector<int> ok(points, 0);
        for (int i = 0; i < points; ++i)
            threads.emplace_back([&, i] { ok[i] = run(i, eight[i]); });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(std::count(ok.begin(), ok.end(), 1), points) << c.name;
        EXPECT_EQ(arma::abs(results() - sequential).max(), 0.0) << c.name;
        for (int i = 0; i < points; ++i)
            EXPECT_EQ(arma::abs(eight[i] - one[i]).max(), 0.0) << c.name << " " << i;
    }
}

// The properties each model appends to the framework's (ids from 10), with
// their names, units and requirements; Cam-Clay's void ratio attribute.
TEST(SolidFemPhysicsSoilPlasticityModels, DescriptionsNameTheirProperties)
{
    using Kind = OvpFemPhysicsCommon::RequiredIf;
    const QStringList frictional{"Coh kPa 1", "Phi rad 1", "Psi rad 1"};
    const struct {
        const char* name;
        Constants constants;
        QStringList properties;
    } cases[] = {
        {"generalYieldSurface", generalYieldSurface(),
         frictional + QStringList{"Alpha  1", "Beta  1", "Gamma  1", "A kPa 1"}},
        {"modifiedCamClay", camClay(), {"M   1", "l   1", "k   1", "e0   1", "beta   0"}},
        {"modifiedMohrCoulomb", modifiedMohrCoulomb(), frictional},
        {"capMohrCoulomb", capMohrCoulomb(), frictional + QStringList{"Pa kPa 1", "R  1"}},
        {"ladeKim", ladeKim(), frictional},
    };
    for (const auto& c : cases) {
        Point p;
        ASSERT_TRUE(p.load(c.name, c.constants)) << p.model.log();
        const auto* d = p.material->materialMetaDataMap();
        const auto properties = d->value("properties").value<OvpFemPhysicsCommon::ValueList>();
        ASSERT_EQ(properties.size(), 10 + c.properties.size()) << c.name;
        for (int i = 0; i < c.properties.size(); ++i) {
            const auto& v = properties[10 + i];
            EXPECT_EQ(v.id, 10 + i) << c.name;
            EXPECT_EQ(QString("%1 %2 %3").arg(v.name, v.unit).arg(v.required.kind == Kind::Always ? 1 : 0),
                      c.properties[i])
                << c.name;
        }
        const auto attributes = d->value("gaussAttributes").value<OvpFemPhysicsCommon::ValueList>();
        ASSERT_EQ(attributes.size(), c.name == std::string("modifiedCamClay") ? 6 : 5) << c.name;
        if (attributes.size() == 6) {
            EXPECT_EQ(attributes[5].id, 5);
            EXPECT_EQ(attributes[5].name, "void");
            EXPECT_EQ(attributes[5].unit, " ");
        }
        EXPECT_EQ(d->value("savedGaussAttributes").value<OvpFemPhysicsCommon::IntList>(),
                  (OvpFemPhysicsCommon::IntList{1, 3}))
            << c.name;
    }
}

}  // namespace
