#pragma once
// What one plastic substep of a multi-surface return starts from and ends
// with; included by the sources of the returns only.

#include "materials/OvpMaterialElastoplasticMultiSurface.h"
#include "materials/OvpMechanicalUtils.h"

#include <armadillo>

#include <stdexcept>

// A zeroed column of up to 16 entries over storage of its own (the
// library's own small columns are heap-free too, but pay for their set-up).
struct SmallColumn {
    explicit SmallColumn(arma::uword n) : v(storage, checked(n), false, true) { v.zeros(); }
    SmallColumn(const SmallColumn&) = delete;
    SmallColumn& operator=(const SmallColumn&) = delete;
    static arma::uword checked(arma::uword n)
    {
        if (n > 16)
            throw std::length_error("small column of more than 16 entries");
        return n;
    }
    double storage[16];
    arma::vec v;
};

struct OvpMaterialElastoplasticMultiSurface::PlasticSubstep {
    // The matrices over storage of their own (De and C n x n, Dalg
    // (n + 1)-square, n <= 6): a return without heap blocks.
    PlasticSubstep(arma::uword n) : de(n), c(n), dalg(n + 1) {}
    PlasticSubstep(const PlasticSubstep&) = delete;
    PlasticSubstep& operator=(const PlasticSubstep&) = delete;
    OvpMechanicalUtils::SmallMatrix de, c, dalg;
    arma::mat &De = de.m, &C = c.m;
    // The trial stress: start + De deps, where start is the substep's
    // initial stress with the residual stress it adds and deps its share
    // of the strain increment.
    arma::vec trial, start, deps;
    arma::vec f;      // the yield values at the trial and kappaS
    double kappaS = 0.0;
    double done = 0.0;  // the fraction of the increment taken before
    double FTol = 0.0, STol = 0.0, HTol = 0.0;
    // Results of a converged substep: the multipliers of every surface, and
    // d(sigma, kappa)/d(C trial, -kappaS), which chains the tangent.
    arma::vec sigma, lambda;
    double kappa = 0.0;
    arma::mat& Dalg = dalg.m;
    int k = 0;  // Newton passes, for the next substep's size
    double iterations = 0.0, searches = 0.0;
};
