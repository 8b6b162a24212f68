// The cap models at one point of a loaded element: their surface and
// hardening derivatives against central differences, the compaction law in
// closed form along a hydrostatic path, the shear surface's strength in pure
// shear, the tension cut-off, tangents against differences of the returns,
// the three returns of "capModel" against each other, the models' inline
// terms against the closest-point return over their operations one by one,
// the active-set bookkeeping, the Newton-Krylov building blocks, the passes'
// Newton step against a closed-form inverse and the load checks.

#include "OvpMaterialPointFixture.h"
#include "OvpTestMaterials.h"

#include "materials/OvpComplementarity.h"
#include "materials/OvpMaterialCapGeneralYieldSurface.h"
#include "materials/OvpMaterialCapModel.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "model/OvCellAccessor.h"
#include "plugin/OvpMechanicalPhysicsFactory.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace solidtest;
using P = OvpMechanicPoint;
using EP = OvpMaterialElastoplastic;
using Cap = OvpMaterialCapGeneralYieldSurface;

Constants capGeneral(Constants extra = {})
{
    return with({{"E", "2e5"},
                 {"nu", "0.25"},
                 {"Coh", "100"},
                 {"Phi", "0.3"},
                 {"Psi", "0.3"},
                 {"Alpha", "1"},
                 {"Beta", "0.9"},
                 {"Gamma", "0.2"},
                 {"A", "10"},
                 {"InitialCenter", "-1000"},
                 {"Ratio", "2"},
                 {"MaxVolStrain", "0.05"},
                 {"VolStrainRate", "1e-4"}},
                extra);
}

const Cap* load(Point& p, const Constants& c, const char* physics = "3D")
{
    if (!p.load("capGeneralYieldSurface", c, physics))
        return nullptr;
    const auto* m = dynamic_cast<const Cap*>(p.material);
    if (m)
        m->setInitialConditions(p.e, p.mp, &p.nat, p.mask);
    return m;
}

double relative(const arma::mat& a, const arma::mat& b)
{
    return arma::abs(a - b).max() / std::max(1e-12, arma::abs(b).max());
}

// Cap gradients and Hessians against differences of fc and gc; the kappa
// derivatives and the hardening modulus against differences in kappa and
// stress. Pure shear on a compressed axis (J3 = 0, beta != 0, gamma != 1)
// keeps the J3 terms.
TEST(SolidFemPhysicsCapGeneralYieldSurface, CapDerivativesAreThoseOfTheCap)
{
    const arma::vec stresses[] = {
        {-1500, -900, -700, 80, -40, 30}, {-1500, -1500, -1500, 90, 0, 0}, {-2000, -1200, -1300, 0, 0, 0}};
    for (const char* physics : {"3D", "PlaneStress"}) {
        Point p;
        const Cap* m = load(p, capGeneral(), physics);
        ASSERT_NE(m, nullptr) << p.model.log();
        const double kappa = -1200.0, h = 1e-3, hk = 1e-3;
        for (const arma::vec& full : stresses) {
            const arma::vec s = full.head(p.n);
            const std::string what = std::string(physics) + " " + std::to_string(s(0));
            arma::vec nf(p.n, arma::fill::zeros), mg(p.n, arma::fill::zeros), ndiff(p.n), mdiff(p.n);
            arma::mat Hf(p.n, p.n), Hg(p.n, p.n), Hfd(p.n, p.n), Hgd(p.n, p.n);
            m->capSurfaceGradient(p.e, nf, s, kappa, &p.nat, 0, p.mask, p.ps);
            m->capSurfacePlasticFGradient(p.e, mg, s, kappa, &p.nat, 0, p.mask, p.ps);
            m->capSurfaceHessian(p.e, Hf, s, kappa, &p.nat, 0, p.mask, p.ps);
            m->capSurfacePlasticFHessian(p.e, Hg, s, kappa, &p.nat, 0, p.mask, p.ps);
            arma::vec hs(p.n, arma::fill::zeros), hsd(p.n);
            m->capSurfaceHardeningEvolutionDerivative_Stress(p.e, hs, s, kappa, &p.nat, 0, p.mask, p.ps);
            for (int j = 0; j < p.n; ++j) {
                arma::vec plus = s, minus = s;
                plus(j) += h;
                minus(j) -= h;
                ndiff(j) = (m->capSurfaceCriterion(p.e, plus, kappa, &p.nat, 0, p.mask) -
                            m->capSurfaceCriterion(p.e, minus, kappa, &p.nat, 0, p.mask)) /
                           (2 * h);
                mdiff(j) = (m->capSurfacePlasticFPotential(p.e, plus, kappa, &p.nat, 0, p.mask) -
                            m->capSurfacePlasticFPotential(p.e, minus, kappa, &p.nat, 0, p.mask)) /
                           (2 * h);
                arma::vec a(p.n, arma::fill::zeros), b(p.n, arma::fill::zeros);
                m->capSurfaceGradient(p.e, a, plus, kappa, &p.nat, 0, p.mask, p.ps);
                m->capSurfaceGradient(p.e, b, minus, kappa, &p.nat, 0, p.mask, p.ps);
                Hfd.col(j) = (a - b) / (2 * h);
                m->capSurfacePlasticFGradient(p.e, a, plus, kappa, &p.nat, 0, p.mask, p.ps);
                m->capSurfacePlasticFGradient(p.e, b, minus, kappa, &p.nat, 0, p.mask, p.ps);
                Hgd.col(j) = (a - b) / (2 * h);
                arma::vec hp(1), hm(1);
                m->capSurfaceHardeningEvolution(p.e, hp, plus, kappa, &p.nat, 0, p.mask);
                m->capSurfaceHardeningEvolution(p.e, hm, minus, kappa, &p.nat, 0, p.mask);
                hsd(j) = (hp(0) - hm(0)) / (2 * h);
            }
            if (p.ps) {
                EXPECT_EQ(nf(2), 0.0) << what;
                EXPECT_EQ(Hf(2, 2), 1.0) << what;
                EXPECT_EQ(hs(2), 0.0) << what;
                ndiff(2) = mdiff(2) = hsd(2) = 0.0;
                for (arma::mat* H : {&Hfd, &Hgd}) {
                    H->row(2).zeros();
                    H->col(2).zeros();
                    (*H)(2, 2) = 1.0;
                }
            }
            EXPECT_LT(relative(nf, ndiff), 1e-6) << what << nf.t() << ndiff.t();
            EXPECT_LT(relative(mg, mdiff), 1e-6) << what;
            EXPECT_LT(relative(Hf, Hfd), 1e-6) << what << Hf << Hfd;
            EXPECT_LT(relative(Hg, Hgd), 1e-6) << what;
            EXPECT_LT(relative(hs, hsd), 1e-6) << what << hs.t() << hsd.t();

            // kappa derivatives, below kappa0.
            arma::vec fk(1), dmk(p.n, arma::fill::zeros), hc(1), gp(p.n, arma::fill::zeros), gm(p.n, arma::fill::zeros),
                hp(1), hm(1);
            arma::mat hkk(1, 1);
            m->capSurfaceGradient_Hardening(p.e, fk, s, kappa, &p.nat, 0, p.mask);
            m->capSurfaceFlowVectorDerivative_Hardening(p.e, dmk, s, kappa, &p.nat, 0, p.mask, p.ps);
            m->capSurfaceHardeningEvolutionDerivative_Hardening(p.e, hkk, s, kappa, &p.nat, 0, p.mask);
            const double fkd = (m->capSurfaceCriterion(p.e, s, kappa + hk, &p.nat, 0, p.mask) -
                                m->capSurfaceCriterion(p.e, s, kappa - hk, &p.nat, 0, p.mask)) /
                               (2 * hk);
            m->capSurfacePlasticFGradient(p.e, gp, s, kappa + hk, &p.nat, 0, p.mask, p.ps);
            m->capSurfacePlasticFGradient(p.e, gm, s, kappa - hk, &p.nat, 0, p.mask, p.ps);
            m->capSurfaceHardeningEvolution(p.e, hp, s, kappa + hk, &p.nat, 0, p.mask);
            m->capSurfaceHardeningEvolution(p.e, hm, s, kappa - hk, &p.nat, 0, p.mask);
            EXPECT_NEAR(fk(0), fkd, 1e-6 * std::abs(fkd)) << what;
            EXPECT_LT(relative(dmk, (gp - gm) / (2 * hk)), 1e-6) << what;
            EXPECT_NEAR(hkk(0, 0), (hp(0) - hm(0)) / (2 * hk), 1e-6 * std::abs(hkk(0, 0))) << what;
        }
    }
}

