/*
 * Integrates the stress of an elastic, creeping solid over one time increment at a Gauss point,
 * and checks the input this needs. mechanicalConstitutiveModel splits the increment into sub-steps
 * sized by an error estimate; each attempt asks evaluatesCreepStrain for two creep increments,
 * which take their scalar rate from the derived law's fillCreepStrainRate. A local HardeningState
 * carries the transient laws' hardening through these calls. Stress, creep strain and hardening
 * are written after the last sub-step, so a failed call stores none of them. checkLoadedData has
 * to pass first, because the integration indexes the dilatancy parameters without checking their
 * number.
 */
#include "OvpMaterialCreep.h"

#include "OvpCreepSupport.h"
#include "OvpGaussVector.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"

#include <armadillo>

#include <algorithm>
#include <cmath>

namespace {

using namespace OvpMechanicalDescription;
using OvpGaussVector::writeVector;

// Smallest share of the increment that step control may choose. A rejected sub-step cut down to
// this value ends the call with an error, which keeps the sub-stepping from shrinking without end.
const double kMinFraction = 1e-6;

// Extends the elastic description. The new properties are appended to the base's list and their
// ids must equal the Property enum, while the node and Gauss attribute lists replace whatever the
// base had under those keys.
QMap<QString, QVariant> materialCreepDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(4, "T", "Temperature", "K", {shape(0)}, never())
               << value(5, "STol", "Stress tolerance", " ", {shape(0)}, never())
               << value(6, "DilatCrt", "Dilatancy criterion", "", {shape(0)}, never())
               << value(7, "DilatParam", "Dilatancy parameters", "", {shape(1, -1), shape(0)}, never());
    d.insert("properties", QVariant::fromValue(properties));
    d.insert("nodeAttributes", QVariant::fromValue(Common::ValueList{
                                   value(0, "T", "Temperature", "K", {shape(0, -1, -1, true, -1, "12.6f")}, never())}));
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{
                 value(0, "Ec", "Creep strain", "",
                       {Common::named(shape(1, -3, -1, false, 2, "12.4f"), strainComponents())}, always()),
                 stateReference(1, 0)}));
    return d;
}

// Copies n values out of the accessor's storage, so the integration can overwrite its stress
// vector without touching the saved old state.
arma::vec read(const OvpMechanicPoint* mp, int code, const OvElement* e, const arma::vec* coords, int n)
{
    return arma::vec(mp->savedAc(code)->valueAt(e, mp->ip, coords), n);
}

}  // namespace

OvpMaterialCreep::OvpMaterialCreep(int typeIndex, const QString& typeName, const OvLogCategory& logger,
                                   const OvSimulationData* sim)
    : OvpMechanicalMaterialElastic(typeIndex, typeName, logger), _sim(sim)
{
}

const QMap<QString, QVariant>* OvpMaterialCreep::materialMetaDataMap() const
{
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid and derived laws can copy from it.
    static const QMap<QString, QVariant> description =
        materialCreepDescription(*OvpMechanicalMaterialElastic::materialMetaDataMap());
    return &description;
}

QMap<QString, QVariant> OvpMaterialCreep::withTransientHardening(const QMap<QString, QVariant>& description)
{
    QMap<QString, QVariant> d = description;
    Common::ValueList attributes = d.value("gaussAttributes").value<Common::ValueList>();
    attributes << value(Hardening, "zeta", "Isotropic hardening variable", " ", {shape(0, -1, -1, false, 2, "12.4f")},
                        always())
               << stateReference(OldHardening, Hardening)
               << value(HardeningFactor, "Ft", "Hardening parameter", " ", {shape(0, -1, -1, false, 1, "12.4f")},
                        always())
               << value(SteadyStateRate, "Ecss", "Steady-state creep rate", " ",
                        {shape(0, -1, -1, false, 1, "12.4f")}, always());
    d.insert("gaussAttributes", QVariant::fromValue(attributes));
    // A restart goes on from the hardening reached.
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{OldHardening}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_MEC"));
    return d;
}

