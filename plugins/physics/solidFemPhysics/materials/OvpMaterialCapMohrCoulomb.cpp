/*
 * Evaluates a Mohr-Coulomb strength that fades out above a cap pressure, as yield surface with phi
 * and as flow potential with psi. Values, gradients, Hessians and the strength ratio are drawn
 * from one result, which cap looks up or has evaluateCap compute. mechanicalConstitutiveModel
 * opens a scope with the point's constants and two result slots, then hands over to the base
 * class; the surface methods look that scope up by material, element, coordinates and Gauss point.
 * Without a matching scope they still work, but read the properties and evaluate afresh.
 */
#include "OvpMaterialCapMohrCoulomb.h"

#include "OvpCallConstants.h"
#include "OvpMechanicPoint.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <armadillo>

#include <algorithm>
#include <cmath>
#include <cstring>

// For the surface (0) and the potential (1) the last evaluation of the call
// and the stress it was taken at, bit for bit: a return asks for both, their
// gradients and Hessians at one stress again and again. A derivative asked
// for is taken with all of them.
struct OvpMaterialCapMohrCoulomb::CallState {
    // A slot is keyed by component count, mask and stress. A count of 0 marks it empty; a slot of
    // order 2 also serves requests of order 0 or 1, while one of order 0 serves values alone.
    struct Last {
        arma::uword n = 0;
        unsigned int mask = 0;
        int order = -1;
        double s[6] = {};
        Cap value;
    };
    PointConstants k;
    // Mutable because the lookup hands out a pointer to const, through which cap still has to
    // refill the slots.
    mutable Last last[2];
};

namespace {

using namespace OvpMechanicalDescription;

// The framework's returns and line searches evaluate the surface hundreds of
// times at one point: its constants are read once per call.
using CallConstants = OvpCallConstants<OvpMaterialCapMohrCoulomb, OvpMaterialCapMohrCoulomb::CallState>;

QMap<QString, QVariant> materialCapMohrCoulombDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    // The numbers 13 and 14 must agree with CapPressure and CapEccentricity, the indexes by which
    // these properties are read.
    properties << value(13, "Pa", "Cap hardening variable", "kPa", {shape(0)}, always())
               << value(14, "R", "Cap eccentricity", "", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
    return d;
}

}  // namespace