// A closest-point pass's terms of each surface, all at once, against
// differences of the surfaces and potentials in stress and kappa; the cap's
// hardening against the compaction law tr Ep = W (exp(D (X(k) - X(k0))) - 1),
// X(y) = y - Rc (k - M y / 3): kappa moves by the cap's plastic volume change
// over the law's slope. The merit of the line search is its definition over
// those terms.
TEST(SolidFemPhysicsCapGeneralYieldSurface, PassTermsAreTheSurfacesDerivatives)
{
    struct Terms {
        arma::vec m, nv, dmk, dhs;
        arma::mat dms;
        double fk = 0.0, h = 0.0, dhk = 0.0;
    };
    for (const char* physics : {"3D", "PlaneStress"}) {
        Point p;
        // Flow and surface at angles of their own.
        const Cap* m = load(p, capGeneral({{"Psi", "0.1"}}), physics);
        ASSERT_NE(m, nullptr) << p.model.log();
        const arma::vec s = arma::vec{-1500, -900, -700, 80, -40, 30}.head(p.n);
        const double kappa = -1200.0, h = 1e-3;
        auto terms = [&](int i, const arma::vec& at, double k) {
            Terms t{arma::vec(p.n, arma::fill::zeros), arma::vec(p.n, arma::fill::zeros),
                    arma::vec(p.n, arma::fill::zeros), arma::vec(p.n, arma::fill::zeros),
                    arma::mat(p.n, p.n, arma::fill::zeros)};
            m->surfaceTerms(p.e, i, at, k, &p.nat, 0, p.mask, p.ps, true, t.m, t.nv, t.fk, t.h, t.dms, t.dmk, t.dhs,
                            t.dhk);
            return t;
        };
        auto F = [&](int i, const arma::vec& at, double k) {
            arma::vec f(2, arma::fill::zeros);
            m->yieldSurfaces(p.e, f, at, k, &p.nat, 0, p.mask);
            return f(i);
        };
        auto G = [&](int i, const arma::vec& at, double k) {
            return i == 0 ? m->plasticFPotential(p.e, at, &p.nat, 0, p.mask)
                          : m->capSurfacePlasticFPotential(p.e, at, k, &p.nat, 0, p.mask);
        };
        Terms at[2];
        for (int i : {0, 1}) {
            const std::string what = std::string(physics) + " surface " + std::to_string(i);
            const Terms t = at[i] = terms(i, s, kappa);
            arma::vec nvd(p.n), md(p.n), hsd(p.n);
            arma::mat msd(p.n, p.n);
            for (int j = 0; j < p.n; ++j) {
                arma::vec plus = s, minus = s;
                plus(j) += h;
                minus(j) -= h;
                nvd(j) = (F(i, plus, kappa) - F(i, minus, kappa)) / (2 * h);
                md(j) = (G(i, plus, kappa) - G(i, minus, kappa)) / (2 * h);
                const Terms a = terms(i, plus, kappa), b = terms(i, minus, kappa);
                msd.col(j) = (a.m - b.m) / (2 * h);
                hsd(j) = (a.h - b.h) / (2 * h);
            }
            if (p.ps) {
                nvd(2) = md(2) = hsd(2) = 0.0;
                msd.row(2).zeros();
                msd.col(2).zeros();
                msd(2, 2) = 1.0;
            }
            EXPECT_LT(relative(t.nv, nvd), 1e-6) << what << t.nv.t() << nvd.t();
            EXPECT_LT(relative(t.m, md), 1e-6) << what;
            EXPECT_LT(relative(t.dms, msd), 1e-6) << what << t.dms << msd;
            const Terms kp = terms(i, s, kappa + h), km = terms(i, s, kappa - h);
            const double fkd = (F(i, s, kappa + h) - F(i, s, kappa - h)) / (2 * h);
            if (i == 0) {
                // The shear surface does not harden: its terms are set to 0
                // or left at the zeros they came in as, never computed, so
                // exactly 0.
                for (double v : {t.fk, t.h, t.dhk, arma::abs(t.dmk).max(), arma::abs(t.dhs).max()})
                    EXPECT_EQ(v, 0.0) << what;
                continue;
            }
            EXPECT_NEAR(t.fk, fkd, 1e-6 * std::abs(fkd)) << what;
            EXPECT_LT(relative(t.dmk, (kp.m - km.m) / (2 * h)), 1e-6) << what;
            EXPECT_LT(relative(t.dhs, hsd), 1e-6) << what;
            EXPECT_NEAR(t.dhk, (kp.h - km.h) / (2 * h), 1e-6 * std::abs(t.dhk)) << what;
            if (!p.ps) {
                const double phi = 0.3, M = 6 * std::sin(phi) / ((3 - std::sin(phi)) * std::sqrt(3.0));
                const double k = 6 * 100 * std::cos(phi) / ((3 - std::sin(phi)) * std::sqrt(3.0));
                const double W = 0.05, D = 1e-4, Rc = 2, k0 = -1000;
                auto X = [&](double y) { return y - Rc * (k - M * y / 3); };
                const double slope = W * D * std::exp(D * (X(kappa) - X(k0))) * (1 + Rc * M / 3);
                const double volume = t.nv(0) + t.nv(1) + t.nv(2);
                EXPECT_NEAR(t.h, volume / slope, 1e-10 * std::abs(t.h)) << what;
            }
        }
        // psi = (|C (sigma - trial) + sum l m|^2 + (kappaN - kappa + sum l h)^2 + sum F^2) / 2.
        arma::mat C(p.n, p.n, arma::fill::zeros);
        m->flexibility(p.e, p.mask, C, &p.nat, p.ps, 0);
        // Multipliers that let the flow outweigh the yield values.
        const arma::vec trial = s + arma::vec{30, -20, 10, 5, -5, 8}.head(p.n), lambda{500, 800};
        const double kappaN = -1150.0;
        const arma::vec r = C * (s - trial) + lambda(0) * at[0].m + lambda(1) * at[1].m;
        const double rk = kappaN - kappa + lambda(0) * at[0].h + lambda(1) * at[1].h;
        const double psi = 0.5 * (arma::dot(r, r) + rk * rk + F(0, s, kappa) * F(0, s, kappa) +
                                  F(1, s, kappa) * F(1, s, kappa));
        EXPECT_NEAR(m->residualFunction(p.e, C, p.mp, &p.nat, arma::vec{0, 1}, trial, s, kappaN, kappa, lambda,
                                        p.mask, p.ps),
                    psi, 1e-12 * psi)
            << physics;
    }
}

// The cap meets the shear surface at its centre, is inactive beyond it,
// and never moves past kappa0; the shear surface's hardening terms are zero.
TEST(SolidFemPhysicsCapGeneralYieldSurface, CapMeetsTheShearSurfaceAndStaysBehindItsCentre)
{
    Point p;
    const Cap* m = load(p, capGeneral());
    ASSERT_NE(m, nullptr) << p.model.log();
    const arma::vec atCentre{-1100, -900, -1000, 50, 20, -10};  // I1 = -3000
    EXPECT_NEAR(m->capSurfaceCriterion(p.e, atCentre, -3000, &p.nat, 0, p.mask),
                m->yieldCriterion(p.e, atCentre, &p.nat, 0, p.mask), 1e-9);
    EXPECT_EQ(m->capSurfaceCriterion(p.e, atCentre, -3100, &p.nat, 0, p.mask), -1.0);
    EXPECT_EQ(m->capSurfaceCriterion(p.e, atCentre, -500, &p.nat, 0, p.mask),
              m->capSurfaceCriterion(p.e, atCentre, -1000, &p.nat, 0, p.mask));
    arma::vec f(2);
    m->yieldSurfaces(p.e, f, atCentre, -3100, &p.nat, 0, p.mask);
    EXPECT_EQ(f(1), -1.0);
    EXPECT_EQ(f(0), m->yieldCriterion(p.e, atCentre, &p.nat, 0, p.mask));

    arma::vec out(6, arma::fill::ones), untouched = out, h(1, arma::fill::ones);
    arma::mat hk(1, 1, arma::fill::ones);
    m->hardeningLaws(p.e, h, 0, atCentre, -3000, &p.nat, 0, p.mask);
    m->hardeningLawDerivatives_Hardening(p.e, hk, 0, atCentre, -3000, &p.nat, 0, p.mask);
    m->flowVectorDerivatives_Hardening(p.e, out, 0, atCentre, -3000, &p.nat, 0, p.mask, false);
    EXPECT_EQ(h(0), 0.0);
    EXPECT_EQ(hk(0, 0), 0.0);
    EXPECT_EQ(arma::abs(out).max(), 0.0);
    out.ones();
    for (int i : {2, -1}) {
        EXPECT_TRUE(m->flowVectors(p.e, out, i, atCentre, -3000, &p.nat, 0, p.mask, false));
        EXPECT_TRUE(m->gradientVectors_Stress(p.e, out, i, atCentre, -3000, &p.nat, 0, p.mask, false));
        EXPECT_EQ(arma::abs(out - untouched).max(), 0.0);
    }
}

TEST(SolidFemPhysicsCapGeneralYieldSurface, ActiveSetBookkeeping)
{
    Point p;
    const Cap* m = load(p, capGeneral());
    ASSERT_NE(m, nullptr) << p.model.log();
    EXPECT_EQ(m->numberActiveSurface(arma::vec{-0.5e-6, 2e-6}, 1e-6), 2);
    EXPECT_EQ(m->numberActiveSurface(arma::vec{-0.5e-6, 2e-6}, -1e-6), 1);
    arma::vec act(1);
    m->indexActiveSurfaces(act, arma::vec{-0.5e-6, -2e-6}, 1, 1e-6);
    EXPECT_EQ(act(0), 0.0);
    arma::vec list{0, 1};
    m->deactivateSurfaces(list, arma::vec{0, 1}, 2);
    ASSERT_EQ(list.n_elem, 1u);
    EXPECT_EQ(list(0), 0.0);
    list = {0, 1};
    m->deactivateSurfaces(list, arma::vec{1, 1}, 2);
    EXPECT_TRUE(list.is_empty());
    arma::vec lambda{0, 0};
    m->updateDLamb(lambda, arma::vec{1}, arma::vec{0.25});
    EXPECT_EQ(lambda(0), 0.0);
    EXPECT_EQ(lambda(1), 0.25);
}

