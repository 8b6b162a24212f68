/*
 * Evaluates the yield function, plastic potential, gradients and Hessian of a pressure-dependent
 * cone from the stress invariants. For each stress, Section computes t and its derivatives in J2
 * and J3; the value methods add the pressure and cohesion terms, and the derivative methods
 * combine Section's coefficients with the invariant derivatives from OvpMechanicalUtils. The yield
 * function and the potential differ only in the angle that multiplies I1 / 3. The methods keep no
 * state between calls: properties are read again at each evaluation. checkLoadedData must have
 * accepted the shape factor first, because Section divides by it unchecked.
 */
#include "OvpMaterialExtendedDruckerPrager.h"

#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <armadillo>

#include <algorithm>
#include <cmath>

namespace {

using namespace OvpMechanicalDescription;
namespace U = OvpMechanicalUtils;

// Lower bound on J2, in squared stress units. It keeps q at or above sqrt(3e-6), about 0.00173, so
// the divisions by powers of q stay finite at a purely hydrostatic stress.
const double kJ2Floor = 1e-6;

QMap<QString, QVariant> materialExtendedDruckerPragerDescription(const QMap<QString, QVariant>& base)
{
    // A copy, so the caller's base description stays unchanged.
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    // The index 13 must stay equal to ShapeFactor, which shapeFactor() uses to look the property
    // up.
    properties << value(13, "K",
                        "Ratio of the yield stress in triaxial tension to the yield stress in triaxial compression",
                        "", {shape(0)}, always());
    // The list was extracted by value, so it has to be stored back for the new entry to appear in
    // the map.
    d.insert("properties", QVariant::fromValue(properties));
    return d;
}

// t = A q + B J3 / q^2 and its derivatives in J2 and J3. t is linear in J3,
// so no J3 clamp is needed and d2t/dJ3^2 = 0.
struct Section {
    // Example with K = 0.8: A = 1.125 and B = 1.6875. In triaxial compression J3 = -2 q^3 / 27, so
    // t = 1.125 q - 0.125 q = q; in triaxial tension J3 changes sign and t = 1.25 q = q / K. At
    // equal I1, yield in tension is thus reached at 0.8 times the q of compression. K = 1 gives B
    // = 0 and t = q.
    Section(const arma::vec& s, unsigned int mask, double K)
    {
        J2 = std::max(U::secondDeviatoricInvariant(s, mask), kJ2Floor);
        J3 = U::thirdDeviatoricInvariant(s, mask);
        q = std::sqrt(3.0 * J2);
        A = 0.5 * (1.0 + 1.0 / K);
        B = -6.75 * (1.0 - 1.0 / K);
        t = A * q + B * J3 / (q * q);
        // First and second derivatives of q = sqrt(3 J2) with respect to J2; the chain rule below
        // needs both.
        const double dq = 1.5 / q, d2q = -0.25 * std::sqrt(3.0 / (J2 * J2 * J2));
        const double dtdq = A - 2.0 * B * J3 / (q * q * q);
        c2 = dtdq * dq;
        c3 = B / (q * q);
        // Chain rule: d2t/dq2 (dq/dJ2)^2 + dt/dq d2q/dJ2^2, with d2t/dq2 = 6 B J3 / q^4.
        c22 = 6.0 * B * J3 / (q * q * q * q) * dq * dq + dtdq * d2q;
        c23 = -2.0 * B / (q * q * q) * dq;
    }
    // c2 and c3 are dt/dJ2 and dt/dJ3; c22 and c23 are the second derivatives d2t/dJ2^2 and
    // d2t/dJ2dJ3. A change to t must be carried into all four, or the gradients and the Hessian no
    // longer match the yield value.
    double J2, J3, q, A, B, t, c2, c3, c22, c23;
};

// Stress gradient of t + tanA I1 / 3: the friction angle's tangent gives that of the yield
// function, the dilation angle's that of the potential. tanA / 3 is the derivative with respect to
// I1.
void gradient(const arma::vec& s, unsigned int mask, bool ps, double K, double tanA, arma::vec& out)
{
    const Section v(s, mask, K);
    U::invariantGradient(s, mask, ps, tanA / 3.0, v.c2, v.c3, out);
}

}  // namespace

OvpMaterialExtendedDruckerPrager::OvpMaterialExtendedDruckerPrager(int typeIndex, const QString& typeName,
                                                                   const OvLogCategory& logger)
    : OvpMaterialElastoplastic(typeIndex, typeName, logger)
{
}

