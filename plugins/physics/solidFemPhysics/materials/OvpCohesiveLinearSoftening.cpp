/*
 * Gives a joint an elastic law up to a strength criterion and then a scalar damage that grows with
 * the effective jump until the faces separate. The constitutive call splits the strain into
 * interface jumps, adds the aperture shift that setInitialConditions stored, forms elastic trial
 * tractions, and picks the undamaged, softening, secant or separated branch. It reads the old
 * damage and internals and writes the current ones, so repeating it with the same strain gives the
 * same answer. Interface vectors hold the shears first and the normal last.
 */
#include "OvpCohesiveLinearSoftening.h"

#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace OvpMechanicalDescription;

// The normal penalty of a closed joint under closure model 1.
const double kClosedPenalty = 1e6;
// Damage at or above this is complete.
const double kFullDamage = 0.99999;

QMap<QString, QVariant> cohesiveLinearSofteningDescription(const QMap<QString, QVariant>& elastic)
{
    QMap<QString, QVariant> d = elastic;
    const Common::ValueType scalar = shape(0);
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    // Listed as the model files show them; the index is the accessor slot.
    properties << value(6, "Sn", "normal strength", "kPa", {scalar}, always())
               << value(7, "Ts", "Shear strength at direction 1", "kPa", {scalar},
                        Common::RequiredIf("dimension", "", Common::RequiredIf::Ge, 2))
               << value(8, "Tt", "Shear strength at direction 2", "kPa", {scalar}, equals("dimension", "", 3))
               << value(5, "ed", "equivalent separation", "m", {scalar}, always())
               << value(9, "damIni", "Damage initiation criterion", " ", {scalar}, never());
    d.insert("properties", QVariant::fromValue(properties));
    // Slots 2 and 4 refer to 1 and 3: the damage and the internals each have a current value and a
    // state reference. The saved list below names those references and the aperture, not the
    // current values.
    Common::ValueList gauss = d.value("gaussAttributes").value<Common::ValueList>();
    gauss << value(1, "Sdv", "scalar damage variable", "", {shape(0, -1, -1, false, 2)}, always())
          << stateReference(2, 1)
          << value(3, "maxecrt", "internal Variable", " ", {shape(1, -2, -1, false, 2, "12.4f")}, always())
          << stateReference(4, 3)
          << value(5, "Afo", "initial fracture aperture", "", {shape(0, -1, -1, false, 1)}, always());
    d.insert("gaussAttributes", QVariant::fromValue(gauss));
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{2, 4, 5}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_MEC"));
    return d;
}

}  // namespace

