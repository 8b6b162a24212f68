/*
 * Models creep with damage whose law carries the temperature factor (T / Tref)^M. The step follows
 * the same path as OvpMaterialWDCreep, but first finds T from node attribute 0 or from the
 * temperature property, the node attribute winning when both exist. Loading checks that a source
 * is given and that the reference is positive; nodal values are tested in each step. The
 * temperature used is stored with the results.
 */
#include "OvpMaterialWDTCreep.h"

#include "OvpCreepSupport.h"
#include "OvpMechanicPoint.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"

#include <armadillo>

#include <cmath>

// The simulation pointer is stored for convertTimes and is used in each step, so it has to stay
// valid as long as the material.
OvpMaterialWDTCreep::OvpMaterialWDTCreep(int typeIndex, const QString& typeName, const OvLogCategory& logger,
                                       const OvSimulationData* sim)
    : OvpMechanicalMaterialElastic(typeIndex, typeName, logger), _sim(sim)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialWDTCreep::instance(OvSimulationData* simData, int typeIndex,
                                                          const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialWDTCreep(typeIndex, typeName, logger, simData);
}

// The description is built once, on the first call, and shared by all instances.
const QMap<QString, QVariant>* OvpMaterialWDTCreep::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        OvpCreepSupport::damagedCreepDescription(*OvpMechanicalMaterialElastic::materialMetaDataMap(), true);
    return &description;
}

// temperatureGiven comes last: it reads the reference temperature through its accessor, after the
// finiteness check has passed.
bool OvpMaterialWDTCreep::checkLoadedData(const OvElement* e) const
{
    return OvpCreepSupport::requireElasticConstants(this) && OvpMechanicalMaterialElastic::checkLoadedData(e) &&
           OvpCreepSupport::finiteProperties(this, e, FirstPrimary, Temperature) && temperatureGiven(e);
}

bool OvpMaterialWDTCreep::temperatureGiven(const OvElement* e) const
{
    // One source is enough. Without this test a step lacking both would dereference an absent
    // property accessor.
    if (!nodeAttrAc(0) && !propertyAc(Temperature)) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error temperature missing: give property 'T' or node attribute "
                                                "'T'.")
                                     .arg(typeName()));
        return false;
    }
    // Absolute temperatures: Tref divides, T / Tref is raised to M.
    const double Tref = temprefConstant(e, nullptr, 0);
    // The negated comparison also refuses NaN, which a plain test for Tref <= 0 would let through.
    if (!(Tref > 0.0))
        return OvpCreepSupport::refuse(this, ReferenceTemperature, Tref);
    // With only the node attribute there is no property to test, so 1.0 lets the check pass; the
    // nodal temperature is examined in mechanicalConstitutiveModel. A property that is present is
    // tested even if the node attribute will be used.
    const double T = propertyAc(Temperature) ? temperatureProperty(e, nullptr, 0) : 1.0;
    return T > 0.0 || OvpCreepSupport::refuse(this, Temperature, T);
}

void OvpMaterialWDTCreep::elasticStiffness(const OvElement* e, unsigned int mask, arma::mat& D, const arma::vec* coords,
                                          bool ps, int ip) const
{
    OvpCreepSupport::elasticMatrix(this, e, mask, D, coords, ps, ip);
}

bool OvpMaterialWDTCreep::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                     const OvpMechanicPoint* mp, const arma::vec* coords,
                                                     const arma::vec& times, unsigned int mask, bool ps) const
{
    const int ip = mp->ip;
    if (!compressible(e, coords, ip, mask, ps))
        return false;
    double t = 0.0, tPrev = 0.0;
    if (!OvpCreepSupport::convertTimes(this, _sim, times, QStringLiteral("s"), t, tPrev))
        return false;
    elasticStiffness(e, mask, D, coords, ps, ip);
    // The node attribute takes precedence, so the property serves only when no accessor exists at
    // index 0.
    const double T = nodeAttrAc(0) ? fillTemperatureFromNodalAttr(e, coords) : temperatureProperty(e, coords, ip);
    // With T = 330, Tref = 300 and M = 2 the factor is 1.1 squared, or 1.21. At T = Tref it is 1
    // whatever M is, and the law then gets the same factor as in OvpMaterialWDCreep.
    const double cT = std::pow(T / temprefConstant(e, coords, ip), temperatureConstant(e, coords, ip));
    // A nodal temperature at or below 0 K has no factor.
    if (!(T > 0.0 && std::isfinite(cT))) {
        // Also reached when the power overflows or is NaN, as for a negative ratio with a
        // fractional exponent. D already holds the elastic stiffness at this point, so the caller
        // must go by the return value.
        logger().log(ErrorLevel, QStringLiteral("%1: Error invalid temperature %2 at element %3.")
                                     .arg(typeName())
                                     .arg(T)
                                     .arg(e->id()));
        return false;
    }
    const OvpCreepSupport::DamagedCreepLaw law = OvpCreepSupport::damagedCreepLaw(this, e, coords, ip, cT);
    // The temperature is recorded only after the creep step succeeds, and a failure to store it
    // makes the whole call fail.
    return OvpCreepSupport::damagedCreepStep(this, e, D, mp, coords, t, tPrev, mask, ps, law) &&
           gaussAttrAc(UsedTemperature)->setScalarValue(e, ip, T);
}

// The property getters from here on dereference their accessor directly and so need the property
// to exist. For the temperature itself that is not guaranteed, which is why callers test
// propertyAc(Temperature) or nodeAttrAc(0) first.
double OvpMaterialWDTCreep::firstprimarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(FirstPrimary)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDTCreep::secondprimarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(SecondPrimary)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDTCreep::secondarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(Secondary)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDTCreep::tertiarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(Tertiary)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDTCreep::stressExponential(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(StressExponent)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDTCreep::firstdamageConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(FirstDamage)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDTCreep::seconddamageConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(SecondDamage)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDTCreep::temperatureConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(TemperatureExponent)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDTCreep::temprefConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(ReferenceTemperature)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDTCreep::temperatureProperty(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(Temperature)->scalarValueAt(e, c, ip);
}
// Needs the node attribute accessor at index 0. It takes coordinates but no integration point
// index, unlike the property getters.
double OvpMaterialWDTCreep::fillTemperatureFromNodalAttr(const OvElement* e, const arma::vec* coords) const
{
    return OvpCreepSupport::nodalTemperature(this, e, coords);
}
