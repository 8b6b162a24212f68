#pragma once
// Small builders shared by the geometry tests.

#include "geometry/OvIntegrationRule.h"

#include <armadillo>

#include <initializer_list>
#include <memory>
#include <vector>

using Rule = std::unique_ptr<OvIntegrationRule>;

// A matrix whose columns are the given points.
inline arma::mat cols(std::initializer_list<std::initializer_list<double>> points)
{
    arma::mat X;
    arma::uword j = 0;
    for (const auto& p : points) {
        if (j == 0)
            X.set_size(p.size(), points.size());
        arma::uword i = 0;
        for (double v : p)
            X(i++, j) = v;
        ++j;
    }
    return X;
}

inline arma::vec pt(std::initializer_list<double> v) { return arma::vec(std::vector<double>(v)); }