// The accessor is used without a null test, so id must name a property that is bound. Optional
// properties take another way: a default as in stressTolerance, or a test of propertyAc first.
double OvpMaterialCreep::requiredProperty(int id, const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(id)->scalarValueAt(e, coords, ip);
}

double OvpMaterialCreep::startingHardening(const OvElement* e, const arma::vec* coords, int ip,
                                           const HardeningState* hardening) const
{
    return hardening ? hardening->zeta : gaussAttrAc(OldHardening)->scalarValueAt(e, ip, coords);
}

double OvpMaterialCreep::transientRate(double steady, double zeta, double limit, double hardeningExponent,
                                       double softening, HardeningState* hardening)
{
    const double D = zeta <= limit ? hardeningExponent : -softening;
    const double x = 1.0 - zeta / limit;
    const double F = std::exp(D * x * x);
    if (hardening) {
        hardening->zetaRate = (F - 1.0) * steady;
        hardening->factor = F;
        hardening->steadyRate = steady;
        hardening->evaluated = true;
    }
    return F * steady;
}

double OvpMaterialCreep::temperatureProperty(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(Temperature)->scalarValueAt(e, coords, ip);
}

double OvpMaterialCreep::stressTolerance(const OvElement* e, const arma::vec* coords, int ip) const
{
    return scalarProperty(StressTolerance, e, coords, ip, 1e-4);
}

// The value is truncated, so 1.9 selects code 1. A missing property also gives 0, which is a valid
// code; callers that must tell the two apart test the accessor first, as yieldStrengthRatio does.
int OvpMaterialCreep::dilatancyCriterion(const OvElement* e, const arma::vec* coords, int ip) const
{
    OvCellAccessor* ac = propertyAc(DilatancyCriterion);
    return ac ? int(std::trunc(ac->scalarValueAt(e, coords, ip))) : 0;
}

arma::vec OvpMaterialCreep::dilatancyParameters(const OvElement* e, const arma::vec* coords, int ip) const
{
    arma::vec a;
    vectorPropertyValue(e, propertyAc(DilatancyParameters), a, coords, ip);
    return a;
}

double OvpMaterialCreep::fillTemperatureFromNodalAttr(const OvElement* e, const arma::vec* coords) const
{
    return OvpCreepSupport::nodalTemperature(this, e, coords);
}

double OvpMaterialCreep::pointTemperature(const OvElement* e, const arma::vec* coords, int ip) const
{
    return nodeAttrAc(0) ? fillTemperatureFromNodalAttr(e, coords) : temperatureProperty(e, coords, ip);
}

// Spreads the scalar rate along the deviator with the factor 1.5 / q. For a single normal stress
// of 3000, q is 3000 and the deviator is 2000, -1000, -1000, so the normal strains are 1, -0.5 and
// -0.5 times rate * dt: they sum to zero and creep keeps the volume.
void OvpMaterialCreep::evaluatesCreepStrain(const OvElement* e, const OvpMechanicPoint* mp, const arma::vec* coords,
                                            const arma::vec& stress, const arma::vec& times, arma::vec& out,
                                            unsigned int mask, HardeningState* hardening) const
{
    const arma::uword n = arma::uword(OvpMechanicalUtils::componentCount(mask));
    const double I1 = OvpMechanicalUtils::firstInvariant(stress, mask);
    const double q = std::sqrt(3.0 * OvpMechanicalUtils::secondDeviatoricInvariant(stress, mask));
    // Evaluated before the test on q, so that a transient law reports its hardening even for a
    // point without deviatoric stress.
    const double rate = fillCreepStrainRate(e, mp, coords, times, q, hardening);
    out.zeros(n);
    // Guards the division by q below; written in this form it also catches a NaN.
    if (!(q > 0.0))
        return;
    const double scale = (times(0) - times(1)) * 1.5 / q * rate;
    // The first three components are normal stresses and lose their mean. The others are shears,
    // doubled because the strain vector holds engineering shear strains.
    for (arma::uword i = 0; i < n; ++i)
        out(i) = scale * (i < 3 ? stress(i) - I1 / 3.0 : 2.0 * stress(i));
}

