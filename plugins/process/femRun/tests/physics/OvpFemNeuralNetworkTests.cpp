// Networks read from a physics table, checked against hand-computed values.

#include "OvpFemPhysicsTestFixture.h"

#include "physics/OvpFemNeuralNetwork.h"

#include <cmath>

namespace {

// Turns Lua table text into networks and compares their outputs, return values and log messages
// with values worked out by hand. Definitions pass through the loader of an already loaded
// physics, so the constructor prepares mesh, physics and configuration before a test body starts.
// The tests then call the network directly, and loading can succeed for a network that still
// cannot predict. Messages collect in the fixture's log, which is cleared before a step whose
// messages are checked.
class NetworkTest : public FemPhysicsTest
{
protected:
    NetworkTest()
    {
        makeMesh();
        newPhysics();
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // load is recorded here and the test goes on.
        EXPECT_TRUE(load());
    }
    // Reads the network under "net" of a table built from definition.
    bool read(const QString& definition, OvpFemNeuralNetwork& net)
    {
        QString error;
        // Empties the Lua stack so that the table returned by the script lands at index 1, where
        // LuaTable looks for it below.
        _env.setTop(0);
        EXPECT_TRUE(_env.runScriptStr(QStringLiteral("return { net = %1 }").arg(definition), QString(), "net", error))
            << error.toStdString();
        LuaTable table(&_env, 1);
        return _physics->loadNeuralNetworkData(table, "net", &net);
    }
};

// {2, 2, 1}: tanh with W1 = I and b = 0, then linear with W2 = [1 1];
// inputs on [0, 2], output on [0, 10].
const char* const kTwoLayers = "{ { { 2, 2, 1 }, { 'tanh', 'linear' } },"
                               "  { { { 1, 0 }, { 0, 1 } }, { { 1, 1 } } },"
                               "  { { { 0 }, { 0 } }, { { 0 } } },"
                               "  { { 0, 2 }, { 0, 2 } }, { { 0, 10 } } }";

TEST_F(NetworkTest, PredictsClosedFormValues)
{
    OvpFemNeuralNetwork net(physicsLogger());
    ASSERT_TRUE(read(kTwoLayers, net));
    // On [0, 2] the inputs become (0, 1). The tanh layer gives (0, 0.76159), the linear layer sums
    // them, and mapping [-1, 1] onto [0, 10] gives 5 * 1.76159 = 8.80797.
    arma::Col<double> x{1.0, 2.0};
    arma::Col<double> y(1);
    ASSERT_TRUE(net.predict(x, y));
    EXPECT_NEAR(y[0], 8.807970779778824, 1e-12);
    EXPECT_NEAR(y[0], 5.0 * (1.0 + std::tanh(1.0)), 1e-12);
    // A copy predicts the same.
    OvpFemNeuralNetwork copy(net);
    arma::Col<double> y2(1);
    ASSERT_TRUE(copy.predict(x, y2));
    EXPECT_EQ(y2[0], y[0]);

    OvpFemNeuralNetwork logsig(physicsLogger());
    ASSERT_TRUE(read("{ { { 1, 1 }, { 'logsig' } }, { { { 2 } } }, { { { 0 } } }, { { -1, 1 } }, { { 0, 4 } } }",
                     logsig));
    // The input range [-1, 1] leaves x unchanged and the weight 2 turns it into ln 3. logsig(ln 3)
    // = 1 / (1 + 1/3) = 0.75, which maps onto [0, 4] as (0.75 + 1) / 2 * 4 = 3.5.
    arma::Col<double> x1{std::log(3.0) / 2.0};
    ASSERT_TRUE(logsig.predict(x1, y));
    EXPECT_NEAR(y[0], 3.5, 1e-12);

    // An input layer only: normalised and mapped back.
    OvpFemNeuralNetwork identity(physicsLogger());
    // The two nils keep the ranges in the fourth and fifth places. Here 1.5 normalises to 0.5,
    // which maps back to (0.5 + 1) / 2 * 10 = 7.5.
    ASSERT_TRUE(read("{ { { 1 } }, nil, nil, { { 0, 2 } }, { { 0, 10 } } }", identity));
    arma::Col<double> x2{1.5};
    ASSERT_TRUE(identity.predict(x2, y));
    EXPECT_NEAR(y[0], 7.5, 1e-12);

    arma::Col<double> zero{0.0};
    EXPECT_EQ(OvpFemNeuralNetwork::tanh(zero)[0], 0.0);
    EXPECT_EQ(OvpFemNeuralNetwork::logsig(zero)[0], 0.5);
}

TEST_F(NetworkTest, NormalisationBounds)
{
    OvpFemNeuralNetwork net(physicsLogger());
    ASSERT_TRUE(read("{ { { 1, 1 }, { 'linear' } }, { { { 1 } } }, { { { 0 } } }, { { 0, 1 } }, { { 0, 1 } } }", net));
    // On [0, 1] the normalised value is 2x - 1. It is neither clamped nor refused outside [-1, 1],
    // and a small overshoot is tolerated: 1.0008 stays silent while 1.02 warns.
    const struct {
        double x;
        double xn;
        bool warns;
    } cases[] = {{0.0, -1.0, false}, {1.0, 1.0, false}, {1.01, 1.02, true}, {1.0004, 1.0008, false}};
    for (const auto& c : cases) {
        arma::Col<double> x{c.x};
        arma::Col<double> xn(1);
        _log.messages.clear();
        ASSERT_TRUE(net.normalization(x, xn));
        EXPECT_NEAR(xn[0], c.xn, 1e-12) << c.x;
        EXPECT_EQ(!logged().isEmpty(), c.warns) << c.x;
    }
    // The last case logged nothing, so the first message read below comes from the next call.
    EXPECT_EQ(logged().size(), 0);
    arma::Col<double> x{1.01};
    arma::Col<double> xn(1);
    net.normalization(x, xn);
    EXPECT_EQ(logged().value(0).toStdString(), "Normalization of x = 1.01 is out of the limits [-1, 1] (xn = 1.02)");
}

TEST_F(NetworkTest, IncompleteOrWrongDefinitions)
{
    // An absent section or an unknown activation name still loads and only makes predict fail,
    // whereas a malformed section fails the load. Malformed here means no layer sizes, one weight
    // column for two inputs, a plain number where a row is expected, or an input range [1, 1] of
    // zero width, by which nothing can be scaled.
    const struct {
        const char* definition;
        bool loads;
        const char* error;
        bool predicts;
    } cases[] = {
        // No input settings: loads, cannot predict.
        {"{ { { 1, 1 }, { 'linear' } }, { { { 1 } } }, { { { 0 } } }, nil, { { 0, 1 } } }", true, "", false},
        // No weights: loads, cannot predict.
        {"{ { { 1, 1 }, { 'linear' } }, nil, { { { 0 } } }, { { 0, 1 } }, { { 0, 1 } } }", true, "", false},
        {"{ { { 1, 1 }, { 'Tanh' } }, { { { 1 } } }, { { { 0 } } }, { { 0, 1 } }, { { 0, 1 } } }", true, "", false},
        {"{ { {}, { 'linear' } } }", false, "TestFem: Error filling neural network configuration in "
                                            "loadNeuralNetworkData().", false},
        {"{ { { 2, 1 }, { 'linear' } }, { { { 1 } } } }", false,
         "TestFem: Error filling Neural Network weights in loadNeuralNetworkData().", false},
        {"{ { { 1, 1 }, { 'linear' } }, { { 5 } } }", false,
         "TestFem: Error filling Neural Network weights in loadNeuralNetworkData().", false},
        {"{ { { 1, 1 }, { 'linear' } }, { { { 1 } } }, { { 0 } } }", false,
         "TestFem: Error filling Neural Network bias in loadNeuralNetworkData().", false},
        {"{ { { 1, 1 }, { 'linear' } }, { { { 1 } } }, { { { 0 } } }, { { 1, 1 } } }", false,
         "TestFem: Error filling Neural Network Input settings in loadNeuralNetworkData().", false},
        {"{ { { 1, 1 }, { 'linear' } }, { { { 1 } } }, { { { 0 } } }, { { 0, 1 } }, { 7 } }", false,
         "TestFem: Error filling Neural Network output settings in loadNeuralNetworkData().", false},
    };
    for (const auto& c : cases) {
        OvpFemNeuralNetwork net(physicsLogger());
        _log.messages.clear();
        EXPECT_EQ(read(c.definition, net), c.loads) << c.definition;
        // value(0) of an empty list is an empty string, so the cases that load must also be
        // silent.
        EXPECT_EQ(logged().value(0).toStdString(), c.error) << c.definition;
        arma::Col<double> x{0.5};
        arma::Col<double> y(1);
        if (c.loads) {
            EXPECT_EQ(net.predict(x, y), c.predicts) << c.definition;
        }
    }
    OvpFemNeuralNetwork untouched(physicsLogger());
    // An entry that is not a table counts as no network given, not as an error.
    EXPECT_TRUE(read("3", untouched));
    // The null pointer ends the list. A name that is not found yields its position, here 2, and
    // the comparison is case-sensitive.
    const char* const options[] = {"a", "b", nullptr};
    EXPECT_EQ(OvpFemNeuralNetwork::stringOptionIndex("b", options), 1);
    EXPECT_EQ(OvpFemNeuralNetwork::stringOptionIndex("B", options), 2);
}

}  // namespace
