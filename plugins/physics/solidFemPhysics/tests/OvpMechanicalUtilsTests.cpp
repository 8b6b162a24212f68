// Voigt utilities against tensor formulas, finite differences and closed
// forms: invariants and their derivatives, elastic matrices, rotations,
// the pseudo-inverse and the stack inverse.

#include "materials/OvpMechanicalUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace OvpMechanicalUtils;

TEST(SolidFemPhysicsUtils, ElasticStiffnessEntries)
{
    // E = 200, nu = 0.25: lambda = 80, G = 80.
    arma::mat D(6, 6);
    elasticStiffness(D, 200.0, 0.25, 63, false);
    EXPECT_NEAR(D(0, 0), 240.0, 1e-12);
    EXPECT_NEAR(D(0, 1), 80.0, 1e-12);
    EXPECT_NEAR(D(3, 3), 80.0, 1e-12);
    EXPECT_NEAR(D(0, 3), 0.0, 1e-12);

    arma::mat P(4, 4);
    elasticStiffness(P, 200.0, 0.25, 15, true);
    EXPECT_NEAR(P(0, 0), 640.0 / 3.0, 1e-12);
    EXPECT_NEAR(P(0, 1), 160.0 / 3.0, 1e-12);
    EXPECT_NEAR(P(2, 2), 1.0, 1e-12);
    EXPECT_NEAR(P(3, 3), 80.0, 1e-12);
    EXPECT_NEAR(P(0, 2), 0.0, 1e-12);

    // Three components: no formula, D stays.
    arma::mat three(3, 3, arma::fill::value(7.0));
    elasticStiffness(three, 200.0, 0.25, 11, false);
    EXPECT_EQ(three(0, 0), 7.0);
    EXPECT_EQ(componentCount(11), 3);
}

TEST(SolidFemPhysicsUtils, StiffnessTimesComplianceIsTheIdentity)
{
    const struct {
        unsigned int mask;
        bool ps;
    } cases[] = {{63, false}, {15, false}, {15, true}};
    for (const auto& c : cases) {
        const int n = componentCount(c.mask);
        arma::mat D(n, n), C(n, n);
        elasticStiffness(D, 3.0e4, 0.2, c.mask, c.ps);
        elasticCompliance(C, 3.0e4, 0.2, c.mask, c.ps);
        EXPECT_LT(arma::norm(D * C - arma::eye(n, n)), 1e-12) << c.mask << " " << c.ps;
    }
}

TEST(SolidFemPhysicsUtils, LameBulkShearAndYoungFormsAgree)
{
    const double E = 200.0, nu = 0.25;
    for (bool ps : {false, true}) {
        const unsigned int mask = ps ? 15 : 63;
        const int n = componentCount(mask);
        arma::mat a(n, n), b(n, n), c(n, n);
        elasticStiffness(a, E, nu, mask, ps);
        elasticMatrixFromLame(b, lameLambda(E, nu), shearModulus(E, nu), mask, ps);
        elasticMatrixFromBulkShear(c, bulkModulus(E, nu), shearModulus(E, nu), mask, ps);
        EXPECT_LT(arma::norm(a - b), 1e-10) << ps;
        EXPECT_LT(arma::norm(a - c), 1e-10) << ps;
    }
}

TEST(SolidFemPhysicsUtils, PseudoInverse)
{
    // Invertible: the inverse.
    const arma::mat A = {{4, 1, 0}, {1, 3, 0}, {0, 0, 2}};
    EXPECT_LT(arma::norm(pseudoInverse(A) * A - arma::eye(3, 3)), 1e-12);
    // A singular De (a rank-2 matrix): the Penrose conditions hold and the
    // null direction maps to zero.
    const arma::mat S = {{1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 0}};
    const arma::mat P = pseudoInverse(S);
    EXPECT_LT(arma::norm(S * P * S - S), 1e-12);
    EXPECT_LT(arma::norm(P * S * P - P), 1e-12);
    EXPECT_NEAR(P(0, 0), 0.25, 1e-12);
    EXPECT_NEAR(P(2, 2), 0.5, 1e-12);
    EXPECT_NEAR(P(3, 3), 0.0, 1e-12);
}

