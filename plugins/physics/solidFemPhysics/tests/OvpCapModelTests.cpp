// The cap general yield surface at one point of a loaded element: its cap
// and hardening derivatives against central differences, the compaction law
// in closed form along a hydrostatic path, the shear surface's strength in
// pure shear, the tangent against differences of the return, the active-set
// bookkeeping and the load checks.

#include "OvpMaterialPointFixture.h"

#include "materials/OvpComplementarity.h"
#include "materials/OvpMaterialCapGeneralYieldSurface.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "plugin/OvpMechanicalPhysicsFactory.h"

#include <gtest/gtest.h>

#include <cmath>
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

TEST(SolidFemPhysicsCapGeneralYieldSurface, BadPropertiesAreRefusedAtLoad)
{
    const struct {
        Constants constants;
        const char* message;
    } cases[] = {
        {capGeneral({{"Ratio", "0"}}), "capGeneralYieldSurface: Error invalid value 0 of property 'Ratio'."},
        {capGeneral({{"MaxVolStrain", "0/0"}}), "of property 'MaxVolStrain'."},
        {capGeneral({{"VolStrainRate", "-1"}}), "of property 'VolStrainRate'."},
        {capGeneral({{"InitialCenter", "1/0"}}), "of property 'InitialCenter'."},
        {capGeneral({{"Beta", "1.5"}}), "of property 'Beta'."},
    };
    for (const auto& c : cases) {
        Point p;
        EXPECT_FALSE(p.load("capGeneralYieldSurface", c.constants)) << c.message;
        EXPECT_TRUE(p.model.logged(c.message)) << c.message << "\n" << p.model.log();
    }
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

}  // namespace
