/*
 * Evaluates a small feed-forward network whose layer sizes, weights, biases and scaling bounds are
 * read from Lua tables. The architecture has to be loaded first, because the other loaders check
 * the shape of their tables against its layer sizes. Prediction then scales the inputs, passes
 * them through the layers one after another and scales the last result back. Misfits are reported
 * by a false return without a message; what gets logged is a warning for inputs outside their
 * bounds.
 */
#include "physics/OvpFemNeuralNetwork.h"

#include "log/OvLogCategory.h"

#include "luakit/LuaTable.h"

#include <cmath>

namespace {

bool isTable(const QVariant& v) { return v.userType() == qMetaTypeId<LuaTable>(); }

}  // namespace

OvpFemNeuralNetwork::OvpFemNeuralNetwork(const OvLogCategory& logger) : _logger(&logger) {}

OvpFemNeuralNetwork::~OvpFemNeuralNetwork() = default;

// The order is tied to the switch in predict: index 0, 1 and 2 select linear, tanh and logsig. The
// closing null ends the search in stringOptionIndex.
const char* const* OvpFemNeuralNetwork::activationFcnOptions()
{
    static const char* const options[] = {"linear", "tanh", "logsig", nullptr};
    return options;
}

// Walks up to the null entry, so an unknown name leaves i at the count: "relu" gives 3 with the
// activation names, which predict sends to its default case.
int OvpFemNeuralNetwork::stringOptionIndex(const QString& s, const char* const* options)
{
    int i = 0;
    for (; options[i]; ++i)
        if (s == QLatin1String(options[i]))
            return i;
    return i;
}

// Entry 1 holds the layer sizes with the input layer included, entry 2 the activation names, one
// for each layer after the input. Sizes {3, 5, 1} therefore go with two names. An entry that is
// not a table is passed over, an empty one fails.
bool OvpFemNeuralNetwork::loadNetArchitecture(LuaTable& part)
{
    LuaStackBalancer balancer(part.env());
    const QVariant sizes = part.getIndex(1);
    if (isTable(sizes)) {
        const QList<double> s = sizes.value<LuaTable>().toDoubleList();
        if (s.isEmpty())
            return false;
        _architecture.set_size(s.size());
        for (int i = 0; i < s.size(); ++i)
            _architecture[i] = s[i];
    }
    const QVariant names = part.getIndex(2);
    if (isTable(names)) {
        const QStringList a = names.value<LuaTable>().toStringList();
        if (a.isEmpty())
            return false;
        _activations << a;
    }
    return true;
}

// L layer sizes need L - 1 weight tables. Rows belong to the receiving layer and columns to the
// sending one, as the product in predict requires: sizes {3, 5, 1} give a 5 by 3 and then a 1 by 5
// matrix.
bool OvpFemNeuralNetwork::loadNetWeights(LuaTable& part)
{
    LuaStackBalancer balancer(part.env());
    const int L = int(_architecture.n_elem);
    if (L < 1 || part.size() != L - 1)
        return false;
    for (int k = 1; k < L; ++k) {
        arma::Mat<double> W(layerSize(k), layerSize(k - 1), arma::fill::zeros);
        const QVariant layer = part.getIndex(k);
        // A layer or row that is not a table would leave its weights unset.
        if (!isTable(layer))
            return false;
        LuaTable rows = layer.value<LuaTable>();
        if (rows.size() != layerSize(k))
            return false;
        for (int i = 1; i <= layerSize(k); ++i) {
            const QVariant row = rows.getIndex(i);
            if (!isTable(row))
                return false;
            const QList<double> r = row.value<LuaTable>().toDoubleList();
            if (r.size() != layerSize(k - 1))
                return false;
            for (int j = 0; j < r.size(); ++j)
                W(i - 1, j) = r[j];
        }
        _weights << W;
    }
    return true;
}

// Each bias sits in a table of its own, like a matrix with one column: a layer of two reads
// {{0.1}, {0.2}}, and a plain list of numbers is refused.
bool OvpFemNeuralNetwork::loadNetBias(LuaTable& part)
{
    LuaStackBalancer balancer(part.env());
    const int L = int(_architecture.n_elem);
    if (L < 1 || part.size() != L - 1)
        return false;
    for (int k = 1; k < L; ++k) {
        arma::Col<double> b(layerSize(k), arma::fill::zeros);
        const QVariant layer = part.getIndex(k);
        if (!isTable(layer))
            return false;
        LuaTable entries = layer.value<LuaTable>();
        if (entries.size() != layerSize(k))
            return false;
        for (int j = 1; j <= layerSize(k); ++j) {
            const QVariant c = entries.getIndex(j);
            if (!isTable(c))
                return false;
            b[j - 1] = c.value<LuaTable>().getIndex(1).toDouble();
        }
        _bias << b;
    }
    return true;
}

