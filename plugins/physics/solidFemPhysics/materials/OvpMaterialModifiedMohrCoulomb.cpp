/*
 * Evaluates a Mohr-Coulomb yield function and plastic potential with rounded apex and corners,
 * together with their stress gradients and Hessians. The overrides read cohesion and an angle at
 * the Gauss point and pass them to one shared set of surface functions: the friction angle gives
 * the yield function, the dilation angle the flow. Those functions take the J2 and J3 coefficients
 * from deviatoric, which gets the Lode factor K from shapeOf, and OvpGeneralYieldSection turns the
 * coefficients into stress components. The invariants of the last stress are kept per thread, so
 * successive calls at one stress share them.
 */
#include "OvpMaterialModifiedMohrCoulomb.h"

#include "OvpGeneralYieldSection.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <armadillo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

namespace U = OvpMechanicalUtils;

// The next three values are one angle, three times it and six times it. shapeOf matches the corner
// section to the pyramid with all of them, so they must change together or K jumps at the switch.
const double kTransition = 0.49741883681838395;       // 28.5 degrees
const double kTripleTransition = 1.4922565104551517;  // 85.5 degrees
const double kSixfoldTransition = 2.9845130209103035;  // 171 degrees
const double kApexFactor = 0.05;
const double kZeroAngle = 1e-5;
// The derivative coefficients divide by J2.
const double kJ2Floor = 1e-10;
const double kSqrt3 = 1.7320508075688772;

// K in J2 and J3: through theta inside 28.5 degrees; beyond, K is a
// polynomial in the Lode sine x = sin(3 theta), whose derivatives carry no
// 1 / cos(3 theta).
struct Shape {
    // K has no default because each branch of shapeOf sets it. The derivatives stay 0 wherever K
    // is treated as constant.
    double K, K2 = 0, K3 = 0, K22 = 0, K23 = 0, K33 = 0;
};

// I1, J2, the Lode angle and (once asked for) J3 of the last stress on this
// thread, bit for bit: the surface, the potential and their derivatives all
// take them at one stress. Valid until the next stress is asked for.
struct StressInvariants {
    double I1 = 0, J2 = 0, theta = 0, J3 = 0;
    bool hasJ3 = false;
};

// Returns a reference into thread-local storage, which the next call with another stress
// overwrites. J3 is computed only when asked for, and may be added later to an entry that was
// first stored without it.
const StressInvariants& invariantsOf(const arma::vec& s, unsigned int mask, bool needJ3)
{
    struct Last {
        arma::uword n = 0;
        unsigned int mask = 0;
        double s[6] = {};
        StressInvariants v;
    };
    thread_local Last last;
    const arma::uword n = s.n_elem;
    // The mask is part of the key because the same numbers under another mask are other stress
    // components. The comparison is bytewise, so 0.0 and -0.0 differ, which merely costs a
    // recomputation.
    if (!(n <= 6 && last.n == n && last.mask == mask && std::memcmp(last.s, s.memptr(), n * sizeof(double)) == 0)) {
        // The entry is marked empty before it is refilled, so an exception from a call below
        // cannot leave new invariants filed under the old stress.
        last.n = 0;
        last.v.I1 = U::firstInvariant(s, mask);
        last.v.J2 = U::secondDeviatoricInvariant(s, mask);
        last.v.theta = U::lodeAngle(s, mask);
        last.v.hasJ3 = false;
        // A longer vector does not fit the key. Its invariants are still returned, but n stays 0
        // and the next such call computes them again.
        if (n <= 6) {
            std::copy(s.memptr(), s.memptr() + n, last.s);
            last.mask = mask;
            last.n = n;
        }
    }
    if (needJ3 && !last.v.hasJ3) {
        last.v.J3 = U::thirdDeviatoricInvariant(s, mask);
        last.v.hasJ3 = true;
    }
    return last.v;
}

