#include "OvpMaterialCapModel.h"

#include "OvpCallConstants.h"
#include "OvpComplementarity.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"
#include "OvpMultiSurfaceSubstep.h"

#include "mechanics/OvpEmbeddedFractureGeometry.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <armadillo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace OvpMechanicalDescription;
namespace U = OvpMechanicalUtils;
using Material = OvpMaterialCapModel;

const int kComplementarityPasses = 100;
const int kNewtonKrylovPasses = 100;
const int kKrylovSteps = 15;
// The complementarity constants of the Newton-Krylov residual.
const double kResidualValue = 1.0;
const double kMultiplierScale = OvpComplementarity::defaultScale;
const double kSmoothing = OvpComplementarity::defaultSmoothing;
const double kMachineEpsilon = 2.220446049250313e-16;

QMap<QString, QVariant> materialCapModelDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(10, "Alpha", "Material constant alpha", "kPa", {shape(0)}, always())
               << value(11, "Beta", "Material constant beta", "1/kPa", {shape(0)}, always())
               << value(12, "Lambda", "Material constant lambda", "kPa", {shape(0)}, always())
               << value(13, "Theta", "Material constant theta", " ", {shape(0)}, always())
               << value(14, "InitialCenter", "Initial center of the ellipse", "kPa", {shape(0)}, always())
               << value(15, "Ratio", "Ratio between the semiaxes", "", {shape(0)}, always())
               << value(16, "CutOff", "Tension cut-off", "kPa", {shape(0)}, always())
               << value(17, "MaxVolStrain", "Ultimate compressive volumetric strain", "", {shape(0)}, never())
               << value(18, "VolStrainRate",
                        "Volumetric strain rate with respect to the compressive "
                        "hydrostatic strain",
                        "1/kPa", {shape(0)}, never());
    d.insert("properties", QVariant::fromValue(properties));
    Common::ValueList attributes = d.value("gaussAttributes").value<Common::ValueList>();
    attributes << value(5, "DLamb", "Plastic Multipliers", "", {shape(1, 3, -1, false, 1, "12.4f")}, always());
    d.insert("gaussAttributes", QVariant::fromValue(attributes));
    return d;
}

// The constants of one point: read by every operation outside a call, once
// per call within one (OvpCallConstants).
struct Constants {
    Constants() = default;
    Constants(const Material* m, const OvElement* e, const arma::vec* coords, int gauss);
    // exp(beta x), kept at kappa0 where the cap's centre sits until it
    // hardens: a return asks for it there in most surface operations.
    double expBeta(double x) const { return x == kappa0 ? expKappa0 : std::exp(beta * x); }
    // The shear strength at I1 = x and its slope, given ex = exp(beta x).
    double Fe(double x, double ex) const { return alpha - lambda * ex - theta * x; }
    double dFe(double ex) const { return -(lambda * beta * ex + theta); }
    double alpha = 0.0, beta = 0.0, lambda = 0.0, theta = 0.0, kappa0 = 0.0, R = 0.0;
    // The compaction law's W and D, and X(kappa0) = kappa0 - R Fe(kappa0).
    double W = 0.0, D = 0.0, X0 = 0.0;
    double T = 0.0;  // the tension cut-off
    double expKappa0 = 0.0;
};
using CallConstants = OvpCallConstants<Material, Constants>;

Constants::Constants(const Material* m, const OvElement* e, const arma::vec* coords, int gauss)
{
    if (const Constants* k = CallConstants::find(m, e, coords, gauss)) {
        *this = *k;
        return;
    }
    alpha = m->alphaParameter(e, coords, gauss);
    beta = m->betaParameter(e, coords, gauss);
    lambda = m->lambdaParameter(e, coords, gauss);
    theta = m->thetaParameter(e, coords, gauss);
    kappa0 = m->initialCenterEllipse(e, coords, gauss);
    R = m->ratioSemiaxes(e, coords, gauss);
    W = m->maxVolumetricStrain(e, coords, gauss);
    D = m->volumetricStrainRate(e, coords, gauss);
    T = m->tensionCutOff(e, coords, gauss);
    expKappa0 = std::exp(beta * kappa0);
    X0 = kappa0 - R * Fe(kappa0, expKappa0);
}

// The open call's constants, not copied, else `own` read: a return asks for
// them in every surface operation.
const Constants& constantsAt(const Material* m, const OvElement* e, const arma::vec* coords, int gauss,
                             std::optional<Constants>& own)
{
    if (const Constants* k = CallConstants::find(m, e, coords, gauss))
        return *k;
    return own.emplace(m, e, coords, gauss);
}

// I1, J2 (floored at 1e-6, where it enters a surface) and their gradients
// a and b; B, the Hessian of J2, on request.
struct Invariants {
    Invariants(const arma::vec& s, unsigned int mask, bool hessian);
    Invariants(const Invariants&) = delete;
    Invariants& operator=(const Invariants&) = delete;
    double I1 = 0.0, J2 = 0.0;
    // The thread's copies: valid until the next invariants are taken.
    const double *a = nullptr, *b = nullptr;
    // B(i, j), column-major n x n; it depends on the mask only.
    double B(arma::uword i, arma::uword j) const { return hessianJ2[i + j * n]; }
    arma::uword n = 0;
    const double* hessianJ2 = nullptr;
};

// The invariants of the last stress on this thread, bit for bit: a return
// asks for them at one stress in every surface operation.
struct LastInvariants {
    arma::uword n = 0;
    unsigned int mask = 0;
    double s[6], I1, J2, a[6], b[6];
};
// Out of line: inlined, the thread's address was looked up again at every
// access of the comparison.
[[gnu::noinline]] LastInvariants& lastInvariants()
{
    thread_local LastInvariants last;
    return last;
}

Invariants::Invariants(const arma::vec& s, unsigned int mask, bool hessian) : n(s.n_elem)
{
    LastInvariants& last = lastInvariants();
    if (last.n == n && last.mask == mask && std::memcmp(last.s, s.memptr(), n * sizeof(double)) == 0) {
        I1 = last.I1;
        J2 = last.J2;
    } else {
        const arma::uword count = arma::uword(U::componentCount(mask));
        if (n > 6 || n < count)
            throw std::logic_error("cap invariants: more than 6 stress components or fewer than the mask's");
        // Nothing kept until every value is in, however this ends.
        last.n = 0;
        // The stress expanded once for I1, J2 and their gradients (the
        // masked entries of (1, 1, 1, 0, 0, 0) and of dJ2/dsigma).
        double full[6], g2[6];
        const bool all = mask == 63 && n == 6;
        const double* const c = all ? s.memptr() : full;
        if (!all)
            U::fullComponents(s.memptr(), mask, full);
        I1 = c[0] + c[1] + c[2];
        J2 = std::max(U::secondDeviatoricInvariant(c), 1e-6);
        if (all) {
            // Every component stored: the gradients as they stand.
            U::secondDeviatoricInvariantGradient(c, last.b);
            std::fill(last.a, last.a + 3, 1.0);
            std::fill(last.a + 3, last.a + 6, 0.0);
        } else {
            U::secondDeviatoricInvariantGradient(c, g2);
            std::fill(last.a, last.a + n, 0.0);
            std::fill(last.b, last.b + n, 0.0);
            for (arma::uword r = 0, k = 0; r < 6; ++r)
                if (mask & (1u << r)) {
                    last.a[k] = r < 3 ? 1.0 : 0.0;
                    last.b[k++] = g2[r];
                }
        }
        last.n = n;
        last.mask = mask;
        std::copy(s.memptr(), s.memptr() + n, last.s);
        last.I1 = I1;
        last.J2 = J2;
    }
    a = last.a;
    b = last.b;
    if (hessian)
        hessianJ2 = U::secondDeviatoricInvariantHessian(mask);
}

// The cap at one stress: its centre L, root fc and u = dfc/dI1, and
// c11 = d u / dI1 = (1/R^2 - u^2) / fc.
struct Cap {
    Cap(const Invariants& v, const Constants& k, double kappa) : L(std::min(kappa, k.kappa0)), R(k.R)
    {
        const double d = v.I1 - L;
        fc = std::sqrt(d * d / (R * R) + 2.0 * v.J2);
        u = d / (R * R * fc);
        c11 = (1.0 / (R * R) - u * u) / fc;
    }
    double L, R, fc, u, c11;
};

// The cap's centre L = min(kappa, kappa0) with the shear strength Fe and
// its slope there, from one exp(beta L).
struct Centre {
    Centre(const Constants& k, double kappa)
        : L(std::min(kappa, k.kappa0)), eL(k.expBeta(L)), Fe(k.Fe(L, eL)), dFe(k.dFe(eL))
    {
    }
    double L, eL, Fe, dFe;
};

// The compaction law at the cap centre: WDEP = d(W (Ex - 1))/dL with
// Ex = exp(D (X(L) - X(kappa0))), X(x) = x - R Fe(x), P = dX/dL. It depends
// on kappa alone: a residual's terms in the stress keep it.
struct Compaction {
    Compaction(const Constants& k, double kappa) : centre(k, kappa)
    {
        const double XL = centre.L == k.kappa0 ? k.X0 : centre.L - k.R * centre.Fe;
        Ex = std::exp(k.D * (XL - k.X0));
        P = 1.0 - k.R * centre.dFe;
        WDEP = k.W * k.D * Ex * P;
    }
    Centre centre;
    double Ex, P, WDEP;
};

