#pragma once
// One phase's flow between the two sides of a pair, q = km D from side a
// to side b, D the driving difference (a's phase pressure less b's), km
// the kr of the upstream side, blended smoothly near the tie (a sharp
// switch leaves Newton cycling about it). The flow is none at the tie and
// grows with D on both sides of it for any kr ratio.
//
// Leaving (the crack's exchange): where the flow leaves the side of the
// larger kr, km rises from the smaller kr to it over the first W of D;
// leaving the side of the smaller kr it is that kr alone, so a side
// without the phase never gives any away. dq / dD >= the smaller kr.
//
// AboutTheTie (the bulk's): a smoothstep of km over 2 w about the tie, w =
// W small / big, so the band closes on a side without the phase. Centred
// on the tie, the flow would fall with D below it for ratios above 5.83;
// past a ratio of 5 the band's share below the tie shrinks as
// sqrt(small / (big - small)), which keeps dq / dD >= 0.

#include <algorithm>
#include <cmath>

struct EfemUpstreamFlow {
    enum class Band { Leaving, AboutTheTie };

    // The smoothstep y^2 (3 - 2 y) of y in [0, 1] and its slope.
    static double smoothstep(double y, double& slope)
    {
        slope = 6.0 * y * (1.0 - y);
        return y * y * (3.0 - 2.0 * y);
    }

    // q and its slopes in D and in each side's kr.
    double q = 0.0, dD = 0.0, dka = 0.0, dkb = 0.0;

    EfemUpstreamFlow(double ka, double kb, double D, double W, Band band = Band::Leaving)
    {
        const bool aBig = ka >= kb;
        const double big = aBig ? ka : kb, small = aBig ? kb : ka;
        // The difference as the flow leaves the larger kr's side.
        const double leaving = aBig ? D : -D;
        // S: the larger kr's share of km, with its slopes in leaving and
        // in each kr.
        double S = 0.0, dS = 0.0, dSbig = 0.0, dSsmall = 0.0;
        if (band == Band::Leaving) {
            S = leaving > 0.0 ? 1.0 : 0.0;
            if (W > 0.0 && leaving > 0.0 && leaving < W) {
                S = smoothstep(leaving / W, dS);
                dS /= W;
            }
        } else {
            S = leaving >= 0.0 ? 1.0 : 0.0;
            const double rho = big > 0.0 ? small / big : 0.0, w = W * rho;
            if (w > 0.0) {
                // The band's share below the tie and its slope in rho.
                double t = 0.5, dt = 0.0;
                if (rho < 0.2) {
                    t = std::sqrt(rho / (1.0 - rho));
                    dt = 0.5 / (t * (1.0 - rho) * (1.0 - rho));
                }
                double Sy = 0.0;
                S = smoothstep(std::clamp(t + 0.5 * leaving / w, 0.0, 1.0), Sy);
                dS = 0.5 * Sy / w;
                dSsmall = Sy * (dt / big - 0.5 * leaving / (w * small));
                dSbig = Sy * (0.5 * leaving / (w * big) - dt * rho / big);
            }
        }
        const double km = small + S * (big - small);
        q = km * D;
        dD = km + dS * (big - small) * leaving;
        (aBig ? dka : dkb) = (S + (big - small) * dSbig) * D;
        (aBig ? dkb : dka) = (1.0 - S + (big - small) * dSsmall) * D;
    }
};
