#pragma once
// The invariants and Lode-angle section of the general yield surface with
// the derivatives of its root S in J2 and J3; the cap models reuse them with
// S replaced by their cap root. Included by material sources only.

#include "materials/OvpMaterialGeneralYieldSurface.h"
#include "materials/OvpMechanicalUtils.h"

#include <armadillo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace OvpGeneralYieldSection {

namespace U = OvpMechanicalUtils;
using Shape = OvpMaterialGeneralYieldSurface::ShapeFactors;

inline const double kJ2Floor = 1e-6;
inline const double kLodeLimit = 0.9999999999;
inline const double kPiOver6 = 0.5235987755982988;
inline const double kLodeFactor = -1.5 * std::sqrt(3.0);

// Whether n doubles are the same bit for bit; six (the 3D state) compared
// inline, as the key of a kept value is at every surface operation.
inline bool sameBits(const double* a, const double* b, arma::uword n)
{
    return n == 6 ? std::memcmp(a, b, 6 * sizeof(double)) == 0 : std::memcmp(a, b, n * sizeof(double)) == 0;
}

// The derivatives of a root S = sqrt(J2 R^2 + q), q free of J2 and J3, in
// J2 and J3: c2 = dS/dJ2, c3 = dS/dJ3 and, when asked for, c22, c23, c33.
struct Slopes {
    double c2 = 0, c3 = 0, c22 = 0, c23 = 0, c33 = 0;
};

// The invariants, the section radius R and S = sqrt(J2 R^2 + A^2 M^2) with
// R's derivatives in J2 and J3. R is taken as a function of the Lode
// sine x = sin(3 theta) = -3 sqrt(3) J3 / (2 J2^1.5): the same values as
// through theta, without the 1 / cos(3 theta) that is infinite on the
// triaxial meridians, nor a division by J3, which is 0 in pure shear.
// R's derivatives are taken with the section: the surfaces ask for S's
// at every operation, the section is new only at a new stress.
struct Section {
    void evaluate(const arma::vec& s, unsigned int mask, double a, double c, const Shape& sh)
    {
        I1 = U::firstInvariant(s, mask);
        // The invariants of the deviator itself: those of the stress lose
        // J3 to cancellation near the hydrostatic axis. On the stack.
        const arma::uword n = s.n_elem;
        if (n > 16)
            throw std::length_error("stress of more than 16 components");
        double g1Store[16] = {}, devStore[16];
        arma::vec g1(g1Store, n, false, true), dev(devStore, n, false, true);
        U::firstInvariantGradient(s, mask, g1);
        const double p = I1 / 3.0;
        for (arma::uword i = 0; i < n; ++i)
            dev[i] = s[i] - g1[i] * p;
        J2 = std::max(U::secondDeviatoricInvariant(dev, mask), kJ2Floor);
        J3 = U::thirdDeviatoricInvariant(dev, mask);
        const double h = std::sqrt(J2);
        x = std::clamp(kLodeFactor * J3 / (J2 * h), -1.0, 1.0);
        const double sa = std::sin(a);
        M = 6.0 * sa / ((3.0 - sa) * std::sqrt(3.0));
        k = 6.0 * c * std::cos(a) / ((3.0 - sa) * std::sqrt(3.0));
        const double v = (2.0 - sh.gamma) * kPiOver6;
        // |beta x| kept below 1: acos stays differentiable.
        bx = std::clamp(sh.beta * x, -kLodeLimit, kLodeLimit);
        const double B = std::acos(bx);
        const double cv = std::cos(v - B / 3.0), sv = std::sin(v - B / 3.0);
        R = sh.alpha * cv;
        S = std::sqrt(J2 * R * R + sh.A * sh.A * M * M);
        const double W = 1.0 - bx * bx;
        const double Rx = -sh.alpha * sh.beta / 3.0 * sv / std::sqrt(W);
        const double x2 = -1.5 * x / J2;
        const double x3 = kLodeFactor / (J2 * std::sqrt(J2));
        RJ2 = Rx * x2;
        RJ3 = Rx * x3;
        const double Rxx = -sh.alpha * sh.beta * sh.beta / 3.0 * (cv / (3.0 * W) + bx * sv / (W * std::sqrt(W)));
        const double x22 = 3.75 * x / (J2 * J2), x23 = -1.5 * x3 / J2;
        RJ2J2 = Rxx * x2 * x2 + Rx * x22;
        RJ3J3 = Rxx * x3 * x3;
        RJ2J3 = Rxx * x2 * x3 + Rx * x23;
    }
    // The first derivatives of the root S (the section's own or another).
    Slopes first(double S) const
    {
        Slopes d;
        d.c2 = R * R / (2.0 * S) + J2 * R / S * RJ2;
        d.c3 = J2 * R / S * RJ3;
        return d;
    }
    // And its exact second derivatives.
    Slopes second(double S) const
    {
        Slopes d = first(S);
        const double L = J2 * R * R / (S * S);
        d.c22 =
            R / S * (2.0 - L) * RJ2 - R * R / S * L / (4.0 * J2) + J2 / S * (1.0 - L) * RJ2 * RJ2 + J2 * R / S * RJ2J2;
        d.c23 = R / S * (1.0 - L / 2.0) * RJ3 + J2 / S * (1.0 - L) * RJ2 * RJ3 + J2 * R / S * RJ2J3;
        d.c33 = J2 / S * (1.0 - L) * RJ3 * RJ3 + J2 * R / S * RJ3J3;
        return d;
    }
    double value() const { return M * I1 / 3.0 - k + S; }

