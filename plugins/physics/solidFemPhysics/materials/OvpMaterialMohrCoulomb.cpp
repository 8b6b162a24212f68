/*
 * Evaluates the Mohr-Coulomb pyramid with its sharp corners, and its stress gradient and Hessian,
 * for yield and plastic flow. The overrides read cohesion and an angle at the Gauss point and call
 * the file-local surface, gradient or hessian, with the friction angle for yield and the dilation
 * angle for the potential. Each of these builds an Invariants from the stress, whose floor on J2
 * and limit on the Lode sine keep the divisions finite. Nothing is kept between calls.
 */
#include "OvpMaterialMohrCoulomb.h"

#include "OvpMechanicalUtils.h"

#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <armadillo>

#include <algorithm>
#include <cmath>

namespace {

namespace U = OvpMechanicalUtils;

// Keeps r at 1e-5 or more, so a purely hydrostatic stress can be divided by r and J2.
const double kJ2Floor = 1e-10;
// The largest |sin 3 theta|: keeps 1 / cos 3 theta finite on the triaxial meridians.
const double kLodeLimit = 0.9999999999;

// The invariants of a stress, computed once per stress state.
struct Invariants {
    // Uniaxial tension gives x = -1 and theta just short of -30 degrees, uniaxial compression the
    // opposite. At the limit cos(3 theta) is about 1.4e-5, so its inverse stays near 7e4.
    Invariants(const arma::vec& s, unsigned int mask)
    {
        I1 = U::firstInvariant(s, mask);
        J2 = std::max(U::secondDeviatoricInvariant(s, mask), kJ2Floor);
        r = std::sqrt(J2);
        const double J3 = U::thirdDeviatoricInvariant(s, mask);
        const double x = -3.0 * std::sqrt(3.0) * J3 / (2.0 * r * r * r);
        // Rounding can push x slightly beyond 1 in size, where asin would return NaN; the clamp
        // prevents that as well.
        theta = std::asin(std::max(-kLodeLimit, std::min(kLodeLimit, x))) / 3.0;
    }
    double I1, J2, r, theta;
};

// Example: c = 10, a = 30 degrees and a uniaxial compression of 34.64 give r = 20, K = 0.7217 and
// I1 = -34.64, so f = 14.43 - 5.77 - 8.66 = 0. This is the familiar strength 2 c cos a / (1 - sin
// a).
double surface(const arma::vec& s, unsigned int mask, double c, double a)
{
    const Invariants v(s, mask);
    const double K = std::cos(v.theta) - std::sin(v.theta) * std::sin(a) / std::sqrt(3.0);
    return v.r * K + v.I1 * std::sin(a) / 3.0 - c * std::cos(a);
}

// The gradient coefficients of dI1, dJ2 and dJ3.
void gradientCoefficients(const Invariants& v, double a, double& C1, double& C2, double& C3)
{
    const double sa = std::sin(a), st = std::sin(v.theta), ct = std::cos(v.theta);
    // t is the derivative of K in theta. C2 and C3 combine it with the derivatives of theta in J2
    // and J3, which bring in tan(3 theta) and 1 / cos(3 theta).
    const double t = -st - sa * ct / std::sqrt(3.0);
    C1 = sa / 3.0;
    C2 = (ct - sa * st / std::sqrt(3.0) - std::tan(3.0 * v.theta) * t) / (2.0 * v.r);
    C3 = std::sqrt(3.0) * t / (-2.0 * v.J2 * std::cos(3.0 * v.theta));
}

// Cohesion is not needed: it enters f only through the constant c cos a.
void gradient(const arma::vec& s, unsigned int mask, bool ps, double a, arma::vec& out)
{
    const Invariants v(s, mask);
    double C1, C2, C3;
    gradientCoefficients(v, a, C1, C2, C3);
    U::invariantGradient(s, mask, ps, C1, C2, C3, out);
}

// Differentiates the result of gradient once more, using the same coefficients. C1 is left unused,
// since it is constant and I1 is linear in stress.
void hessian(const arma::vec& s, unsigned int mask, bool ps, double a, arma::mat& out)
{
    const Invariants v(s, mask);
    double C1, C2, C3;
    gradientCoefficients(v, a, C1, C2, C3);
    const double sa = std::sin(a), st = std::sin(v.theta), ct = std::cos(v.theta);
    const double K = ct - st * sa / std::sqrt(3.0);
    const double dK = -st - ct * sa / std::sqrt(3.0);
    const double H = st * sa / std::sqrt(3.0) - ct;
    const double T = std::tan(3.0 * v.theta), W = std::cos(3.0 * v.theta);
    // dK and H are the first and second derivatives of K in theta. P gathers the terms that share
    // a factor from the squared derivative of theta.
    const double P = 3.0 * T * dK + H;
    // c22, c23 and c33 are the second derivatives of r K in J2, in both invariants and in J3. They
    // must stay consistent with C2 and C3, whose derivatives they are.
    const double c22 = -(K - T * T * P - 3.0 * T * dK) / (4.0 * std::pow(v.J2, 1.5));
    const double c23 = std::sqrt(3.0) * (T * P / 2.0 + dK) / (2.0 * W * v.J2 * v.J2);
    const double c33 = 3.0 * P / (4.0 * W * W * std::pow(v.J2, 2.5));
    const arma::uword n = s.n_elem;
    arma::vec g2(n, arma::fill::zeros), g3(n, arma::fill::zeros);
    U::SmallMatrix H2(n), H3(n);
    U::secondDeviatoricInvariantGradient(s, mask, g2);
    U::thirdDeviatoricInvariantGradient(s, mask, g3);
    U::secondDeviatoricInvariantHessian(s, mask, H2.m);
    U::thirdDeviatoricInvariantHessian(s, mask, H3.m);
    // C2 and C3 themselves on the invariant Hessians: the exact derivative
    // of the gradient, which the returns' tangents need.
    out = C2 * H2.m + C3 * H3.m;
    // This assignment-then-add order matters: out is set by the sum above, and the outer products
    // are added onto it.
    U::addOuter(out, c22, g2, g2);
    U::addSymmetricOuter(out, c23, g2, g3);
    U::addOuter(out, c33, g3, g3);
    if (ps)
        U::planeStressHessian(out);
}

}  // namespace

