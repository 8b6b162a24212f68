#include "physics/EfemFractureLaw.h"

#include <cmath>

namespace {

// The shear measure of a local traction: signed in 2D with direction
// (1, 1), the magnitude in 3D with its direction (e, f); (1, 0) when there
// is no shear.
struct Shear {
    double tau = 0.0;
    double e = 1.0;
    double f = 1.0;
    double sign = 1.0;
};

Shear shearOf(const arma::vec& t)
{
    Shear s;
    if (t.n_elem == 2) {
        s.tau = t(0);
        s.sign = s.tau < 0.0 ? -1.0 : 1.0;
        return s;
    }
    s.tau = std::hypot(t(0), t(1));
    if (s.tau > 0.0) {
        s.e = t(0) / s.tau;
        s.f = t(1) / s.tau;
    } else {
        s.f = 0.0;
    }
    return s;
}

// The corner of the Mohr-Coulomb line and the cut-off, on the side of tau.
double cornerShear(const EfemFractureProperties& p, const Shear& s)
{
    return (p.cohesion - std::tan(p.friction) * p.cutOff) * s.sign;
}

double shearStiffness(const EfemFractureProperties& p, int component) { return component == 0 ? p.ks : p.kt; }

// The hyperbolic closure t = t0 + A^2 Kn (w - w0) / ((Gap + w)(Gap + w0))
// stiffens without bound as w nears -Gap and turns tensile past it: a
// Newton iterate pressed through the whole gap would be pulled on through.
// Within a thousandth of the gap of full closure it goes on along its
// tangent, so the traction keeps pressing back. closureChange is the
// factor of A^2 Kn, closureSlope its slope in w.
double closureLimit(const EfemFractureProperties& p) { return -p.gap * (1.0 - 1e-3); }

double closureChange(const EfemFractureProperties& p, double w, double w0)
{
    if (!(p.gap > 0.0))
        return (w - w0) / ((p.gap + w) * (p.gap + w0));
    const double limit = closureLimit(p), room = p.gap + limit;
    const double a = std::max(w, limit), b = std::max(w0, limit);
    return (a - b) / ((p.gap + a) * (p.gap + b)) + ((w - a) - (w0 - b)) / (room * room);
}

double closureSlope(const EfemFractureProperties& p, double w)
{
    const double room = p.gap + (p.gap > 0.0 ? std::max(w, closureLimit(p)) : w);
    return 1.0 / (room * room);
}

// The closure tangent while the gap closes, the contact tangent of a closed
// compressed point, else zero.
void closureTangent(const EfemFractureProperties& p, bool open, const arma::vec& w, const arma::vec& t,
                    arma::mat& Dl)
{
    const arma::uword n = w.n_elem - 1;
    Dl.zeros();
    if (open)
        return;
    double A = 0.0;
    const bool closing = EfemFractureLaw::aperture(p, t(n), A) && w(n) < A - p.gap;
    if (!closing && !(t(n) <= 0.0 && w(n) <= 0.0))
        return;
    for (arma::uword s = 0; s < n; ++s)
        Dl(s, s) = shearStiffness(p, int(s));
    Dl(n, n) = closing ? A * A * p.kn * closureSlope(p, w(n)) : p.kn;
}

// The closure (secant) or contact update of t from the converged state;
// false, t unchanged, where neither applies.
bool closureUpdate(const EfemFractureProperties& p, bool open, const arma::vec& t0, const arma::mat& Dl,
                   const arma::vec& w, const arma::vec& w0, arma::vec& t)
{
    if (open)
        return false;
    const arma::uword n = w.n_elem - 1;
    double A = 0.0;
    if (EfemFractureLaw::aperture(p, t0(n), A) && w(n) < A - p.gap) {
        for (arma::uword s = 0; s < n; ++s)
            t(s) = t0(s) + shearStiffness(p, int(s)) * (w(s) - w0(s));
        t(n) = t0(n) + A * A * p.kn * closureChange(p, w(n), w0(n));
        return true;
    }
    if (t0(n) <= 0.0 && w(n) <= 0.0) {
        t = t0 + Dl * (w - w0);
        return true;
    }
    return false;
}

bool validDimension(const arma::vec& w) { return w.n_elem == 2 || w.n_elem == 3; }

}  // namespace

bool EfemFractureLaw::aperture(const EfemFractureProperties& p, double sigma, double& A)
{
    const double radicand = p.gap * p.gap - 4.0 * p.gap * sigma / p.kn;
    if (!(radicand >= 0.0))
        return false;
    A = std::max(p.gap, 0.5 * (p.gap + std::sqrt(radicand)));
    return true;
}