// The stack inverse on every size it takes: the second-difference matrix
// (2 on the diagonal, -1 beside it), whose inverse is min(i, j) (n + 1 -
// max(i, j)) / (n + 1) (1-based), with its rows reversed so that every
// step pivots and shifted by one (a permutation that is not its own
// inverse: the pivots' bookkeeping must not mistake one for the other),
// and by Cholesky factors; near-singular, singular, indefinite,
// non-finite and larger matrices are refused.
TEST(SolidFemPhysicsUtils, SmallInverse)
{
    for (arma::uword n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        arma::mat T(n, n, arma::fill::zeros), expected(n, n);
        for (arma::uword i = 0; i < n; ++i) {
            T(i, i) = 2.0;
            if (i + 1 < n)
                T(i, i + 1) = T(i + 1, i) = -1.0;
            for (arma::uword j = 0; j < n; ++j)
                expected(i, j) = double(std::min(i, j) + 1) * double(n - std::max(i, j)) / double(n + 1);
        }
        // (P T)^-1 = T^-1 P', P the row reversal.
        const arma::mat reversed = arma::flipud(T);
        arma::mat out;
        ASSERT_TRUE(invert(reversed, out));
        EXPECT_LT(arma::abs(out - arma::fliplr(expected)).max(), 1e-13 * double(n));
        const arma::mat P = arma::shift(arma::mat(n, n, arma::fill::eye), n > 1 ? 1 : 0);
        ASSERT_TRUE(invert(P * T, out));
        EXPECT_LT(arma::abs(out - expected * P.t()).max(), 1e-13 * double(n));
        ASSERT_TRUE(invert(T, out, kRegularPivot));
        EXPECT_LT(arma::abs(out - expected).max(), 1e-13 * double(n));
        // In place: all of A is read before the inverse is written.
        arma::mat same = T;
        ASSERT_TRUE(invert(same, same));
        EXPECT_LT(arma::abs(same - expected).max(), 1e-13 * double(n));
        // T is symmetric positive definite: the Cholesky form too.
        ASSERT_TRUE(invertSymmetricPositive(T, out));
        EXPECT_LT(arma::abs(out - expected).max(), 1e-13 * double(n));
    }
    arma::mat out;
    const arma::mat nearlySingular = {{1, 1}, {1, 1 + 1e-12}};
    EXPECT_TRUE(invert(nearlySingular, out));
    EXPECT_FALSE(invert(nearlySingular, out, kRegularPivot));
    EXPECT_FALSE(invert(arma::mat{{1, 2}, {2, 4}}, out));
    EXPECT_FALSE(invert(arma::mat{{1, 0}, {0, arma::datum::nan}}, out));
    // A NaN off the pivots, which no pivot check sees.
    EXPECT_FALSE(invert(arma::mat{{1, arma::datum::nan}, {0, 1}}, out));
    EXPECT_FALSE(invert(arma::mat(11, 11, arma::fill::eye), out));
    EXPECT_FALSE(invert(arma::mat(2, 3, arma::fill::zeros), out));
    EXPECT_FALSE(invertSymmetricPositive(arma::mat{{1, 2}, {2, 1}}, out));
    EXPECT_FALSE(invertSymmetricPositive(arma::mat{{1, 0}, {0, arma::datum::nan}}, out));
    EXPECT_FALSE(invertSymmetricPositive(arma::mat(11, 11, arma::fill::eye), out));
}