// j2 is the floored J2 and sa the sine of the friction or dilation angle. Order 0 gives K only, 1
// adds K2 and K3. The corner branch fills the second derivatives at order 1 too, since they cost
// little there; inside the pyramid they need order 2.
Shape shapeOf(const StressInvariants& v, double sa, double j2, bool quadratic, int order)
{
    const double theta = v.theta;
    Shape k;
    const double sign = theta >= 0.0 ? 1.0 : -1.0, x = std::sin(3.0 * theta);
    const bool corner = std::abs(theta) > kTransition;
    double Kx = 0.0, Kxx = 0.0;
    if (corner && !quadratic) {
        // Example with sa = 0 and theta > 0: A = 2.8998 and B = 2.0272. At 28.5 degrees K = 2.8998
        // - 2.0272 * 0.9969 = 0.8788, the pyramid's cos(28.5 degrees). At 30 degrees K = 0.8726,
        // where the pyramid has 0.8660.
        const double tT = std::tan(kTransition), t3T = std::tan(kTripleTransition);
        const double A = std::cos(kTransition) / 3.0 * (3.0 + tT * t3T + sign * (t3T - 3.0 * tT) * sa / kSqrt3);
        const double B =
            (sign * std::sin(kTransition) + sa * std::cos(kTransition) / kSqrt3) / (3.0 * std::cos(kTripleTransition));
        k.K = A - B * x;
        Kx = -B;
    } else if (corner) {
        const double cT = std::cos(kTransition), sT = std::sin(kTransition), c3 = std::cos(kTripleTransition);
        const double s3 = std::sin(kTripleTransition), c6 = std::cos(kSixfoldTransition);
        const double s6 = std::sin(kSixfoldTransition), d = 18.0 * c3 * c3 * c3;
        const double A1 = (s6 * cT - 6.0 * c6 * sT) / d, A2 = -(cT * c3 + 3.0 * sT * s3) / d;
        const double A3 = -(s6 * sT + 6.0 * c6 * cT) / (kSqrt3 * d), A4 = (sT * c3 - 3.0 * s3 * cT) / (kSqrt3 * d);
        const double K0 = cT - s3 * A1 - s3 * s3 * A2 + sign * sa * (-sT / kSqrt3 - s3 * A3 - s3 * s3 * A4);
        // This K2 is the coefficient of x^2, not the J2 derivative k.K2.
        const double K1 = sign * A1 + sa * A3, K2 = sign * sa * A4 + A2;
        k.K = K0 + K1 * x + K2 * x * x;
        Kx = K1 + 2.0 * K2 * x;
        Kxx = 2.0 * K2;
    } else {
        k.K = std::cos(theta) - std::sin(theta) * sa / kSqrt3;
    }
    // lodeAngle is exactly 0 only next to the hydrostatic axis, where it
    // holds the angle: K is constant there and so has no derivatives.
    // Differentiated anyway (they divide by powers of J2) they swell a
    // hydrostatic return's rounding off the axis.
    if (order == 0 || theta == 0.0)
        return k;
    const double r = std::sqrt(j2);
    if (corner) {
        // x is proportional to J3 / J2^1.5, which gives its derivatives x2 in J2 and x3 in J3; K
        // follows by the chain rule. As x is linear in J3, K33 has no Kx term and is 0 for the
        // linear section.
        const double x2 = -1.5 * x / j2, x3 = -1.5 * kSqrt3 / (j2 * r);
        k.K2 = Kx * x2;
        k.K3 = Kx * x3;
        k.K22 = Kxx * x2 * x2 + Kx * 3.75 * x / (j2 * j2);
        k.K23 = Kxx * x2 * x3 + Kx * (-1.5 * x3 / j2);
        k.K33 = Kxx * x3 * x3;
        return k;
    }
    // First and second derivative of K in theta; H equals -K.
    const double dK = -std::sin(theta) - std::cos(theta) * sa / kSqrt3;
    const double H = std::sin(theta) * sa / kSqrt3 - std::cos(theta);
    const double T = std::tan(3.0 * theta), w = std::cos(3.0 * theta);
    // Derivatives of theta in J2 and J3. In this branch |3 theta| is at most 85.5 degrees, so w is
    // at least 0.078 and the division stays bounded.
    const double t2 = -T / (2.0 * j2), t3 = -kSqrt3 / (2.0 * j2 * r * w);
    k.K2 = dK * t2;
    k.K3 = dK * t3;
    if (order > 1) {
        // J3 is filled in only when deviatoric was called with order 2, so it must not be read at
        // a lower order.
        const double J3 = v.J3;
        const double t22 = -2.0 * t2 * (3.0 * j2 * t2 * t2 + 5.0 / (4.0 * j2));
        const double t33 = 9.0 * J3 * t3 * t3 * t3;
        const double t23 = -3.0 * t3 * (2.0 * j2 * t2 * t2 + 1.0 / (2.0 * j2));
        k.K22 = H * t2 * t2 + dK * t22;
        k.K23 = H * t2 * t3 + dK * t23;
        k.K33 = H * t3 * t3 + dK * t33;
    }
    return k;
}

}  // namespace

