/*
 * Supplies a steady-state creep law: a threshold rate scaled by an exponential temperature factor
 * and by a power of q over a threshold stress. The base class does the time integration and calls
 * fillCreepStrainRate for the rate, which combines the point's temperature with steadyStateRate.
 * The seven properties of the law are added to the base description and checked at load time,
 * since the rate formula divides by several of them.
 */
#include "OvpMaterialDMCreep.h"

#include "OvpMechanicPoint.h"

#include "mechanics/OvpMechanicalDescription.h"
#include "model/OvCellAccessor.h"

#include <armadillo>

#include <cmath>

namespace {

using namespace OvpMechanicalDescription;

// Ids go on from 8, after the base's last property 7. They must agree with the ids that the
// getters and checkLoadedData use.
QMap<QString, QVariant> materialDMCreepDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(8, "QT", "Thermal activation energy", "J/mol", {shape(0)}, always())
               << value(9, "R", "Universal gas constant", "J/(mol*K)", {shape(0)}, always())
               << value(10, "DEDT", "Threshold creep rate", "1/s", {shape(0)}, always())
               << value(11, "So", "Threshold deviatoric stress", "kPa", {shape(0)}, always())
               << value(12, "To", "Threshold temperature", "K", {shape(0)}, always())
               << value(13, "AN1", "Dislocation creep", "", {shape(0)}, always())
               << value(14, "AN2", "Steady state cracking", "", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
    return d;
}

}  // namespace

OvpFemPhysicsCommonMaterial* OvpMaterialDMCreep::instance(OvSimulationData* simData, int typeIndex,
                                                          const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialDMCreep(typeIndex, typeName, logger, simData);
}

const QMap<QString, QVariant>* OvpMaterialDMCreep::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        materialDMCreepDescription(*OvpMaterialCreep::materialMetaDataMap());
    return &description;
}

// The base check runs first and ensures that a temperature source exists. Finiteness comes next,
// so the checks after it deal with sign alone; the gas constant, threshold stress and threshold
// temperature are tested because they divide in steadyStateRate.
bool OvpMaterialDMCreep::checkLoadedData(const OvElement* e) const
{
    return OvpMaterialCreep::checkLoadedData(e) && checkFinite(e, ThermalActEnergy, SteadyStateCracking) &&
           checkPositive(e, GasConstant) && checkPositive(e, ThresholdDevStress) &&
           checkPositive(e, ThresholdTemperature) && checkTemperature(e);
}

double OvpMaterialDMCreep::steadyStateRate(const OvElement* e, const arma::vec* coords, int ip, double q,
                                           double T) const
{
    const double QT = thermalActEnergy(e, coords, ip), R = universalGasConstant(e, coords, ip);
    const double So = thresholdDevStress(e, coords, ip);
    // The exponent changes at q = So, where the power is 1 for either value, so the rate has no
    // jump. With So = 10000 and exponents 3 and 5, q = 5000 gives 0.125 and q = 20000 gives 32.
    const double n = q < So ? disCreep(e, coords, ip) : steadyStateCracking(e, coords, ip);
    // The temperature factor is 1 at the threshold temperature. With QT / R = 6000, a threshold of
    // 300 and T = 320, it is exp(20 - 18.75) = 3.49.
    return thresholdCreepRate(e, coords, ip) * std::exp(QT / (R * thresholdTemperature(e, coords, ip)) - QT / (R * T)) *
           std::pow(q / So, n);
}

// The interval and the hardening state are unused: the rate depends on q and temperature alone,
// and the caller multiplies it by the time step. As nothing is reported to the hardening state,
// its evaluated flag stays false.
double OvpMaterialDMCreep::fillCreepStrainRate(const OvElement* e, const OvpMechanicPoint* mp, const arma::vec* coords,
                                               const arma::vec&, double q, HardeningState*) const
{
    return steadyStateRate(e, coords, mp->ip, q, pointTemperature(e, coords, mp->ip));
}

double OvpMaterialDMCreep::thermalActEnergy(const OvElement* e, const arma::vec* coords, int ip) const
{
    return requiredProperty(ThermalActEnergy, e, coords, ip);
}

double OvpMaterialDMCreep::universalGasConstant(const OvElement* e, const arma::vec* coords, int ip) const
{
    return requiredProperty(GasConstant, e, coords, ip);
}

double OvpMaterialDMCreep::thresholdCreepRate(const OvElement* e, const arma::vec* coords, int ip) const
{
    return requiredProperty(ThresholdCreepRate, e, coords, ip);
}

double OvpMaterialDMCreep::thresholdDevStress(const OvElement* e, const arma::vec* coords, int ip) const
{
    return requiredProperty(ThresholdDevStress, e, coords, ip);
}

double OvpMaterialDMCreep::thresholdTemperature(const OvElement* e, const arma::vec* coords, int ip) const
{
    return requiredProperty(ThresholdTemperature, e, coords, ip);
}

double OvpMaterialDMCreep::disCreep(const OvElement* e, const arma::vec* coords, int ip) const
{
    return requiredProperty(DisCreep, e, coords, ip);
}

double OvpMaterialDMCreep::steadyStateCracking(const OvElement* e, const arma::vec* coords, int ip) const
{
    return requiredProperty(SteadyStateCracking, e, coords, ip);
}
