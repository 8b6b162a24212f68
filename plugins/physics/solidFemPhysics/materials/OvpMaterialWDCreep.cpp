/*
 * Models creep with damage on top of an elastic material, with no temperature effect. Setup adds
 * the creep properties to the elastic ones and checks them; each step then tests compressibility,
 * converts the times, builds the elastic stiffness, gathers the creep constants into a law and
 * hands all of it to OvpCreepSupport, which does the integration.
 */
#include "OvpMaterialWDCreep.h"

#include "OvpCreepSupport.h"
#include "OvpMechanicPoint.h"

#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <armadillo>

// The simulation pointer is kept for the time conversion in each step, so the simulation must
// outlive the material.
OvpMaterialWDCreep::OvpMaterialWDCreep(int typeIndex, const QString& typeName, const OvLogCategory& logger,
                                       const OvSimulationData* sim)
    : OvpMechanicalMaterialElastic(typeIndex, typeName, logger), _sim(sim)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialWDCreep::instance(OvSimulationData* simData, int typeIndex,
                                                          const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialWDCreep(typeIndex, typeName, logger, simData);
}

const QMap<QString, QVariant>* OvpMaterialWDCreep::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        OvpCreepSupport::damagedCreepDescription(*OvpMechanicalMaterialElastic::materialMetaDataMap(), false);
    return &description;
}

bool OvpMaterialWDCreep::checkLoadedData(const OvElement* e) const
{
    // The tests run left to right and stop at the first failure, so the elastic constants are
    // required before the parent's check runs.
    return OvpCreepSupport::requireElasticConstants(this) && OvpMechanicalMaterialElastic::checkLoadedData(e) &&
           OvpCreepSupport::finiteProperties(this, e, FirstPrimary, SecondDamage);
}

void OvpMaterialWDCreep::elasticStiffness(const OvElement* e, unsigned int mask, arma::mat& D, const arma::vec* coords,
                                          bool ps, int ip) const
{
    OvpCreepSupport::elasticMatrix(this, e, mask, D, coords, ps, ip);
}

bool OvpMaterialWDCreep::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                     const OvpMechanicPoint* mp, const arma::vec* coords,
                                                     const arma::vec& times, unsigned int mask, bool ps) const
{
    const int ip = mp->ip;
    // This test and the time conversion come before the first write to D, so a refusal by either
    // leaves D as the caller passed it.
    if (!compressible(e, coords, ip, mask, ps))
        return false;
    // Current and previous time are requested in seconds.
    double t = 0.0, tPrev = 0.0;
    if (!OvpCreepSupport::convertTimes(this, _sim, times, QStringLiteral("s"), t, tPrev))
        return false;
    // D has to hold the elastic stiffness before damagedCreepStep, which receives the same matrix.
    elasticStiffness(e, mask, D, coords, ps, ip);
    // The last argument is the factor where OvpMaterialWDTCreep passes its temperature term; 1.0
    // is the value that term takes at the reference temperature.
    const OvpCreepSupport::DamagedCreepLaw law = OvpCreepSupport::damagedCreepLaw(this, e, coords, ip, 1.0);
    return OvpCreepSupport::damagedCreepStep(this, e, D, mp, coords, t, tPrev, mask, ps, law);
}

// This and the getters below dereference the accessor directly, so the property must be present.
double OvpMaterialWDCreep::firstprimarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(FirstPrimary)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDCreep::secondprimarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(SecondPrimary)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDCreep::secondarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(Secondary)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDCreep::tertiarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(Tertiary)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDCreep::stressExponential(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(StressExponent)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDCreep::firstdamageConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(FirstDamage)->scalarValueAt(e, c, ip);
}
double OvpMaterialWDCreep::seconddamageConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(SecondDamage)->scalarValueAt(e, c, ip);
}