bool OvpMaterialCreep::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                   const OvpMechanicPoint* mp, const arma::vec* coords,
                                                   const arma::vec& times, unsigned int mask, bool ps) const
{
    const int ip = mp->ip;
    const int n = OvpMechanicalUtils::componentCount(mask);
    if (!compressible(e, coords, ip, mask, ps))
        return false;
    double t = 0.0, tPrev = 0.0;
    // Creep rates are per second, so the times must be in seconds before any sub-step length is
    // formed.
    if (!OvpCreepSupport::convertTimes(this, _sim, times, QStringLiteral("s"), t, tPrev))
        return false;
    const double tol = stressTolerance(e, coords, ip);
    const arma::vec epsOld = read(mp, OvpMechanicPoint::oldStrain, e, coords, n);
    const arma::vec epsNew = read(mp, OvpMechanicPoint::newStrain, e, coords, n);
    arma::vec sigma = read(mp, OvpMechanicPoint::oldStress, e, coords, n);
    OvpCreepSupport::elasticMatrix(this, e, mask, D, coords, ps, ip);

    // The plain laws declare just the two creep strain attributes. The count is tested first so
    // that the hardening accessor is looked up only where the description has one.
    const bool transient = numGaussAttrAc() > SteadyStateRate && gaussAttrAc(OldHardening);
    HardeningState h;
    if (transient)
        h.zeta = gaussAttrAc(OldHardening)->scalarValueAt(e, ip, coords);
    const arma::vec deps = epsNew - epsOld;
    const double dt = t - tPrev;
    arma::vec tw{t, tPrev}, epsc(n, arma::fill::zeros), c1, c2, de, dsig1, dsig2, sigma1, sigmaNew;
    double done = 0.0, P = 1.0;
    // Under plane stress the zz row of D is the identity: the creep strain's
    // zz entry stays out of the stress, which must keep sigma_zz = 0.
    auto stressStep = [&](const arma::vec& c, arma::vec& out) {
        arma::vec elastic = de - c;
        if (ps)
            elastic(2) = de(2);
        out = D * elastic;
    };
    // P is the share of the increment tried next and done the share already accepted. The first
    // attempt takes the whole increment.
    while (done < 1.0) {
        bool rejected = false;
        double Q;
        double zetaRate = 0.0;
        for (;;) {
            // The strain increment is applied in proportion to time, so strain and time must be
            // cut by the same P at every attempt.
            de = P * deps;
            tw(0) = tw(1) + P * dt;
            evaluatesCreepStrain(e, mp, coords, sigma, tw, c1, mask, &h);
            stressStep(c1, dsig1);
            sigma1 = sigma + dsig1;
            // Clears the rate left by the first evaluation. A law that reports no hardening then
            // contributes zero, and otherwise the rate at the predicted stress sigma1 is the one
            // used. h.zeta itself stays fixed during the attempts, so a rejected one leaves no
            // trace in it.
            h.zetaRate = 0.0;
            evaluatesCreepStrain(e, mp, coords, sigma1, tw, c2, mask, &h);
            zetaRate = h.zetaRate;
            stressStep(c2, dsig2);
            sigmaNew = sigma + 0.5 * (dsig1 + dsig2);
            // Half the difference of the two stress increments is the gap between the Euler and
            // the averaged result, taken relative to the new stress.
            Q = 0.5 * arma::norm(dsig2 - dsig1) / arma::norm(sigmaNew);
            // Q is 0 / 0 for a point that stays without stress, and this must count as accepted. A
            // NaN that comes from the stress itself passes here too and is caught after the loop.
            if (Q <= tol || std::isnan(Q))
                break;
            // Shrinks by the square root of the error ratio with a margin of 0.8, at most tenfold
            // at once. With Q at four times tol the factor is 0.8 * 0.5 = 0.4.
            P = std::max(P * std::max(0.8 * std::sqrt(tol / Q), 0.1), kMinFraction);
            rejected = true;
            if (P == kMinFraction) {
                logger().log(ErrorLevel,
                             QStringLiteral("Forward Euler Creep: element '%1' did not converge. Aborting increment.")
                                 .arg(e->id()));
                return false;
            }
        }
        sigma = sigmaNew;
        tw(1) = tw(0);
        epsc += c2;
        // P must still be the accepted share here; it is changed for the next sub-step further
        // down.
        h.zeta += zetaRate * P * dt;
        done += P;
        double g = 0.8 * std::sqrt(tol / Q);
        // An error of zero gives an infinite g and an unstressed point a NaN; both end up as the
        // largest growth, a doubling.
        if (std::isnan(g) || g > 2.0)
            g = 2.0;
        // After a rejection the next sub-step may not grow, which avoids running straight into the
        // same rejection.
        if (rejected)
            g = std::min(g, 1.0);
        // Cutting P to the remainder makes the last sub-step end at the end of the increment:
        // after 0.4 and 0.4, at most 0.2 is left.
        P = std::min(std::max(g * P, kMinFraction), 1.0 - done);
    }
    if (!sigma.is_finite()) {
        logger().log(ErrorLevel,
                     QStringLiteral("Forward Euler Creep: element '%1' contains stress with NAN values. Aborting "
                                    "increment.")
                         .arg(e->id()));
        return false;
    }
    OvGaussAccessor* ysr = mp->savedAc(OvpMechanicPoint::newYSR);
    if (ysr)
        ysr->setScalarValue(e, ip, yieldStrengthRatio(e, sigma, coords, ip, mask));
    writeVector(mp->savedAc(OvpMechanicPoint::newStress), e, ip, sigma);
    writeVector(gaussAttrAc(CreepStrain), e, ip, epsc);
    // The evaluated flag is set by transientRate, so a law that reported nothing leaves these
    // attributes alone. Factor and steady rate are those of the last evaluation made.
    if (transient && h.evaluated) {
        gaussAttrAc(Hardening)->setScalarValue(e, ip, h.zeta);
        gaussAttrAc(HardeningFactor)->setScalarValue(e, ip, h.factor);
        gaussAttrAc(SteadyStateRate)->setScalarValue(e, ip, h.steadyRate);
    }
    return true;
}

