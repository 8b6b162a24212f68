#pragma once
// A small feed-forward network a physics reads from its table: inputs
// normalised to [-1, 1] by per-input bounds, layers of weights, biases and
// activations ("linear", "tanh", "logsig"), outputs mapped back by
// per-output bounds.

#include <armadillo>

#include <QList>
#include <QString>
#include <QStringList>

class LuaTable;
class OvLogCategory;

class OvpFemNeuralNetwork
{
public:
    explicit OvpFemNeuralNetwork(const OvLogCategory& logger);
    OvpFemNeuralNetwork(const OvpFemNeuralNetwork&) = default;
    virtual ~OvpFemNeuralNetwork();

    // Each false for a part that does not fit the architecture (or is not
    // made of tables where rows are expected).
    bool loadNetArchitecture(LuaTable& part);
    bool loadNetWeights(LuaTable& part);
    bool loadNetBias(LuaTable& part);
    bool loadNetInputSettings(LuaTable& part);
    bool loadNetOutputSettings(LuaTable& part);

    // xn and y are sized by the caller.
    bool normalization(arma::Col<double>& x, arma::Col<double>& xn);
    bool inverseNormalization(arma::Col<double>& y, arma::Col<double>& yn);
    // False for sizes that do not fit, an unknown activation, or a network
    // missing a layer's parts or its settings.
    bool predict(arma::Col<double>& x, arma::Col<double>& y);

    static arma::Col<double> tanh(arma::Col<double>& v);
    static arma::Col<double> logsig(arma::Col<double>& v);

    arma::Mat<double>* readNetWeight(int i) { return &_weights[i]; }
    // The input and output counts of the loaded architecture; 0 before one is loaded.
    int numInputs() const { return _architecture.n_elem ? int(_architecture(0)) : 0; }
    int numOutputs() const { return _architecture.n_elem ? int(_architecture(_architecture.n_elem - 1)) : 0; }
    // The index of the option equal to s (exact); the option count when none is.
    static int stringOptionIndex(const QString& s, const char* const* options);

private:
    static const char* const* activationFcnOptions();
    bool loadSettings(LuaTable& part, int rows, arma::Mat<double>& settings, bool input);
    int layerSize(int k) const { return int(_architecture[k]); }

    arma::Col<double> _architecture;
    arma::Mat<double> _inputSettings;
    arma::Mat<double> _outputSettings;
    QStringList _activations;
    QList<arma::Col<double>> _bias;
    QList<arma::Mat<double>> _weights;
    const OvLogCategory* _logger;
};