EfemFractureLaw::Region EfemFractureLaw::region(const EfemFractureProperties& p, const arma::vec& t)
{
    const arma::uword n = t.n_elem - 1;
    const Shear s = shearOf(t);
    const double phi = std::tan(p.friction);
    const double sigma = t(n);
    const double fmc = sigma * phi + std::fabs(s.tau) - p.cohesion;
    const double ftc = sigma - p.cutOff;
    // A returned traction lies on the surface up to rounding: it stays there.
    const double tol = 1e-10 * (std::fabs(s.tau) + std::fabs(sigma) + p.cohesion + std::fabs(p.cutOff));
    if (fmc < -tol && ftc < -tol)
        return Elastic;
    const double tc = cornerShear(p, s);
    const double rho = std::hypot(s.tau - tc, sigma - p.cutOff);
    const double ratio = p.ks / p.kn;
    const double u = phi / std::sqrt(ratio * ratio + phi * phi);
    if (std::fabs(s.tau) <= std::fabs(tc) && sigma >= p.cutOff)
        return CutOff;
    if ((sigma - p.cutOff) / rho <= u)
        return MohrCoulomb;
    return Corner;
}

bool EfemFractureLaw::cohesiveSofteningLength(const EfemFractureProperties& p, double ft, double& c)
{
    if (!(ft > 0.0)) {
        c = 0.0;
        return true;
    }
    c = p.energy / ft - 0.5 * ft / p.kn;
    return c > 0.0;
}

void EfemFractureLaw::cohesiveNormal(const EfemFractureProperties& p, double ft, double kappa, double wn, double& tn,
                                     double& dtn)
{
    double c = 0.0;
    if (!(ft > 0.0) || !cohesiveSofteningLength(p, ft, c)) {
        tn = dtn = 0.0;
        return;
    }
    const double we = ft / p.kn;
    auto envelope = [&](double w, double& slope) {
        if (w <= we) {
            slope = p.kn;
            return p.kn * w;
        }
        const double t = ft * std::exp(-(w - we) / c);
        slope = -t / c;
        return t;
    };
    if (wn >= kappa) {
        tn = envelope(wn, dtn);
        return;
    }
    // Unloading or reloading inside the largest opening: the damaged secant.
    double slope = 0.0;
    dtn = envelope(kappa, slope) / kappa;
    tn = dtn * wn;
}

bool EfemFractureLaw::cohesiveTangent(const EfemFractureProperties& p, double ft, bool open, double kappa,
                                      const arma::vec& w, const arma::vec& t, const arma::mat& R, arma::mat& Dl,
                                      arma::mat& Dg)
{
    if (!validDimension(w))
        return false;
    const arma::uword n = w.n_elem - 1;
    Dl.zeros();
    // An open segment carries nothing (the closure branches know it).
    if (!open && w(n) > 0.0) {
        // Shear follows the shear stiffnesses: a modulus would not give a
        // traction per unit jump.
        for (arma::uword s = 0; s < n; ++s)
            Dl(s, s) = shearStiffness(p, int(s));
        double tn = 0.0;
        cohesiveNormal(p, ft, kappa, w(n), tn, Dl(n, n));
    } else {
        // A tension left from the opening does not hold the crack apart.
        arma::vec closing = t;
        closing(n) = std::min(t(n), 0.0);
        closureTangent(p, open, w, closing, Dl);
    }
    Dg = R.t() * Dl * R;
    return true;
}

bool EfemFractureLaw::cohesiveReturn(const EfemFractureProperties& p, double ft, bool open, double kappa,
                                     const arma::vec& t0, const arma::mat& Dl, const arma::vec& w,
                                     const arma::vec& w0, const arma::mat& R, arma::vec& t, arma::vec& tg)
{
    if (!validDimension(w))
        return false;
    const arma::uword n = w.n_elem - 1;
    t.zeros();
    // An open segment carries nothing (the closure branches know it).
    if (!open && w(n) > 0.0) {
        for (arma::uword s = 0; s < n; ++s)
            t(s) = shearStiffness(p, int(s)) * w(s);
        double dtn = 0.0;
        cohesiveNormal(p, ft, kappa, w(n), t(n), dtn);
    } else {
        // Closing from an opening: the contact starts at zero normal jump
        // and traction.
        arma::vec base = t0, from = w0;
        base(n) = std::min(t0(n), 0.0);
        from(n) = std::min(w0(n), 0.0);
        closureUpdate(p, open, base, Dl, w, from, t);
    }
    tg = R.t() * t;
    return true;
}

