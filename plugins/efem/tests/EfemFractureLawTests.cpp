// The fracture laws against hand-computed values and, where the tangent is
// the derivative of the traction update, central differences of it.

#include "materials/EfemHydroMechanicalMaterial.h"
#include "physics/EfemFractureLaw.h"

#include "log/OvLogCategory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using Law = EfemFractureLaw;

EfemFractureProperties props(int d)
{
    EfemFractureProperties p;
    p.gap = 1e-3;
    p.kn = 1e6;
    p.ks = 1e5;
    p.kt = d == 3 ? 2e5 : 0.0;
    p.cohesion = 10.0;
    p.friction = std::atan(0.5);
    p.dilation = 0.0;
    p.cutOff = 20.0;
    p.energy = 0.1;
    return p;
}

arma::vec vec(std::initializer_list<double> v) { return arma::vec(std::vector<double>(v)); }

// The traction update as a function of the jump, the rest fixed.
using Update = std::function<arma::vec(const arma::vec&)>;

// Central differences of f at w, column j the derivative along w(j).
arma::mat differences(const Update& f, const arma::vec& w, double h)
{
    arma::mat D(w.n_elem, w.n_elem);
    for (arma::uword j = 0; j < w.n_elem; ++j) {
        arma::vec a = w, b = w;
        a(j) += h;
        b(j) -= h;
        D.col(j) = (f(a) - f(b)) / (2.0 * h);
    }
    return D;
}

void expectRelative(const arma::mat& expected, const arma::mat& actual, double tol)
{
    const double scale = std::max(1.0, arma::abs(expected).max());
    EXPECT_LE(arma::abs(expected - actual).max() / scale, tol) << "expected\n" << expected << "actual\n" << actual;
}

Update cohesive(const EfemFractureProperties& p, double ft, const arma::vec& t0, const arma::vec& w0,
                double kappa = 0.0)
{
    return [=](const arma::vec& w) {
        const int d = int(w.n_elem);
        const arma::mat R = arma::eye(d, d);
        arma::mat Dl(d, d), Dg(d, d);
        arma::vec t(d), tg(d);
        Law::cohesiveTangent(p, ft, false, kappa, w, t0, R, Dl, Dg);
        Law::cohesiveReturn(p, ft, false, kappa, t0, Dl, w, w0, R, t, tg);
        return t;
    };
}

Update natural(const EfemFractureProperties& p, const arma::vec& t0, const arma::vec& w0)
{
    return [=](const arma::vec& w) {
        const int d = int(w.n_elem);
        const arma::mat R = arma::eye(d, d);
        arma::mat Dl(d, d), Dg(d, d);
        arma::vec t(d), tg(d);
        bool yielded = false;
        Law::naturalTangent(p, false, w, t0, R, Dl, Dg);
        Law::naturalReturn(p, false, t0, Dl, w, w0, R, t, tg, yielded);
        return t;
    };
}

arma::mat cohesiveTangent(const EfemFractureProperties& p, double ft, bool open, const arma::vec& w,
                          const arma::vec& t, double kappa = 0.0)
{
    const int d = int(w.n_elem);
    arma::mat Dl(d, d), Dg(d, d);
    EXPECT_TRUE(Law::cohesiveTangent(p, ft, open, kappa, w, t, arma::eye(d, d), Dl, Dg));
    return Dl;
}

arma::mat naturalTangent(const EfemFractureProperties& p, const arma::vec& t)
{
    const int d = int(t.n_elem);
    arma::mat Dl(d, d), Dg(d, d);
    EXPECT_TRUE(Law::naturalTangent(p, false, arma::zeros(d), t, arma::eye(d, d), Dl, Dg));
    return Dl;
}

}  // namespace

