// Voigt elastic matrices against their closed forms, and the pseudo-inverse.

#include "materials/OvpMechanicalUtils.h"

#include <gtest/gtest.h>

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

}  // namespace
