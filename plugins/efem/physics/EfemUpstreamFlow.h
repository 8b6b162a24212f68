#pragma once
// One phase's flow between the two sides of a pair, q = km D from side a
// to side b, D the driving difference (a's phase pressure less b's), km
// the kr of the upstream side. Where the flow leaves the side of the
// larger kr, km rises smoothly from the smaller kr to it over the first W
// of D (a sharp switch leaves Newton cycling about the tie); leaving the
// side of the smaller kr it is that kr alone, so a side without the phase
// never gives any away. The flow is none at the tie and grows with D on
// both sides of it for any kr ratio: dq / dD >= the smaller kr.

#include <algorithm>

struct EfemUpstreamFlow {
    // q and its slopes in D and in each side's kr.
    double q = 0.0, dD = 0.0, dka = 0.0, dkb = 0.0;

    EfemUpstreamFlow(double ka, double kb, double D, double W)
    {
        const bool aBig = ka >= kb;
        const double big = aBig ? ka : kb, small = aBig ? kb : ka;
        // The difference as the flow leaves the larger kr's side.
        const double leaving = aBig ? D : -D;
        double S = leaving > 0.0 ? 1.0 : 0.0, dS = 0.0;
        if (W > 0.0 && leaving > 0.0 && leaving < W) {
            const double y = leaving / W;
            S = y * y * (3.0 - 2.0 * y);
            dS = 6.0 * y * (1.0 - y) / W;
        }
        const double km = small + S * (big - small);
        q = km * D;
        dD = km + dS * (big - small) * leaving;
        (aBig ? dka : dkb) = S * D;
        (aBig ? dkb : dka) = (1.0 - S) * D;
    }
};