// The shear surface's terms at one stress: q = sqrt(2 J2) and exp(beta I1).
struct Shear {
    Shear(const Constants& k, const Invariants& v) : q(std::sqrt(2.0 * v.J2)), eI1(k.expBeta(v.I1)) {}
    double q, eI1;
};

// A matrix of at most Capacity entries over storage of its own, left
// unset (its users write every entry): the Newton-Krylov system has
// n + 4 <= 10 unknowns, beyond the library's own small matrices.
template <arma::uword Capacity>
struct StackMatrix {
    StackMatrix(arma::uword rows, arma::uword cols) : m(storage, rows, checked(rows, cols), false, true) {}
    StackMatrix(const StackMatrix&) = delete;
    StackMatrix& operator=(const StackMatrix&) = delete;
    static arma::uword checked(arma::uword rows, arma::uword cols)
    {
        if (rows * cols > Capacity)
            throw std::length_error("stack matrix beyond its capacity");
        return cols;
    }
    double storage[Capacity];
    arma::mat m;
};

// Two doubles in one register: each lane takes the operations of its own
// entry, so a loop over pairs forms the same numbers as the scalar loop.
typedef double Pair __attribute__((vector_size(16), aligned(8)));

Pair loadPair(const double* a)
{
    return *reinterpret_cast<const Pair*>(a);
}

void storePair(double* a, Pair v)
{
    *reinterpret_cast<Pair*>(a) = v;
}

// out = (a - b) / d entry by entry (n entries), or a / d without b.
void differenceOver(const double* a, const double* b, double d, arma::uword n, double* out)
{
    arma::uword r = 0;
    if (!b) {
        for (; r + 1 < n; r += 2)
            storePair(out + r, loadPair(a + r) / d);
        for (; r < n; ++r)
            out[r] = a[r] / d;
        return;
    }
    for (; r + 1 < n; r += 2)
        storePair(out + r, (loadPair(a + r) - loadPair(b + r)) / d);
    for (; r < n; ++r)
        out[r] = (a[r] - b[r]) / d;
}

// The dot product and 2-norm of short columns, summed as the library sums
// them (the even and the odd entries apart, then together), without its
// call; a norm that under- or overflows there is the library's scaled one.
inline double pairDot(const double* a, const double* b, arma::uword n)
{
    // Lane 0 sums the even entries, lane 1 the odd ones.
    Pair sum = {0.0, 0.0};
    arma::uword i = 0;
    for (; i + 1 < n; i += 2)
        sum += loadPair(a + i) * loadPair(b + i);
    double even = sum[0];
    if (i < n)
        even += a[i] * b[i];
    return even + sum[1];
}

double pairNorm(const double* a, arma::uword n)
{
    const double norm = std::sqrt(pairDot(a, a, n));
    if (norm != 0.0 && std::isfinite(norm))
        return norm;
    return arma::norm(arma::vec(const_cast<double*>(a), n, false, true), 2);
}

double pairNorm(const arma::vec& a)
{
    return pairNorm(a.memptr(), a.n_elem);
}

// H += (s - H y)(s' H) / (s' H y) in place, skipped where it is undefined
// (H at most 10-square: the substep refuses more).
// Each entry as the scalar loops form it, two entries at a time.
void broydenUpdate(arma::mat& H, const arma::vec& s, const arma::vec& y)
{
    const arma::uword N = H.n_rows;
    double Hy[16];
    U::squareProduct(H, y.memptr(), Hy);
    const double den = pairDot(s.memptr(), Hy, N);
    if (den == 0.0 || !std::isfinite(den))
        return;
    double* const h = H.memptr();
    double u[16], sH[16];
    for (arma::uword r = 0; r < N; ++r)
        u[r] = s[r] - Hy[r];
    arma::uword c = 0;
    for (; c + 1 < N; c += 2) {
        Pair sum = {0.0, 0.0};
        for (arma::uword r = 0; r < N; ++r)
            sum += Pair{h[r + c * N], h[r + (c + 1) * N]} * s[r];
        sH[c] = sum[0];
        sH[c + 1] = sum[1];
    }
    for (; c < N; ++c) {
        double sum = 0.0;
        for (arma::uword r = 0; r < N; ++r)
            sum += s[r] * h[r + c * N];
        sH[c] = sum;
    }
    for (c = 0; c < N; ++c) {
        double* const col = h + c * N;
        arma::uword r = 0;
        for (; r + 1 < N; r += 2)
            storePair(col + r, loadPair(col + r) + (loadPair(u + r) * sH[c]) / den);
        for (; r < N; ++r)
            col[r] += (u[r] * sH[c]) / den;
    }
}

double columnSumNorm(const arma::mat& A)
{
    // Two columns at a time, each summed down its rows.
    const arma::uword m = A.n_rows, cols = A.n_cols;
    const double* const a = A.memptr();
    double largest = 0.0;
    arma::uword j = 0;
    for (; j + 1 < cols; j += 2) {
        Pair sum = {0.0, 0.0};
        for (arma::uword i = 0; i < m; ++i)
            sum += Pair{std::abs(a[i + j * m]), std::abs(a[i + (j + 1) * m])};
        largest = std::max(largest, sum[0]);
        largest = std::max(largest, sum[1]);
    }
    for (; j < cols; ++j) {
        double sum = 0.0;
        for (arma::uword i = 0; i < m; ++i)
            sum += std::abs(a[i + j * m]);
        largest = std::max(largest, sum);
    }
    return largest;
}

// J^-1 (J at most 10-square, Ji sized by the caller) for a J far from
// singular, on the stack; otherwise LAPACK's inverse from one LU, refused
// where J's reciprocal 1-norm condition number is at round-off (from that
// inverse: the estimator would factorise J again).
bool regularInverse(const arma::mat& J, arma::mat& Ji)
{
    if (!J.is_finite())
        return false;
    return U::invert(J, Ji) && 1.0 / (columnSumNorm(J) * columnSumNorm(Ji)) > kMachineEpsilon;
}

// out = ca a + cb b term by term (n entries), or ca a + b / db: the
// arithmetic of the expressions they stand for, two entries at a time.
void combine(double* out, arma::uword n, double ca, const double* a, double cb, const double* b)
{
    arma::uword r = 0;
    for (; r + 1 < n; r += 2)
        storePair(out + r, ca * loadPair(a + r) + cb * loadPair(b + r));
    for (; r < n; ++r)
        out[r] = ca * a[r] + cb * b[r];
}

void combineOver(double* out, arma::uword n, double ca, const double* a, const double* b, double db)
{
    arma::uword r = 0;
    for (; r + 1 < n; r += 2)
        storePair(out + r, ca * loadPair(a + r) + loadPair(b + r) / db);
    for (; r < n; ++r)
        out[r] = ca * a[r] + b[r] / db;
}

// An operation's column output sized n, for the terms below.
double* sized(arma::vec& out, arma::uword n)
{
    out.set_size(n);
    return out.memptr();
}

void planeStressGradient(bool ps, double* out)
{
    if (ps)
        out[2] = 0.0;
}

void planeStressHessian(bool ps, arma::mat& out)
{
    if (ps)
        U::planeStressHessian(out);
}

// Each surface term in one form, from the constants and what is read at the
// stress (invariants, shear terms, cap) and at kappa (centre, compaction
// law): the surface operations, the pass terms, the line search's merit and
// the Newton-Krylov residual all take them from here. Flows and gradients
// coincide (associated flow) and fill n entries.
double shearValue(const Constants& k, const Invariants& v, const Shear& sh) { return sh.q - k.Fe(v.I1, sh.eI1); }

void shearFlow(const Constants& k, const Invariants& v, const Shear& sh, bool ps, double* out)
{
    combineOver(out, v.n, -k.dFe(sh.eI1), v.a, v.b, sh.q);
    planeStressGradient(ps, out);
}

// v with the Hessian of J2.
void shearHessian(const Constants& k, const Invariants& v, const Shear& sh, bool ps, arma::mat& out)
{
    const double q = sh.q;
    const arma::uword n = v.n;
    // Reciprocals: a division per term costs more time than the rest of it.
    const double ca = k.lambda * k.beta * k.beta * sh.eI1, rq = 1.0 / q, rq3 = rq / (q * q);
    out.set_size(n, n);
    // Every term is symmetric to the bit (B is): the lower triangle mirrored.
    for (arma::uword j = 0; j < n; ++j)
        for (arma::uword i = j; i < n; ++i)
            out.at(i, j) = out.at(j, i) = ca * (v.a[i] * v.a[j]) - (v.b[i] * v.b[j]) * rq3 + v.B(i, j) * rq;
    planeStressHessian(ps, out);
}

double capValue(const Invariants& v, const Cap& cap, const Centre& c) { return !(v.I1 <= cap.L) ? -1.0 : cap.fc - c.Fe; }

void capFlow(const Invariants& v, const Cap& cap, bool ps, double* out)
{
    combineOver(out, v.n, cap.u, v.a, v.b, cap.fc);
    planeStressGradient(ps, out);
}

double capGradientHardening(const Cap& cap, const Centre& c) { return -c.dFe - cap.u; }