double OvpMaterialCreep::yieldStrengthRatio(const OvElement* e, const arma::vec& stress, const arma::vec* coords,
                                            int ip, unsigned int mask) const
{
    if (!propertyAc(DilatancyCriterion))
        return 0.0;
    const int code = dilatancyCriterion(e, coords, ip);
    const arma::vec a = dilatancyParameters(e, coords, ip);
    const double I1 = OvpMechanicalUtils::firstInvariant(stress, mask);
    const double J2 = OvpMechanicalUtils::secondDeviatoricInvariant(stress, mask);
    // The floor on J2 keeps f above zero, since f cubed divides in case 1.
    const double f = std::sqrt(std::max(J2, 1e-10));
    const double sqrt3 = std::sqrt(3.0);
    double qd = 0.0;
    switch (code) {
    case 0:
        // The root of 3 cancels in the returned ratio, leaving f / (-a(0) * I1). With a(0) = 0.2,
        // I1 = -30000 and f = 3000 this is 0.5.
        qd = -sqrt3 * a(0) * I1;
        break;
    case 1: {
        const double J3 = OvpMechanicalUtils::thirdDeviatoricInvariant(stress, mask);
        // Rounding can push the argument slightly past 1 in size, where asin would return NaN.
        const double x = std::clamp(-3.0 * sqrt3 * J3 / (2.0 * f * f * f), -0.9999999999, 0.9999999999);
        const double theta = std::asin(x) / 3.0;
        qd = sqrt3 * 1000.0 * (a(0) * std::pow(I1 / 1000.0, a(1)) + a(2)) /
             (sqrt3 * std::cos(theta) - a(3) * std::sin(theta));
        break;
    }
    case 2: {
        const double sm = I1 / 3000.0;
        qd = 1000.0 * (a(0) * std::exp(-a(1) * sm) - a(2) * std::exp(-a(3) * sm));
        break;
    }
    default:
        break;
    }
    // Unknown codes leave qd at zero and so report 1, as does code 0 when I1 is zero; this also
    // avoids a division by zero.
    return qd == 0.0 ? 1.0 : sqrt3 * f / qd;
}

