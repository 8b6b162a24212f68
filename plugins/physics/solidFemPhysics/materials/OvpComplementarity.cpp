#include "OvpComplementarity.h"

#include <cmath>

OvpComplementarity OvpComplementarity::evaluate(double multiplier, double yield,
                                                double scale, double smoothing)
{
    const double cl = scale * multiplier;
    const double root = std::sqrt((cl + yield) * (cl + yield) + 4.0 * smoothing * smoothing);
    OvpComplementarity r;
    r.value = 0.5 * (cl - yield - root);
    // Written through phi itself, root = c lambda - f - 2 phi, as the returns
    // use them; the denominator is -root, never zero while mu > 0.
    const double den = 2.0 * r.value - cl + yield;
    r.dYield = (cl - r.value) / den;
    r.dMultiplier = scale * (yield + r.value) / den;
    return r;
}
