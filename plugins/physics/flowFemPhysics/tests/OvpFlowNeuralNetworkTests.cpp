// The neural-network flow physics: its fast trigonometric functions
// against their defining values, the shape numbers of squares, and the
// element matrices of networks whose biases hold the unit-square quad4
// matrices (zero weights, linear), which must give the exact Ke and Ce of
// any square.

#include "OvpFlowTestModel.h"

#include "hydraulics/OvpHydraulicNeuralNetwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace flowtest;
using NN = OvpHydraulicNeuralNetwork;

TEST(FlowFemPhysicsNeuralNetwork, FastTrigonometry)
{
    const double pi = 3.141592653589793;
    EXPECT_NEAR(NN::fast_atan(1.0), 0.7853981633974483, 7.85398e-13);
    EXPECT_EQ(NN::fast_atan(0.0), 0.0);
    EXPECT_NEAR(NN::fast_atan2(1.0, 1.0), 0.7853981633974483, 7.85398e-13);
    EXPECT_NEAR(NN::fast_atan2(0.0, -1.0), pi, 3.14159e-12);
    EXPECT_NEAR(NN::fast_atan2(-0.0, -1.0), pi, 3.14159e-12);
    EXPECT_NEAR(NN::fast_atan2(1.0, 0.0), 1.5707963267948966, 1.5708e-12);
    EXPECT_TRUE(std::isnan(NN::fast_atan2(0.0, 0.0)));
    EXPECT_NEAR(NN::fast_acos(0.0), 1.5707288, 1.57073e-12);
    EXPECT_EQ(NN::fast_acos(1.0), 0.0);
    EXPECT_NEAR(NN::fast_acos(-1.0), 3.14159265358979, 3.14159e-12);
    // Every octant within the polynomial's error of the library.
    for (double a = -3.1; a < 3.1; a += 0.05)
        EXPECT_NEAR(NN::fast_atan2(std::sin(a), std::cos(a)), a, 2e-3) << a;
}

TEST(FlowFemPhysicsNeuralNetwork, ShapeNumbersOfSquares)
{
    arma::vec d;
    double A = 0.0;
    const arma::vec unit{1, 1, 1, 0, 1.5707288, 1.5707288, 1.5707288};
    NN::shapeDescriptor(arma::mat{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, d, A);
    EXPECT_EQ(A, 1.0);
    EXPECT_LT(arma::abs(d - unit).max(), 1e-15);
    // Side 2: the same numbers; clockwise: the same area.
    NN::shapeDescriptor(arma::mat{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, d, A);
    EXPECT_EQ(A, 4.0);
    EXPECT_LT(arma::abs(d - unit).max(), 1e-15);
    NN::shapeDescriptor(arma::mat{{0, 0}, {0, 1}, {1, 1}, {1, 0}}, d, A);
    EXPECT_EQ(A, 1.0);
    // A rotation changes only the direction of the first edge.
    const double c = std::cos(0.3), s = std::sin(0.3);
    NN::shapeDescriptor(arma::mat{{0, 0}, {c, s}, {c - s, s + c}, {-s, c}}, d, A);
    EXPECT_NEAR(d(3), NN::fast_atan2(s, c), 1e-15);
    EXPECT_LT(arma::abs(d.head(3) - unit.head(3)).max(), 1e-14);
    EXPECT_LT(arma::abs(d.tail(3) - unit.tail(3)).max(), 1e-7);
}

// A linear 7 -> n network with zero weights whose biases are the given values.
QByteArray network(const std::vector<double>& bias)
{
    const int n = int(bias.size());
    QByteArray w, b, in, out;
    for (int i = 0; i < n; ++i) {
        w += "{0,0,0,0,0,0,0},";
        b += "{" + number(bias[i]) + "},";
        out += "{-1, 1},";
    }
    for (int i = 0; i < 7; ++i)
        in += "{-4, 4},";
    return "{ {{7, " + QByteArray::number(n) + "}, {'linear'}}, {{" + w + "}}, {{" + b + "}}, {" + in + "}, {" + out +
           "} }";
}

const std::vector<double> kBias{4 / 6.0, -1 / 6.0, -2 / 6.0, 4 / 6.0, -1 / 6.0, 4 / 6.0};
const std::vector<double> cBias{4 / 36.0, 2 / 36.0, 2 / 36.0, 4 / 36.0, 2 / 36.0, 4 / 36.0, 2 / 36.0, 4 / 36.0};

TEST(FlowFemPhysicsNeuralNetwork, UnitSquareNetworksGiveTheExactMatricesOfAnySquare)
{
    const double k = 1e-6, gw = 10.0, t = 0.5, cs = 1e-5;
    for (double side : {1.0, 2.0, -3.0}) {
        SCOPED_TRACE(side);
        Fixture f;
        // A negative side runs the nodes clockwise.
        f.nodes = {{0, 0, 0}, {side, 0, 0}, {side, std::abs(side), 0}, {0, std::abs(side), 0}};
        f.cells = {{0, 1, 2, 3}};
        f.constants = "K = 1e-6, gw = 10, Pht = 0, Bp = 1e-5, h = 0.5";
        f.properties += ", { id = 'Bp', unit = '1/kPa' }";
        f.physicsType = "NeuralNetworkFlow";
        f.physicsKeys = ", netK = " + network(kBias) + ", netC = " + network(cBias);
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        ElementSets sets(4, true, true, false, false);
        ASSERT_EQ(model.physics()->fillElementData(model.element(0), sets.matrices, sets.vectors),
                  OvpFemPhysics::FemOk)
            << model.log();
        EXPECT_LT(arma::abs(sets.H() - (k * t / gw) * L4).max(), 1e-14 * k);
        EXPECT_LT(arma::abs(sets.S() - (cs * side * side * t) * M4).max(), 1e-14 * cs * side * side);
    }
}

TEST(FlowFemPhysicsNeuralNetwork, NetworksThatDoNotFitAreRefused)
{
    const struct {
        const char* name;
        QByteArray keys;
        const char* message;
    } cases[] = {
        {"no netC", ", netK = " + network(kBias), "FlowFemPhysics: Error loading netC data in checkAndLoadPrivateData()."},
        {"a 7 to 5 netK", ", netK = " + network({1, 2, 3, 4, 5}) + ", netC = " + network(cBias),
         "FlowFemPhysics: Error loading netK data in checkAndLoadPrivateData()."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f = unitCell();
        f.physicsType = "NeuralNetworkFlow";
        f.physicsKeys = c.keys;
        Model model;
        EXPECT_FALSE(model.load(f.text()));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
}

}  // namespace