// Allocates a new material and keeps no pointer to it; the simulation data is not used.
OvpFemPhysicsCommonMaterial* OvpMaterialExtendedDruckerPrager::instance(OvSimulationData*, int typeIndex,
                                                                        const QString& typeName,
                                                                        const OvLogCategory& logger)
{
    return new OvpMaterialExtendedDruckerPrager(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialExtendedDruckerPrager::materialMetaDataMap() const
{
    // Built on the first call and shared by all instances, so the returned pointer stays valid
    // after the material is gone.
    static const QMap<QString, QVariant> description =
        materialExtendedDruckerPragerDescription(frictionalDescription());
    return &description;
}

bool OvpMaterialExtendedDruckerPrager::checkLoadedData(const OvElement* e) const
{
    if (!OvpMaterialElastoplastic::checkLoadedData(e) ||
        !checkFrictionalStrength(e, Cohesion, {FrictionAngle, DilationAngle}))
        return false;
    // The section divides by K.
    const double K = shapeFactor(e, nullptr, 0);
    // The finiteness test is needed because an infinite K would pass K > 0.
    if (!(std::isfinite(K) && K > 0.0)) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error shape factor 'K' must be positive.").arg(typeName()));
        return false;
    }
    return true;
}

// The formulas below read their properties only through these four virtual accessors, so an
// override reaches the values and derivatives together.
double OvpMaterialExtendedDruckerPrager::cohesion(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Cohesion)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialExtendedDruckerPrager::frictionAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(FrictionAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialExtendedDruckerPrager::dilationAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(DilationAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialExtendedDruckerPrager::shapeFactor(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(ShapeFactor)->scalarValueAt(e, coords, gauss);
}

// I1 enters with a plus sign, so tension is positive and compression raises the strength. Example
// with K = 1, cohesion 10, tan(phi) = 0.5 and I1 = -30: f = q - 5 - 10, which reaches zero at q =
// 15. The angle goes straight to std::tan, so frictionAngle must return radians.
double OvpMaterialExtendedDruckerPrager::yieldCriterion(const OvElement* e, const arma::vec& stress,
                                                        const arma::vec* coords, int gauss, unsigned int mask) const
{
    return Section(stress, mask, shapeFactor(e, coords, gauss)).t +
           std::tan(frictionAngle(e, coords, gauss)) * U::firstInvariant(stress, mask) / 3.0 -
           cohesion(e, coords, gauss);
}

// The cohesion only shifts the potential by a constant and drops out of flowVector, which must
// remain the stress gradient of this function.
double OvpMaterialExtendedDruckerPrager::plasticFPotential(const OvElement* e, const arma::vec& stress,
                                                           const arma::vec* coords, int gauss,
                                                           unsigned int mask) const
{
    return Section(stress, mask, shapeFactor(e, coords, gauss)).t +
           std::tan(dilationAngle(e, coords, gauss)) * U::firstInvariant(stress, mask) / 3.0 -
           cohesion(e, coords, gauss);
}

bool OvpMaterialExtendedDruckerPrager::yieldStressGradient(const OvElement* e, arma::vec& out,
                                                           const arma::vec& stress, const arma::vec* coords,
                                                           int gauss, unsigned int mask, bool ps) const
{
    gradient(stress, mask, ps, shapeFactor(e, coords, gauss), std::tan(frictionAngle(e, coords, gauss)), out);
    return true;
}

bool OvpMaterialExtendedDruckerPrager::flowVector(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                  const arma::vec* coords, int gauss, unsigned int mask,
                                                  bool ps) const
{
    gradient(stress, mask, ps, shapeFactor(e, coords, gauss), std::tan(dilationAngle(e, coords, gauss)), out);
    return true;
}

// Applies the chain rule: c2 d2J2 + c3 d2J3 + c22 g2 g2' + c23 (g2 g3' + g3 g2'). The pressure
// term is linear in stress, so no angle appears here, and t is linear in J3, so there is no g3 g3'
// term.
bool OvpMaterialExtendedDruckerPrager::flowVectorStressGradient(const OvElement* e, arma::mat& out,
                                                                const arma::vec& stress, const arma::vec* coords,
                                                                int gauss, unsigned int mask, bool ps) const
{
    const Section v(stress, mask, shapeFactor(e, coords, gauss));
    const arma::uword n = stress.n_elem;
    arma::vec g2(n, arma::fill::zeros), g3(n, arma::fill::zeros);
    U::SmallMatrix H3(n);
    out.zeros(n, n);
    U::secondDeviatoricInvariantGradient(stress, mask, g2);
    U::thirdDeviatoricInvariantGradient(stress, mask, g3);
    // out first holds the bare Hessian of J2; it must be scaled by c2 before the other terms are
    // added, or they would be scaled too.
    U::secondDeviatoricInvariantHessian(stress, mask, out);
    U::thirdDeviatoricInvariantHessian(stress, mask, H3.m);
    // In place, entry by entry: each reads only its own entry of out.
    out *= v.c2;
    out += v.c3 * H3.m;
    U::addOuter(out, v.c22, g2, g2);
    U::addSymmetricOuter(out, v.c23, g2, g3);
    // The plane stress treatment comes last, on the complete sum, since the invariant derivatives
    // above are taken without the ps flag.
    if (ps)
        U::planeStressHessian(out);
    return true;
}

double OvpMaterialExtendedDruckerPrager::yieldStrengthRatio(const OvElement* e, const arma::vec& stress,
                                                            const arma::vec* coords, int gauss,
                                                            unsigned int mask) const
{
    // The value of t at which the material yields under the current I1, so f = t - d and the ratio
    // is 1 on the yield surface. With cohesion 10, tan(phi) = 0.5 and I1 = -30, d = 15, and t =
    // 7.5 gives 0.5.
    const double d = cohesion(e, coords, gauss) -
                     std::tan(frictionAngle(e, coords, gauss)) * U::firstInvariant(stress, mask) / 3.0;
    return d == 0.0 ? 1.0 : Section(stress, mask, shapeFactor(e, coords, gauss)).t / d;
}