    // Set by evaluate(), left unset before: sections are kept and copied
    // by the dozen in a return.
    double I1, J2, J3, x, M, k, bx, R, S;
    double RJ2, RJ3, RJ2J2, RJ3J3, RJ2J3;
};

// The last two sections on this thread and what they were evaluated at, bit
// for bit: a return asks for them at one stress in every surface operation,
// at the friction angle for the surface and the dilation angle for the flow.
struct LastSection {
    arma::uword n = 0;
    unsigned int mask = 0;
    double s[6] = {}, key[6] = {};
    std::uint64_t angle = 0;  // key[0]'s bits
    Section value;
};
struct LastSections {
    LastSection entries[2];
    int next = 0;
    Section wide;  // past 6 components, not kept
};
// Out of line: inlined, the thread's address was looked up again at every
// access of the comparisons.
[[gnu::noinline]] inline LastSections& lastSections()
{
    thread_local LastSections last;
    return last;
}

// The section at s, valid until the next call on this thread: read what is
// needed from it before asking for another.
inline const Section& section(const arma::vec& s, unsigned int mask, double a, double c, const Shape& sh)
{
    const arma::uword n = s.n_elem;
    const double key[6] = {a, c, sh.alpha, sh.beta, sh.gamma, sh.A};
    LastSections& last = lastSections();
    if (n > 6) {
        last.wide.evaluate(s, mask, a, c, sh);
        return last.wide;
    }
    // The angle first, inline: the two entries differ in it most often, and
    // a library compare per entry cost more than the rest of the lookup.
    std::uint64_t angle;
    std::memcpy(&angle, &a, sizeof angle);
    for (const LastSection& l : last.entries)
        if (l.n == n && l.mask == mask && l.angle == angle &&
            sameBits(l.s, s.memptr(), n) && std::memcmp(l.key, key, sizeof(key)) == 0)
            return l.value;
    LastSection& l = last.entries[last.next];
    last.next = 1 - last.next;
    // Nothing kept until every value is in.
    l.n = 0;
    l.value.evaluate(s, mask, a, c, sh);
    l.mask = mask;
    std::copy(s.memptr(), s.memptr() + n, l.s);
    std::copy(key, key + 6, l.key);
    l.angle = angle;
    l.n = n;
    return l.value;
}

// The gradients of I1, J2 and J3 at the last stress on this thread (and the
// Hessians of J2 and J3 once asked for), bit for bit: the surfaces' gradients
// and Hessians combine them with their own factors at one stress.
struct InvariantDerivatives {
    arma::uword n = 0;
    unsigned int mask = 0;
    bool hessians = false;
    double s[6] = {}, g1[6] = {}, g2[6] = {}, g3[6] = {}, H3[36] = {};
    const double* H2 = nullptr;  // J2's, shared per mask
};

[[gnu::noinline]] inline InvariantDerivatives& lastDerivatives()
{
    thread_local InvariantDerivatives last;
    return last;
}

// Null past 6 components, which are not kept.
inline const InvariantDerivatives* derivatives(const arma::vec& s, unsigned int mask, bool hessians)
{
    const arma::uword n = s.n_elem;
    if (n > 6)
        return nullptr;
    InvariantDerivatives& d = lastDerivatives();
    if (!(d.n == n && d.mask == mask && sameBits(d.s, s.memptr(), n))) {
        // Nothing kept until every value is in, however this ends.
        d.n = 0;
        d.hessians = false;
        arma::vec g1(d.g1, n, false, true), g2(d.g2, n, false, true), g3(d.g3, n, false, true);
        g1.zeros();
        g2.zeros();
        g3.zeros();
        U::firstInvariantGradient(s, mask, g1);
        U::secondDeviatoricInvariantGradient(s, mask, g2);
        U::thirdDeviatoricInvariantGradient(s, mask, g3);
        std::copy(s.memptr(), s.memptr() + n, d.s);
        d.n = n;
        d.mask = mask;
    }
    if (hessians && !d.hessians) {
        d.H2 = U::secondDeviatoricInvariantHessian(mask);
        arma::mat H3(d.H3, n, n, false, true);
        H3.zeros();
        U::thirdDeviatoricInvariantHessian(s, mask, H3);
        d.hessians = true;
    }
    return &d;
}

