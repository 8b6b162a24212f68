// The geometry and mapping matrices of an embedded fracture against the
// hand values of a horizontal segment of length 2 centred at (1, 0).

#include "mechanics/OvpEmbeddedFractureGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace OvpEmbeddedFractureGeometry;

const arma::mat kFracture = {{0, 0}, {2, 0}, {2, 0}, {0, 0}};

TEST(SolidFemPhysicsEmbeddedFracture, GeometryAndHeaviside)
{
    double L = 0.0;
    arma::vec s, t, n, c;
    initializeFractureGeometry(2, L, s, t, n, c, kFracture, 4);
    EXPECT_DOUBLE_EQ(L, 2.0);
    EXPECT_EQ(arma::norm(s - arma::vec{1, 0}), 0.0);
    EXPECT_EQ(arma::norm(n - arma::vec{0, 1}), 0.0);
    EXPECT_EQ(arma::norm(c - arma::vec{1, 0}), 0.0);
    EXPECT_EQ(arma::norm(t - s), 0.0);
    // Above 1, below 0, on the line 1.
    const arma::mat bulk = {{0.5, 1}, {0.5, -1}, {3, 0}};
    const double expected[] = {1, 0, 1};
    arma::mat H(6, 6, arma::fill::zeros);
    elementHeavisideMtrx(2, H, c, bulk, n, 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(heavisideFnc(bulk.row(j).t(), c, n), expected[j]) << j;
        EXPECT_EQ(H(2 * j, 2 * j), expected[j]);
        EXPECT_EQ(H(2 * j + 1, 2 * j + 1), expected[j]);
    }
    EXPECT_EQ(arma::norm(H - arma::diagmat(H)), 0.0);
}

TEST(SolidFemPhysicsEmbeddedFracture, MappingMatrices)
{
    arma::mat T(2, 4, arma::fill::zeros);
    mappingTranslationMtrx(T);
    EXPECT_EQ(arma::norm(T * arma::vec{1, 2, 3, 4} - arma::vec{2, 3}), 0.0);

    // w1 = (0, 1), w2 = (0, -1): theta = 1, at x = (1, 1) R w = (1, 0).
    const arma::vec s{1, 0}, c{1, 0}, w{0, 1, 0, -1};
    arma::mat R(2, 4, arma::fill::zeros);
    mappingRelativeRotationMtrx(2, R, arma::vec{1, 1}, s, c, 2.0);
    EXPECT_LT(arma::norm(R * w - arma::vec{1, 0}), 1e-15);

    // An 8 x 4 element mapping: rows 2j, 2j + 1 are T + R(x_j).
    const arma::mat bulk = {{0, -1}, {2, -1}, {2, 1}, {0, 1}};
    arma::mat M(8, 4, arma::fill::zeros);
    elementMappingMtrx(2, M, s, bulk, c, 2.0, 4, 4);
    for (int j = 0; j < 4; ++j) {
        arma::mat Rj(2, 4, arma::fill::zeros);
        mappingRelativeRotationMtrx(2, Rj, bulk.row(j).t(), s, c, 2.0);
        EXPECT_LT(arma::norm(M.rows(2 * j, 2 * j + 1) - (T + Rj)), 1e-15) << j;
        // The rotation about the centroid by theta = 1: (p_y, -p_x).
        const arma::vec p = bulk.row(j).t() - c;
        EXPECT_LT(arma::norm(Rj * w - arma::vec{p(1), -p(0)}), 1e-15) << j;
    }
}

TEST(SolidFemPhysicsEmbeddedFracture, RotationAndInterpolation)
{
    // First nodes (0, 0), (0, 1): Q = [[0, 1], [-1, 0]], twice on the diagonal.
    arma::mat R(4, 4);
    rotationMtrx(arma::mat{{0, 0}, {0, 1}, {0, 1}, {0, 0}}, R);
    const arma::mat Q = {{0, 1}, {-1, 0}};
    EXPECT_LT(arma::norm(R.submat(0, 0, 1, 1) - Q), 1e-15);
    EXPECT_LT(arma::norm(R.submat(2, 2, 3, 3) - Q), 1e-15);
    EXPECT_EQ(arma::norm(R.submat(0, 2, 1, 3)), 0.0);
    arma::mat N(2, 4);
    constructShapeFncMtrx(N, arma::vec{0.25, 0.75});
    EXPECT_LT(arma::norm(N * arma::vec{1, 2, 3, 4} - arma::vec{2.5, 3.5}), 1e-15);
}

}  // namespace