OvpMaterialCapMohrCoulomb::OvpMaterialCapMohrCoulomb(int typeIndex, const QString& typeName,
                                                     const OvLogCategory& logger)
    : OvpMaterialModifiedMohrCoulomb(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialCapMohrCoulomb::instance(OvSimulationData*, int typeIndex,
                                                                 const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialCapMohrCoulomb(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialCapMohrCoulomb::materialMetaDataMap() const
{
    // Built at the first call and shared by the objects of the class, so the returned pointer
    // outlives them. The base call must stay qualified: an unqualified one would enter this
    // override again.
    static const QMap<QString, QVariant> description =
        materialCapMohrCoulombDescription(*OvpMaterialModifiedMohrCoulomb::materialMetaDataMap());
    return &description;
}

// The base checks come first, then the cap is tested at Gauss point 0 without coordinates. R needs
// no test of its own: an infinite or NaN value shows up in the length.
bool OvpMaterialCapMohrCoulomb::checkLoadedData(const OvElement* e) const
{
    if (!OvpMaterialModifiedMohrCoulomb::checkLoadedData(e))
        return false;
    const double pa = propertyAc(CapPressure)->scalarValueAt(e, nullptr, 0);
    const double R = propertyAc(CapEccentricity)->scalarValueAt(e, nullptr, 0);
    const double c = cohesion(e, nullptr, 0);
    if (!std::isfinite(pa))
        return invalidProperty(CapPressure, pa);
    // The cap factor divides by the cap length.
    for (double a : {frictionAngle(e, nullptr, 0), dilationAngle(e, nullptr, 0)}) {
        // Surface and potential each have a cap, so both angles must pass. With psi = 0 the length
        // is R c, hence zero dilation without cohesion is refused.
        const double length = R * (pa * std::sin(a) + c * std::cos(a));
        if (!(std::isfinite(length) && length > 0.0)) {
            logger().log(ErrorLevel, QStringLiteral("%1: Error cap length R (pa sin(a) + c cos(a)) must be positive.")
                                         .arg(typeName()));
            return false;
        }
    }
    return true;
}

OvpMaterialCapMohrCoulomb::PointConstants OvpMaterialCapMohrCoulomb::constantsAt(const OvElement* e,
                                                                                const arma::vec* coords,
                                                                                int gauss) const
{
    if (const CallState* call = CallConstants::find(this, e, coords, gauss))
        return call->k;
    const double phi = frictionAngle(e, coords, gauss), psi = dilationAngle(e, coords, gauss);
    const double c = cohesion(e, coords, gauss);
    // Filled by position: the order must follow the members of PointConstants, as two swapped
    // doubles would still compile.
    return {c,
            propertyAc(CapPressure)->scalarValueAt(e, coords, gauss),
            propertyAc(CapEccentricity)->scalarValueAt(e, coords, gauss),
            phi,
            psi,
            std::sin(phi),
            std::cos(phi),
            std::sin(psi),
            std::cos(psi),
            angleTerms(phi, c),
            angleTerms(psi, c)};
}

bool OvpMaterialCapMohrCoulomb::mechanicalConstitutiveModel(const OvElement* e, arma::mat& D,
                                                            const OvpMechanicPoint* mp, const arma::vec* coords,
                                                            const arma::vec& times, unsigned int mask, bool ps) const
{
    // The slots start empty. The scope has to be a named local, which lives until the base method
    // has returned; an unnamed temporary would be destroyed before that call starts.
    const CallConstants::Scope constants(this, e, coords, mp->ip, CallState{constantsAt(e, coords, mp->ip), {}});
    return OvpMaterialModifiedMohrCoulomb::mechanicalConstitutiveModel(e, D, mp, coords, times, mask, ps);
}

// Within a call, surface and potential have separate slots, so a reference to one survives an
// evaluation of the other. Outside a call both share one object per thread, which the next
// evaluation overwrites.
const OvpMaterialCapMohrCoulomb::Cap& OvpMaterialCapMohrCoulomb::cap(const OvElement* e, const arma::vec& stress,
                                                                     const arma::vec* coords, int gauss,
                                                                     unsigned int mask, bool potential,
                                                                     int order) const
{
    const int taken = order > 0 ? 2 : 0;
    const arma::uword n = stress.n_elem;
    const CallState* call = CallConstants::find(this, e, coords, gauss);
    if (!call || n > 6) {
        // Outside a call nothing is kept.
        thread_local Cap own;
        own = evaluateCap(stress, mask, call ? call->k : constantsAt(e, coords, gauss), potential, taken);
        return own;
    }
    CallState::Last& l = call->last[potential ? 1 : 0];
    // The bitwise test can miss equal numbers, such as 0.0 and -0.0, at the cost of one more
    // evaluation, but it does not take different stresses for the same.
    if (!(l.n == n && l.mask == mask && l.order >= order &&
          std::memcmp(l.s, stress.memptr(), n * sizeof(double)) == 0)) {
        // Nothing kept until every value is in.
        l.n = 0;
        l.value = evaluateCap(stress, mask, call->k, potential, taken);
        l.mask = mask;
        l.order = taken;
        std::copy(stress.memptr(), stress.memptr() + n, l.s);
        l.n = n;
    }
    return l.value;
}

OvpMaterialCapMohrCoulomb::Cap OvpMaterialCapMohrCoulomb::evaluateCap(const arma::vec& stress, unsigned int mask,
                                                                      const PointConstants& k, bool potential,
                                                                      int order)
{
    const double c = k.c, pa = k.pa, R = k.R;
    Cap out;
    out.d = deviatoric(stress, mask, potential ? k.psiTerms : k.phiTerms, Corner::Quadratic, order);
    const double sa = potential ? k.sinPsi : k.sinPhi;
    const double ca = potential ? k.cosPsi : k.cosPhi, p = -out.d.I1 / 3.0;
    const double M = pa * sa + c * ca, e2 = M * M * R * R;
    // Switching at p = pa changes neither strength nor slope, since the quadratic starts there
    // with zero value and slope; c11 jumps from 0 to 2 / (9 M R^2).
    const double hc = p - pa >= 0.0 ? 1.0 : 0.0;
    // With sa = 0.6, ca = 0.8, c = 10, pa = 100 and R = 0.5, M is 68 and the cap length 34. At p =
    // 117, Fc = 1 - 17^2 / 34^2 = 0.75 and the strength 0.75 * 78.2 = 58.65; at p = 134 it is 0. A
    // zero e2 would give NaN even below the cap, from 0 / 0.
    const double Fc = 1.0 - hc * (p - pa) * (p - pa) / e2;
    out.strength = Fc * (p * sa + c * ca);
    out.f = out.d.D - out.strength;
    // v = df/dp and its derivative in p; dp/dI1 = -1/3.
    const double v = hc * ((3.0 * p - pa) * sa + 2.0 * c * ca) * (p - pa) / e2 - sa;
    out.c1 = -v / 3.0;
    out.c11 = 2.0 * hc * ((3.0 * p - 2.0 * pa) * sa + c * ca) / e2 / 9.0;
    return out;
}

double OvpMaterialCapMohrCoulomb::yieldCriterion(const OvElement* e, const arma::vec& stress, const arma::vec* coords,
                                                 int gauss, unsigned int mask) const
{
    return cap(e, stress, coords, gauss, mask, false, 0).f;
}

double OvpMaterialCapMohrCoulomb::plasticFPotential(const OvElement* e, const arma::vec& stress,
                                                    const arma::vec* coords, int gauss, unsigned int mask) const
{
    return cap(e, stress, coords, gauss, mask, true, 0).f;
}

bool OvpMaterialCapMohrCoulomb::yieldStressGradient(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                    const arma::vec* coords, int gauss, unsigned int mask,
                                                    bool ps) const
{
    const Cap& v = cap(e, stress, coords, gauss, mask, false, 1);
    gradientOf(stress, mask, ps, v.c1, v.d, out);
    return true;
}

// The same form as the yield gradient, but with psi. Where psi differs from phi, the flow is not
// normal to the yield surface.
bool OvpMaterialCapMohrCoulomb::flowVector(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                           const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    const Cap& v = cap(e, stress, coords, gauss, mask, true, 1);
    gradientOf(stress, mask, ps, v.c1, v.d, out);
    return true;
}

bool OvpMaterialCapMohrCoulomb::yieldHessian(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                             const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    const Cap& v = cap(e, stress, coords, gauss, mask, false, 2);
    hessianOf(stress, mask, ps, v.c11, v.d, out);
    return true;
}

bool OvpMaterialCapMohrCoulomb::flowVectorStressGradient(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                                         const arma::vec* coords, int gauss, unsigned int mask,
                                                         bool ps) const
{
    const Cap& v = cap(e, stress, coords, gauss, mask, true, 2);
    hessianOf(stress, mask, ps, v.c11, v.d, out);
    return true;
}

double OvpMaterialCapMohrCoulomb::yieldStrengthRatio(const OvElement* e, const arma::vec& stress,
                                                     const arma::vec* coords, int gauss, unsigned int mask) const
{
    const Cap& v = cap(e, stress, coords, gauss, mask, false, 0);
    // With strength 5, apex2 9, K = 1 and J2 = 4 the ratio is sqrt(4 / 16) = 0.5.
    const double d = v.strength * v.strength - v.d.apex2;
    return d == 0.0 ? 1.0 : std::sqrt(v.d.K * v.d.K * v.d.J2 / d);
}

bool OvpMaterialCapMohrCoulomb::closestPointReturnAlgorithm(const OvElement*, arma::mat&, const OvpMechanicPoint*,
                                                            const arma::vec*, unsigned int, bool) const
{
    return true;
}

// The signature differs from the framework's lineSearch; the using declarations in the header keep
// those overloads visible beside this one, as for residualFunction.
double OvpMaterialCapMohrCoulomb::lineSearch(const OvElement*, arma::mat&, const OvpMechanicPoint*, const arma::vec*,
                                             arma::vec, double, unsigned int, bool) const
{
    return 0.0;
}

double OvpMaterialCapMohrCoulomb::residualFunction(const OvElement*, arma::mat&, const OvpMechanicPoint*,
                                                   const arma::vec*, arma::vec, double, unsigned int, bool) const
{
    return 0.0;
}