// The gradient's and the Hessian's entries over n components, N when
// known (the 3D state's 6, unrolled).
template <arma::uword N>
void gradientEntries(const InvariantDerivatives& d, arma::uword n, double c1, double c2, double c3, double* o)
{
    if (N)
        n = N;
#pragma GCC unroll 6
    for (arma::uword i = 0; i < n; ++i)
        o[i] = c1 * d.g1[i] + c2 * d.g2[i] + c3 * d.g3[i];
}

template <arma::uword N>
void hessianEntries(const InvariantDerivatives& d, arma::uword n, const U::InvariantHessian& c, double* o)
{
    if (N)
        n = N;
    // The coefficients in locals: a store through the output could alias
    // them, which were read again per entry.
    const double *g1 = d.g1, *g2 = d.g2, *g3 = d.g3, *H2 = d.H2, *H3 = d.H3;
    const double c11 = c.c11, c12 = c.c12, c13 = c.c13, c22 = c.c22, c23 = c.c23, c33 = c.c33, c2 = c.c2,
                 c3 = c.c3;
    // Two entries of a column at a time, each lane the scalar expression.
    typedef double Pair __attribute__((vector_size(16), aligned(8)));
    auto pair = [](const double* p) { return *reinterpret_cast<const Pair*>(p); };
#pragma GCC unroll 6
    for (arma::uword j = 0; j < n; ++j) {
        const double u = c11 * g1[j] + c12 * g2[j] + c13 * g3[j];
        const double v = c12 * g1[j] + c22 * g2[j] + c23 * g3[j];
        const double w = c13 * g1[j] + c23 * g2[j] + c33 * g3[j];
        arma::uword i = j;
#pragma GCC unroll 3
        for (; i + 1 < n; i += 2) {
            const arma::uword k = j * n + i;
            const Pair e = pair(g1 + i) * u + pair(g2 + i) * v + pair(g3 + i) * w + (c2 * pair(H2 + k) + c3 * pair(H3 + k));
            o[k] = o[i * n + j] = e[0];
            o[k + 1] = o[(i + 1) * n + j] = e[1];
        }
        if (i < n) {
            const arma::uword k = j * n + i;
            o[k] = o[i * n + j] = g1[i] * u + g2[i] * v + g3[i] * w + (c2 * H2[k] + c3 * H3[k]);
        }
    }
}

// U::invariantGradient's c1 g1 + c2 g2 + c3 g3, term by term as it sums,
// from d = derivatives(s, mask, ...): an operation with several gradients at
// one stress looks them up once.
inline void invariantGradient(const InvariantDerivatives* d, const arma::vec& s, unsigned int mask, bool ps,
                              double c1, double c2, double c3, arma::vec& out)
{
    if (!d) {
        U::invariantGradient(s, mask, ps, c1, c2, c3, out);
        return;
    }
    const arma::uword n = s.n_elem;
    if (out.n_elem != n)
        out.set_size(n);
    if (n == 6)
        gradientEntries<6>(*d, n, c1, c2, c3, out.memptr());
    else
        gradientEntries<0>(*d, n, c1, c2, c3, out.memptr());
    if (ps)
        out(2) = 0.0;
}

// U::invariantHessian to rounding: each entry as g1_i u_j + g2_i v_j +
// g3_i w_j with (u, v, w)_j the coefficients times column j's gradients,
// formed once per column; the lower triangle is mirrored, so it stays
// symmetric to the bit.
// d from derivatives(s, mask, true).
inline void invariantHessian(const InvariantDerivatives* d, const arma::vec& s, unsigned int mask, bool ps,
                             const U::InvariantHessian& c, arma::mat& out)
{
    if (!d) {
        U::invariantHessian(s, mask, ps, c, out);
        return;
    }
    const arma::uword n = s.n_elem;
    if (out.n_rows != n || out.n_cols != n)
        out.set_size(n, n);
    if (n == 6)
        hessianEntries<6>(*d, n, c, out.memptr());
    else
        hessianEntries<0>(*d, n, c, out.memptr());
    if (ps)
        U::planeStressHessian(out);
}

inline void invariantGradient(const arma::vec& s, unsigned int mask, bool ps, double c1, double c2, double c3,
                              arma::vec& out)
{
    invariantGradient(derivatives(s, mask, false), s, mask, ps, c1, c2, c3, out);
}

inline void invariantHessian(const arma::vec& s, unsigned int mask, bool ps, const U::InvariantHessian& c,
                             arma::mat& out)
{
    invariantHessian(derivatives(s, mask, true), s, mask, ps, c, out);
}

}  // namespace OvpGeneralYieldSection
