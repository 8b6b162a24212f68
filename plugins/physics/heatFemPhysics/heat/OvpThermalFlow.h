#pragma once
// The geometry wrappers of the heat physics: plane or 3D (factor 1) and
// axisymmetric (2 pi r, r the first coordinate interpolated by the
// temperature shape, over as many nodes as it has values).

#include <armadillo>

#include <cmath>

class OvElement;
class OvLogCategory;
class OvSimulationData;
class QString;

template <class T>
class OvpThermalFlow : public T
{
public:
    OvpThermalFlow(const char* typeName, OvSimulationData* simulation, const QString& id, const QString& description,
                   const OvLogCategory& logger)
        : T(typeName, simulation, id, description, logger)
    {
    }
    double axisymmetricFactor(const OvElement*, const arma::mat&, const arma::vec&) const override { return 1.0; }
};

template <class T>
class OvpThermalAxFlow : public T
{
public:
    OvpThermalAxFlow(const char* typeName, OvSimulationData* simulation, const QString& id,
                     const QString& description, const OvLogCategory& logger)
        : T(typeName, simulation, id, description, logger)
    {
    }
    bool isAxisymmetric() const override { return true; }
    // A non-isoparametric element has fewer shape values than nodes; its
    // vertices come first.
    double axisymmetricFactor(const OvElement*, const arma::mat& X, const arma::vec& N) const override
    {
        double r = 0.0;
        for (arma::uword i = 0; i < N.n_elem && i < X.n_rows; ++i)
            r += X(i, 0) * N(i);
        return 2.0 * M_PI * r;
    }
};