bool OvpMaterialCreep::checkLoadedData(const OvElement* e) const
{
    if (!OvpCreepSupport::requireElasticConstants(this) || !OvpMechanicalMaterialElastic::checkLoadedData(e))
        return false;
    if (OvCellAccessor* ac = propertyAc(StressTolerance)) {
        const double tol = ac->scalarValueAt(e, nullptr, 0);
        // The negated form refuses a NaN as well. Both bounds are excluded, as the step control
        // takes the square root of tol / Q.
        if (!(tol > 0.0 && tol < 1.0)) {
            logger().log(ErrorLevel,
                         QStringLiteral("%1: Error stress tolerance 'STol' must lie between 0 and 1.").arg(typeName()));
            return false;
        }
    }
    if (!nodeAttrAc(0) && !propertyAc(Temperature)) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error temperature missing: give property 'T' or node attribute "
                                                "'T'.")
                                     .arg(typeName()));
        return false;
    }
    // Covers the scalar ids 4 to 6. It has to precede dilatancyCriterion below, because converting
    // a non-finite value to int is undefined.
    if (!checkFinite(e, Temperature, DilatancyCriterion))
        return false;
    if (!propertyAc(DilatancyCriterion))
        return true;
    if (!propertyAc(DilatancyParameters)) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error Dilatancy parameters must be provided").arg(typeName()));
        return false;
    }
    // Code and parameter count are sampled at point 0 without coordinates. yieldStrengthRatio
    // indexes up to a(3) on the strength of this count; an unknown code passes, since it reads no
    // parameters there.
    const int code = dilatancyCriterion(e, nullptr, 0);
    const arma::uword k = dilatancyParameters(e, nullptr, 0).n_elem;
    const char* message = nullptr;
    if (code == 0 && k != 1)
        message = "%1: Error vanSambeek criterion requires only 1.0 parameters";
    else if (code == 1 && k != 4)
        message = "%1: Error DeVries criterion requires 4.0 parameters";
    else if (code == 2 && k != 4)
        message = "%1: Error HunscheMod criterion requires 4.0 parameters";
    if (message) {
        logger().log(ErrorLevel, QString::fromLatin1(message).arg(typeName()));
        return false;
    }
    return true;
}

bool OvpMaterialCreep::checkFinite(const OvElement* e, int first, int last) const
{
    return OvpCreepSupport::finiteProperties(this, e, first, last);
}

// Needs property id to be bound. A NaN fails the comparison and is passed to refuse like a value
// of zero or less.
bool OvpMaterialCreep::checkPositive(const OvElement* e, int id) const
{
    const double v = propertyAc(id)->scalarValueAt(e, nullptr, 0);
    return v > 0.0 || OvpCreepSupport::refuse(this, id, v);
}

bool OvpMaterialCreep::checkTemperature(const OvElement* e) const
{
    return !propertyAc(Temperature) || checkPositive(e, Temperature);
}