bool EfemFractureLaw::naturalTangent(const EfemFractureProperties& p, bool open, const arma::vec& w,
                                     const arma::vec& t, const arma::mat& R, arma::mat& Dl, arma::mat& Dg)
{
    if (!validDimension(w))
        return false;
    const Region r = open ? Elastic : region(p, t);
    if (r == Elastic) {
        closureTangent(p, open, w, t, Dl);
        Dg = R.t() * Dl * R;
        return true;
    }
    const Shear s = shearOf(t);
    const double phi = std::tan(p.friction), psi = std::tan(p.dilation);
    const double ks = p.ks, kt = p.kt, kn = p.kn;
    const double S = ks + kn * phi * psi;
    Dl.zeros();
    if (w.n_elem == 2) {
        if (r == CutOff) {
            Dl(0, 0) = ks;
        } else if (r == MohrCoulomb) {
            Dl(0, 0) = ks * kn * phi * psi / S;
            Dl(0, 1) = -s.sign * phi * kn * ks / S;
            Dl(1, 0) = -s.sign * psi * kn * ks / S;
            Dl(1, 1) = kn * ks / S;
        }
    } else {
        const double e = s.e, f = s.f;
        if (r == CutOff) {
            Dl(0, 0) = ks;
            Dl(1, 1) = kt;
        } else if (r == MohrCoulomb) {
            Dl(0, 0) = (f * f * ks + kn * phi * psi) * ks / S;
            Dl(0, 1) = Dl(1, 0) = -e * f * ks * ks / S;
            Dl(1, 1) = (e * e * ks + kn * phi * psi) * ks / S;
            Dl(0, 2) = -e * kn * phi * ks / S;
            Dl(1, 2) = -f * kn * phi * ks / S;
            Dl(2, 0) = -e * kn * psi * ks / S;
            Dl(2, 1) = -f * kn * psi * ks / S;
            Dl(2, 2) = kn * ks / S;
        } else {
            Dl(0, 0) = f * f * ks;
            Dl(0, 1) = Dl(1, 0) = -e * f * ks;
            Dl(1, 1) = e * e * kt;
        }
    }
    Dg = R.t() * Dl * R;
    return true;
}

bool EfemFractureLaw::naturalReturn(const EfemFractureProperties& p, bool open, const arma::vec& t0,
                                    const arma::mat& Dl, const arma::vec& w, const arma::vec& w0, const arma::mat& R,
                                    arma::vec& t, arma::vec& tg, bool& yielded)
{
    yielded = false;
    if (!validDimension(w))
        return false;
    if (open) {
        t.zeros();
        tg.zeros();
        return true;
    }
    const arma::uword n = w.n_elem - 1;
    // From a point on the surface Dl is the plastic tangent, under which the
    // point could never unload: the predictor takes the contact stiffnesses
    // that the return below is written for.
    arma::mat De;
    const arma::mat* D = &Dl;
    if (region(p, t0) != Elastic) {
        De.zeros(n + 1, n + 1);
        for (arma::uword s = 0; s < n; ++s)
            De(s, s) = shearStiffness(p, int(s));
        De(n, n) = p.kn;
        D = &De;
    }
    t = t0 + *D * (w - w0);
    Region r = region(p, t);
    if (r == Elastic) {
        closureUpdate(p, open, t0, *D, w, w0, t);
        // From a point on the surface the predictor stays on it, and rounding
        // may call it elastic: the elastic update must be admissible itself.
        r = region(p, t);
    }
    if (r != Elastic) {
        yielded = true;
        const Shear s = shearOf(t);
        const double tc = cornerShear(p, s);
        if (r == CutOff) {
            t(n) = p.cutOff;
        } else if (r == MohrCoulomb) {
            const double phi = std::tan(p.friction), psi = std::tan(p.dilation);
            const double fmc = t(n) * phi + std::fabs(s.tau) - p.cohesion;
            const double lambda = fmc / (p.ks + p.kn * phi * psi);
            if (n == 1) {
                t(0) -= p.ks * lambda * s.sign;
            } else {
                t(0) -= p.ks * s.e * lambda;
                t(1) -= p.kt * s.f * lambda;
            }
            t(n) -= p.kn * psi * lambda;
        } else if (n == 1) {
            t(0) = tc;
            t(1) = p.cutOff;
        } else {
            t(0) = s.e * tc;
            t(1) = s.f * tc;
            t(2) = p.cutOff;
        }
    }
    tg = R.t() * t;
    return true;
}