// Along a hydrostatic compaction the plastic volumetric strain follows the
// compaction law at the computed cap centre, to the path's first-order
// error; the cap holds the stress and the tangent is that of the return.
TEST(SolidFemPhysicsCapGeneralYieldSurface, HydrostaticCompactionFollowsTheCompactionLaw)
{
    for (const char* lineSearch : {"0", "1", "2", "3"}) {
        Point p;
        const Cap* m = load(p, capGeneral({{"lineSearch", lineSearch}}));
        ASSERT_NE(m, nullptr) << p.model.log();
        const double W = 0.05, Dc = 1e-4, Rc = 2.0, kappa0 = -1000.0;
        const double M = 6 * std::sin(0.3) / ((3 - std::sin(0.3)) * std::sqrt(3.0));
        const double k = 6 * 100 * std::cos(0.3) / ((3 - std::sin(0.3)) * std::sqrt(3.0));
        auto X = [&](double y) { return y - Rc * (k - M * y / 3); };
        arma::mat D;
        const int steps = 400;
        bool yielded = false;
        for (int i = 1; i <= steps; ++i) {
            const arma::vec strain = -0.01 * double(i) / steps * arma::vec{1, 1, 1, 0, 0, 0};
            ASSERT_TRUE(p.call(strain, D)) << "step " << i << p.model.log();
            const arma::vec s = p.get(P::newStress);
            const double kappa = p.attrScalar(EP::Hardening);
            if (p.scalar(P::newState) == 1.0) {
                yielded = true;
                EXPECT_LT(std::abs(m->capSurfaceCriterion(p.e, s, kappa, &p.nat, 0, p.mask)), 1e-6);
            }
            EXPECT_NEAR(s(0), s(1), 1e-6 * std::abs(s(0)));
            p.accept();
        }
        ASSERT_TRUE(yielded);
        const double kappa = p.attrScalar(EP::Hardening);
        const double trEp = arma::accu(p.attr(EP::PlasticStrain).head(3));
        const double closed = W * (std::exp(Dc * (X(kappa) - X(kappa0))) - 1);
        EXPECT_LT(kappa, kappa0);
        EXPECT_LT(std::abs(trEp - closed), 2e-3 * std::abs(closed)) << trEp << " " << closed;
        arma::vec lambda(p.material->gaussAttrAc(Cap::SurfaceMultipliers)->valueAt(p.e, 0, nullptr), 2);
        EXPECT_EQ(lambda(0), 0.0);
        EXPECT_GT(lambda(1), 0.0);

        // The tangent of one more plastic step with shear against differences.
        const arma::vec strain = arma::vec{-0.01, -0.01, -0.01, 0, 0, 0} + arma::vec{-2e-4, -1e-4, -1.5e-4, 1e-4, 0, 0};
        ASSERT_TRUE(p.call(strain, D));
        ASSERT_EQ(p.scalar(P::newState), 1.0);
        const arma::mat Dfd = p.finiteDifferences(strain);
        EXPECT_LT(relative(D, arma::mat(Dfd.rows(0, p.n - 1))), 1e-5) << lineSearch << D << Dfd;
    }
}

// A frictionless shear surface is J2 plasticity: pure shear ends at
// tau = k = 2 c / sqrt(3), with the cap inactive at I1 = 0 > L.
TEST(SolidFemPhysicsCapGeneralYieldSurface, PureShearReachesTheShearSurface)
{
    Point p;
    const Cap* m = load(p, capGeneral({{"Phi", "0"}, {"Psi", "0"}, {"Beta", "0"}, {"Gamma", "1"}}));
    ASSERT_NE(m, nullptr) << p.model.log();
    arma::mat D;
    ASSERT_TRUE(p.call(shear(0.004), D)) << p.model.log();
    const arma::vec s = p.get(P::newStress);
    EXPECT_NEAR(s(3), 200.0 / std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(arma::abs(s.head(3)).max(), 0.0, 1e-9);
    EXPECT_EQ(p.attrScalar(EP::Hardening), p.attrScalar(EP::OldHardening));
    arma::vec lambda(p.material->gaussAttrAc(Cap::SurfaceMultipliers)->valueAt(p.e, 0, nullptr), 2);
    EXPECT_GT(lambda(0), 0.0);
    EXPECT_EQ(lambda(1), 0.0);
    EXPECT_NEAR(m->yieldStrengthRatio(p.e, s, &p.nat, 0, p.mask), 1.0, 1e-9);
    // The perfectly plastic tangent has no shear stiffness left.
    EXPECT_NEAR(D(3, 3), 0.0, 1e-6 * 2e5);
}

TEST(SolidFemPhysicsCapGeneralYieldSurface, ElasticStepAndNewPoint)
{
    Point p;
    const Cap* m = load(p, capGeneral());
    ASSERT_NE(m, nullptr) << p.model.log();
    EXPECT_EQ(p.attrScalar(EP::OldHardening), -1000.0);
    p.setAttrScalar(EP::OldHardening, -1500.0);
    m->setInitialConditions(p.e, p.mp, &p.nat, p.mask);
    EXPECT_EQ(p.attrScalar(EP::OldHardening), -1500.0);
    arma::mat D, De(6, 6);
    ASSERT_TRUE(p.call(arma::vec{-1e-4, 0, 0, 0, 0, 0}, D));
    m->stiffness(p.e, p.mask, De, &p.nat, false, 0);
    EXPECT_LT(relative(D, De), 1e-12);
    EXPECT_EQ(p.scalar(P::newState), 0.0);
    EXPECT_EQ(p.attrScalar(EP::Hardening), -1500.0);
}

// A return keeps its caps by stress and kappa for the call: at a trial
// stress (I1 = -1560) inside the cap of a point with cohesion 150 but beyond
// that of cohesion 100, the weaker point yields also right after the
// stronger one's elastic call at that stress.
TEST(SolidFemPhysicsCapGeneralYieldSurface, ACallKeepsNothingOfThePointBefore)
{
    Point weak, strong;
    ASSERT_NE(load(weak, capGeneral()), nullptr) << weak.model.log();
    ASSERT_NE(load(strong, capGeneral({{"Coh", "150"}})), nullptr) << strong.model.log();
    const arma::vec compaction = -1.3e-3 * arma::vec{1, 1, 1, 0, 0, 0};
    arma::mat D, Dalone;
    ASSERT_TRUE(weak.call(compaction, Dalone));
    // "newState" is a flag written as 0, 1, 2 or 3 and read back: exact.
    ASSERT_EQ(weak.scalar(P::newState), 1.0);
    const arma::vec alone = weak.get(P::newStress);
    ASSERT_TRUE(strong.call(compaction, D));
    ASSERT_EQ(strong.scalar(P::newState), 0.0);
    ASSERT_TRUE(weak.call(compaction, D));
    EXPECT_EQ(weak.scalar(P::newState), 1.0);
    EXPECT_LT(relative(weak.get(P::newStress), alone), 1e-14);
    EXPECT_LT(relative(D, Dalone), 1e-14);
}

TEST(SolidFemPhysicsCapGeneralYieldSurface, RegisteredUnderItsIdWithItsDescription)
{
    Point p;
    ASSERT_NE(load(p, capGeneral()), nullptr) << p.model.log();
    const OvpFemPhysicsCommonMaterialFactory* registry = OvpMechanicalPhysicsFactory::materialFactory(p.model.data());
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->typeIndex("capGeneralYieldSurface"), 32);
    std::unique_ptr<OvpFemPhysicsCommonMaterial> m(
        registry->instance(p.model.data(), "capGeneralYieldSurface", p.model.physics()->logger()));
    ASSERT_NE(dynamic_cast<const Cap*>(m.get()), nullptr);
    const QMap<QString, QVariant>* d = m->materialMetaDataMap();
    EXPECT_EQ(d->value("properties").value<OvpFemPhysicsCommon::ValueList>().size(), 21);
    EXPECT_EQ(d->value("gaussAttributes").value<OvpFemPhysicsCommon::ValueList>().size(), 6);
    EXPECT_EQ(d->value("savedGaussAttributes").value<OvpFemPhysicsCommon::IntList>(),
              (OvpFemPhysicsCommon::IntList{1, 3}));
}

// The smoothed complementarity vanishes on the three branches of
// lambda >= 0, f <= 0, lambda f = 0, is -f for a violated surface at rest, and
// its derivatives match central differences.
TEST(SolidFemPhysicsComplementarity, BranchesAndDerivatives)
{
    using C = OvpComplementarity;
    EXPECT_NEAR(C::evaluate(0.0, -3.0).value, 0.0, 1e-15);  // elastic
    EXPECT_NEAR(C::evaluate(0.2, 0.0).value, 0.0, 1e-15);   // on the surface
    EXPECT_NEAR(C::evaluate(0.0, 2.5).value, -2.5, 1e-15);  // outside, at rest
    EXPECT_NEAR(C::evaluate(0.1, 0.5).value, -0.5, 1e-15);  // min(c lambda, -f)
    EXPECT_NEAR(C::evaluate(0.01, -4.0).value, 0.1, 1e-15);

    const double h = 1e-6;
    for (const auto& [l, f] : {std::pair{0.03, 0.4}, {0.2, -0.7}, {0.0, 1e-3}, {0.05, -0.5}}) {
        const C c = C::evaluate(l, f);
        const double dF = (C::evaluate(l, f + h).value - C::evaluate(l, f - h).value) / (2 * h);
        const double dL = (C::evaluate(l + h, f).value - C::evaluate(l - h, f).value) / (2 * h);
        EXPECT_NEAR(c.dYield, dF, 1e-7) << l << " " << f;
        EXPECT_NEAR(c.dMultiplier, dL, 1e-6) << l << " " << f;
    }
}

// ---- capModel ----

using CapModel = OvpMaterialCapModel;

// The compaction constants: the cap carries a hydrostatic load.
Constants capModel(Constants extra = {})
{
    return with({{"E", "2e5"},
                 {"nu", "0.25"},
                 {"Alpha", "1000"},
                 {"Beta", "1e-4"},
                 {"Lambda", "800"},
                 {"Theta", "0.1"},
                 {"InitialCenter", "-1000"},
                 {"Ratio", "2"},
                 {"CutOff", "1000"},
                 {"MaxVolStrain", "0.05"},
                 {"VolStrainRate", "1e-4"}},
                extra);
}

// Tight tolerances, so that the returns' converged points agree closely.
Constants tight(const char* algorithm)
{
    return capModel({{"returnAlgorithm", algorithm}, {"FTol", "1e-10"}, {"STol", "1e-12"}, {"HTol", "1e-10"}});
}

const CapModel* loadCap(Point& p, const Constants& c, const char* physics = "3D")
{
    if (!p.load("capModel", c, physics))
        return nullptr;
    const auto* m = dynamic_cast<const CapModel*>(p.material);
    if (m)
        m->setInitialConditions(p.e, p.mp, &p.nat, p.mask);
    return m;
}

arma::vec multipliers(const Point& p)
{
    return arma::vec(p.material->gaussAttrAc(CapModel::SurfaceMultipliers)->valueAt(p.e, 0, nullptr), 3);
}