OvpCohesiveLinearSoftening::OvpCohesiveLinearSoftening(int typeIndex, const QString& typeName,
                                                       const OvLogCategory& logger)
    : OvpElasticInterface(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpCohesiveLinearSoftening::instance(OvSimulationData*, int typeIndex,
                                                                  const QString& typeName,
                                                                  const OvLogCategory& logger)
{
    return new OvpCohesiveLinearSoftening(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpCohesiveLinearSoftening::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        cohesiveLinearSofteningDescription(*OvpElasticInterface::materialMetaDataMap());
    return &description;
}

bool OvpCohesiveLinearSoftening::checkLoadedData(const OvElement* e) const
{
    if (!OvpElasticInterface::checkLoadedData(e))
        return false;
    // These values end up in denominators: the strengths in the initiation criterion, the
    // separation as deltaF - delta0 in the damage law. In 2D the second shear strength is replaced
    // by 1.0, so it passes without being read.
    const struct {
        int property;
        double v;
    } positive[] = {{NormalStrength, normalStrength(e, nullptr, -1)},
                    {ShearStrength, shearStrength(e, nullptr, -1)},
                    {ShearStrengthTwo, nodeDim() == 3 ? shearStrengthTwo(e, nullptr, -1) : 1.0},
                    {EquivalentSeparation, equivalentSeparation(e, nullptr, -1)}};
    for (const auto& p : positive)
        if (!(std::isfinite(p.v) && p.v > 0.0))
            return refuseProperty(p.property, p.v);
    return true;
}

double OvpCohesiveLinearSoftening::normalStrength(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(NormalStrength)->scalarValueAt(e, coords, ip);
}

double OvpCohesiveLinearSoftening::shearStrength(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(ShearStrength)->scalarValueAt(e, coords, ip);
}

double OvpCohesiveLinearSoftening::shearStrengthTwo(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(ShearStrengthTwo)->scalarValueAt(e, coords, ip);
}

double OvpCohesiveLinearSoftening::equivalentSeparation(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(EquivalentSeparation)->scalarValueAt(e, coords, ip);
}

OvpCohesiveLinearSoftening::damageCriteria OvpCohesiveLinearSoftening::damageCriterion(const OvElement* e,
                                                                                       const arma::vec* coords,
                                                                                       int ip) const
{
    OvCellAccessor* ac = propertyAc(DamageInitiation);
    // Without an accessor the criterion is quadratic. The value is truncated, so 1.7 still selects
    // the maximum criterion while 2 selects the quadratic one.
    return ac && std::trunc(ac->scalarValueAt(e, coords, ip)) == 1.0 ? MaximumCriterion : QuadraticCriterion;
}

// Returns the square of a stress ratio under both criteria, so the caller can take sqrt(F) as the
// load factor past initiation. For ratios 0.6 and 0.8 the quadratic criterion gives 1.0, the
// maximum one 0.64.
double OvpCohesiveLinearSoftening::damageInitiationCriteria(const OvElement* e, arma::vec t, const arma::vec* coords,
                                                            int ip, int n) const
{
    if (n != 4 && n != 6) {
        logger().log(ErrorLevel, QStringLiteral("Fail in CohesiveLinearSoftening::getEffectiveDisplacement."));
        return 0.0;
    }
    const int m = n / 2;
    arma::vec ratio(m);
    ratio(0) = std::abs(t(0)) / shearStrength(e, coords, ip);
    if (m == 3)
        ratio(1) = std::abs(t(1)) / shearStrengthTwo(e, coords, ip);
    ratio(m - 1) = getMacaulayValue(e, t(m - 1)) / normalStrength(e, coords, ip);
    if (damageCriterion(e, coords, ip) == MaximumCriterion) {
        const double r = ratio.max();
        return r * r;
    }
    return arma::dot(ratio, ratio);
}

// Makes the traction (1 - damage) K delta fall in a straight line from its peak at delta0 to zero
// at deltaF. With delta0 = 1, deltaF = 3 and delta = 2 the damage is 0.75, and 0.25 * 2 leaves
// half the peak. Below delta0 the result is negative and beyond deltaF above 1; the caller clamps
// both and keeps delta = 0 away.
double OvpCohesiveLinearSoftening::scalarDamageVariable(const OvElement*, const arma::vec*, int, double delta,
                                                        double delta0, double deltaF) const
{
    return deltaF * (delta - delta0) / (delta * (deltaF - delta0));
}

double OvpCohesiveLinearSoftening::deriveDamage(const OvElement*, const arma::vec*, int, double delta, double delta0,
                                                double deltaF) const
{
    // Derivative of scalarDamageVariable by delta: 3 / (4 * 2) = 0.375 for the numbers there.
    return delta0 * deltaF / (delta * delta * (deltaF - delta0));
}

// Turns the initial normal stress into the opening that would cause it elastically, so that zero
// strain later returns that stress. A normal traction of -200 with a stiffness of 100000 stores
// -0.002. It has to run before the constitutive call, which reads this shift; the shear tractions
// get none.
bool OvpCohesiveLinearSoftening::setInitialConditions(const OvElement* e, OvpMechanicPoint* mp,
                                                      const arma::vec* coords, unsigned int mask) const
{
    const int ip = mp->ip;
    const int n = OvpMechanicalUtils::componentCount(mask);
    const int m = std::max(n / 2, 1);
    arma::vec full(mp->savedAc(OvpMechanicPoint::oldStress)->valueAt(e, ip, coords), n), t0(m);
    if (!splitJoinTensorToInterface(e, full, t0, true)) {
        logger().log(ErrorLevel, QStringLiteral("Error to split old stresses"));
        return false;
    }
    OvGaussAccessor* ac = gaussAttrAc(ApertureShift);
    return ac && ac->setScalarValue(e, ip, t0(m - 1) / normalElasticStiffness(e, coords, ip));
}

bool OvpCohesiveLinearSoftening::mechanicalConstitutiveModel(const OvElement* e, arma::mat& D,
                                                             const OvpMechanicPoint* mp, const arma::vec* coords,
                                                             unsigned int mask) const
{
    using P = OvpMechanicPoint;
    const int ip = mp->ip;
    const int n = OvpMechanicalUtils::componentCount(mask);
    const int m = n / 2, w = m - 1;
    const double p = fractureClosureModel(e, coords, ip) == PenaltyClosure ? kClosedPenalty : 1.0;
    const double a0 = gaussAttrAc(ApertureShift)->scalarValueAt(e, ip, coords);
    const double Dp = gaussAttrAc(OldDamage)->scalarValueAt(e, ip, coords);
    // h[0] is the highest criterion value so far, capped at 1; h[1] is the effective jump delta0
    // at initiation, 0 until then.
    const double* h = gaussAttrAc(OldInternal)->valueAt(e, ip, coords);
    arma::vec full(mp->savedAc(P::newStrain)->valueAt(e, ip, coords), n), d(m);
    if (!splitJoinTensorToInterface(e, full, d, true))
        logger().log(ErrorLevel, QStringLiteral("Error to split cohesive strains"));
    if (!fillElasticStiffnessMatrix(e, D, coords, ip, 1.0))
        logger().log(ErrorLevel, QStringLiteral("Error to fill elasic constitutive matrix"));
    // Kept aside because D is zeroed, scaled or overwritten below, while the tangent and the
    // closure still need the elastic values.
    const double ks = D(0, 0), kn = D(w, w), kt = m == 3 ? D(1, 1) : 0.0;
    d(w) += a0;
    arma::vec t = D * d;
    const double F = damageInitiationCriteria(e, t, coords, ip, n);
    arma::vec g(nodeDim(), arma::fill::zeros);
    // Never falls, so a joint that has once reached 1 stays in the damage branch after unloading.
    g(0) = std::max(h[0], std::min(F, 1.0));
    double I = 0.0;
    int state = Undamaged;
    bool closedPenalty = false;
    if (Dp >= 1.0) {
        I = 1.0;
        state = Separated;
        // Separated faces slide freely; closed they resist interpenetration.
        D.zeros();
        t.zeros();
        closedPenalty = d(w) <= 0.0;
    } else if (Dp > 0.0 || g(0) >= 1.0) {
        // delta0 is fixed where the criterion is first met.
        const double stored = h[1];
        const double delta = getEffectiveDisplacement(e, d);
        // The tractions are linear in the jump and F is quadratic in them, so dividing by sqrt(F)
        // scales the jump back to F = 1. With F = 1.44 and delta = 0.0012, delta0 is 0.001. Later
        // steps reuse the stored value.
        const double delta0 = Dp == 0.0 && !(stored > 0.0) ? delta / std::sqrt(F) : stored;
        // The separation property counts from delta0, so deltaF - delta0 equals it and is positive
        // once checkLoadedData has passed.
        const double deltaF = equivalentSeparation(e, coords, ip) + delta0;
        double Dn = delta > 0.0 ? scalarDamageVariable(e, coords, ip, delta, delta0, deltaF) : 0.0;
        // Unloading below delta0 gives a negative value. At the upper end the snap to exactly 1 is
        // what sends the next step to the separated branch.
        if (Dn < 0.0)
            Dn = 0.0;
        else if (Dn >= kFullDamage)
            Dn = 1.0;
        // Damage does not heal: the old value is the floor.
        I = std::min(std::max(Dp, Dn), 1.0);
        g(1) = delta0;
        const double Q = 1.0 - I;
        t = Q * t;
        // True while the current jump governs the damage, so the tangent needs the damage slope;
        // otherwise the old damage rules and the secant stiffness is exact.
        if (Dn >= I && delta > 0.0) {
            state = Softening;
            // The normal jump enters the effective jump only while open.
            const double q = deriveDamage(e, coords, ip, delta, delta0, deltaF) / delta;
            const double c = getMacaulayValue(e, d(w));
            if (m == 2) {
                const double s = d(0);
                D(0, 0) = (Q - q * s * s) * ks;
                D(0, 1) = -q * s * c * ks;
                D(1, 0) = -q * s * c * kn;
                D(1, 1) = (Q - q * c * c) * kn;
            } else if (m == 3) {
                const double s1 = d(0), s2 = d(1);
                D(0, 0) = (Q - q * s1 * s1) * ks;
                D(0, 1) = -q * s1 * s2 * ks;
                D(0, 2) = -q * s1 * c * ks;
                D(1, 0) = -q * s2 * s1 * kt;
                D(1, 1) = (Q - q * s2 * s2) * kt;
                D(1, 2) = -q * s2 * c * kt;
                D(2, 0) = -q * c * s1 * kn;
                D(2, 1) = -q * c * s2 * kn;
                D(2, 2) = (Q - q * c * c) * kn;
            }
        } else {
            state = Secant;
            D *= Q;
        }
        closedPenalty = d(w) <= 0.0;
    } else {
        state = Undamaged;
    }
    if (closedPenalty) {
        // Undamaged compression; the penalty acts on closure beyond the
        // initial compression, so the initial stress itself stays Kn a0.
        const double beyond = std::min(d(w) - std::min(a0, 0.0), 0.0);
        t(w) = kn * d(w) + (p - 1.0) * kn * beyond;
        D(w, w) = beyond < 0.0 ? p * kn : kn;
    }
    // The vector still holds the strains; clearing it keeps them out of the stress written next.
    full.zeros();
    if (!splitJoinTensorToInterface(e, full, t, false))
        logger().log(ErrorLevel, QStringLiteral("Error to join cohesive stresses"));
    mp->savedAc(P::newStress)->setValue(e, ip, full.memptr());
    mp->savedAc(P::newState)->setScalarValue(e, ip, state);
    // Written in every branch, since the next step takes its history from here; delta0 stays 0 in
    // g for undamaged and separated joints, which have no use for it.
    gaussAttrAc(Internal)->setValue(e, ip, g.memptr());
    gaussAttrAc(Damage)->setScalarValue(e, ip, I);
    return true;
}
