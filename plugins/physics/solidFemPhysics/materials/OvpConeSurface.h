#pragma once
// The Drucker-Prager cone q + tan(a) I1 / 3 - c, q = sqrt(3 J2), in the
// derivatives and the strength ratio that "druckerPrager" and "ladeKim"
// share. J2 is floored there: q and its derivatives stay finite on the
// hydrostatic axis. Included by material sources only.

#include "materials/OvpMechanicalUtils.h"

#include <armadillo>

#include <algorithm>
#include <cmath>

namespace OvpConeSurface {

inline const double kJ2Floor = 1e-8;

inline double floorJ2(const arma::vec& s, unsigned int mask, double floor = kJ2Floor)
{
    return std::max(OvpMechanicalUtils::secondDeviatoricInvariant(s, mask), floor);
}

// tan(a) / 3 dI1/dsigma + dq/dsigma; zz 0 under plane stress.
inline void gradient(const arma::vec& s, unsigned int mask, bool ps, double tanA, arma::vec& out)
{
    arma::vec u(s.n_elem, arma::fill::zeros), g(s.n_elem, arma::fill::zeros);
    OvpMechanicalUtils::firstInvariantGradient(s, mask, u);
    OvpMechanicalUtils::secondDeviatoricInvariantGradient(s, mask, g);
    out = tanA / 3.0 * u + 0.5 * std::sqrt(3.0 / floorJ2(s, mask)) * g;
    if (ps)
        out(2) = 0.0;
}

// d2q/dsigma2, that of the cone and of its potential alike; under plane
// stress zz out of the flow.
inline void hessian(const arma::vec& s, unsigned int mask, bool ps, arma::mat& out, double floor = kJ2Floor)
{
    const arma::uword n = s.n_elem;
    const double J2 = floorJ2(s, mask, floor);
    arma::vec g(n, arma::fill::zeros);
    OvpMechanicalUtils::secondDeviatoricInvariantGradient(s, mask, g);
    out.zeros(n, n);
    OvpMechanicalUtils::secondDeviatoricInvariantHessian(s, mask, out);
    out *= 0.5 * std::sqrt(3.0 / J2);
    // The outer product term by term: g g^T would be a heap block.
    const double c = 0.25 * std::sqrt(3.0 / (J2 * J2 * J2));
    for (arma::uword j = 0; j < n; ++j)
        for (arma::uword i = 0; i < n; ++i)
            out.at(i, j) -= c * (g[i] * g[j]);
    if (ps)
        OvpMechanicalUtils::planeStressHessian(out);
}

// q / (c - tan(phi) I1 / 3); 1 when the denominator is exactly 0.
inline double strengthRatio(const arma::vec& s, unsigned int mask, double tanPhi, double c)
{
    const double d = c - tanPhi * OvpMechanicalUtils::firstInvariant(s, mask) / 3.0;
    return d == 0.0 ? 1.0 : std::sqrt(3.0 * floorJ2(s, mask)) / d;
}

}  // namespace OvpConeSurface