// v with the Hessian of J2.
void capHessian(const Invariants& v, const Cap& cap, bool ps, arma::mat& out)
{
    const double fc = cap.fc;
    const arma::uword n = v.n;
    const double cu = cap.u / (fc * fc), rfc = 1.0 / fc, rfc3 = rfc / (fc * fc);
    out.set_size(n, n);
    // Symmetric to the bit, as the shear surface's, and over reciprocals.
    for (arma::uword j = 0; j < n; ++j)
        for (arma::uword i = j; i < n; ++i)
            out.at(i, j) = out.at(j, i) = cap.c11 * (v.a[i] * v.a[j]) - cu * (v.a[i] * v.b[j] + v.b[i] * v.a[j]) -
                                          (v.b[i] * v.b[j]) * rfc3 + v.B(i, j) * rfc;
    planeStressHessian(ps, out);
}

void capFlowHardening(const Invariants& v, const Cap& cap, bool ps, double* out)
{
    combine(out, v.n, -cap.c11, v.a, cap.u / (cap.fc * cap.fc), v.b);
    planeStressGradient(ps, out);
}

double capHardening(const Cap& cap, const Compaction& law) { return 3.0 * cap.u / law.WDEP; }

void capHardeningStress(const Invariants& v, const Cap& cap, const Compaction& law, bool ps, double* out)
{
    const double cb = cap.u / (cap.fc * cap.fc);
    for (arma::uword i = 0; i < v.n; ++i)
        out[i] = (cap.c11 * v.a[i] - cb * v.b[i]) * 3.0 / law.WDEP;
    planeStressGradient(ps, out);
}

double capHardeningHardening(const Constants& k, const Cap& cap, const Compaction& law)
{
    // d(WDEP)/dL = W D Ex (D P^2 + R lambda beta^2 exp(beta L)).
    const double dWDEP =
        k.W * k.D * law.Ex * (k.D * law.P * law.P + k.R * k.lambda * k.beta * k.beta * law.centre.eL);
    return 3.0 * (-cap.c11 * law.WDEP - cap.u * dWDEP) / (law.WDEP * law.WDEP);
}

double cutOffValue(const Constants& k, const Invariants& v) { return v.I1 - k.T; }

void cutOffFlow(const Invariants& v, bool ps, double* out)
{
    std::copy(v.a, v.a + v.n, out);
    planeStressGradient(ps, out);
}

// The reading of the cap at one stress that a pass's terms share.
struct Reading {
    Reading(const Constants& k, const arma::vec& s, unsigned int mask, double kappa)
        : k(k), v(s, mask, true), cap(v, k, kappa), law(k, kappa)
    {
    }
    const Constants& k;
    const Invariants v;
    const Cap cap;
    const Compaction law;
};

// Surface j's terms of a Newton pass from one reading (associated flow: the
// gradient is m), into outputs zeroed by the caller; dms, dmk, dhs and dhk
// only with derivatives.
void readingTerms(const Reading& at, int j, bool ps, bool derivatives, arma::vec& m, arma::mat& dms, arma::vec& dmk,
                  arma::vec& dhs, double& h, double& fk, double& dhk)
{
    const arma::uword n = at.v.n;
    if (j == 0) {
        const Shear sh(at.k, at.v);
        shearFlow(at.k, at.v, sh, ps, sized(m, n));
        if (derivatives)
            shearHessian(at.k, at.v, sh, ps, dms);
    } else if (j == 1) {
        capFlow(at.v, at.cap, ps, sized(m, n));
        h = capHardening(at.cap, at.law);
        fk = capGradientHardening(at.cap, at.law.centre);
        if (!derivatives)
            return;
        capHessian(at.v, at.cap, ps, dms);
        capFlowHardening(at.v, at.cap, ps, sized(dmk, n));
        capHardeningStress(at.v, at.cap, at.law, ps, sized(dhs, n));
        dhk = capHardeningHardening(at.k, at.cap, at.law);
    } else if (j == 2) {
        cutOffFlow(at.v, ps, sized(m, n));
        if (derivatives)
            planeStressHessian(ps, dms);
    }
}

}  // namespace