// Each row holds the lower and the upper bound of one input or output. Equal bounds are allowed
// for an output: inverseNormalization then returns that bound whatever the network gives.
bool OvpFemNeuralNetwork::loadSettings(LuaTable& part, int rows, arma::Mat<double>& settings, bool input)
{
    LuaStackBalancer balancer(part.env());
    if (part.size() != rows)
        return false;
    settings.resize(rows, 2);
    for (int i = 1; i <= rows; ++i) {
        const QVariant row = part.getIndex(i);
        if (!isTable(row))
            return false;
        LuaTable r = row.value<LuaTable>();
        settings(i - 1, 0) = r.getIndex(1).toDouble();
        settings(i - 1, 1) = r.getIndex(2).toDouble();
        // A zero input range would divide by zero.
        if (input && settings(i - 1, 0) == settings(i - 1, 1))
            return false;
    }
    return true;
}

bool OvpFemNeuralNetwork::loadNetInputSettings(LuaTable& part)
{
    if (_architecture.n_elem < 1)
        return false;
    return loadSettings(part, layerSize(0), _inputSettings, true);
}

bool OvpFemNeuralNetwork::loadNetOutputSettings(LuaTable& part)
{
    if (_architecture.n_elem < 1)
        return false;
    return loadSettings(part, layerSize(int(_architecture.n_elem) - 1), _outputSettings, false);
}

// Maps [lo, hi] linearly to [-1, 1]: with bounds 10 and 30, x = 25 gives 2 * 15 / 20 - 1 = 0.5.
// The input settings must be loaded, as only the length of x is tested here.
bool OvpFemNeuralNetwork::normalization(arma::Col<double>& x, arma::Col<double>& xn)
{
    if (_architecture.n_elem < 1 || layerSize(0) != int(x.n_elem))
        return false;
    for (arma::uword i = 0; i < x.n_elem; ++i) {
        const double lo = _inputSettings(i, 0);
        const double hi = _inputSettings(i, 1);
        xn[i] = 2.0 * (x[i] - lo) / (hi - lo) - 1.0;
        // The margin of 0.001 keeps rounding at the bounds from raising a warning. The value is
        // not clamped, so the network goes on with it.
        if (std::fabs(xn[i]) > 1.001)
            _logger->log(WarningLevel, QStringLiteral("Normalization of x = %1 is out of the limits [-1, 1] (xn = %2)")
                                           .arg(x[i])
                                           .arg(xn[i]));
    }
    return true;
}

// Undoes the scaling with the output bounds: for 10 and 30, yn = 0.5 gives 1.5 * 20 * 0.5 + 10 =
// 25.
bool OvpFemNeuralNetwork::inverseNormalization(arma::Col<double>& y, arma::Col<double>& yn)
{
    if (_architecture.n_elem < 1 || layerSize(int(_architecture.n_elem) - 1) != int(yn.n_elem))
        return false;
    for (arma::uword i = 0; i < yn.n_elem; ++i) {
        const double lo = _outputSettings(i, 0);
        const double hi = _outputSettings(i, 1);
        y[i] = (yn[i] + 1.0) * (hi - lo) * 0.5 + lo;
    }
    return true;
}

// Equal to the hyperbolic tangent. For a large negative entry the exponential overflows to
// infinity, the quotient becomes 0 and the result is the correct limit -1.
arma::Col<double> OvpFemNeuralNetwork::tanh(arma::Col<double>& v)
{
    return 2.0 / (1.0 + arma::exp(-2.0 * v)) - 1.0;
}

arma::Col<double> OvpFemNeuralNetwork::logsig(arma::Col<double>& v) { return 1.0 / (1.0 + arma::exp(-v)); }

bool OvpFemNeuralNetwork::predict(arma::Col<double>& x, arma::Col<double>& y)
{
    const int L = int(_architecture.n_elem);
    if (L < 1 || layerSize(0) != int(x.n_elem) || layerSize(L - 1) != int(y.n_elem))
        return false;
    // Every layer needs its parts, and both ends their bounds.
    if (_activations.size() < L - 1 || _weights.size() < L - 1 || _bias.size() < L - 1
        || int(_inputSettings.n_rows) != layerSize(0) || int(_outputSettings.n_rows) != layerSize(L - 1))
        return false;
    arma::Col<double> s(x.n_elem);
    if (!normalization(x, s))
        return false;
    for (int k = 1; k < L; ++k) {
        // Layer 0 is the input and has no parts, so layer k finds its weights, bias and activation
        // at index k - 1.
        arma::Col<double> z = _weights[k - 1] * s + _bias[k - 1];
        switch (stringOptionIndex(_activations[k - 1], activationFcnOptions())) {
        case 0: s = z; break;
        case 1: s = tanh(z); break;
        case 2: s = logsig(z); break;
        default: return false;
        }
    }
    return inverseNormalization(y, s);
}
