#include "OvpComplementarity.h"

OvpComplementarity OvpComplementarity::evaluate(double multiplier, double yield,
                                                double scale, double smoothing)
{
    const double cl = scale * multiplier;
    OvpComplementarity r;
    r.value = valueOf(multiplier, yield, scale, smoothing);
    // Written through phi itself, root = c lambda - f - 2 phi, as the returns
    // use them; the denominator is -root, never zero while mu > 0.
    const double den = 2.0 * r.value - cl + yield;
    r.dYield = (cl - r.value) / den;
    r.dMultiplier = scale * (yield + r.value) / den;
    return r;
}