// Every indexed derivative of the three surfaces against central
// differences of the indexed values: stress gradients and Hessians, kappa
// derivatives and the hardening law's, below kappa0 and away from I1 = L.
TEST(SolidFemPhysicsCapModel, SurfaceDerivativesMatchCentralDifferences)
{
    const arma::vec stresses[] = {
        {-1500, -900, -700, 80, -40, 30}, {-1500, -1500, -1500, 0, 0, 0}, {300, 100, -200, 150, 60, -90}};
    for (const char* physics : kPhysics) {
        Point p;
        const CapModel* m = loadCap(p, capModel(), physics);
        ASSERT_NE(m, nullptr) << p.model.log();
        // Steps small enough to keep the hydrostatic stress's J2 below its floor.
        const double kappa = -1200.0, h = 1e-4, hk = 1e-3;
        for (const arma::vec& full : stresses) {
            const arma::vec s = full.head(p.n);
            for (int i = 0; i < 3; ++i) {
                const std::string what = std::string(physics) + " surface " + std::to_string(i) + " at " +
                                         std::to_string(s(0));
                auto value = [&](const arma::vec& x, double k) {
                    arma::vec f(3);
                    m->yieldSurfaces(p.e, f, x, k, &p.nat, 0, p.mask);
                    return f(i);
                };
                auto flow = [&](const arma::vec& x, double k) {
                    arma::vec out(p.n, arma::fill::zeros);
                    m->flowVectors(p.e, out, i, x, k, &p.nat, 0, p.mask, p.ps);
                    return out;
                };
                auto law = [&](const arma::vec& x, double k) {
                    arma::vec out(1, arma::fill::zeros);
                    m->hardeningLaws(p.e, out, i, x, k, &p.nat, 0, p.mask);
                    return out(0);
                };
                arma::vec n(p.n, arma::fill::zeros), fk(1), dmk(p.n), dhs(p.n);
                arma::mat H(p.n, p.n), dhk(1, 1);
                m->gradientVectors_Stress(p.e, n, i, s, kappa, &p.nat, 0, p.mask, p.ps);
                m->flowVectorDerivatives_Stress(p.e, H, i, s, kappa, &p.nat, 0, p.mask, p.ps);
                m->gradientVectors_Hardening(p.e, fk, i, s, kappa, &p.nat, 0, p.mask);
                m->flowVectorDerivatives_Hardening(p.e, dmk, i, s, kappa, &p.nat, 0, p.mask, p.ps);
                m->hardeningLawDerivatives_Stress(p.e, dhs, i, s, kappa, &p.nat, 0, p.mask, p.ps);
                m->hardeningLawDerivatives_Hardening(p.e, dhk, i, s, kappa, &p.nat, 0, p.mask);
                EXPECT_LT(relative(flow(s, kappa), n), 1e-15) << what << ": associated flow";
                arma::vec nd(p.n), hsd(p.n);
                arma::mat Hd(p.n, p.n);
                for (int j = 0; j < p.n; ++j) {
                    arma::vec plus = s, minus = s;
                    plus(j) += h;
                    minus(j) -= h;
                    nd(j) = (value(plus, kappa) - value(minus, kappa)) / (2 * h);
                    Hd.col(j) = (flow(plus, kappa) - flow(minus, kappa)) / (2 * h);
                    hsd(j) = (law(plus, kappa) - law(minus, kappa)) / (2 * h);
                }
                // Where I1 > L the cap's value is -1 and its gradient that of the ellipse.
                const bool capOff = i == 1 && OvpMechanicalUtils::firstInvariant(s, p.mask) > kappa;
                if (p.ps) {
                    EXPECT_EQ(n(2), 0.0) << what;
                    EXPECT_EQ(H(2, 2), 1.0) << what;
                    EXPECT_EQ(dhs(2), 0.0) << what;
                    nd(2) = hsd(2) = 0.0;
                    Hd.row(2).zeros();
                    Hd.col(2).zeros();
                    Hd(2, 2) = 1.0;
                }
                if (capOff) {
                    EXPECT_EQ(value(s, kappa), -1.0) << what;
                } else {
                    EXPECT_LT(relative(n, nd), 1e-6) << what << n.t() << nd.t();
                }
                EXPECT_LT(relative(H, Hd), 1e-6) << what << H << Hd;
                // Near-zero results (the hydrostatic cap) against an absolute floor.
                EXPECT_LT(arma::abs(dhs - hsd).max(), 1e-6 * std::max(1.0, arma::abs(hsd).max()))
                    << what << dhs.t() << hsd.t();
                const double fkd = (value(s, kappa + hk) - value(s, kappa - hk)) / (2 * hk);
                const double hkd = (law(s, kappa + hk) - law(s, kappa - hk)) / (2 * hk);
                if (!capOff) {
                    EXPECT_NEAR(fk(0), fkd, 1e-6 * std::max(1.0, std::abs(fkd))) << what;
                }
                EXPECT_NEAR(dhk(0, 0), hkd, 1e-6 * std::max(1.0, std::abs(hkd))) << what;
                const arma::vec dmkd = (flow(s, kappa + hk) - flow(s, kappa - hk)) / (2 * hk);
                EXPECT_LT(arma::abs(dmk - dmkd).max(), 1e-6 * std::max(1e-3, arma::abs(dmkd).max())) << what;
            }
        }
    }
}

// The cap applies only behind its centre, which never moves past kappa0;
// J2 enters floored at 1e-6; an index out of range leaves its output.
TEST(SolidFemPhysicsCapModel, SurfacesAtTheirEdges)
{
    Point p;
    const CapModel* m = loadCap(p, capModel());
    ASSERT_NE(m, nullptr) << p.model.log();
    const arma::vec s{-400, -300, -200, 30, 0, 0};  // I1 = -900
    EXPECT_EQ(m->capSurfaceCriterion(p.e, s, -1000, &p.nat, 0, p.mask), -1.0);
    const arma::vec behind{-600, -500, -400, 30, 0, 0};  // I1 = -1500
    EXPECT_EQ(m->capSurfaceCriterion(p.e, behind, -500, &p.nat, 0, p.mask),
              m->capSurfaceCriterion(p.e, behind, -1000, &p.nat, 0, p.mask));
    EXPECT_NE(m->capSurfaceCriterion(p.e, behind, -1000, &p.nat, 0, p.mask), -1.0);
    const double I1 = -4500, Fe = 1000 - 800 * std::exp(1e-4 * I1) - 0.1 * I1;
    const arma::vec hydrostatic{-1500, -1500, -1500, 0, 0, 0};
    EXPECT_NEAR(m->yieldCriterion(p.e, hydrostatic, &p.nat, 0, p.mask), std::sqrt(2e-6) - Fe, 1e-9);
    arma::vec f(3);
    m->yieldSurfaces(p.e, f, hydrostatic, -3000, &p.nat, 0, p.mask);
    EXPECT_NEAR(f(2), I1 - 1000, 1e-9);
    EXPECT_NEAR(f(1), std::sqrt(std::pow((I1 + 3000) / 2, 2) + 2e-6) - (1000 - 800 * std::exp(-0.3) + 300), 1e-9);
    EXPECT_NEAR(m->yieldStrengthRatio(p.e, arma::vec{0, 0, 0, 100, 0, 0}, &p.nat, 0, p.mask),
                std::sqrt(2.0) * 100 / 200, 1e-12);

    arma::vec out(6, arma::fill::ones), untouched = out;
    arma::mat M(6, 6, arma::fill::ones), Muntouched = M;
    for (int i : {3, -1}) {
        EXPECT_TRUE(m->flowVectors(p.e, out, i, s, -1000, &p.nat, 0, p.mask, false));
        EXPECT_TRUE(m->hardeningLawDerivatives_Stress(p.e, out, i, s, -1000, &p.nat, 0, p.mask, false));
        EXPECT_TRUE(m->flowVectorDerivatives_Stress(p.e, M, i, s, -1000, &p.nat, 0, p.mask, false));
        EXPECT_EQ(arma::abs(out - untouched).max(), 0.0);
        EXPECT_EQ(arma::abs(M - Muntouched).max(), 0.0);
    }
    // The surfaces that do not harden fill their whole output with zeros.
    for (int i : {0, 2}) {
        out.ones();
        m->hardeningLawDerivatives_Stress(p.e, out, i, s, -1000, &p.nat, 0, p.mask, false);
        EXPECT_EQ(arma::abs(out).max(), 0.0);
    }
}

TEST(SolidFemPhysicsCapModel, ActiveSetBookkeeping)
{
    Point p;
    const CapModel* m = loadCap(p, capModel());
    ASSERT_NE(m, nullptr) << p.model.log();
    EXPECT_EQ(m->numberActiveSurface(arma::vec{-0.5e-6, 2e-6, -1}, 1e-6), 2);
    EXPECT_EQ(m->numberActiveSurface(arma::vec{-0.5e-6, 2e-6, -1}, -1e-6), 1);
    arma::vec act(2);
    m->indexActiveSurfaces(act, arma::vec{-1e-6, 5, -3}, 2, 1e-6);
    EXPECT_EQ(act(0), 0.0);
    EXPECT_EQ(act(1), 1.0);
    EXPECT_EQ(m->numberActiveSurface(arma::vec{-1.1e-6, 5, -3}, 1e-6), 1);
    arma::vec list{0, 1, 2};
    m->deactivateSurfaces(list, arma::vec{0, 1, 0}, 3);
    ASSERT_EQ(list.n_elem, 2u);
    EXPECT_EQ(list(0), 0.0);
    EXPECT_EQ(list(1), 2.0);
    arma::vec dl(3, arma::fill::zeros);
    m->updateDLamb(dl, arma::vec{0, 2}, arma::vec{0.1, 0.2});
    EXPECT_EQ(dl(0), 0.1);
    EXPECT_EQ(dl(1), 0.0);
    EXPECT_EQ(dl(2), 0.2);
}