TEST(EfemFractureLaw, ClosureApertureAndTangents)
{
    const EfemFractureProperties p = props(2);
    double A = 0.0;
    ASSERT_TRUE(Law::aperture(p, -100.0, A));
    EXPECT_NEAR(A, 1.0916080e-3, 1e-10);
    // Compression: w_n = 0 lies in the closure range.
    expectRelative(arma::diagmat(vec({1e5, 1.1916080e6})), cohesiveTangent(p, 100.0, false, vec({0, 0}),
                                                                           vec({0, -100})), 1e-7);
    // No traction: A = Gap, so the point is in contact, not closing.
    expectRelative(arma::diagmat(vec({1e5, 1e6})), cohesiveTangent(p, 100.0, false, vec({0, 0}), vec({0, 0})),
                   1e-12);
    const EfemFractureProperties p3 = props(3);
    expectRelative(arma::diagmat(vec({1e5, 2e5, 1.1916080e6})),
                   cohesiveTangent(p3, 100.0, false, vec({0, 0, 0}), vec({0, 0, -100})), 1e-7);
    // A tension above Gap Kn / 4 = 250 kPa leaves no aperture.
    EXPECT_FALSE(Law::aperture(p, 300.0, A));
}

// A converged compressed point (t0 = -100 kPa, A = 1.0916080e-3) closing
// further: the hyperbolic closure t0 + A^2 Kn (w - w0) / ((Gap + w)(Gap +
// w0)) until a thousandth of the gap is left, then on along its tangent, so
// that a point pressed through the whole gap is pushed back, not pulled on
// (the hyperbola turns tensile past w = -Gap).
TEST(EfemFractureLaw, ClosurePressedThroughTheGapKeepsPressingBack)
{
    const EfemFractureProperties p = props(2);
    const double gap = p.gap, A = 1.0916080e-3, w0 = -1e-4;
    const Update f = natural(p, vec({0, -100}), vec({0, w0}));
    const auto hyperbola = [&](double w) { return -100.0 + A * A * p.kn * (w - w0) / ((gap + w) * (gap + w0)); };
    for (double w : {-2e-4, -5e-4, -0.99 * gap}) {
        SCOPED_TRACE(w);
        EXPECT_NEAR(f(vec({0, w}))(1), hyperbola(w), 1e-6 * std::fabs(hyperbola(w)));
    }
    const double limit = -0.999 * gap, atLimit = hyperbola(limit);
    double last = atLimit;
    for (double w : {limit - 1e-9 * gap, -gap, -1.5 * gap, -20 * gap}) {
        SCOPED_TRACE(w);
        const arma::vec t = f(vec({0, w}));
        EXPECT_LT(t(1), last);
        last = t(1);
        if (w > -gap)
            continue;  // beside the limit the differences straddle the hyperbola's curve
        const arma::vec at = vec({0, w});
        arma::mat Dl(2, 2), Dg(2, 2);
        ASSERT_TRUE(Law::naturalTangent(p, false, at, vec({0, -100}), arma::eye(2, 2), Dl, Dg));
        expectRelative(differences(f, at, 1e-3 * (gap + limit)), Dl, 1e-6);
    }
    // On across the limit without a jump.
    EXPECT_NEAR(f(vec({0, limit - 1e-9 * gap}))(1), atLimit, 1e-6 * std::fabs(atLimit));
}