// A - X Y Z with two columns in X (the product X Y formed once), against
// the product worked by hand.
TEST(SolidFemPhysicsUtils, TripleProductAgainstHandValues)
{
    const arma::mat A = 10.0 * arma::eye(3, 3), X{{1, 2}, {0, 1}, {3, -1}}, Y{{2, 1}, {1, 3}},
                    Z{{1, 0, 2}, {-1, 1, 0}};
    const arma::mat expected{{13, -7, -8}, {2, 7, -2}, {-5, 0, 0}};
    arma::mat out(3, 3);
    subtractTripleProduct(A, X, Y, Z, out);
    EXPECT_LT(arma::abs(out - expected).max(), 1e-12);
}

// The tensor of a full six-entry stress vector.
arma::mat tensor(const arma::vec& f)
{
    return {{f(0), f(3), f(4)}, {f(3), f(1), f(5)}, {f(4), f(5), f(2)}};
}

arma::vec fullOf(const arma::vec& s, unsigned int mask)
{
    arma::vec out(6, arma::fill::zeros);
    int k = 0;
    for (int b = 0; b < 6; ++b)
        if (mask & (1u << b))
            out(b) = s(k++);
    return out;
}

TEST(SolidFemPhysicsUtils, InvariantsAgainstTensorFormulas)
{
    arma::arma_rng::set_seed(7);
    for (unsigned int mask : {63u, 15u}) {
        for (int trial = 0; trial < 5; ++trial) {
            const arma::vec s = arma::randu<arma::vec>(componentCount(mask)) * 200.0 - 100.0;
            const arma::mat T = tensor(fullOf(s, mask));
            const double i1 = arma::trace(T);
            const arma::mat dev = T - i1 / 3.0 * arma::eye(3, 3);
            SCOPED_TRACE(mask);
            EXPECT_NEAR(firstInvariant(s, mask), i1, 1e-10);
            EXPECT_NEAR(meanStress(s, mask), i1 / 3.0, 1e-10);
            EXPECT_NEAR(secondInvariant(s, mask), 0.5 * (i1 * i1 - arma::trace(T * T)), 1e-8);
            EXPECT_NEAR(thirdInvariant(s, mask), arma::det(T), 1e-6);
            EXPECT_NEAR(secondDeviatoricInvariant(s, mask), 0.5 * arma::trace(dev * dev), 1e-8);
            EXPECT_NEAR(thirdDeviatoricInvariant(s, mask), arma::det(dev), 1e-6);
        }
    }
    // Mask 11 (xx, yy, xy): xy sits at position 2.
    EXPECT_EQ(firstInvariant(arma::vec{1, 2, 3}, 11), 3.0);
    EXPECT_EQ(secondInvariant(arma::vec{1, 2, 3}, 11), 2.0 - 9.0);
    // Hydrostatic: no deviator, and no Lode angle.
    EXPECT_EQ(secondDeviatoricInvariant(arma::vec{1, 1, 1, 0}, 15), 0.0);
    EXPECT_EQ(lodeAngle(arma::vec{5, 5, 5, 0}, 15), 0.0);
    // J3 exactly 0 with a large J2 (pure shear) takes J3 = 1e-5: slightly negative.
    const double theta = lodeAngle(arma::vec{0, 0, 0, 10}, 15);
    EXPECT_LT(theta, 0.0);
    EXPECT_GT(theta, -1e-6);
    // Uniaxial tension is at -pi/6 (asin is steep there: rounding shows).
    EXPECT_NEAR(lodeAngle(arma::vec{10, 0, 0, 0}, 15), -M_PI / 6, 1e-7);
    EXPECT_GE(lodeAngle(arma::vec{10, 0, 0, 0}, 15), -M_PI / 6);
}