// Hydrostatic strain -0.01 on each normal component in 100 steps: the cap
// carries the load, its crossing X(kappa) is I1, and the plastic volume
// change follows W (exp(D (X(kappa) - X(kappa0))) - 1) to first order in the
// step (the backward-Euler path, independently integrated: I1 = -5611.65,
// kappa = -3911.42, tr Ep = -0.015971 against -0.016009 for the law). The
// three returns give the same point and a tangent equal to differences of
// their own stress.
TEST(SolidFemPhysicsCapModel, HydrostaticCompactionFollowsTheCompactionLaw)
{
    const double R = 2.0, W = 0.05, Dc = 1e-4;
    auto X = [&](double x) { return x - R * (1000 - 800 * std::exp(1e-4 * x) - 0.1 * x); };
    arma::vec ends[3];
    const char* algorithms[] = {"2", "3", "4"};
    for (int r = 0; r < 3; ++r) {
        Point p;
        const CapModel* m = loadCap(p, tight(algorithms[r]));
        ASSERT_NE(m, nullptr) << p.model.log();
        arma::mat D;
        for (int i = 1; i <= 100; ++i) {
            const arma::vec strain = -0.01 * double(i) / 100 * arma::vec{1, 1, 1, 0, 0, 0};
            ASSERT_TRUE(p.call(strain, D)) << algorithms[r] << " step " << i << p.model.log();
            arma::vec f(3);
            m->yieldSurfaces(p.e, f, p.get(P::newStress), p.attrScalar(EP::Hardening), &p.nat, 0, p.mask);
            EXPECT_LT(f.max(), 1e-6) << algorithms[r] << " step " << i;
            p.accept();
        }
        const arma::vec s = p.get(P::newStress);
        const double kappa = p.attrScalar(EP::Hardening);
        const double trEp = arma::accu(p.attr(EP::PlasticStrain).head(3));
        const double I1 = arma::accu(s.head(3));
        EXPECT_NEAR(I1, -5611.6486, 2e-3) << algorithms[r];
        EXPECT_NEAR(kappa, -3911.4194, 2e-3) << algorithms[r];
        EXPECT_NEAR(trEp, -0.01597088, 1e-8) << algorithms[r];
        EXPECT_NEAR(W * (std::exp(Dc * (X(kappa) - X(-1000))) - 1), -0.0160094, 1e-7) << algorithms[r];
        EXPECT_NEAR(X(-1000), -1752.2601, 1e-4);
        const arma::vec dl = multipliers(p);
        EXPECT_NEAR(dl(0), 0.0, 1e-12) << algorithms[r];
        EXPECT_GT(dl(1), 0.0) << algorithms[r];
        EXPECT_NEAR(dl(2), 0.0, 1e-12) << algorithms[r];
        ends[r] = arma::join_cols(s, arma::vec{kappa, trEp * 1e6});

        // One more plastic step with shear: the tangent of the return.
        const arma::vec strain = arma::vec{-0.0102, -0.0101, -0.01015, 1e-4, 0, 0};
        ASSERT_TRUE(p.call(strain, D)) << algorithms[r];
        ASSERT_EQ(p.scalar(P::newState), 1.0);
        const arma::mat Dfd = p.finiteDifferences(strain);
        EXPECT_LT(relative(D, arma::mat(Dfd.rows(0, p.n - 1))), 1e-5) << algorithms[r] << D << Dfd;
    }
    EXPECT_LT(relative(ends[1], ends[0]), 1e-5) << ends[0].t() << ends[1].t();
    EXPECT_LT(relative(ends[2], ends[0]), 1e-5) << ends[0].t() << ends[2].t();
}

// A cap model reading its properties from the loaded material that holds
// it, the only kind of member a derived cap model may replace (as the
// plastic-damage model does): here those both models have, in the classes
// below the others.
template <class Model>
class PropertiesOf : public Model
{
public:
    explicit PropertiesOf(const OvpFemPhysicsCommonMaterial& m)
        : Model(m.typeIndex(), m.typeName(), m.logger()), loaded_(m)
    {
    }
    using Model::solvesNewtonPasses;
    double initialCenterEllipse(const OvElement* e, const arma::vec* c, int g) const override
    {
        return at(Model::InitialCenter, e, c, g);
    }
    double ratioSemiaxes(const OvElement* e, const arma::vec* c, int g) const override
    {
        return at(Model::Ratio, e, c, g);
    }
    double maxVolumetricStrain(const OvElement* e, const arma::vec* c, int g) const override
    {
        return at(Model::MaxVolStrain, e, c, g);
    }
    double volumetricStrainRate(const OvElement* e, const arma::vec* c, int g) const override
    {
        return at(Model::VolStrainRate, e, c, g);
    }

protected:
    double at(int i, const OvElement* e, const arma::vec* c, int g) const
    {
        return loaded_.propertyAc(i)->scalarValueAt(e, c, g);
    }

private:
    const OvpFemPhysicsCommonMaterial& loaded_;
};

class CapModelOf : public PropertiesOf<CapModel>
{
public:
    using PropertiesOf::PropertiesOf;
    double alphaParameter(const OvElement* e, const arma::vec* c, int g) const override { return at(Alpha, e, c, g); }
    double betaParameter(const OvElement* e, const arma::vec* c, int g) const override { return at(Beta, e, c, g); }
    double lambdaParameter(const OvElement* e, const arma::vec* c, int g) const override { return at(Lambda, e, c, g); }
    double thetaParameter(const OvElement* e, const arma::vec* c, int g) const override { return at(Theta, e, c, g); }
    double tensionCutOff(const OvElement* e, const arma::vec* c, int g) const override { return at(CutOff, e, c, g); }
};

class CapGeneralOf : public PropertiesOf<Cap>
{
public:
    using PropertiesOf::PropertiesOf;
    double cohesion(const OvElement* e, const arma::vec* c, int g) const override { return at(Cohesion, e, c, g); }
    double frictionAngle(const OvElement* e, const arma::vec* c, int g) const override
    {
        return at(FrictionAngle, e, c, g);
    }
    double dilationAngle(const OvElement* e, const arma::vec* c, int g) const override
    {
        return at(DilationAngle, e, c, g);
    }
    double firstShapeFactor(const OvElement* e, const arma::vec* c, int g) const override
    {
        return at(FirstShapeFactor, e, c, g);
    }
    double secondShapeFactor(const OvElement* e, const arma::vec* c, int g) const override
    {
        return at(SecondShapeFactor, e, c, g);
    }
    double thirdShapeFactor(const OvElement* e, const arma::vec* c, int g) const override
    {
        return at(ThirdShapeFactor, e, c, g);
    }
    double fourthShapeFactor(const OvElement* e, const arma::vec* c, int g) const override
    {
        return at(FourthShapeFactor, e, c, g);
    }
};

// A multi-surface material whose surfaces are the operations of a cap model
// it holds, one by one, integrated by the base's closest-point return. The
// cap models' operations are final; a test replaces one here instead.
template <class Model>
class CapAdapter : public OvpMaterialElastoplasticMultiSurface
{
public:
    CapAdapter(int index, const QString& name, const OvLogCategory& logger)
        : OvpMaterialElastoplasticMultiSurface(index, name, logger), model_(*this)
    {
    }
    const QMap<QString, QVariant>* materialMetaDataMap() const override { return model_.materialMetaDataMap(); }
    bool isIsotropic() const override { return true; }
    bool mechanicalConstitutiveModel(const OvElement* e, arma::mat& D, const OvpMechanicPoint* mp,
                                     const arma::vec* coords, const arma::vec&, unsigned int mask,
                                     bool ps) const override
    {
        return multiSurfaceImplicitReturn(e, D, mp, coords, mask, ps);
    }
    bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::vec* coords,
                              unsigned int mask) const override
    {
        return setInitialHardening(e, mp, coords, mask, model_.initialCenterEllipse(e, coords, mp->ip));
    }
    double yieldCriterion(const OvElement* e, const arma::vec& s, const arma::vec* c, int g,
                          unsigned int mask) const override
    {
        return model_.yieldCriterion(e, s, c, g, mask);
    }
    bool yieldStressGradient(const OvElement* e, arma::vec& out, const arma::vec& s, const arma::vec* c, int g,
                             unsigned int mask, bool ps) const override
    {
        return model_.yieldStressGradient(e, out, s, c, g, mask, ps);
    }
    bool flowVector(const OvElement* e, arma::vec& out, const arma::vec& s, const arma::vec* c, int g,
                    unsigned int mask, bool ps) const override
    {
        return model_.flowVector(e, out, s, c, g, mask, ps);
    }
    bool flowVectorStressGradient(const OvElement* e, arma::mat& out, const arma::vec& s, const arma::vec* c, int g,
                                  unsigned int mask, bool ps) const override
    {
        return model_.flowVectorStressGradient(e, out, s, c, g, mask, ps);
    }
    double yieldStrengthRatio(const OvElement* e, const arma::vec& s, const arma::vec* c, int g,
                              unsigned int mask) const override
    {
        return model_.yieldStrengthRatio(e, s, c, g, mask);
    }
    int surfaceCount() const override { return model_.surfaceCount(); }
    bool yieldSurfaces(const OvElement* e, arma::vec& out, const arma::vec& s, double k, const arma::vec* c, int g,
                       unsigned int mask) const override
    {
        return model_.yieldSurfaces(e, out, s, k, c, g, mask);
    }
    bool flowVectors(const OvElement* e, arma::vec& out, int i, const arma::vec& s, double k, const arma::vec* c,
                     int g, unsigned int mask, bool ps) const override
    {
        return model_.flowVectors(e, out, i, s, k, c, g, mask, ps);
    }
    bool hardeningLaws(const OvElement* e, arma::vec& out, int i, const arma::vec& s, double k, const arma::vec* c,
                       int g, unsigned int mask) const override
    {
        return model_.hardeningLaws(e, out, i, s, k, c, g, mask);
    }
    bool gradientVectors_Stress(const OvElement* e, arma::vec& out, int i, const arma::vec& s, double k,
                                const arma::vec* c, int g, unsigned int mask, bool ps) const override
    {
        return model_.gradientVectors_Stress(e, out, i, s, k, c, g, mask, ps);
    }
    bool gradientVectors_Hardening(const OvElement* e, arma::vec& out, int i, const arma::vec& s, double k,
                                   const arma::vec* c, int g, unsigned int mask) const override
    {
        return model_.gradientVectors_Hardening(e, out, i, s, k, c, g, mask);
    }
    bool flowVectorDerivatives_Stress(const OvElement* e, arma::mat& out, int i, const arma::vec& s, double k,
                                      const arma::vec* c, int g, unsigned int mask, bool ps) const override
    {
        return model_.flowVectorDerivatives_Stress(e, out, i, s, k, c, g, mask, ps);
    }
    bool flowVectorDerivatives_Hardening(const OvElement* e, arma::vec& out, int i, const arma::vec& s, double k,
                                         const arma::vec* c, int g, unsigned int mask, bool ps) const override
    {
        return model_.flowVectorDerivatives_Hardening(e, out, i, s, k, c, g, mask, ps);
    }
    bool hardeningLawDerivatives_Stress(const OvElement* e, arma::vec& out, int i, const arma::vec& s, double k,
                                        const arma::vec* c, int g, unsigned int mask, bool ps) const override
    {
        return model_.hardeningLawDerivatives_Stress(e, out, i, s, k, c, g, mask, ps);
    }
    bool hardeningLawDerivatives_Hardening(const OvElement* e, arma::mat& out, int i, const arma::vec& s, double k,
                                           const arma::vec* c, int g, unsigned int mask) const override
    {
        return model_.hardeningLawDerivatives_Hardening(e, out, i, s, k, c, g, mask);
    }