OvpMaterialMohrCoulomb::OvpMaterialMohrCoulomb(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpMaterialElastoplastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialMohrCoulomb::instance(OvSimulationData*, int typeIndex,
                                                              const QString& typeName, const OvLogCategory& logger)
{
    // Allocated with new, so whoever receives the pointer has to delete it or hand it on.
    return new OvpMaterialMohrCoulomb(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialMohrCoulomb::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        frictionalDescription();
    return &description;
}

bool OvpMaterialMohrCoulomb::checkLoadedData(const OvElement* e) const
{
    // A failure in the base checks ends the test before the strength values are looked at.
    return OvpMaterialElastoplastic::checkLoadedData(e) &&
           checkFrictionalStrength(e, Cohesion, {FrictionAngle, DilationAngle});
}

double OvpMaterialMohrCoulomb::cohesion(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Cohesion)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialMohrCoulomb::frictionAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(FrictionAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialMohrCoulomb::dilationAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(DilationAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialMohrCoulomb::yieldCriterion(const OvElement* e, const arma::vec& stress, const arma::vec* coords,
                                              int gauss, unsigned int mask) const
{
    // Cohesion comes before the angle in this surface. Both are doubles, so a swap would compile
    // silently.
    return surface(stress, mask, cohesion(e, coords, gauss), frictionAngle(e, coords, gauss));
}

double OvpMaterialMohrCoulomb::plasticFPotential(const OvElement* e, const arma::vec& stress,
                                                 const arma::vec* coords, int gauss, unsigned int mask) const
{
    // Differs from the yield function in the angle only, so equal friction and dilation angles
    // make the two coincide.
    return surface(stress, mask, cohesion(e, coords, gauss), dilationAngle(e, coords, gauss));
}

bool OvpMaterialMohrCoulomb::yieldStressGradient(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                 const arma::vec* coords, int gauss, unsigned int mask,
                                                 bool ps) const
{
    gradient(stress, mask, ps, frictionAngle(e, coords, gauss), out);
    return true;
}

bool OvpMaterialMohrCoulomb::flowVector(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                        const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    gradient(stress, mask, ps, dilationAngle(e, coords, gauss), out);
    return true;
}

bool OvpMaterialMohrCoulomb::yieldHessian(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                          const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    hessian(stress, mask, ps, frictionAngle(e, coords, gauss), out);
    return true;
}

bool OvpMaterialMohrCoulomb::flowVectorStressGradient(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                                      const arma::vec* coords, int gauss, unsigned int mask,
                                                      bool ps) const
{
    // Supplies the derivative of flowVector, so both have to use the dilation angle.
    hessian(stress, mask, ps, dilationAngle(e, coords, gauss), out);
    return true;
}

double OvpMaterialMohrCoulomb::yieldStrengthRatio(const OvElement* e, const arma::vec& stress,
                                                  const arma::vec* coords, int gauss, unsigned int mask) const
{
    const double phi = frictionAngle(e, coords, gauss);
    const Invariants v(stress, mask);
    const double d = cohesion(e, coords, gauss) * std::cos(phi) - v.I1 * std::sin(phi) / 3.0;
    const double K = std::cos(v.theta) - std::sin(v.theta) * std::sin(phi) / std::sqrt(3.0);
    // f is r K - d, so the ratio is 1 on the surface. With c = 10, phi = 30 degrees and a uniaxial
    // compression of 17.32, r K = 7.22 and d = 11.55 give 0.625. The ratio is not linear in the
    // load, because d also changes with I1.
    return d == 0.0 ? 1.0 : v.r * K / d;
}