OvpMaterialModifiedMohrCoulomb::OvpMaterialModifiedMohrCoulomb(int typeIndex, const QString& typeName,
                                                               const OvLogCategory& logger)
    : OvpMaterialElastoplastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialModifiedMohrCoulomb::instance(OvSimulationData*, int typeIndex,
                                                                      const QString& typeName,
                                                                      const OvLogCategory& logger)
{
    return new OvpMaterialModifiedMohrCoulomb(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialModifiedMohrCoulomb::materialMetaDataMap() const
{
    // Built on the first call and shared by all instances, so the returned pointer stays valid and
    // is not the caller's to delete.
    static const QMap<QString, QVariant> description =
        frictionalDescription();
    return &description;
}

bool OvpMaterialModifiedMohrCoulomb::checkLoadedData(const OvElement* e) const
{
    // The base checks run first, and the strength check is skipped when they fail.
    return OvpMaterialElastoplastic::checkLoadedData(e) &&
           checkFrictionalStrength(e, Cohesion, {FrictionAngle, DilationAngle});
}

// The three property readers are virtual, and the yield, potential and derivative methods below
// take their values through them. An override therefore reaches all of these together.
double OvpMaterialModifiedMohrCoulomb::cohesion(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Cohesion)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialModifiedMohrCoulomb::frictionAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(FrictionAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialModifiedMohrCoulomb::dilationAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(DilationAngle)->scalarValueAt(e, coords, gauss);
}

// apex2 reduces to (0.05 c cos a)^2. For c = 10 and a = 30 degrees, ah = 0.5 / 0.5774 = 0.866 and
// apex2 = 0.75 * 0.25 = 0.1875. The angle is in radians.
OvpMaterialModifiedMohrCoulomb::Angle OvpMaterialModifiedMohrCoulomb::angleTerms(double a, double c)
{
    const double sa = std::sin(a);
    // At a = 0 the small angle stands in for the tangent only. ah stays finite and the true sine
    // of 0 makes apex2 exactly 0, where a division by tan(0) would give infinity times 0, a NaN.
    const double ah = kApexFactor * c / std::tan(a == 0.0 ? kZeroAngle : a);
    return {sa, ah * ah * sa * sa};
}

OvpMaterialModifiedMohrCoulomb::Deviatoric OvpMaterialModifiedMohrCoulomb::deviatoric(const arma::vec& stress,
                                                                                     unsigned int mask,
                                                                                     const Angle& angle,
                                                                                     Corner corner, int order)
{
    Deviatoric d;
    // The reference is used up within this call, before another stress can replace the entry.
    const StressInvariants& v = invariantsOf(stress, mask, order > 1);
    d.I1 = v.I1;
    const bool quadratic = corner == Corner::Quadratic;
    const double J2 = v.J2, j2 = std::max(J2, kJ2Floor);
    // The linear form keeps the true J2 in the value, so on the hydrostatic axis D is exactly
    // sqrt(apex2).
    d.J2 = quadratic ? j2 : J2;
    const double sa = angle.sa, apex2 = angle.apex2;
    d.apex2 = apex2;
    const Shape k = shapeOf(v, sa, j2, quadratic, order);
    d.K = k.K;
    d.D = std::sqrt(d.J2 * k.K * k.K + apex2);
    if (order == 0)
        return d;
    // D = sqrt(G), G = J2 K^2 + ah^2 sin^2 a; J2 floored here.
    const double Dd = std::sqrt(j2 * k.K * k.K + apex2);
    // Derivatives of G by the product rule, K itself depending on J2 and J3. Those of D follow
    // from dD = dG / (2 D).
    const double G2 = k.K * k.K + 2.0 * j2 * k.K * k.K2, G3 = 2.0 * j2 * k.K * k.K3;
    d.c2 = G2 / (2.0 * Dd);
    d.c3 = G3 / (2.0 * Dd);
    if (order == 1)
        return d;
    const double G22 = 4.0 * k.K * k.K2 + 2.0 * j2 * (k.K2 * k.K2 + k.K * k.K22);
    const double G23 = 2.0 * k.K * k.K3 + 2.0 * j2 * (k.K2 * k.K3 + k.K * k.K23);
    const double G33 = 2.0 * j2 * (k.K3 * k.K3 + k.K * k.K33);
    const double D3 = 4.0 * Dd * Dd * Dd;
    // The second term comes from differentiating 1 / (2 D): D'' = G'' / (2 D) - G' G' / (4 D^3).
    d.c22 = G22 / (2.0 * Dd) - G2 * G2 / D3;
    d.c23 = G23 / (2.0 * Dd) - G2 * G3 / D3;
    d.c33 = G33 / (2.0 * Dd) - G3 * G3 / D3;
    return d;
}

// Through the invariant derivatives kept for the last stress: the surface's
// and the potential's gradients and Hessian are taken at one stress.
void OvpMaterialModifiedMohrCoulomb::gradientOf(const arma::vec& stress, unsigned int mask, bool ps, double c1,
                                                const Deviatoric& d, arma::vec& out)
{
    OvpGeneralYieldSection::invariantGradient(stress, mask, ps, c1, d.c2, d.c3, out);
}

void OvpMaterialModifiedMohrCoulomb::hessianOf(const arma::vec& stress, unsigned int mask, bool ps, double c11,
                                               const Deviatoric& d, arma::mat& out)
{
    // D does not depend on I1, hence the zero mixed terms. c2 and c3 are passed too, because J2
    // and J3 are themselves curved in stress.
    OvpGeneralYieldSection::invariantHessian(stress, mask, ps, {c11, 0.0, 0.0, d.c22, d.c23, d.c33, d.c2, d.c3}, out);
}

// On the hydrostatic axis D = 0.05 c cos a, so f reaches 0 at a mean stress of 0.95 c / tan a. For
// c = 10 and a = 30 degrees that is 16.45, against 17.32 at the sharp apex.
double OvpMaterialModifiedMohrCoulomb::surface(const arma::vec& stress, unsigned int mask, double a, double c)
{
    const Angle t = angleTerms(a, c);
    const Deviatoric d = deviatoric(stress, mask, t, Corner::Linear, 0);
    return d.D + d.I1 * t.sa / 3.0 - c * std::cos(a);
}

void OvpMaterialModifiedMohrCoulomb::surfaceGradient(const arma::vec& stress, unsigned int mask, bool ps, double a,
                                                     double c, arma::vec& out)
{
    const Angle t = angleTerms(a, c);
    gradientOf(stress, mask, ps, t.sa / 3.0, deviatoric(stress, mask, t, Corner::Linear, 1), out);
}

void OvpMaterialModifiedMohrCoulomb::surfaceHessian(const arma::vec& stress, unsigned int mask, bool ps, double a,
                                                    double c, arma::mat& out)
{
    // c11 is 0 because f is linear in I1.
    hessianOf(stress, mask, ps, 0.0, deviatoric(stress, mask, angleTerms(a, c), Corner::Linear, 2), out);
}

double OvpMaterialModifiedMohrCoulomb::yieldCriterion(const OvElement* e, const arma::vec& stress,
                                                      const arma::vec* coords, int gauss, unsigned int mask) const
{
    // The angle comes before the cohesion here. Both are doubles, so a swap would compile
    // silently.
    return surface(stress, mask, frictionAngle(e, coords, gauss), cohesion(e, coords, gauss));
}

double OvpMaterialModifiedMohrCoulomb::plasticFPotential(const OvElement* e, const arma::vec& stress,
                                                         const arma::vec* coords, int gauss,
                                                         unsigned int mask) const
{
    return surface(stress, mask, dilationAngle(e, coords, gauss), cohesion(e, coords, gauss));
}

bool OvpMaterialModifiedMohrCoulomb::yieldStressGradient(const OvElement* e, arma::vec& out,
                                                         const arma::vec& stress, const arma::vec* coords,
                                                         int gauss, unsigned int mask, bool ps) const
{
    surfaceGradient(stress, mask, ps, frictionAngle(e, coords, gauss), cohesion(e, coords, gauss), out);
    return true;
}

bool OvpMaterialModifiedMohrCoulomb::flowVector(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                const arma::vec* coords, int gauss, unsigned int mask,
                                                bool ps) const
{
    // Cohesion matters to the flow direction through apex2. With equal friction and dilation
    // angles this equals the yield gradient, and flow is associated.
    surfaceGradient(stress, mask, ps, dilationAngle(e, coords, gauss), cohesion(e, coords, gauss), out);
    return true;
}

bool OvpMaterialModifiedMohrCoulomb::yieldHessian(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                                  const arma::vec* coords, int gauss, unsigned int mask,
                                                  bool ps) const
{
    surfaceHessian(stress, mask, ps, frictionAngle(e, coords, gauss), cohesion(e, coords, gauss), out);
    return true;
}

bool OvpMaterialModifiedMohrCoulomb::flowVectorStressGradient(const OvElement* e, arma::mat& out,
                                                              const arma::vec& stress, const arma::vec* coords,
                                                              int gauss, unsigned int mask, bool ps) const
{
    surfaceHessian(stress, mask, ps, dilationAngle(e, coords, gauss), cohesion(e, coords, gauss), out);
    return true;
}

double OvpMaterialModifiedMohrCoulomb::yieldStrengthRatio(const OvElement* e, const arma::vec& stress,
                                                          const arma::vec* coords, int gauss,
                                                          unsigned int mask) const
{
    const double phi = frictionAngle(e, coords, gauss), c = cohesion(e, coords, gauss);
    const Deviatoric v = deviatoric(stress, mask, angleTerms(phi, c), Corner::Linear, 0);
    // f = 0 means D = t, that is J2 K^2 = t^2 - apex2, so the ratio is 1 on the surface where t is
    // positive.
    const double t = c * std::cos(phi) - v.I1 * std::sin(phi) / 3.0, d = t * t - v.apex2;
    return d == 0.0 ? 1.0 : std::sqrt(v.K * v.K * v.J2 / d);
}