protected:
    bool solvesNewtonPasses() const override { return model_.solvesNewtonPasses(); }

private:
    Model model_;
};

template <class Material>
OvpFemPhysicsCommonMaterial* create(OvSimulationData*, int index, const QString& name, const OvLogCategory& logger)
{
    return new Material(index, name, logger);
}

// "capModel" whose cap does not harden: its hardening law and the law's
// derivatives answer zeros.
class RigidCapModel : public CapAdapter<CapModelOf>
{
public:
    using CapAdapter::CapAdapter;
    bool hardeningLaws(const OvElement*, arma::vec& out, int, const arma::vec&, double, const arma::vec*, int,
                       unsigned int) const override
    {
        out.zeros(1);
        return true;
    }
    bool hardeningLawDerivatives_Stress(const OvElement*, arma::vec& out, int, const arma::vec& stress, double,
                                        const arma::vec*, int, unsigned int, bool) const override
    {
        out.zeros(stress.n_elem);
        return true;
    }
    bool hardeningLawDerivatives_Hardening(const OvElement*, arma::mat& out, int, const arma::vec&, double,
                                           const arma::vec*, int, unsigned int) const override
    {
        out.zeros(1, 1);
        return true;
    }
};

// The closest-point return follows the operations it is given: with the
// cap rigid, a hydrostatic compaction ends on the cap where it meets the
// axis, I1 = X(kappa0) = kappa0 - R Fe(kappa0), kappa staying at kappa0.
TEST(SolidFemPhysicsCapModel, TheClosestPointReturnFollowsTheOperationsItIsGiven)
{
    ASSERT_GE(registerTestMaterial("testRigidCapModel", &create<RigidCapModel>), 0);
    const double X0 = -1000 - 2 * (1000 - 800 * std::exp(-0.1) + 100);
    Point p;
    ASSERT_TRUE(p.load("testRigidCapModel", tight("2"))) << p.model.log();
    p.material->setInitialConditions(p.e, p.mp, &p.nat, p.mask);
    arma::mat D;
    ASSERT_TRUE(p.call(-3e-3 * arma::vec{1, 1, 1, 0, 0, 0}, D)) << p.model.log();
    // A flag written as a whole number and read back: exact.
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    EXPECT_NEAR(p.attrScalar(EP::Hardening), -1000.0, 1e-9);
    EXPECT_NEAR(arma::accu(p.get(P::newStress).head(3)), X0, 1e-6 * std::abs(X0));
}

// "capModel" whose flow derivatives are not finite above a shear stress
// of 60 kPa: a full step that reaches it fails and is split.
class SplittingCapModel : public CapAdapter<CapModelOf>
{
public:
    using CapAdapter::CapAdapter;
    bool flowVectorDerivatives_Stress(const OvElement* e, arma::mat& out, int i, const arma::vec& stress, double kappa,
                                      const arma::vec* coords, int gauss, unsigned int mask, bool ps) const override
    {
        CapAdapter::flowVectorDerivatives_Stress(e, out, i, stress, kappa, coords, gauss, mask, ps);
        if (std::abs(stress(3)) > 60.0)
            out.fill(std::numeric_limits<double>::quiet_NaN());
        return true;
    }
};

// Each surface formula has one form: the closest-point return over the
// operations one by one, each formed on its own, gets the model's returns,
// whose pass terms and merit are formed inline, to the bit (stress,
// hardening, multipliers and tangent), in 3D and plane stress, on a step
// that crosses the cap and the shear surface. Both runs take the same
// formulas on the same numbers, so they are compared exactly: any second
// copy of a formula shows as a difference in rounding.
TEST(SolidFemPhysicsCapModels, TheOperationsOneByOneGetTheSameReturns)
{
    ASSERT_GE(registerTestMaterial("testPassThroughCapModel", &create<CapAdapter<CapModelOf>>), 0);
    ASSERT_GE(registerTestMaterial("testPassThroughCapGeneral", &create<CapAdapter<CapGeneralOf>>), 0);
    struct Case {
        const char *model, *adapter;
        arma::uword surfaces;
        Constants constants;
    };
    const Case cases[] = {{"capModel", "testPassThroughCapModel", 3, tight("2")},
                          {"capGeneralYieldSurface", "testPassThroughCapGeneral", 2, capGeneral({{"Psi", "0.1"}})}};
    for (const Case& c : cases)
        for (const char* physics : {"3D", "PlaneStress"}) {
            const std::string what = std::string(c.model) + " " + physics;
            arma::vec stress[2], state[2];
            arma::mat D[2];
            const char* names[] = {c.model, c.adapter};
            for (int r = 0; r < 2; ++r) {
                Point p;
                ASSERT_TRUE(p.load(names[r], c.constants, physics)) << what << p.model.log();
                p.material->setInitialConditions(p.e, p.mp, &p.nat, p.mask);
                const arma::vec strain = arma::vec{-4e-3, -3e-3, -3.5e-3, 2e-3, -1e-3, 5e-4}.head(p.n);
                ASSERT_TRUE(p.call(strain, D[r])) << what << p.model.log();
                EXPECT_EQ(p.scalar(P::newState), 1.0) << what;
                stress[r] = p.get(P::newStress);
                state[r] = arma::join_cols(
                    arma::vec{p.attrScalar(EP::Hardening)},
                    arma::vec(p.material->gaussAttrAc(CapModel::SurfaceMultipliers)->valueAt(p.e, 0, nullptr),
                              c.surfaces));
            }
            EXPECT_EQ(arma::abs(stress[1] - stress[0]).max(), 0.0) << what << stress[0].t() << stress[1].t();
            EXPECT_EQ(arma::abs(state[1] - state[0]).max(), 0.0) << what << state[0].t() << state[1].t();
            EXPECT_EQ(arma::abs(D[1] - D[0]).max(), 0.0) << what;
        }
}

// A residual stress beyond the cap and an extension with shear: the full
// step fails, its first half (with the residual stress) is plastic and its
// second half elastic. The tangent chains the plastic half's algorithmic
// matrix with the elastic half, as differences of the return show.
TEST(SolidFemPhysicsCapModel, TangentThroughAPlasticThenAnElasticSubstep)
{
    ASSERT_GE(registerTestMaterial("testSplittingCapModel", &create<SplittingCapModel>), 0);
    Point p;
    ASSERT_TRUE(p.load("testSplittingCapModel",
                       capModel({{"substepping", "1"}, {"STol", "1e-12"}, {"FTol", "1e-10"}, {"HTol", "1e-10"}})))
        << p.model.log();
    p.material->setInitialConditions(p.e, p.mp, &p.nat, p.mask);
    p.set(P::residualStress, arma::vec{-1000, -1000, -1000, 0, 0, 0});
    arma::mat D;
    const arma::vec strain{5e-4, 5e-4, 5e-4, 1e-3, 0, 0};
    ASSERT_TRUE(p.call(strain, D)) << p.model.log();
    EXPECT_EQ(p.scalar(P::newState), 0.0) << "the last substep is elastic";
    EXPECT_GT(multipliers(p)(1), 0.0);
    EXPECT_GE(p.scalar(P::substep), 1.0);
    const arma::mat Dfd = p.finiteDifferences(strain);
    EXPECT_LT(relative(D, arma::mat(Dfd.rows(0, p.n - 1))), 1e-5) << D << Dfd;
}

// Extension beyond the cut-off with a small deviatoric part (a purely
// hydrostatic one makes the shear and cut-off gradients parallel at the
// trial, a singular preconditioner that fails the Newton-Krylov substep): I1
// returns to T with only the cut-off's multiplier, the deviatoric stress is
// elastic, and the tangent has no stiffness left against a further
// hydrostatic extension.
TEST(SolidFemPhysicsCapModel, TensionCutOffHoldsI1AtT)
{
    for (const char* algorithm : {"2", "3", "4"}) {
        Point p;
        const CapModel* m = loadCap(p, tight(algorithm));
        ASSERT_NE(m, nullptr) << p.model.log();
        arma::mat D;
        const arma::vec strain{3e-3 + 1e-5, 3e-3, 3e-3 - 1e-5, 0, 0, 0};
        ASSERT_TRUE(p.call(strain, D)) << algorithm << p.model.log();
        const arma::vec s = p.get(P::newStress);
        EXPECT_NEAR(arma::accu(s.head(3)), 1000.0, 1e-6) << algorithm;
        EXPECT_NEAR(s(0) - s(2), 2 * 8e4 * 2e-5, 1e-9) << algorithm;
        const arma::vec dl = multipliers(p);
        EXPECT_NEAR(dl(0), 0.0, 1e-12) << algorithm;
        EXPECT_NEAR(dl(1), 0.0, 1e-12) << algorithm;
        EXPECT_GT(dl(2), 0.0) << algorithm;
        EXPECT_NEAR(arma::accu(p.attr(EP::PlasticStrain).head(3)), 9e-3 - 1000.0 / (3 * 2e5 / 1.5), 1e-12)
            << algorithm;
        EXPECT_LT(arma::abs(D * arma::vec{1, 1, 1, 0, 0, 0}).max(), 1e-6 * 2e5) << algorithm << D;
        EXPECT_NEAR(p.attrScalar(EP::Hardening), -1000.0, 1e-9) << algorithm;
        const arma::mat Dfd = p.finiteDifferences(strain);
        EXPECT_LT(relative(D, arma::mat(Dfd.rows(0, p.n - 1))), 1e-5) << algorithm << D << Dfd;
    }
}

