#pragma once
// The golden-section step length that the multi-surface return and the
// cracking-crushing plastic damage return take on their merit functions.
// Included by material sources only.

#include <cmath>

namespace OvpGoldenSection {

inline const double kSufficientDecrease = 1e-4;
inline const double kInterval = 1e-6;

// The step on a merit psi(t) along a Newton direction whose slope at 0 is
// -2 psi(0): 1 when the full step decreases psi enough, else the centre of
// the minimiser's bracket once it is kInterval wide.
template <class Psi>
double step(Psi psi)
{
    const double psi0 = psi(0.0), slope = -2.0 * psi0;
    if (psi(1.0) <= psi0 + kSufficientDecrease * slope)
        return 1.0;
    const double G = (std::sqrt(5.0) - 1.0) / 2.0;
    double a = 0.0, b = 1.0, x2 = G, x1 = 1.0 - G;
    double f2 = psi(x2), f1 = psi(x1);
    while (b - a > kInterval) {
        if (f1 < f2) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = a + (1.0 - G) * (b - a);
            f1 = psi(x1);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + G * (b - a);
            f2 = psi(x2);
        }
    }
    return 0.5 * (a + b);
}

}  // namespace OvpGoldenSection
