#ifndef OVP_COMPLEMENTARITY_H
#define OVP_COMPLEMENTARITY_H

#include <cmath>

// Smoothed complementarity of a plastic multiplier and its yield value:
// phi(lambda, f) = (c lambda - f - sqrt((c lambda + f)^2 + 4 mu^2)) / 2.
// phi = 0 stands for lambda >= 0, f <= 0, lambda f = 0, so a return can keep
// every surface in its system instead of guessing an active set.
struct OvpComplementarity {
    double value = 0.0;        // phi
    double dYield = 0.0;       // dphi/df
    double dMultiplier = 0.0;  // dphi/dlambda

    static constexpr double defaultScale = 10.0;
    static constexpr double defaultSmoothing = 1e-8;

    static OvpComplementarity evaluate(double multiplier, double yield,
                                       double scale = defaultScale,
                                       double smoothing = defaultSmoothing);
    // phi alone, as evaluate computes it: a residual asks for nothing more.
    static double valueOf(double multiplier, double yield, double scale = defaultScale,
                          double smoothing = defaultSmoothing)
    {
        const double cl = scale * multiplier;
        return 0.5 * (cl - yield - std::sqrt((cl + yield) * (cl + yield) + 4.0 * smoothing * smoothing));
    }
};

#endif