// The Newton-Krylov return near that state, without substeps: each of a
// row of deviatoric strains and its difference neighbours returns I1 to T.
// A difference step scaled by the unit Krylov vector alone grew with the
// preconditioner, spanned the cap's kinks and failed some 3 % of these.
TEST(SolidFemPhysicsCapModel, NewtonKrylovReturnsEveryStateNearTheCutOff)
{
    int calls = 0, failed = 0;
    for (int i = 0; i < 40; ++i) {
        Point p;
        ASSERT_NE(loadCap(p, tight("3")), nullptr) << p.model.log();
        const double d = 1e-5 * (1 + i * 1e-6);
        const arma::vec strain{3e-3 + d, 3e-3, 3e-3 - d, 0, 0, 0};
        for (int j = -1; j < 6; ++j)
            for (double h : {1e-7, -1e-7}) {
                arma::vec s = strain;
                if (j >= 0)
                    s(j) += h;
                arma::mat D;
                ++calls;
                if (p.call(s, D))
                    EXPECT_NEAR(arma::accu(p.get(P::newStress).head(3)), 1000.0, 1e-6) << i << " " << j;
                else
                    ++failed;
                if (j < 0)
                    break;
            }
    }
    EXPECT_EQ(failed, 0) << "of " << calls;
}

// A yielding point with a residual stress: every return keeps it, so the
// plastic strain is the strain less the elastic strain of the stress the
// residual stress does not explain, and the returns agree.
TEST(SolidFemPhysicsCapModel, ResidualStressEntersEveryReturn)
{
    arma::vec stress[3];
    const char* algorithms[] = {"2", "3", "4"};
    for (int r = 0; r < 3; ++r) {
        Point p;
        const CapModel* m = loadCap(p, tight(algorithms[r]));
        ASSERT_NE(m, nullptr) << p.model.log();
        const arma::vec residual{-400, -500, -600, 50, 0, 0};
        p.set(P::residualStress, residual);
        arma::mat D;
        const arma::vec strain{-4e-3, -3.5e-3, -3e-3, 2e-4, 1e-4, 0};
        ASSERT_TRUE(p.call(strain, D)) << algorithms[r] << p.model.log();
        ASSERT_EQ(p.scalar(P::newState), 1.0);
        stress[r] = p.get(P::newStress);
        arma::mat C(6, 6, arma::fill::zeros);
        m->flexibility(p.e, p.mask, C, &p.nat, false, 0);
        EXPECT_LT(relative(p.attr(EP::PlasticStrain), arma::vec(strain - C * (stress[r] - residual))), 1e-9)
            << algorithms[r];
        arma::vec f(3);
        m->yieldSurfaces(p.e, f, stress[r], p.attrScalar(EP::Hardening), &p.nat, 0, p.mask);
        EXPECT_LT(f.max(), 1e-6) << algorithms[r] << f.t();
        EXPECT_GT(f.max(), -1e-6) << algorithms[r] << f.t();
    }
    EXPECT_LT(relative(stress[1], stress[0]), 1e-6) << stress[0].t() << stress[1].t();
    EXPECT_LT(relative(stress[2], stress[0]), 1e-6) << stress[0].t() << stress[2].t();
}

TEST(SolidFemPhysicsCapModel, ElasticStepHeldPointAndUnsupportedReturns)
{
    for (const char* algorithm : {"2", "3", "4"}) {
        Point p;
        const CapModel* m = loadCap(p, capModel({{"returnAlgorithm", algorithm}}));
        ASSERT_NE(m, nullptr) << p.model.log();
        EXPECT_EQ(p.attrScalar(EP::OldHardening), -1000.0);
        p.setAttrScalar(EP::OldHardening, -1500.0);
        m->setInitialConditions(p.e, p.mp, &p.nat, p.mask);
        EXPECT_EQ(p.attrScalar(EP::OldHardening), -1500.0);
        arma::mat D, De(6, 6);
        ASSERT_TRUE(p.call(arma::vec{-1e-4, 0, 0, 0, 0, 0}, D));
        m->stiffness(p.e, p.mask, De, &p.nat, false, 0);
        EXPECT_LT(relative(D, De), 1e-12) << algorithm;
        EXPECT_EQ(p.scalar(P::newState), 0.0);
        EXPECT_EQ(p.attrScalar(EP::Hardening), -1500.0);
        EXPECT_EQ(arma::abs(multipliers(p)).max(), 0.0);

        ASSERT_TRUE(p.mp->savedAc(P::oldState)->setScalarValue(p.e, 0, 3.0));
        ASSERT_TRUE(p.call(arma::vec{-1e-2, 0, 0, 0, 0, 0}, D));
        EXPECT_EQ(arma::abs(p.get(P::newStress)).max(), 0.0);
        EXPECT_EQ(arma::abs(D).max(), 0.0);
        EXPECT_EQ(p.scalar(P::newState), 3.0);
        EXPECT_EQ(p.scalar(P::newYSR), 1.0);
    }
    for (const char* algorithm : {"0", "1", "5"}) {
        Point p;
        ASSERT_NE(loadCap(p, capModel({{"returnAlgorithm", algorithm}})), nullptr) << p.model.log();
        p.set(P::newStress, arma::vec{1, 2, 3, 4, 5, 6});
        arma::mat D;
        EXPECT_FALSE(p.call(arma::vec{-1e-2, 0, 0, 0, 0, 0}, D)) << algorithm;
        EXPECT_EQ(p.get(P::newStress)(5), 6.0) << algorithm;
    }
}

// Both cap models refuse their own bad constants at load, naming the item.
TEST(SolidFemPhysicsCapModel, BadPropertiesAreRefusedAtLoad)
{
    const struct {
        const char* material;
        Constants constants;
        const char* message;
    } cases[] = {
        {"capGeneralYieldSurface", capGeneral({{"Ratio", "0"}}),
         "capGeneralYieldSurface: Error invalid value 0 of property 'Ratio'."},
        {"capGeneralYieldSurface", capGeneral({{"MaxVolStrain", "0/0"}}), "of property 'MaxVolStrain'."},
        {"capGeneralYieldSurface", capGeneral({{"VolStrainRate", "-1"}}), "of property 'VolStrainRate'."},
        {"capGeneralYieldSurface", capGeneral({{"InitialCenter", "1/0"}}), "of property 'InitialCenter'."},
        {"capGeneralYieldSurface", capGeneral({{"Beta", "1.5"}}), "of property 'Beta'."},
        {"capModel", capModel({{"Ratio", "0"}}), "capModel: Error invalid value 0 of property 'Ratio'."},
        {"capModel", capModel({{"MaxVolStrain", "0/0"}}), "of property 'MaxVolStrain'."},
        {"capModel", capModel({{"VolStrainRate", "0"}}), "of property 'VolStrainRate'."},
        {"capModel", capModel({{"Alpha", "1/0"}}), "of property 'Alpha'."},
    };
    for (const auto& c : cases) {
        Point p;
        EXPECT_FALSE(p.load(c.material, c.constants)) << c.message;
        EXPECT_TRUE(p.model.logged(c.message)) << c.message << "\n" << p.model.log();
    }
}

TEST(SolidFemPhysicsCapModel, RegisteredUnderItsIdWithItsDescription)
{
    Point p;
    ASSERT_NE(loadCap(p, capModel()), nullptr) << p.model.log();
    const OvpFemPhysicsCommonMaterialFactory* registry = OvpMechanicalPhysicsFactory::materialFactory(p.model.data());
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->typeIndex("capModel"), 21);
    std::unique_ptr<OvpFemPhysicsCommonMaterial> m(
        registry->instance(p.model.data(), "capModel", p.model.physics()->logger()));
    ASSERT_NE(dynamic_cast<const CapModel*>(m.get()), nullptr);
    const QMap<QString, QVariant>* d = m->materialMetaDataMap();
    EXPECT_EQ(d->value("properties").value<OvpFemPhysicsCommon::ValueList>().size(), 19);
    EXPECT_EQ(d->value("gaussAttributes").value<OvpFemPhysicsCommon::ValueList>().size(), 6);
}