OvpMaterialCapModel::OvpMaterialCapModel(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpMaterialElastoplasticMultiSurface(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialCapModel::instance(OvSimulationData*, int typeIndex, const QString& typeName,
                                                           const OvLogCategory& logger)
{
    return new OvpMaterialCapModel(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialCapModel::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        materialCapModelDescription(*OvpMaterialElastoplastic::materialMetaDataMap());
    return &description;
}

bool OvpMaterialCapModel::checkLoadedData(const OvElement* e) const
{
    return OvpMaterialElastoplastic::checkLoadedData(e) &&
           checkProperties(e, {Alpha, Beta, Lambda, Theta, InitialCenter, Ratio, CutOff, MaxVolStrain, VolStrainRate},
                           {Ratio, MaxVolStrain, VolStrainRate});
}

bool OvpMaterialCapModel::mechanicalConstitutiveModel(const OvElement* e, arma::mat& D, const OvpMechanicPoint* mp,
                                                      const arma::vec* coords, const arma::vec&, unsigned int mask,
                                                      bool ps) const
{
    const double algorithm = returnAlgorithm(e, coords, mp->ip);
    const CallConstants::Scope constants(this, e, coords, mp->ip, Constants(this, e, coords, mp->ip));
    if (algorithm == 2.0)
        return implicitReturnAlgorithm(e, D, mp, coords, mask, ps);
    if (algorithm == 3.0)
        return newtonKrylovReturnAlgorithm(e, D, mp, coords, mask, ps);
    if (algorithm == 4.0)
        return cFunctionsReturnAlgorithm(e, D, mp, coords, mask, ps);
    return false;
}

bool OvpMaterialCapModel::setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::vec* coords,
                                               unsigned int mask) const
{
    return setInitialHardening(e, mp, coords, mask, initialCenterEllipse(e, coords, mp->ip));
}

bool OvpMaterialCapModel::implicitReturnAlgorithm(const OvElement* e, arma::mat& D, const OvpMechanicPoint* mp,
                                                  const arma::vec* coords, unsigned int mask, bool ps) const
{
    return multiSurfaceImplicitReturn(e, D, mp, coords, mask, ps);
}

bool OvpMaterialCapModel::cFunctionsReturnAlgorithm(const OvElement* e, arma::mat& D, const OvpMechanicPoint* mp,
                                                    const arma::vec* coords, unsigned int mask, bool ps) const
{
    return multiSurfaceReturn(e, D, mp, coords, mask, ps,
                              static_cast<SubstepSolver>(&OvpMaterialCapModel::complementaritySubstep));
}

bool OvpMaterialCapModel::newtonKrylovReturnAlgorithm(const OvElement* e, arma::mat& D, const OvpMechanicPoint* mp,
                                                      const arma::vec* coords, unsigned int mask, bool ps) const
{
    return multiSurfaceReturn(e, D, mp, coords, mask, ps,
                              static_cast<SubstepSolver>(&OvpMaterialCapModel::newtonKrylovSubstep));
}

// ---- properties ----

double OvpMaterialCapModel::alphaParameter(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Alpha)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapModel::betaParameter(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Beta)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapModel::lambdaParameter(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Lambda)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapModel::thetaParameter(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Theta)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapModel::initialCenterEllipse(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(InitialCenter)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapModel::ratioSemiaxes(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Ratio)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapModel::tensionCutOff(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(CutOff)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialCapModel::maxVolumetricStrain(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return scalarProperty(MaxVolStrain, e, coords, gauss, 1e10);
}

double OvpMaterialCapModel::volumetricStrainRate(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return scalarProperty(VolStrainRate, e, coords, gauss, 0.001);
}

// ---- shear surface ----

double OvpMaterialCapModel::yieldCriterion(const OvElement* e, const arma::vec& stress, const arma::vec* coords,
                                           int gauss, unsigned int mask) const
{
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    const Invariants v(stress, mask, false);
    return shearValue(k, v, Shear(k, v));
}

bool OvpMaterialCapModel::yieldStressGradient(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                              const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    const Invariants v(stress, mask, false);
    shearFlow(k, v, Shear(k, v), ps, sized(out, v.n));
    return true;
}

bool OvpMaterialCapModel::flowVector(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                     const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    return yieldStressGradient(e, out, stress, coords, gauss, mask, ps);
}

bool OvpMaterialCapModel::flowVectorStressGradient(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                                   const arma::vec* coords, int gauss, unsigned int mask,
                                                   bool ps) const
{
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    const Invariants v(stress, mask, true);
    shearHessian(k, v, Shear(k, v), ps, out);
    return true;
}

double OvpMaterialCapModel::yieldStrengthRatio(const OvElement* e, const arma::vec& stress, const arma::vec* coords,
                                               int gauss, unsigned int mask) const
{
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    const Invariants v(stress, mask, false);
    const Shear sh(k, v);
    const double Fe = k.Fe(v.I1, sh.eI1);
    return Fe != 0.0 ? sh.q / Fe : 1.0;
}

// ---- cap ----

double OvpMaterialCapModel::capSurfaceCriterion(const OvElement* e, const arma::vec& stress, double kappa,
                                                const arma::vec* coords, int gauss, unsigned int mask) const
{
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    const Invariants v(stress, mask, false);
    return capValue(v, Cap(v, k, kappa), Centre(k, kappa));
}

bool OvpMaterialCapModel::capSurfaceGradient(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                             double kappa, const arma::vec* coords, int gauss, unsigned int mask,
                                             bool ps) const
{
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    const Invariants v(stress, mask, false);
    capFlow(v, Cap(v, k, kappa), ps, sized(out, v.n));
    return true;
}

bool OvpMaterialCapModel::capSurfaceGradient_Hardening(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                       double kappa, const arma::vec* coords, int gauss,
                                                       unsigned int mask) const
{
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    out.at(0) = capGradientHardening(Cap(Invariants(stress, mask, false), k, kappa), Centre(k, kappa));
    return true;
}

bool OvpMaterialCapModel::capSurfaceHessian(const OvElement* e, arma::mat& out, const arma::vec& stress, double kappa,
                                            const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    const Invariants v(stress, mask, true);
    capHessian(v, Cap(v, k, kappa), ps, out);
    return true;
}

bool OvpMaterialCapModel::capSurfaceFlowVectorDerivative_Hardening(const OvElement* e, arma::vec& out,
                                                                   const arma::vec& stress, double kappa,
                                                                   const arma::vec* coords, int gauss,
                                                                   unsigned int mask, bool ps) const
{
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    const Invariants v(stress, mask, false);
    capFlowHardening(v, Cap(v, k, kappa), ps, sized(out, v.n));
    return true;
}

bool OvpMaterialCapModel::capSurfaceHardeningEvolution(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                       double kappa, const arma::vec* coords, int gauss,
                                                       unsigned int mask) const
{
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    out.at(0) = capHardening(Cap(Invariants(stress, mask, false), k, kappa), Compaction(k, kappa));
    return true;
}

bool OvpMaterialCapModel::capSurfaceHardeningEvolutionDerivative_Stress(const OvElement* e, arma::vec& out,
                                                                        const arma::vec& stress, double kappa,
                                                                        const arma::vec* coords, int gauss,
                                                                        unsigned int mask, bool ps) const
{
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    const Invariants v(stress, mask, false);
    capHardeningStress(v, Cap(v, k, kappa), Compaction(k, kappa), ps, sized(out, v.n));
    return true;
}

bool OvpMaterialCapModel::capSurfaceHardeningEvolutionDerivative_Hardening(const OvElement* e, arma::mat& out,
                                                                           const arma::vec& stress, double kappa,
                                                                           const arma::vec* coords, int gauss,
                                                                           unsigned int mask) const
{
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    out.at(0, 0) = capHardeningHardening(k, Cap(Invariants(stress, mask, false), k, kappa), Compaction(k, kappa));
    return true;
}

// ---- tension cut-off ----

double OvpMaterialCapModel::tensionCutOffCriterion(const OvElement* e, const arma::vec& stress, double,
                                                   const arma::vec* coords, int gauss, unsigned int mask) const
{
    std::optional<Constants> own;
    return cutOffValue(constantsAt(this, e, coords, gauss, own), Invariants(stress, mask, false));
}

bool OvpMaterialCapModel::tensionCutOffGradient(const OvElement*, arma::vec& out, const arma::vec& stress, double,
                                                const arma::vec*, int, unsigned int mask, bool ps) const
{
    const Invariants v(stress, mask, false);
    cutOffFlow(v, ps, sized(out, v.n));
    return true;
}

bool OvpMaterialCapModel::tensionCutOffHessian(const OvElement*, arma::mat& out, const arma::vec& stress, double,
                                               const arma::vec*, int, unsigned int, bool ps) const
{
    out.zeros(stress.n_elem, stress.n_elem);
    planeStressHessian(ps, out);
    return true;
}

// ---- potentials and the zero hardening terms ----

bool OvpMaterialCapModel::yieldHessian(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                       const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    return flowVectorStressGradient(e, out, stress, coords, gauss, mask, ps);
}

double OvpMaterialCapModel::plasticFPotential(const OvElement* e, const arma::vec& stress, const arma::vec* coords,
                                              int gauss, unsigned int mask) const
{
    return yieldCriterion(e, stress, coords, gauss, mask);
}

double OvpMaterialCapModel::capSurfacePlasticFPotential(const OvElement* e, const arma::vec& stress, double kappa,
                                                        const arma::vec* coords, int gauss, unsigned int mask) const
{
    return capSurfaceCriterion(e, stress, kappa, coords, gauss, mask);
}

bool OvpMaterialCapModel::capSurfacePlasticFGradient(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                     double kappa, const arma::vec* coords, int gauss,
                                                     unsigned int mask, bool ps) const
{
    return capSurfaceGradient(e, out, stress, kappa, coords, gauss, mask, ps);
}

bool OvpMaterialCapModel::capSurfacePlasticFHessian(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                                    double kappa, const arma::vec* coords, int gauss,
                                                    unsigned int mask, bool ps) const
{
    return capSurfaceHessian(e, out, stress, kappa, coords, gauss, mask, ps);
}

double OvpMaterialCapModel::tensionCutOffPlasticFPotential(const OvElement* e, const arma::vec& stress, double kappa,
                                                           const arma::vec* coords, int gauss,
                                                           unsigned int mask) const
{
    return tensionCutOffCriterion(e, stress, kappa, coords, gauss, mask);
}

bool OvpMaterialCapModel::tensionCutOffPlasticFGradient(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                        double kappa, const arma::vec* coords, int gauss,
                                                        unsigned int mask, bool ps) const
{
    return tensionCutOffGradient(e, out, stress, kappa, coords, gauss, mask, ps);
}

bool OvpMaterialCapModel::tensionCutOffPlasticFHessian(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                                       double kappa, const arma::vec* coords, int gauss,
                                                       unsigned int mask, bool ps) const
{
    return tensionCutOffHessian(e, out, stress, kappa, coords, gauss, mask, ps);
}

bool OvpMaterialCapModel::yieldGradient_Hardening(const OvElement*, arma::vec& out, const arma::vec&,
                                                  const arma::vec*, int, unsigned int) const
{
    out.zeros();
    return true;
}

bool OvpMaterialCapModel::flowVectorDerivative_Hardening(const OvElement*, arma::vec& out, const arma::vec& stress,
                                                         const arma::vec*, int, unsigned int) const
{
    out.zeros(stress.n_elem);
    return true;
}

bool OvpMaterialCapModel::hardeningEvolution(const OvElement*, arma::vec& out, const arma::vec&, double,
                                             const arma::vec*, int, unsigned int) const
{
    out.zeros();
    return true;
}

bool OvpMaterialCapModel::hardeningEvolutionDerivative_Stress(const OvElement*, arma::vec& out,
                                                              const arma::vec& stress, double, const arma::vec*, int,
                                                              unsigned int) const
{
    out.zeros(stress.n_elem);
    return true;
}

bool OvpMaterialCapModel::hardeningEvolutionDerivative_Hardening(const OvElement*, arma::mat& out, const arma::vec&,
                                                                 double, const arma::vec*, int, unsigned int) const
{
    out.zeros();
    return true;
}

bool OvpMaterialCapModel::tensionCutOffGradient_Hardening(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                          double, const arma::vec* coords, int gauss,
                                                          unsigned int mask) const
{
    return yieldGradient_Hardening(e, out, stress, coords, gauss, mask);
}

bool OvpMaterialCapModel::tensionCutOffFlowVectorDerivative_Hardening(const OvElement* e, arma::vec& out,
                                                                      const arma::vec& stress, double,
                                                                      const arma::vec* coords, int gauss,
                                                                      unsigned int mask) const
{
    return flowVectorDerivative_Hardening(e, out, stress, coords, gauss, mask);
}

bool OvpMaterialCapModel::tensionCutOffHardeningEvolution(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                          double kappa, const arma::vec* coords, int gauss,
                                                          unsigned int mask) const
{
    return hardeningEvolution(e, out, stress, kappa, coords, gauss, mask);
}

bool OvpMaterialCapModel::tensionCutOffHardeningEvolutionDerivative_Stress(const OvElement* e, arma::vec& out,
                                                                           const arma::vec& stress, double kappa,
                                                                           const arma::vec* coords, int gauss,
                                                                           unsigned int mask) const
{
    return hardeningEvolutionDerivative_Stress(e, out, stress, kappa, coords, gauss, mask);
}

bool OvpMaterialCapModel::tensionCutOffHardeningEvolutionDerivative_Hardening(const OvElement* e, arma::mat& out,
                                                                              const arma::vec& stress, double kappa,
                                                                              const arma::vec* coords, int gauss,
                                                                              unsigned int mask) const
{
    return hardeningEvolutionDerivative_Hardening(e, out, stress, kappa, coords, gauss, mask);
}

// ---- surfaces by index ----

bool OvpMaterialCapModel::yieldSurfaces(const OvElement* e, arma::vec& out, const arma::vec& stress, double kappa,
                                        const arma::vec* coords, int gauss, unsigned int mask) const
{
    // One reading of the constants and invariants for the three values.
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, gauss, own);
    const Invariants v(stress, mask, false);
    out.at(0) = shearValue(k, v, Shear(k, v));
    out.at(1) = capValue(v, Cap(v, k, kappa), Centre(k, kappa));
    out.at(2) = cutOffValue(k, v);
    return true;
}

bool OvpMaterialCapModel::flowVectors(const OvElement* e, arma::vec& out, int i, const arma::vec& stress, double kappa,
                                      const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    if (i == 0)
        return flowVector(e, out, stress, coords, gauss, mask, ps);
    if (i == 1)
        return capSurfacePlasticFGradient(e, out, stress, kappa, coords, gauss, mask, ps);
    if (i == 2)
        return tensionCutOffPlasticFGradient(e, out, stress, kappa, coords, gauss, mask, ps);
    return true;
}

bool OvpMaterialCapModel::gradientVectors_Stress(const OvElement* e, arma::vec& out, int i, const arma::vec& stress,
                                                 double kappa, const arma::vec* coords, int gauss, unsigned int mask,
                                                 bool ps) const
{
    if (i == 0)
        return yieldStressGradient(e, out, stress, coords, gauss, mask, ps);
    if (i == 1)
        return capSurfaceGradient(e, out, stress, kappa, coords, gauss, mask, ps);
    if (i == 2)
        return tensionCutOffGradient(e, out, stress, kappa, coords, gauss, mask, ps);
    return true;
}

bool OvpMaterialCapModel::hardeningLaws(const OvElement* e, arma::vec& out, int i, const arma::vec& stress,
                                        double kappa, const arma::vec* coords, int gauss, unsigned int mask) const
{
    if (i == 0)
        return hardeningEvolution(e, out, stress, kappa, coords, gauss, mask);
    if (i == 1)
        return capSurfaceHardeningEvolution(e, out, stress, kappa, coords, gauss, mask);
    if (i == 2)
        return tensionCutOffHardeningEvolution(e, out, stress, kappa, coords, gauss, mask);
    return true;
}

bool OvpMaterialCapModel::gradientVectors_Hardening(const OvElement* e, arma::vec& out, int i, const arma::vec& stress,
                                                    double kappa, const arma::vec* coords, int gauss,
                                                    unsigned int mask) const
{
    if (i == 0)
        return yieldGradient_Hardening(e, out, stress, coords, gauss, mask);
    if (i == 1)
        return capSurfaceGradient_Hardening(e, out, stress, kappa, coords, gauss, mask);
    if (i == 2)
        return tensionCutOffGradient_Hardening(e, out, stress, kappa, coords, gauss, mask);
    return true;
}

bool OvpMaterialCapModel::flowVectorDerivatives_Stress(const OvElement* e, arma::mat& out, int i,
                                                       const arma::vec& stress, double kappa, const arma::vec* coords,
                                                       int gauss, unsigned int mask, bool ps) const
{
    if (i == 0)
        return flowVectorStressGradient(e, out, stress, coords, gauss, mask, ps);
    if (i == 1)
        return capSurfacePlasticFHessian(e, out, stress, kappa, coords, gauss, mask, ps);
    if (i == 2)
        return tensionCutOffPlasticFHessian(e, out, stress, kappa, coords, gauss, mask, ps);
    return true;
}

bool OvpMaterialCapModel::flowVectorDerivatives_Hardening(const OvElement* e, arma::vec& out, int i,
                                                          const arma::vec& stress, double kappa,
                                                          const arma::vec* coords, int gauss, unsigned int mask,
                                                          bool ps) const
{
    if (i == 0)
        return flowVectorDerivative_Hardening(e, out, stress, coords, gauss, mask);
    if (i == 1)
        return capSurfaceFlowVectorDerivative_Hardening(e, out, stress, kappa, coords, gauss, mask, ps);
    if (i == 2)
        return tensionCutOffFlowVectorDerivative_Hardening(e, out, stress, kappa, coords, gauss, mask);
    return true;
}

bool OvpMaterialCapModel::hardeningLawDerivatives_Stress(const OvElement* e, arma::vec& out, int i,
                                                         const arma::vec& stress, double kappa, const arma::vec* coords,
                                                         int gauss, unsigned int mask, bool ps) const
{
    if (i == 0)
        return hardeningEvolutionDerivative_Stress(e, out, stress, kappa, coords, gauss, mask);
    if (i == 1)
        return capSurfaceHardeningEvolutionDerivative_Stress(e, out, stress, kappa, coords, gauss, mask, ps);
    if (i == 2)
        return tensionCutOffHardeningEvolutionDerivative_Stress(e, out, stress, kappa, coords, gauss, mask);
    return true;
}

bool OvpMaterialCapModel::hardeningLawDerivatives_Hardening(const OvElement* e, arma::mat& out, int i,
                                                            const arma::vec& stress, double kappa,
                                                            const arma::vec* coords, int gauss, unsigned int mask) const
{
    if (i == 0)
        return hardeningEvolutionDerivative_Hardening(e, out, stress, kappa, coords, gauss, mask);
    if (i == 1)
        return capSurfaceHardeningEvolutionDerivative_Hardening(e, out, stress, kappa, coords, gauss, mask);
    if (i == 2)
        return tensionCutOffHardeningEvolutionDerivative_Hardening(e, out, stress, kappa, coords, gauss, mask);
    return true;
}

// ---- a closest-point pass's surface terms ----

void OvpMaterialCapModel::surfaceTerms(const OvElement* e, int i, const arma::vec& stress, double kappa,
                                       const arma::vec* coords, int gauss, unsigned int mask, bool ps,
                                       bool derivatives, arma::vec& m, arma::vec& nv, double& fk, double& h,
                                       arma::mat& dms, arma::vec& dmk, arma::vec& dhs, double& dhk) const
{
    std::optional<Constants> own;
    const Reading at(constantsAt(this, e, coords, gauss, own), stress, mask, kappa);
    readingTerms(at, i, ps, derivatives, m, dms, dmk, dhs, h, fk, dhk);
    nv = m;
}

// ---- line search ----

double OvpMaterialCapModel::residualFunction(const OvElement* e, const arma::mat& C, const OvpMechanicPoint* mp,
                                             const arma::vec* coords, const arma::vec& act, const arma::vec& sigmaTrial,
                                             const arma::vec& sigma, double kappaN, double kappa,
                                             const arma::vec& DLamb, unsigned int mask, bool ps) const
{
    // The terms of yieldSurfaces, flowVectors and hardeningLaws.
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, mp->ip, own);
    const Invariants v(sigma, mask, false);
    const Shear sh(k, v);
    const Cap cap(v, k, kappa);
    const arma::uword n = v.n;
    const double F[3] = {shearValue(k, v, sh), capValue(v, cap, Centre(k, kappa)), cutOffValue(k, v)};
    SmallColumn Rs(n);
    double d[6];
    for (arma::uword j = 0; j < n; ++j)
        d[j] = sigma[j] - sigmaTrial[j];
    U::squareProduct(C, d, Rs.v.memptr());
    double Rk = kappaN - kappa, sumF2 = 0.0;
    for (arma::uword j = 0; j < act.n_elem; ++j) {
        const int i = int(act.at(j));
        const double l = DLamb.at(arma::uword(i));
        double m[6];
        double h = 0.0;
        if (i == 0) {
            shearFlow(k, v, sh, ps, m);
        } else if (i == 1) {
            capFlow(v, cap, ps, m);
            h = capHardening(cap, Compaction(k, kappa));
        } else {
            cutOffFlow(v, ps, m);
        }
        for (arma::uword r = 0; r < n; ++r)
            Rs.v[r] += m[r] * l;
        Rk += l * h;
        sumF2 += F[i] * F[i];
    }
    return 0.5 * (arma::dot(Rs.v, Rs.v) + Rk * Rk + sumF2);
}

// ---- complementarity-functions return ----

// Newton on (sigma, kappa) and the three multipliers together, each
// surface's Kuhn-Tucker conditions replaced by phi(dl_j, F_j) = 0.
bool OvpMaterialCapModel::complementaritySubstep(const OvElement* e, const OvpMechanicPoint* mp,
                                                 const arma::vec* coords, unsigned int mask, bool ps,
                                                 PlasticSubstep& s) const
{
    using OvpEmbeddedFractureGeometry::addTransposedProduct;
    using OvpEmbeddedFractureGeometry::multiply;
    const int ip = mp->ip;
    const arma::uword n = s.trial.n_elem, N1 = n + 1;
    arma::vec sigma = s.trial, dl(3, arma::fill::zeros), F = s.f;
    double kappa = s.kappaS;
    // The (n + 1)-square matrices on the stack, the (n + 1) x 3 ones over
    // storage of their own; products term by term.
    U::SmallMatrix a0(N1), ai(N1), dmsStore(n);
    arma::mat &A0 = a0.m, &A = ai.m, &dms = dmsStore.m;
    double gfStore[7 * 3], gyStore[7 * 3], agfStore[7 * 3], gyaStore[3 * 7];
    if (N1 > 7)
        return false;
    arma::mat Gf(gfStore, N1, 3, false, true), Gy(gyStore, N1, 3, false, true);
    arma::mat AGf(agfStore, N1, 3, false, true), GyA(gyaStore, 3, N1, false, true);
    SmallColumn mS(n), nvS(n), dmkS(n), dhsS(n);
    arma::vec &m = mS.v, &nv = nvS.v, &dmk = dmkS.v, &dhs = dhsS.v;
    for (int k = 0;; ++k) {
        arma::vec d(N1), phi(3), diff = sigma - s.start;
        for (arma::uword i = 0; i < n; ++i) {
            double sum = 0.0;
            for (arma::uword j = 0; j < n; ++j)
                sum += s.C.at(i, j) * diff[j];
            d[i] = sum - s.deps[i];
        }
        d[n] = s.kappaS - kappa;
        arma::mat P(3, 3, arma::fill::zeros);
        A0.zeros();
        for (arma::uword j = 0; j < n; ++j)
            for (arma::uword i = 0; i < n; ++i)
                A0.at(i, j) = s.C.at(i, j);
        A0.at(n, n) = -1.0;
        // The surfaces' terms from one reading of the constants, invariants,
        // cap and compaction law (associated flow).
        std::optional<Constants> own;
        const Reading at(constantsAt(this, e, coords, ip, own), sigma, mask, kappa);
        for (int j = 0; j < 3; ++j) {
            const bool derivatives = dl(arma::uword(j)) != 0.0;
            m.zeros();
            nv.zeros();
            if (derivatives) {
                dmk.zeros();
                dhs.zeros();
                dms.zeros();
            }
            double fk = 0.0, h = 0.0, dhk = 0.0;
            readingTerms(at, j, ps, derivatives, m, dms, dmk, dhs, h, fk, dhk);
            nv = m;
            const arma::uword c = arma::uword(j);
            const double l = dl(c);
            const OvpComplementarity cf = OvpComplementarity::evaluate(l, F(c));
            for (arma::uword r = 0; r < n; ++r) {
                d[r] += l * m[r];
                Gf.at(r, c) = m[r];
                Gy.at(r, c) = cf.dYield * nv[r];
            }
            d[n] += l * h;
            Gf.at(n, c) = h;
            Gy.at(n, c) = cf.dYield * fk;
            phi(c) = cf.value;
            P(c, c) = cf.dMultiplier;
            if (l != 0.0)
                U::addSurfaceTerms(A0, l, dms, dmk, dhs, dhk);
        }
        if (arma::norm(phi, 2) < s.FTol && arma::norm(d.head(n), 2) < s.STol && std::abs(d(n)) < s.HTol) {
            arma::mat S;
            if (!pseudoInverse(A0, A))
                return false;
            // A Gf and Gy' A: S = (Gy' A Gf - P)^+, the tangent A - A Gf S Gy' A.
            multiply(A, Gf, AGf);
            GyA.zeros();
            addTransposedProduct(Gy, A, 1.0, GyA);
            arma::mat G = -P;
            addTransposedProduct(Gy, AGf, 1.0, G);
            if (!pseudoInverse(G, S))
                return false;
            U::subtractTripleProduct(A, AGf, S, GyA, s.Dalg);
            s.sigma = sigma;
            s.kappa = kappa;
            s.lambda = dl;
            s.k = k;
            return true;
        }
        if (k == kComplementarityPasses)
            return false;
        // ddl = S (phi - Gy' A0^-1 d), dx = -A0^-1 (d + Gf ddl).
        arma::vec ddl, dx;
        if (!borderedNewtonStep(A0, Gy, Gf, &P, d, phi, ddl, dx))
            return false;
        sigma += dx.head(n);
        kappa += dx(n);
        dl += ddl;
        s.iterations += 1.0;
        yieldSurfaces(e, F, sigma, kappa, coords, ip, mask);
    }
}

// ---- Newton-Krylov return ----

namespace {

// The residual's terms at (sigma, kappa): each surface's value, flow (n
// entries) and hardening, and C (sigma - sigma_s).
struct ResidualTerms {
    double f[3], m[3][6], h[3], Cd[6];
};

void complianceTerm(const arma::mat& C, const arma::vec& sigma, const arma::vec& sigmaS, double* Cd)
{
    double diff[6] = {};
    for (arma::uword r = 0; r < sigma.n_elem; ++r)
        diff[r] = sigma[r] - sigmaS[r];
    U::squareProduct(C, diff, Cd);
}

// The terms from the model's formulas, the cap's with the compaction law
// at kappa; those in the stress alone (shear surface, cut-off, compliance)
// are kept where stressKept (the terms' stress is sigma).
void formulaTerms(const Constants& k, const Compaction& law, const arma::mat& C, const arma::vec& sigma,
                  const arma::vec& sigmaS, double kappa, unsigned int mask, bool ps, ResidualTerms& t,
                  bool stressKept = false)
{
    const Invariants v(sigma, mask, false);
    if (!stressKept) {
        const Shear sh(k, v);
        t.f[0] = shearValue(k, v, sh);
        shearFlow(k, v, sh, ps, t.m[0]);
        t.f[2] = cutOffValue(k, v);
        cutOffFlow(v, ps, t.m[2]);
        t.h[0] = t.h[2] = 0.0;
        complianceTerm(C, sigma, sigmaS, t.Cd);
    }
    const Cap cap(v, k, kappa);
    t.f[1] = capValue(v, cap, law.centre);
    capFlow(v, cap, ps, t.m[1]);
    t.h[1] = capHardening(cap, law);
}

// F from its terms, each sum over the surfaces in their order; two
// components at a time.
void assembleResidual(const ResidualTerms& t, arma::uword n, arma::vec& F, const arma::vec& deps, double kappa,
                      double kappaS, const arma::vec& lambda, double value, double c, double eps)
{
    const double l0 = lambda[0], l1 = lambda[1], l2 = lambda[2];
    arma::uword r = 0;
    for (; r + 1 < n; r += 2) {
        Pair sm = {0.0, 0.0};
        sm += l0 * loadPair(t.m[0] + r);
        sm += l1 * loadPair(t.m[1] + r);
        sm += l2 * loadPair(t.m[2] + r);
        storePair(F.memptr() + r, (loadPair(t.Cd + r) - loadPair(deps.memptr() + r)) + sm);
    }
    for (; r < n; ++r) {
        double sm = 0.0;
        sm += l0 * t.m[0][r];
        sm += l1 * t.m[1][r];
        sm += l2 * t.m[2][r];
        F[r] = (t.Cd[r] - deps[r]) + sm;
    }
    double sh = 0.0;
    sh += l0 * t.h[0];
    sh += l1 * t.h[1];
    sh += l2 * t.h[2];
    F[n] = kappaS - kappa + sh;
    for (arma::uword i = 0; i < 3; ++i)
        F[n + 1 + i] = value * OvpComplementarity::valueOf(lambda[i], t.f[i], c, eps);
}

// The residual from the model's formulas.
void formulaResidual(const Constants& k, const Compaction& law, arma::vec& F, const arma::mat& C,
                     const arma::vec& deps, const arma::vec& sigma, const arma::vec& sigmaS, double kappa,
                     double kappaS, const arma::vec& lambda, double value, double c, double eps, unsigned int mask,
                     bool ps)
{
    ResidualTerms t;
    formulaTerms(k, law, C, sigma, sigmaS, kappa, mask, ps, t);
    assembleResidual(t, sigma.n_elem, F, deps, kappa, kappaS, lambda, value, c, eps);
}

}  // namespace

bool OvpMaterialCapModel::vectorFunction(const OvElement* e, const OvpMechanicPoint* mp, const arma::vec* coords,
                                         arma::vec& F, const arma::mat& C, const arma::vec& deps,
                                         const arma::vec& sigma, const arma::vec& sigmaS, double kappa, double kappaS,
                                         const arma::vec& lambda, double value, double c, double eps,
                                         unsigned int mask, bool ps) const
{
    if (sigma.n_elem > 6)
        return false;
    ResidualTerms t;
    std::optional<Constants> own;
    const Constants& k = constantsAt(this, e, coords, mp->ip, own);
    formulaTerms(k, Compaction(k, kappa), C, sigma, sigmaS, kappa, mask, ps, t);
    assembleResidual(t, sigma.n_elem, F, deps, kappa, kappaS, lambda, value, c, eps);
    return true;
}

namespace {

// Rotations 0 to k applied in turn to (h_l, h_l+1).
void rotate(const double* cs, const double* sn, double* h, int k)
{
    for (int l = 0; l <= k; ++l) {
        const double a = h[l], b = h[l + 1];
        h[l] = cs[l] * a - sn[l] * b;
        h[l + 1] = sn[l] * a + cs[l] * b;
    }
}

// y += a x entry by entry (n entries), two entries at a time.
void addScaled(double a, const double* x, arma::uword n, double* y)
{
    arma::uword r = 0;
    for (; r + 1 < n; r += 2)
        storePair(y + r, loadPair(y + r) + loadPair(x + r) * a);
    for (; r < n; ++r)
        y[r] += x[r] * a;
}

}  // namespace

bool OvpMaterialCapModel::applyGivensRotation(const arma::vec& cs, const arma::vec& sn, arma::vec& h, int k) const
{
    if (k >= 0 && (cs.n_elem <= arma::uword(k) || sn.n_elem <= arma::uword(k) || h.n_elem <= arma::uword(k) + 1))
        throw std::out_of_range("Givens rotation beyond its columns");
    rotate(cs.memptr(), sn.memptr(), h.memptr(), k);
    return true;
}

bool OvpMaterialCapModel::generalizedMinimumResidual(const arma::vec& F, const arma::mat& H, double eta, int m,
                                                     const OvElement* e, const OvpMechanicPoint* mp,
                                                     const arma::vec* coords, const arma::mat& C,
                                                     const arma::vec& deps, arma::vec& dx, double& rho, int& j,
                                                     const arma::vec& sigma, const arma::vec& sigmaS, double kappa,
                                                     double kappaS, const arma::vec& lambda, double value, double c,
                                                     double eps, unsigned int mask, bool ps) const
{
    const arma::uword n = sigma.n_elem, N = n + 4, M = arma::uword(m);
    // The basis V (N x (M + 1)), the Hessenberg matrix ((M + 1) x M), the
    // rotations and the rotated right-hand side on the stack up to the
    // return's sizes (N <= 10, 15 Krylov steps).
    // With them x, H v, w, V y (N each) and y (M).
    const arma::uword need = N * (M + 1) + (M + 1) * M + 3 * (M + 1) + 4 * N + M;
    double local[10 * 16 + 16 * 15 + 3 * 16 + 4 * 10 + 15];
    std::vector<double> spill(need > sizeof(local) / sizeof(double) ? need : 0);
    double* const V = spill.empty() ? local : spill.data();
    double *const Hh = V + N * (M + 1), *const csm = Hh + (M + 1) * M, *const snm = csm + M + 1, *const g = snm + M + 1;
    double *const x = g + M + 1, *const Hv = x + N, *const w = Hv + N, *const Vy = w + N, *const y = Vy + N;
    // Every entry of V and Hh that is read is written first; a rotation
    // left out where r is 0 stays the identity's (0, 0) and g starts at 0.
    std::fill(csm, csm + 3 * (M + 1), 0.0);
    const auto h = [&](arma::uword r, arma::uword col) -> double& { return Hh[r + col * (M + 1)]; };
    std::copy(sigma.begin(), sigma.end(), x);
    x[n] = kappa;
    std::copy(lambda.begin(), lambda.end(), x + n + 1);
    const double beta = pairNorm(F);
    rho = beta;
    j = 1;
    dx.zeros(N);
    if (beta == 0.0)
        return true;
    for (arma::uword k = 0; k < N; ++k)
        V[k] = -F[k] / beta;
    g[0] = beta;
    if (eta * beta < rho) {
        SmallColumn Fps(N), sps(n), lps(3);
        arma::vec &Fp = Fps.v, &sp = sps.v, &lp = lps.v;
        const double root = std::sqrt((1.0 + pairNorm(x, N)) * kMachineEpsilon);
        // The residual from the formulas reads its constants once.
        std::optional<Constants> own;
        const Constants* constants = n <= 6 ? &constantsAt(this, e, coords, mp->ip, own) : nullptr;
        for (arma::uword i = 1; i <= M; ++i) {
            // The difference step along the direction taken, H v: scaled by
            // v alone (a unit vector) it grows with the preconditioner, and
            // the difference then spans the kinks of the surfaces.
            U::squareProduct(H, V + (i - 1) * N, Hv);
            const double length = pairNorm(Hv, N), delta = length > 0.0 ? root / length : root;
            double kp = 0.0;
            for (arma::uword k = 0; k < N; ++k)
                (k < n ? sp[k] : k == n ? kp : lp[k - n - 1]) = x[k] + Hv[k] * delta;
            if (constants)
                formulaResidual(*constants, Compaction(*constants, kp), Fp, C, deps, sp, sigmaS, kp, kappaS, lp, value,
                                c, eps, mask, ps);
            else
                vectorFunction(e, mp, coords, Fp, C, deps, sp, sigmaS, kp, kappaS, lp, value, c, eps, mask, ps);
            differenceOver(Fp.memptr(), F.memptr(), delta, N, w);
            for (arma::uword l = 0; l < i; ++l) {
                const double* Vl = V + l * N;
                h(l, i - 1) = pairDot(Vl, w, N);
                addScaled(-h(l, i - 1), Vl, N, w);
            }
            h(i, i - 1) = pairNorm(w, N);
            if (h(i, i - 1) != 0.0)
                differenceOver(w, nullptr, h(i, i - 1), N, V + i * N);
            else
                std::copy(w, w + N, V + i * N);
            if (i >= 2)
                rotate(csm, snm, &h(0, i - 1), int(i) - 2);
            const double r = std::hypot(h(i - 1, i - 1), h(i, i - 1));
            if (r != 0.0) {
                csm[i - 1] = h(i - 1, i - 1) / r;
                snm[i - 1] = -h(i, i - 1) / r;
                h(i - 1, i - 1) = csm[i - 1] * h(i - 1, i - 1) - snm[i - 1] * h(i, i - 1);
                h(i, i - 1) = 0.0;
                rotate(csm + i - 1, snm + i - 1, g + i - 1, 0);
            }
            rho = std::abs(g[i]);
            j = int(i);
            if (rho <= eta * beta || i == M)
                break;
        }
    }
    const arma::uword J = arma::uword(j);
    std::fill(Vy, Vy + N, 0.0);
    for (arma::uword l = J; l-- > 0;) {
        double sum = g[l];
        for (arma::uword q = l + 1; q < J; ++q)
            sum -= h(l, q) * y[q];
        y[l] = sum / h(l, l);
    }
    // dx = H (V(:, 0 .. j - 1) y).
    for (arma::uword l = 0; l < J; ++l)
        addScaled(y[l], V + l * N, N, Vy);
    U::squareProduct(H, Vy, dx.memptr());
    return true;
}

bool OvpMaterialCapModel::numericalJacobian(const OvElement* e, const OvpMechanicPoint* mp, const arma::vec* coords,
                                            arma::mat& J, const arma::mat& C, const arma::vec& deps,
                                            const arma::vec& sigma, const arma::vec& sigmaS, double kappa,
                                            double kappaS, const arma::vec& lambda, double value, double c,
                                            double eps, unsigned int mask, bool ps, const arma::vec* atX) const
{
    const arma::uword n = sigma.n_elem, N = n + 4;
    // x and the residuals over columns of their own (N <= 10).
    SmallColumn F0s(N), Fps(N), xps(n), lps(3);
    arma::vec &Fp = Fps.v, &sp = xps.v, &lp = lps.v;
    if (!atX)
        vectorFunction(e, mp, coords, F0s.v, C, deps, sigma, sigmaS, kappa, kappaS, lambda, value, c, eps, mask, ps);
    const arma::vec& F0 = atX ? *atX : F0s.v;
    // The residual from the formulas reads its constants once and its
    // compaction law once for every column but kappa's; the multipliers'
    // columns take the terms at x itself.
    std::optional<Constants> own;
    std::optional<Compaction> law;
    ResidualTerms terms;
    const Constants* k = n <= 6 ? &constantsAt(this, e, coords, mp->ip, own) : nullptr;
    if (k)
        law.emplace(*k, kappa);
    for (arma::uword t = 0; t < N; ++t) {
        const double xt = t < n ? sigma[t] : t == n ? kappa : lambda[t - n - 1];
        const double step = std::sqrt(kMachineEpsilon) * std::max(1.0, std::abs(xt)) * (xt >= 0.0 ? 1.0 : -1.0);
        std::copy(sigma.begin(), sigma.end(), sp.begin());
        std::copy(lambda.begin(), lambda.end(), lp.begin());
        double kp = kappa;
        (t < n ? sp[t] : t == n ? kp : lp[t - n - 1]) += step;
        if (!k) {
            vectorFunction(e, mp, coords, Fp, C, deps, sp, sigmaS, kp, kappaS, lp, value, c, eps, mask, ps);
        } else {
            if (t < n)
                formulaTerms(*k, *law, C, sp, sigmaS, kp, mask, ps, terms);
            else if (t == n)
                formulaTerms(*k, Compaction(*k, kp), C, sp, sigmaS, kp, mask, ps, terms);
            else if (t == n + 1)
                // The stress terms of kappa's column are those at sigma.
                formulaTerms(*k, *law, C, sp, sigmaS, kp, mask, ps, terms, true);
            assembleResidual(terms, n, Fp, deps, kp, kappaS, lp, value, c, eps);
        }
        differenceOver(Fp.memptr(), F0.memptr(), step, N, J.colptr(t));
    }
    return true;
}

// Inexact Newton on the smoothed residual: GMRES with difference products,
// preconditioned by the exact inverse Jacobian at the trial state and
// Broyden updates, backtracking on the residual norm.
bool OvpMaterialCapModel::newtonKrylovSubstep(const OvElement* e, const OvpMechanicPoint* mp, const arma::vec* coords,
                                              unsigned int mask, bool ps, PlasticSubstep& s) const
{
    const int ip = mp->ip;
    const arma::uword n = s.trial.n_elem, N = n + 4;
    const double tn = std::sqrt(s.STol * s.STol + s.FTol * s.FTol + s.HTol * s.HTol);

    // The exact inverse of dF/dx at the trial state with zero multipliers,
    // H = [[Ai - Ai Mq E Gq' Ai, Ai Mq E], [E Gq' Ai, -E]] with Ai = [[De, 0],
    // [0, -1]] and E = (Gq' Ai Mq - diag(q))^-1, term by term on the stack.
    const arma::uword N1 = n + 1;
    if (N > 10)
        return false;
    // The trial stress start + De deps and its yield values taken again in
    // one fixed order: the return starts from the same point on every
    // processor (the library's product rounds by the kernel it picks).
    SmallColumn trialS(n), fS(3);
    arma::vec &trial = trialS.v, &f = fS.v;
    U::squareProduct(s.De, s.deps.memptr(), trial.memptr());
    for (arma::uword r = 0; r < n; ++r)
        trial[r] = s.start[r] + trial[r];
    yieldSurfaces(e, f, trial, s.kappaS, coords, ip, mask);
    double gq[7 * 3], mq[7 * 3], q[3], aiMq[7 * 3], gqAi[3 * 7], aiMqE[7 * 3];
    const auto at = [N1](double* a, arma::uword r, arma::uword c) -> double& { return a[r + c * N1]; };
    {
        SmallColumn mS(n), nvS(n), fkS(1), hS(1);
        arma::vec &m = mS.v, &nv = nvS.v, &fk = fkS.v, &h = hS.v;
        for (int i = 0; i < 3; ++i) {
            m.zeros();
            nv.zeros();
            fk.zeros();
            h.zeros();
            flowVectors(e, m, i, trial, s.kappaS, coords, ip, mask, ps);
            hardeningLaws(e, h, i, trial, s.kappaS, coords, ip, mask);
            gradientVectors_Stress(e, nv, i, trial, s.kappaS, coords, ip, mask, ps);
            gradientVectors_Hardening(e, fk, i, trial, s.kappaS, coords, ip, mask);
            const OvpComplementarity c = OvpComplementarity::evaluate(0.0, f[arma::uword(i)], kMultiplierScale, kSmoothing);
            const arma::uword col = arma::uword(i);
            for (arma::uword r = 0; r < n; ++r) {
                at(gq, r, col) = c.dYield * nv[r];
                at(mq, r, col) = m[r];
            }
            at(gq, n, col) = c.dYield * fk[0];
            at(mq, n, col) = h[0];
            q[i] = c.dMultiplier;
        }
    }
    U::SmallMatrix e0(3), ei(3);
    arma::mat &E0 = e0.m, &E = ei.m;
    const double* const De = s.De.memptr();
    for (arma::uword i = 0; i < 3; ++i) {
        // De mq_i, and gq_i' De two columns of De at a time.
        U::squareProduct(s.De, mq + i * N1, aiMq + i * N1);
        const double* const g = gq + i * N1;
        arma::uword r = 0;
        for (; r + 1 < n; r += 2) {
            Pair sum = {0.0, 0.0};
            for (arma::uword k = 0; k < n; ++k)
                sum += g[k] * Pair{De[k + r * n], De[k + (r + 1) * n]};
            gqAi[i + 3 * r] = sum[0];
            gqAi[i + 3 * (r + 1)] = sum[1];
        }
        for (; r < n; ++r) {
            double sum = 0.0;
            for (arma::uword k = 0; k < n; ++k)
                sum += g[k] * De[k + r * n];
            gqAi[i + 3 * r] = sum;
        }
        at(aiMq, n, i) = -at(mq, n, i);
        gqAi[i + 3 * n] = -at(gq, n, i);
    }
    for (arma::uword j = 0; j < 3; ++j)
        for (arma::uword i = 0; i < 3; ++i) {
            double sum = 0.0;
            for (arma::uword k = 0; k < N1; ++k)
                sum += gqAi[i + 3 * k] * at(mq, k, j);
            E0.at(i, j) = i == j ? sum - q[i] : sum;
        }
    // Refused where E0's reciprocal 1-norm condition number is at round-off.
    if (!U::invert(E0, E) || !(1.0 / (columnSumNorm(E0) * columnSumNorm(E)) > kMachineEpsilon))
        return false;
    StackMatrix<100> hs(N, N);
    arma::mat& H = hs.m;
    // y = sum over k < 3 of A(:, k) w[k] (A with N1 rows), each entry in the
    // order of k, two entries at a time.
    const auto combineColumns = [N1](const double* A, const double* w, double* y) {
        arma::uword r = 0;
        for (; r + 1 < N1; r += 2) {
            Pair sum = {0.0, 0.0};
            for (arma::uword k = 0; k < 3; ++k)
                sum += loadPair(A + r + k * N1) * w[k];
            storePair(y + r, sum);
        }
        for (; r < N1; ++r) {
            double sum = 0.0;
            for (arma::uword k = 0; k < 3; ++k)
                sum += A[r + k * N1] * w[k];
            y[r] = sum;
        }
    };
    for (arma::uword i = 0; i < 3; ++i) {
        combineColumns(aiMq, E.colptr(i), aiMqE + i * N1);
        std::copy(aiMqE + i * N1, aiMqE + (i + 1) * N1, H.colptr(n + 1 + i));
    }
    for (arma::uword c = 0; c < N1; ++c) {
        // Ai - (Ai Mq E)(Gq' Ai), column c.
        double sum[7];
        combineColumns(aiMqE, gqAi + 3 * c, sum);
        for (arma::uword r = 0; r < N1; ++r) {
            const double ai = r < n && c < n ? De[r + c * n] : r == c ? -1.0 : 0.0;
            H.at(r, c) = ai - sum[r];
        }
        for (arma::uword i = 0; i < 3; ++i) {
            double sum = 0.0;
            for (arma::uword k = 0; k < 3; ++k)
                sum += E.at(i, k) * gqAi[k + 3 * c];
            H.at(n + 1 + i, c) = sum;
        }
    }
    for (arma::uword j = 0; j < 3; ++j)
        for (arma::uword i = 0; i < 3; ++i)
            H.at(n + 1 + i, n + 1 + j) = -E.at(i, j);

    // x = (sigma, kappa, lambda), the point x + g dx a residual is taken at,
    // the residuals, the correction and the step over storage of their own:
    // no column is built or copied per residual.
    SmallColumn sigmaS(n), lambdaS(3), atSigmaS(n), atLambdaS(3), FS(N), wS(N), dxS(N), stepS(N), yS(N);
    arma::vec &sigma = sigmaS.v, &lambda = lambdaS.v, &atSigma = atSigmaS.v, &atLambda = atLambdaS.v;
    arma::vec &F = FS.v, &w = wS.v, &dx = dxS.v, &step = stepS.v, &y = yS.v;
    std::copy(trial.begin(), trial.end(), sigma.begin());
    double kappa = s.kappaS;
    // The residual reads its constants once for the substep.
    std::optional<Constants> own;
    const Constants& constants = constantsAt(this, e, coords, ip, own);
    auto residual = [&](const arma::vec& at, double kappaAt, const arma::vec& lambdaAt, arma::vec& out) {
        formulaResidual(constants, Compaction(constants, kappaAt), out, s.C, s.deps, at, s.start, kappaAt, s.kappaS,
                        lambdaAt, kResidualValue, kMultiplierScale, kSmoothing, mask, ps);
    };
    auto residualAlong = [&](double g, arma::vec& out) {
        for (arma::uword r = 0; r < n; ++r)
            atSigma[r] = sigma[r] + g * dx[r];
        for (arma::uword i = 0; i < 3; ++i)
            atLambda[i] = lambda[i] + g * dx[n + 1 + i];
        residual(atSigma, kappa + g * dx[n], atLambda, out);
    };
    residual(sigma, kappa, lambda, F);
    double normF = pairNorm(F), eta = 0.1;
    for (int k = 0;; ++k) {
        if (!F.is_finite())
            return false;
        if (pairNorm(F.memptr() + n + 1, 3) <= s.FTol && pairNorm(F.memptr(), n) <= s.STol &&
            std::abs(F(n)) <= s.HTol) {
            StackMatrix<100> j(N, N), ji(N, N);
            arma::mat &J = j.m, &Ji = ji.m;
            // F is the residual at x itself, bit for bit.
            numericalJacobian(e, mp, coords, J, s.C, s.deps, sigma, s.start, kappa, s.kappaS, lambda, kResidualValue,
                              kMultiplierScale, kSmoothing, mask, ps, &F);
            if (!regularInverse(J, Ji))
                return false;
            s.Dalg = Ji.submat(0, 0, n, n);
            s.sigma = sigma;
            s.kappa = kappa;
            s.lambda = lambda;
            s.k = k;
            return true;
        }
        // eta >= 1 would make no Krylov step.
        if (k == kNewtonKrylovPasses || !(eta < 1.0))
            return false;
        double rho = 0.0;
        int j = 0;
        generalizedMinimumResidual(F, H, eta, kKrylovSteps, e, mp, coords, s.C, s.deps, dx, rho, j, sigma, s.start,
                                   kappa, s.kappaS, lambda, kResidualValue, kMultiplierScale, kSmoothing, mask, ps);
        if (!(rho <= eta * normF))
            return false;
        // Backtracking: any decrease of the norm in the first substep.
        double g = 1.0, dd = 1.0 - eta;
        int evaluations = j + 1;
        residualAlong(1.0, w);
        while (pairNorm(w) > (1.0 - dd * s.done) * normF) {
            g *= 0.5;
            ++evaluations;
            if (g < 0.1) {
                g = 0.1;
                residualAlong(g, w);
                break;
            }
            residualAlong(g, w);
            dd *= 0.5;
        }
        for (arma::uword i = 0; i < N; ++i)
            step[i] = g * dx[i];
        for (arma::uword r = 0; r < n; ++r)
            sigma[r] += step[r];
        kappa += step[n];
        for (arma::uword i = 0; i < 3; ++i)
            lambda[i] += step[n + 1 + i];
        // y = F - F_old; F = w.
        for (arma::uword i = 0; i < N; ++i) {
            y[i] = w[i] - F[i];
            F[i] = w[i];
        }
        const double normNew = pairNorm(F), ratio = normNew / normF, lr = std::log10(ratio);
        if (lr < 0.0) {
            const double L = std::log10(double(evaluations + j));
            const double etaMax = k >= 3 ? 0.01 : 0.1;
            eta = std::min(etaMax, ratio * L * L / ((L * L + lr * lr) * std::pow(double(k + 2), 2.5)));
        } else {
            eta = 0.1;
        }
        if (eta <= 2.0 * tn)
            eta = 0.8 * tn * normNew;
        // Broyden's update of the inverse, in place; skipped where it is
        // undefined.
        broydenUpdate(H, step, y);
        normF = normNew;
    }
}