TEST(SolidFemPhysicsUtils, GradientsAndHessiansAgainstFiniteDifferences)
{
    arma::arma_rng::set_seed(11);
    const double h = 1e-5;
    for (unsigned int mask : {63u, 15u}) {
        const int n = componentCount(mask);
        const arma::vec s = arma::randu<arma::vec>(n) * 20.0 - 10.0;
        arma::vec g2(n), g3(n), g1(n);
        arma::mat h2(n, n), h3(n, n);
        firstInvariantGradient(s, mask, g1);
        secondDeviatoricInvariantGradient(s, mask, g2);
        thirdDeviatoricInvariantGradient(s, mask, g3);
        secondDeviatoricInvariantHessian(s, mask, h2);
        thirdDeviatoricInvariantHessian(s, mask, h3);
        for (int k = 0; k < n; ++k) {
            arma::vec a = s, b = s;
            a(k) += h;
            b(k) -= h;
            SCOPED_TRACE(std::to_string(mask) + " entry " + std::to_string(k));
            EXPECT_NEAR(g1(k), (firstInvariant(a, mask) - firstInvariant(b, mask)) / (2 * h), 1e-6);
            EXPECT_NEAR(g2(k), (secondDeviatoricInvariant(a, mask) - secondDeviatoricInvariant(b, mask)) / (2 * h),
                        1e-5);
            EXPECT_NEAR(g3(k), (thirdDeviatoricInvariant(a, mask) - thirdDeviatoricInvariant(b, mask)) / (2 * h),
                        1e-4);
            arma::vec ga(n), gb(n);
            secondDeviatoricInvariantGradient(a, mask, ga);
            secondDeviatoricInvariantGradient(b, mask, gb);
            EXPECT_LT(arma::norm(h2.col(k) - (ga - gb) / (2 * h)), 1e-5);
            thirdDeviatoricInvariantGradient(a, mask, ga);
            thirdDeviatoricInvariantGradient(b, mask, gb);
            EXPECT_LT(arma::norm(h3.col(k) - (ga - gb) / (2 * h)), 1e-5);
        }
    }
}

TEST(SolidFemPhysicsUtils, VoigtConversionAndRotations)
{
    arma::vec v{1, 2, 3, 4};
    arma::mat T;
    voigtTensorConversion(v, T, 4, "strain", true);
    EXPECT_EQ(T(0, 1), 2.0);
    EXPECT_EQ(T(2, 2), 3.0);
    voigtTensorConversion(v, T, 4, "strain", false);
    EXPECT_LT(arma::norm(v - arma::vec{1, 2, 0, 4}), 1e-15);

    arma::mat R, Te, Ts;
    rotationFromAngles(R, 0, 0, 0);
    voigtTransformationMatrices(R, Te, Ts, 6);
    EXPECT_LT(arma::norm(R - arma::eye(3, 3)), 1e-15);
    EXPECT_LT(arma::norm(Te - arma::eye(6, 6)) + arma::norm(Ts - arma::eye(6, 6)), 1e-15);

    // Ts v(s) = v(R s R^T) for stresses, Te likewise for engineering strains;
    // in 2D a turn about z.
    arma::arma_rng::set_seed(3);
    for (int n : {6, 4}) {
        if (n == 6)
            rotationFromAngles(R, 0.3, -1.1, 2.0);
        else
            rotationFromAngles(R, 0.7, 0.0, 0.0);
        voigtTransformationMatrices(R, Te, Ts, n);
        arma::vec s = arma::randu<arma::vec>(n), e = arma::randu<arma::vec>(n), out;
        arma::mat S, E;
        voigtTensorConversion(s, S, n, "stress", true);
        voigtTensorConversion(e, E, n, "strain", true);
        arma::mat RS = R * S * R.t(), RE = R * E * R.t();
        voigtTensorConversion(out, RS, n, "stress", false);
        if (n == 4)
            out(2) = RS(2, 2);
        EXPECT_LT(arma::norm(Ts * s - out), 1e-12) << n;
        voigtTensorConversion(out, RE, n, "strain", false);
        if (n == 4)
            out(2) = RE(2, 2);
        EXPECT_LT(arma::norm(Te * e - out), 1e-12) << n;
    }
}

}  // namespace