// The cube pressed on top past the cap's initial position in four steps:
// dumped after step 2 (the solver's items only) and restored in a fresh run,
// the last two steps end where the uninterrupted run does (the cap position
// and the plastic strain are in the dump), for both cap models.
TEST(SolidFemPhysicsCapModels, ARestoredRunGoesOnFromItsCompactedState)
{
    const struct {
        QByteArray material;
        Constants constants;
    } cases[] = {{"capModel", capModel({{"InitialCenter", "-300"}})},
                 {"capGeneralYieldSurface", capGeneral({{"InitialCenter", "-300"}})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material.constData());
        QByteArray properties, constants;
        for (const auto& v : c.constants) {
            properties += (properties.isEmpty() ? "{ id = '" : ", { id = '") + v.first + "'" +
                          unitOf(v.first, c.material) + " }";
            constants += (constants.isEmpty() ? "" : ", ") + v.first + " = " + v.second;
        }
        const QByteArray model = pressedCube(c.material, properties, constants);
        auto state = [](Model& m) -> arma::vec {
            const OvElement* e = element(m, 0);
            const auto* mat = m.physics()->material(e);
            OvpMechanicPoint* mp = m.physics()->mechanicPoint();
            return arma::join_cols(
                arma::join_cols(arma::vec(mp->savedAc(P::newStress)->valueAt(e, 0, nullptr), 6),
                                arma::vec(mat->gaussAttrAc(EP::PlasticStrain)->valueAt(e, 0, nullptr), 6)),
                arma::vec{mat->gaussAttrAc(EP::Hardening)->scalarValueAt(e, 0, nullptr)});
        };
        QTemporaryDir dir;
        const QString file = dir.filePath("cube.dmp");
        arma::vec whole, half;
        {
            Model m;
            ASSERT_TRUE(m.load(model, steps(1, 4, "", ""))) << m.log();
            ASSERT_TRUE(m.run()) << m.log();
            whole = state(m);
        }
        // The cap moved past its initial centre.
        EXPECT_LT(whole(12), -300.0);
        EXPECT_LT(whole(8), 0.0);
        {
            Model m;
            ASSERT_TRUE(m.load(model, steps(1, 2, "save", file, false))) << m.log();
            ASSERT_TRUE(m.run()) << m.log();
            half = state(m);
        }
        // Plastic by the dump and further on after it.
        EXPECT_GT(arma::abs(half.subvec(6, 11)).max(), 1e-6);
        EXPECT_GT(arma::abs(whole.subvec(6, 11) - half.subvec(6, 11)).max(), 1e-6);
        Model m;
        ASSERT_TRUE(m.load(model, steps(1, 2, "restore", file, false))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        // Stress and kappa relative to their size: the runs differ by the
        // round-off of their last Newton iterations.
        const arma::vec restored = state(m);
        EXPECT_LT(arma::abs(restored.head(6) - whole.head(6)).max(), 1e-12 * arma::abs(whole.head(6)).max())
            << restored.t() << whole.t();
        EXPECT_LT(arma::abs(restored.subvec(6, 11) - whole.subvec(6, 11)).max(), 1e-12);
        EXPECT_NEAR(restored(12), whole(12), 1e-12 * std::abs(whole(12)));
    }
}

// The Newton-Krylov building blocks: the residual at the trial state, the rotations,
// the difference Jacobian against central differences, and GMRES with the
// inverse Jacobian as preconditioner in one Krylov step.
TEST(SolidFemPhysicsCapModel, NewtonKrylovBuildingBlocks)
{
    Point p;
    const CapModel* m = loadCap(p, capModel());
    ASSERT_NE(m, nullptr) << p.model.log();
    arma::mat De(6, 6, arma::fill::zeros), C(6, 6, arma::fill::zeros);
    m->stiffness(p.e, p.mask, De, &p.nat, false, 0);
    m->flexibility(p.e, p.mask, C, &p.nat, false, 0);
    const arma::vec sigmaS{-1200, -1300, -1400, 0, 0, 0}, deps{-2e-3, -2e-3, -2e-3, 1e-4, 0, 0};
    const arma::vec trial = sigmaS + De * deps;
    const double kappaS = -1000;
    arma::vec F(10), f(3);
    m->vectorFunction(p.e, p.mp, &p.nat, F, C, deps, trial, sigmaS, kappaS, kappaS, arma::vec(3, arma::fill::zeros),
                      1, 10, 1e-8, p.mask, false);
    m->yieldSurfaces(p.e, f, trial, kappaS, &p.nat, 0, p.mask);
    ASSERT_GT(f(1), 0.0);
    ASSERT_LT(f(0), 0.0);
    EXPECT_LT(arma::abs(F.head(7)).max(), 1e-12);
    EXPECT_NEAR(F(8), -f(1), 1e-12);
    EXPECT_NEAR(F(7), 0.0, 1e-12);
    EXPECT_NEAR(F(9), 0.0, 1e-12);

    const arma::vec cs{0.6, std::cos(0.3), std::cos(1.1)}, sn{0.8, std::sin(0.3), std::sin(1.1)};
    arma::vec h{1, 2, 3, 4}, h0 = h;
    m->applyGivensRotation(cs, sn, h, 0);
    EXPECT_NEAR(h(0), 0.6 - 1.6, 1e-15);
    EXPECT_NEAR(h(1), 0.8 + 1.2, 1e-15);
    EXPECT_EQ(h(2), 3.0);
    h = h0;
    m->applyGivensRotation(cs, sn, h, 2);
    arma::vec ref = h0;
    for (int l = 0; l <= 2; ++l) {
        const double a = ref(l), b = ref(l + 1);
        ref(l) = cs(l) * a - sn(l) * b;
        ref(l + 1) = sn(l) * a + cs(l) * b;
    }
    EXPECT_LT(arma::abs(h - ref).max(), 1e-15);

    // At a plastic point with multipliers on all three surfaces.
    const arma::vec sigma = trial + arma::vec{300, 250, 200, -20, 5, 0}, lambda{1e-5, 2e-5, 1e-6};
    const double kappa = -1100;
    arma::mat J(10, 10), Jc(10, 10);
    m->numericalJacobian(p.e, p.mp, &p.nat, J, C, deps, sigma, sigmaS, kappa, kappaS, lambda, 1, 10, 1e-8, p.mask,
                         false);
    const arma::vec x = arma::join_cols(arma::join_cols(sigma, arma::vec{kappa}), lambda);
    for (int t = 0; t < 10; ++t) {
        const double step = 1e-4 * std::max(1e-2, std::abs(x(t)));
        arma::vec xp = x, xm = x, Fp(10), Fm(10);
        xp(t) += step;
        xm(t) -= step;
        m->vectorFunction(p.e, p.mp, &p.nat, Fp, C, deps, xp.head(6), sigmaS, xp(6), kappaS, xp.tail(3), 1, 10, 1e-8,
                          p.mask, false);
        m->vectorFunction(p.e, p.mp, &p.nat, Fm, C, deps, xm.head(6), sigmaS, xm(6), kappaS, xm.tail(3), 1, 10, 1e-8,
                          p.mask, false);
        Jc.col(t) = (Fp - Fm) / (2 * step);
    }
    for (int t = 0; t < 10; ++t)
        EXPECT_LT(arma::abs(J.col(t) - Jc.col(t)).max(), 1e-5 * std::max(1.0, arma::abs(Jc.col(t)).max())) << t;

    m->vectorFunction(p.e, p.mp, &p.nat, F, C, deps, sigma, sigmaS, kappa, kappaS, lambda, 1, 10, 1e-8, p.mask, false);
    const arma::mat H = arma::inv(J);
    arma::vec dx;
    double rho = 0;
    int j = 0;
    m->generalizedMinimumResidual(F, H, 1e-3, 15, p.e, p.mp, &p.nat, C, deps, dx, rho, j, sigma, sigmaS, kappa, kappaS,
                                  lambda, 1, 10, 1e-8, p.mask, false);
    EXPECT_EQ(j, 1);
    EXPECT_LE(rho, 1e-3 * arma::norm(F));
    EXPECT_LT(arma::norm(dx + H * F), 1e-4 * arma::norm(H * F));
}

// The smoothed complementarity at the table's points.
TEST(SolidFemPhysicsComplementarity, TabulatedPoints)
{
    using C = OvpComplementarity;
    const struct {
        double lambda, f, phi, dF, dL;
    } cases[] = {{0, -1, -1e-16, 0, 10}, {0, 2, -2, -1, 0}, {0.1, 0, 0, -1, 0}};
    for (const auto& c : cases) {
        const C r = C::evaluate(c.lambda, c.f);
        EXPECT_NEAR(r.value, c.phi, 2e-16) << c.lambda << " " << c.f;
        EXPECT_NEAR(r.dYield, c.dF, 1e-15) << c.lambda << " " << c.f;
        EXPECT_NEAR(r.dMultiplier, c.dL, 1e-14) << c.lambda << " " << c.f;
    }
}

// The Newton step of the cap returns' passes on a system of known inverse:
// the second-difference matrix T, (T^-1)_ij = min(i, j) (m + 1 - max(i, j)) /
// (m + 1), as it stands (the unrolled 7-square solve), with its rows
// reversed (every pivot a row exchange) and with its last two rows and
// columns zero (singular: the pseudo-inverse [T5^-1 0; 0 0]).
struct StepAccess : OvpMaterialElastoplasticMultiSurface {
    using OvpMaterialElastoplasticMultiSurface::borderedNewtonStep;
};

TEST(CapNewtonStep, MatchesTheClosedFormInverse)
{
    struct Case {
        const char* name;
        arma::uword m, live;  // the size and the regular leading block
        bool reversed, border;
    };
    const Case cases[] = {{"regular 7", 7, 7, false, false},
                          {"reversed rows 5, bordered", 5, 5, true, true},
                          {"singular 7", 7, 5, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const arma::uword m = c.m, p = 2;
        arma::mat T(m, m, arma::fill::zeros), Ti(m, m, arma::fill::zeros);
        for (arma::uword i = 0; i < c.live; ++i) {
            T(i, i) = 2.0;
            if (i + 1 < c.live)
                T(i, i + 1) = T(i + 1, i) = -1.0;
            for (arma::uword j = 0; j < c.live; ++j)
                Ti(i, j) = double((std::min(i, j) + 1) * (c.live - std::max(i, j))) / double(c.live + 1);
        }
        // Reversed rows: A = R T, A^-1 = T^-1 R.
        arma::mat A = T, Ai = Ti;
        if (c.reversed) {
            A = arma::flipud(T);
            Ai = arma::fliplr(Ti);
        }
        arma::mat V(m, p, arma::fill::zeros), W(m, p, arma::fill::zeros), P = {{0.5, 0.0}, {0.25, 1.0}};
        V(0, 0) = W(1, 0) = 1.0;
        V(2, 1) = 1.0;
        W(2, 1) = W(0, 1) = 0.5;
        const arma::vec t = arma::linspace(1.0, double(m), m), f = {1.0, -2.0};
        // The expected step from the closed form: G = V' A^-1 W - P, dl =
        // G^-1 (f - V' A^-1 t), u = -A^-1 (t + W dl).
        arma::mat G = V.t() * Ai * W;
        if (c.border)
            G -= P;
        const arma::vec dlExpected = arma::solve(G, f - V.t() * Ai * t);
        const arma::vec uExpected = -Ai * (t + W * dlExpected);
        arma::vec dl, u;
        ASSERT_TRUE(StepAccess::borderedNewtonStep(A, V, W, c.border ? &P : nullptr, t, f, dl, u));
        ASSERT_EQ(dl.n_elem, p);
        ASSERT_EQ(u.n_elem, m);
        const double scale = std::max(arma::abs(uExpected).max(), 1.0);
        EXPECT_LT(arma::abs(dl - dlExpected).max(), 1e-12 * std::max(arma::abs(dlExpected).max(), 1.0));
        EXPECT_LT(arma::abs(u - uExpected).max(), 1e-12 * scale);
    }
}

}  // namespace