// Gf = 0.1, ft = 100, Kn = 1e6: elastic up to w_e = ft / Kn = 1e-4, then
// ft exp(-(w - w_e) / c) with c = Gf / ft - w_e / 2 = 9.5e-4.
TEST(EfemFractureLaw, CohesiveLawBranches)
{
    const EfemFractureProperties p = props(2);
    const double ft = 100.0, we = 1e-4, c = 9.5e-4;
    double length = 0.0;
    ASSERT_TRUE(Law::cohesiveSofteningLength(p, ft, length));
    EXPECT_NEAR(length, c, 1e-15);
    struct Case {
        const char* name;
        double kappa, wn, tn, slope;
    } const cases[] = {
        {"elastic", 0.0, 5e-5, 50.0, 1e6},
        {"peak", 0.0, we, ft, 1e6},
        {"softening", 0.0, we + c, ft / std::exp(1.0), -ft / std::exp(1.0) / c},
        {"softening far", 1e-3, 0.002, 13.5335283237, -13.5335283237 / c},
        {"unloading on the secant", 0.002, 0.001, 6.76676416183, 6766.76416183},
        {"reloading past the largest opening", 0.002, 0.003, 100.0 * std::exp(-2.9e-3 / c),
         -100.0 * std::exp(-2.9e-3 / c) / c},
        {"undamaged below the peak", 5e-5, 2e-5, 20.0, 1e6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Update f = cohesive(p, ft, vec({0, 0}), vec({0, 0}), k.kappa);
        EXPECT_NEAR(f(vec({0, k.wn}))(1), k.tn, 1e-9 * ft);
        const arma::mat D = cohesiveTangent(p, ft, false, vec({0, k.wn}), vec({0, 0}), k.kappa);
        EXPECT_NEAR(D(1, 1), k.slope, 1e-8 * std::fabs(k.slope));
        EXPECT_NEAR(D(0, 0), p.ks, 1e-9 * p.ks);
    }
    // Shear carries Ks w_s while the crack opens.
    EXPECT_NEAR(cohesive(p, ft, vec({0, 0}), vec({0, 0}))(vec({3e-4, 0.002}))(0), 30.0, 1e-9);

    // A full separation dissipates Gf: Simpson on each side of the kink.
    const Update f = cohesive(p, ft, vec({0, 0}), vec({0, 0}));
    auto simpson = [&](double a, double b, int n) {
        const double h = (b - a) / n;
        double sum = 0.0;
        for (int i = 0; i <= n; ++i)
            sum += ((i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0)) * f(vec({0, std::max(a + i * h, 1e-14)}))(1);
        return sum * h / 3.0;
    };
    EXPECT_NEAR(simpson(0.0, we, 10) + simpson(we, we + 40.0 * c, 4000), p.energy, 1e-9);

    // Closing from an opening: the contact starts at zero traction, so
    // the gap closes as Gap Kn w / (Gap + w), whatever tension was left.
    const double wc = -1e-5, closing = p.gap * p.kn * wc / (p.gap + wc);
    EXPECT_NEAR(cohesive(p, ft, vec({0, 13.5}), vec({0, 0.002}), 0.002)(vec({0, wc}))(1), closing, 1e-9);
    EXPECT_NEAR(cohesiveTangent(p, ft, false, vec({0, wc}), vec({0, 300}), 0.002)(1, 1),
                p.gap * p.gap * p.kn / ((p.gap + wc) * (p.gap + wc)), 1e-3);

    // An open segment carries nothing.
    EXPECT_EQ(arma::abs(cohesiveTangent(p, ft, true, vec({0, 1e-4}), vec({0, 50}))).max(), 0.0);
    arma::vec t(2), tg(2);
    ASSERT_TRUE(Law::cohesiveReturn(p, ft, true, 0.0, vec({0, 50}), arma::eye(2, 2), vec({1e-4, 1e-4}),
                                    vec({0, 0}), arma::eye(2, 2), t, tg));
    EXPECT_EQ(arma::abs(t).max() + arma::abs(tg).max(), 0.0);

    // A penalty too soft for the energy leaves no softening.
    EfemFractureProperties soft = p;
    soft.energy = 0.004;  // ft^2 / (2 Kn) = 0.005
    EXPECT_FALSE(Law::cohesiveSofteningLength(soft, ft, length));
}

// The tangents are the derivatives of the updates where the laws make them so.
TEST(EfemFractureLaw, TangentsAreDerivativesOfTheUpdates)
{
    struct Case {
        const char* name;
        int d;
        bool cohesiveLaw;
        std::vector<double> t0, w;
        double kappa = 0.0;
    };
    const Case cases[] = {
        {"cohesive closure 2D", 2, true, {5, -100}, {2e-5, -1e-5}},
        {"cohesive closure 3D", 3, true, {5, -3, -100}, {2e-5, 1e-5, -1e-5}},
        {"cohesive elastic 2D", 2, true, {0, 0}, {1e-5, 5e-5}},
        {"cohesive softening 2D", 2, true, {0, 50}, {1e-4, 5e-4}},
        {"cohesive softening 3D", 3, true, {0, 0, 50}, {1e-4, -2e-4, 5e-4}},
        {"cohesive secant 2D", 2, true, {0, 10}, {1e-4, 5e-4}, 1e-3},
        {"natural elastic 2D", 2, false, {5, -100}, {2e-5, -1e-5}},
        {"natural elastic 3D", 3, false, {5, 2, -100}, {2e-5, 1e-5, -1e-5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EfemFractureProperties p = props(c.d);
        const arma::vec t0(c.t0), w(c.w), w0(c.d, arma::fill::zeros);
        const Update f = c.cohesiveLaw ? cohesive(p, 100.0, t0, w0, c.kappa) : natural(p, t0, w0);
        // The tangent at the jump w and the converged traction, as the force
        // path calls it.
        arma::mat Dw(c.d, c.d), Dg(c.d, c.d);
        if (c.cohesiveLaw)
            Law::cohesiveTangent(p, 100.0, false, c.kappa, w, t0, arma::eye(c.d, c.d), Dw, Dg);
        else
            Law::naturalTangent(p, false, w, t0, arma::eye(c.d, c.d), Dw, Dg);
        expectRelative(Dw, differences(f, w, 1e-9), 1e-6);
    }
}

// The cut-off keeps the shear of the predictor and fixes the normal
// traction; the corner fixes both. Their tangents are the derivatives of
// the update (the corner point itself belongs to the cut-off region, so the
// corner tangent is read at the trial traction).
TEST(EfemFractureLaw, CutOffAndCornerTangentsAreDerivatives)
{
    EfemFractureProperties p = props(2);
    p.cohesion = 30.0;  // corner (tau_c, Tcut) = (20, 20)
    // A tensile converged state closing a little: the closure tangent
    // carries the trial traction past the cut-off.
    const arma::vec t0 = vec({0, 15});
    auto trialOf = [&](const arma::vec& w, const arma::vec& w0) {
        arma::mat Dl(2, 2), Dg(2, 2);
        Law::naturalTangent(p, false, w, t0, arma::eye(2, 2), Dl, Dg);
        return arma::vec(t0 + Dl * (w - w0));
    };

    const arma::vec wc0 = vec({0, -1e-5}), wc = vec({5e-5, -1e-6});
    const Update f = natural(p, t0, wc0);
    ASSERT_EQ(Law::region(p, trialOf(wc, wc0)), Law::CutOff);
    const arma::vec tc = f(wc);
    EXPECT_NEAR(tc(1), p.cutOff, 1e-12);
    EXPECT_NEAR(tc(0), 5.0, 1e-9);
    expectRelative(arma::diagmat(vec({p.ks, 0})), naturalTangent(p, tc), 1e-12);
    expectRelative(naturalTangent(p, tc), differences(f, wc, 1e-9), 1e-6);

    const arma::vec wk0 = vec({0, -5e-4}), wk = vec({2.5e-4, -1e-6});
    const Update g = natural(p, t0, wk0);
    const arma::vec trial = trialOf(wk, wk0);
    ASSERT_EQ(Law::region(p, trial), Law::Corner);
    const arma::vec tk = g(wk);
    EXPECT_NEAR(tk(0), 20.0, 1e-12);
    EXPECT_NEAR(tk(1), 20.0, 1e-12);
    EXPECT_EQ(arma::abs(naturalTangent(p, trial)).max(), 0.0);
    expectRelative(naturalTangent(p, trial), differences(g, wk, 1e-9), 1e-6);
}

TEST(EfemFractureLaw, NaturalReturnToTheMohrCoulombLine)
{
    const EfemFractureProperties p = props(2);
    const arma::mat R = arma::eye(2, 2);
    arma::mat Dl(2, 2), Dg(2, 2);
    arma::vec t(2), tg(2);
    bool yielded = false;
    ASSERT_TRUE(Law::naturalTangent(p, false, vec({0, 0}), vec({0, -100}), R, Dl, Dg));
    ASSERT_TRUE(Law::naturalReturn(p, false, vec({0, -100}), Dl, vec({1e-3, 0}), vec({0, 0}), R, t, tg, yielded));
    EXPECT_TRUE(yielded);
    EXPECT_NEAR(t(0), 60.0, 1e-9);
    EXPECT_NEAR(t(1), -100.0, 1e-9);
    EXPECT_EQ(Law::region(p, t), Law::MohrCoulomb);
    const arma::mat expected = {{0, -5e5}, {0, 1e6}};
    expectRelative(expected, naturalTangent(p, t), 1e-12);
    // Negative shear mirrors the off-diagonal terms.
    ASSERT_TRUE(Law::naturalReturn(p, false, vec({0, -100}), Dl, vec({-1e-3, 0}), vec({0, 0}), R, t, tg, yielded));
    EXPECT_NEAR(t(0), -60.0, 1e-9);
    expectRelative(arma::mat{{0, 5e5}, {0, 1e6}}, naturalTangent(p, t), 1e-12);
    // Within the elastic range nothing yields.
    ASSERT_TRUE(Law::naturalReturn(p, false, vec({0, -100}), Dl, vec({1e-4, 0}), vec({0, 0}), R, t, tg, yielded));
    EXPECT_FALSE(yielded);
    EXPECT_NEAR(t(0), 10.0, 1e-9);
    // An open segment carries no traction.
    ASSERT_TRUE(Law::naturalReturn(p, true, vec({0, -100}), Dl, vec({1e-3, 0}), vec({0, 0}), R, t, tg, yielded));
    EXPECT_EQ(arma::abs(t).max() + arma::abs(tg).max(), 0.0);
}

TEST(EfemFractureLaw, NaturalPeakShearIsCohesionPlusFriction)
{
    EfemFractureProperties p = props(2);
    p.friction = M_PI / 6.0;
    p.cutOff = 50.0;
    const Update f = natural(p, vec({0, -100}), vec({0, 0}));
    const arma::vec t = f(vec({1e-2, 0}));
    EXPECT_NEAR(t(0), 10.0 + 100.0 * std::tan(M_PI / 6.0), 1e-9);
    EXPECT_NEAR(t(0), 67.735, 1e-3);
    EXPECT_NEAR(t(1), -100.0, 1e-9);
}

// A sliding point, as the force path takes its next step: the tangent at
// its returned traction, which lies on the line up to rounding, predicts
// along the line; every increment keeps it there with the contact normal
// t_n + Kn dw_n, none takes it back into the elastic range by rounding.
TEST(EfemFractureLaw, SlidingPointStaysOnTheLine)
{
    EfemFractureProperties p = props(2);
    p.friction = M_PI / 6.0;
    const arma::mat R = arma::eye(2, 2);
    arma::mat Dl(2, 2), Dg(2, 2);
    arma::vec t1(2), t(2), tg(2);
    bool yielded = false;
    const arma::vec w1 = vec({1e-3, -2e-5});
    ASSERT_TRUE(Law::naturalTangent(p, false, w1, vec({0, -100}), R, Dl, Dg));
    ASSERT_TRUE(Law::naturalReturn(p, false, vec({0, -100}), Dl, w1, vec({0, 0}), R, t1, tg, yielded));
    ASSERT_TRUE(yielded);
    ASSERT_TRUE(Law::naturalTangent(p, false, w1, t1, R, Dl, Dg));
    const double phi = std::tan(p.friction);
    for (int k = -20; k <= 20; ++k) {
        const arma::vec w = w1 + vec({1e-5 * (k + 21), 3.1e-9 * k});
        SCOPED_TRACE(k);
        ASSERT_TRUE(Law::naturalReturn(p, false, t1, Dl, w, w1, R, t, tg, yielded));
        EXPECT_TRUE(yielded);
        EXPECT_NEAR(t(1), t1(1) + p.kn * (w(1) - w1(1)), 1e-9);
        EXPECT_NEAR(t(0), p.cohesion - phi * t(1), 1e-9);
    }
    // Sheared back, with the tangent of the sliding point, it unloads
    // elastically: Ks on the shear, off the line, not yielded.
    ASSERT_TRUE(Law::naturalReturn(p, false, t1, Dl, w1 - vec({1e-5, 0}), w1, R, t, tg, yielded));
    EXPECT_FALSE(yielded);
    EXPECT_NEAR(t(0), t1(0) - p.ks * 1e-5, 1e-9);
    EXPECT_LT(t(0), p.cohesion - phi * t(1));
    // An elastic predictor whose closure update leaves the surface (here a
    // predictor that holds the shear) returns to it.
    ASSERT_TRUE(Law::naturalReturn(p, false, vec({50, -100}), arma::zeros(2, 2), vec({1e-3, 0}), vec({0, 0}), R, t,
                                   tg, yielded));
    EXPECT_TRUE(yielded);
    EXPECT_NEAR(t(0), p.cohesion + 100.0 * phi, 1e-9);
    EXPECT_NEAR(t(1), -100.0, 1e-9);
}

// The 3D Mohr-Coulomb and corner tangents are not derivatives: checked
// against their formulas, with the shear direction of the traction.
TEST(EfemFractureLaw, ThreeDimensionalTangentFormulas)
{
    EfemFractureProperties p = props(3);
    p.dilation = std::atan(0.2);
    const double ks = p.ks, kt = p.kt, kn = p.kn, phi = 0.5, psi = 0.2, S = ks + kn * phi * psi;
    const arma::vec t = vec({30, 40, -20});  // tau = 50, (e, f) = (0.6, 0.8)
    ASSERT_EQ(Law::region(p, t), Law::MohrCoulomb);
    const double e = 0.6, f = 0.8;
    const arma::mat mc = {{(f * f * ks + kn * phi * psi) * ks / S, -e * f * ks * ks / S, -e * kn * phi * ks / S},
                          {-e * f * ks * ks / S, (e * e * ks + kn * phi * psi) * ks / S, -f * kn * phi * ks / S},
                          {-e * kn * psi * ks / S, -f * kn * psi * ks / S, kn * ks / S}};
    expectRelative(mc, naturalTangent(p, t), 1e-12);
    // Beyond the corner (tau_c, Tcut) = (0, 20).
    const arma::vec k = vec({3, 4, 100});
    ASSERT_EQ(Law::region(p, k), Law::Corner);
    const arma::mat corner = {{f * f * ks, -e * f * ks, 0}, {-e * f * ks, e * e * kt, 0}, {0, 0, 0}};
    expectRelative(corner, naturalTangent(p, k), 1e-12);
    // No shear takes the direction (1, 0): the return acts on the first component.
    const arma::mat R = arma::eye(3, 3);
    arma::mat Dl = arma::diagmat(vec({ks, kt, kn}));
    arma::vec out(3), tg(3);
    bool yielded = false;
    ASSERT_TRUE(Law::naturalReturn(p, false, vec({0, 0, 10}), Dl, vec({0, 0, 1e-4}), vec({0, 0, 0}), R, out, tg,
                                   yielded));
    EXPECT_TRUE(yielded);
    EXPECT_TRUE(out.is_finite());
    EXPECT_NEAR(out(1), 0.0, 1e-12);
}

TEST(EfemFractureLaw, GlobalTangentIsRotatedAndOtherDimensionsRefused)
{
    const EfemFractureProperties p = props(2);
    const double c = 0.6, s = 0.8;
    const arma::mat R = {{c, s}, {-s, c}};
    arma::mat Dl(2, 2), Dg(2, 2);
    ASSERT_TRUE(Law::cohesiveTangent(p, 100.0, false, 0.0, vec({0, 0}), vec({0, 0}), R, Dl, Dg));
    // Rows of R are the local axes: the normal (-0.8, 0.6) carries Kn.
    EXPECT_NEAR(Dg(0, 0), c * c * p.ks + s * s * p.kn, 1e-6);
    EXPECT_NEAR(Dg(0, 1), c * s * p.ks - s * c * p.kn, 1e-6);
    arma::vec t(2), tg(2);
    bool yielded = false;
    ASSERT_TRUE(Law::naturalReturn(p, false, vec({0, -100}), Dl, vec({1e-3, 0}), vec({0, 0}), R, t, tg, yielded));
    expectRelative(R.t() * t, tg, 1e-14);
    arma::mat D4(4, 4);
    arma::vec v4(4);
    EXPECT_FALSE(Law::cohesiveTangent(p, 100.0, false, 0.0, v4, v4, arma::eye(4, 4), D4, D4));
    EXPECT_FALSE(Law::naturalReturn(p, false, v4, D4, v4, v4, arma::eye(4, 4), v4, v4, yielded));
}

namespace {

// The cubic law reads the gap and the viscosities through the getters, so
// a derived material with fixed values serves as the fixture.
class FixedHydroMaterial : public EfemHydroMechanicalMaterial
{
public:
    FixedHydroMaterial() : EfemHydroMechanicalMaterial(6, "poroElastic", logger()) {}
    double initialGapOpening(const OvElement*, const arma::Col<double>*, int) const override { return 1e-3; }
    double fluidViscosity(const OvElement*, const arma::Col<double>*, int) const override { return 1e-6; }
    double nonWettingFluidViscosity(const OvElement*, const arma::Col<double>*, int) const override { return 2e-6; }

private:
    static const OvLogCategory& logger()
    {
        static const OvLogCategory category(QStringLiteral("test.efem"));
        return category;
    }
};

}  // namespace

TEST(EfemHydroMechanicalMaterial, CubicLawTransmissivity)
{
    const FixedHydroMaterial m;
    struct Case {
        double increment;
        bool initialOnly;
        double expected;
    } const cases[] = {
        {0.0005, false, std::pow(1.5e-3, 3) / 12e-6},  // 2.8125e-4
        {0.0005, true, 1e-9 / 12e-6},                  // 8.3333e-5
        {-0.002, false, 1e-9 / 12e-6},                 // pressed well past closure: the gap
        {-0.001, false, 0.0},                          // closed exactly
        {-0.001005, false, std::pow(5e-4, 3) / 12e-6}, // pressed past closure: half the gap regained
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.increment);
        EXPECT_NEAR(m.fractureTransmissivity(nullptr, nullptr, -1, c.increment, c.initialOnly), c.expected,
                    1e-12 * std::max(1.0, c.expected));
    }
    EXPECT_NEAR(m.fractureTransmissivity(nullptr, nullptr, -1, 0.0005, false), 2.8125e-4, 1e-12);
    EXPECT_NEAR(m.fractureTransmissivity(nullptr, nullptr, -1, 0.0005, true), 8.3333e-5, 1e-9);
    EXPECT_NEAR(m.nonWettingFractureTransmissivity(nullptr, nullptr, -1, 0.0005, false), 2.8125e-4 / 2.0, 1e-12);
    // The aperture's slope, on each side of closure and of the regained gap.
    struct Slope {
        double increment, slope;
    } const slopes[] = {{-0.0005, 1.0}, {-0.001005, -100.0}, {-0.002, 0.0}};
    for (const Slope& c : slopes) {
        double slope = 0.0;
        EfemHydroMechanicalMaterial::flowingAperture(1e-3, c.increment, &slope);
        EXPECT_DOUBLE_EQ(slope, c.slope) << c.increment;
    }
}

// The stored aperture falls with the opening to none at closure and stays
// there, where the flowing one regains the gap (half of it at 1.005 gaps).
TEST(EfemHydroMechanicalMaterial, StoredApertureHoldsNothingPastClosure)
{
    struct Case {
        double increment, aperture, slope;
    } const cases[] = {
        {0.0005, 1.5e-3, 1.0}, {-0.0005, 5e-4, 1.0}, {-0.001, 0.0, 0.0}, {-0.001005, 0.0, 0.0}, {-0.002, 0.0, 0.0}};
    for (const Case& c : cases) {
        double slope = -1.0;
        EXPECT_NEAR(EfemHydroMechanicalMaterial::storedAperture(1e-3, c.increment, &slope), c.aperture, 1e-15)
            << c.increment;
        EXPECT_DOUBLE_EQ(slope, c.slope) << c.increment;
    }
}
