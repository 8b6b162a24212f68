/*
 * Supplies a creep law in which the strain rate is a product of powers of temperature, stress and
 * time. It adds four coefficients to the description and checks of the creep base class and
 * overrides the rate function. The rate depends on the current arguments alone, as the hardening
 * state is ignored.
 */
#include "OvpMaterialPowerLawCreep.h"

#include "OvpMechanicPoint.h"

#include "mechanics/OvpMechanicalDescription.h"

#include <armadillo>

#include <cmath>

namespace {

using namespace OvpMechanicalDescription;

// Appends to the base properties. Ids 8 to 11 must stay equal to the Property enum used by the
// getters below.
QMap<QString, QVariant> materialPowerLawCreepDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(8, "Af", "Structure factor of PL", "", {shape(0)}, always())
               << value(9, "An", "Stress power of PL", "", {shape(0)}, always())
               << value(10, "Am", "Time power of PL", "", {shape(0)}, always())
               << value(11, "Ak", "Temperature power of PL", "", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
    return d;
}

}  // namespace

OvpFemPhysicsCommonMaterial* OvpMaterialPowerLawCreep::instance(OvSimulationData* simData, int typeIndex,
                                                                const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialPowerLawCreep(typeIndex, typeName, logger, simData);
}

const QMap<QString, QVariant>* OvpMaterialPowerLawCreep::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        materialPowerLawCreepDescription(*OvpMaterialCreep::materialMetaDataMap());
    return &description;
}

bool OvpMaterialPowerLawCreep::checkLoadedData(const OvElement* e) const
{
    // The base check runs first, and if it fails the coefficients are not examined.
    return OvpMaterialCreep::checkLoadedData(e) && checkFinite(e, StructureFactor, TemperaturePower);
}

double OvpMaterialPowerLawCreep::fillCreepStrainRate(const OvElement* e, const OvpMechanicPoint* mp,
                                                     const arma::vec* coords, const arma::vec& times, double q,
                                                     HardeningState*) const
{
    // Returning early avoids an infinite rate from std::pow when the stress power is negative.
    if (q == 0.0)
        return 0.0;
    const int ip = mp->ip;
    const double T = pointTemperature(e, coords, ip);
    // Zero time with a negative time power would also give infinity. The negated test catches NaN
    // as well.
    if (!(times(0) > 0.0))
        return 0.0;
    // With Af = 1e-10, Ak = 0, An = 2, Am = -0.5, q = 10 and t = 4 the rate is 1e-10 * 1 * 100 *
    // 0.5 = 5e-9.
    return structureFactorPL(e, coords, ip) * std::pow(T, temperaturePowerPL(e, coords, ip)) *
           std::pow(q, stressPowerPL(e, coords, ip)) * std::pow(times(0), timePowerPL(e, coords, ip));
}

double OvpMaterialPowerLawCreep::structureFactorPL(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(StructureFactor, e, c, ip);
}
double OvpMaterialPowerLawCreep::stressPowerPL(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(StressPower, e, c, ip);
}
double OvpMaterialPowerLawCreep::timePowerPL(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(TimePower, e, c, ip);
}
double OvpMaterialPowerLawCreep::temperaturePowerPL(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(TemperaturePower, e, c, ip);
}
