/*
 * Computes the DPCreep strain rate as the sum of two thermally activated power laws in q / So, so
 * the mechanism with the larger term dominates without any switch. The parameters are declared
 * once in a static description, tested by checkLoadedData and read back through small accessors
 * while the rate is evaluated. The ids in the description and those in the Property enum have to
 * agree, because each accessor finds its value by the enum number alone.
 */
#include "OvpMaterialDPCreep.h"

#include "OvpMechanicPoint.h"

#include "mechanics/OvpMechanicalDescription.h"
#include "model/OvCellAccessor.h"

#include <armadillo>

#include <cmath>

namespace {

using namespace OvpMechanicalDescription;

// Extends a copy of the base creep description; the caller's map is left as it was. Ids 8 to 15
// must stay equal to the Property enum: with two of them swapped, a reader would get the wrong
// parameter without any error.
QMap<QString, QVariant> materialDPCreepDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(8, "A1", "Structure factor for DCL", "1/s", {shape(0)}, always())
               << value(9, "n1", "Stress power for DCL", "", {shape(0)}, always())
               << value(10, "Q1", "Thermal activation energy for DCL", "J/mol", {shape(0)}, always())
               << value(11, "A2", "Structure factor for UMC", "1/s", {shape(0)}, always())
               << value(12, "n2", "Stress power for UMC", "", {shape(0)}, always())
               << value(13, "Q2", "Thermal activation energy for UMC", "J/mol", {shape(0)}, always())
               << value(14, "So", "Threshold deviatoric stress", "kPa", {shape(0)}, always())
               << value(15, "R", "Universal gas constant", "J/(mol*K)", {shape(0)}, always());
    // The list was taken out of the QVariant by value, so the extended list has to be put back or
    // the eight new properties are lost.
    d.insert("properties", QVariant::fromValue(properties));
    return d;
}

}  // namespace

OvpFemPhysicsCommonMaterial* OvpMaterialDPCreep::instance(OvSimulationData* simData, int typeIndex,
                                                          const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialDPCreep(typeIndex, typeName, logger, simData);
}

const QMap<QString, QVariant>* OvpMaterialDPCreep::materialMetaDataMap() const
{
    // Built on the first call and kept for the rest of the program, so the returned pointer stays
    // valid. The base map is asked for by qualified name; an unqualified call would come back
    // here.
    static const QMap<QString, QVariant> description =
        materialDPCreepDescription(*OvpMaterialCreep::materialMetaDataMap());
    return &description;
}

bool OvpMaterialDPCreep::checkLoadedData(const OvElement* e) const
{
    // The base check goes first and a failure ends the chain. R and So have to be positive because
    // the rate divides by both.
    return OvpMaterialCreep::checkLoadedData(e) && checkFinite(e, StructureFactorDCL, GasConstant) &&
           checkPositive(e, GasConstant) && checkPositive(e, ThresholdDevStress) && checkTemperature(e);
}

// The rate depends on the present q and temperature only; the times and the hardening state are
// not used. At q = So both powers are 1 and the rate is the sum of the two exponential terms,
// while at q = 2 So a power of 3 multiplies its term by 8.
double OvpMaterialDPCreep::fillCreepStrainRate(const OvElement* e, const OvpMechanicPoint* mp, const arma::vec* coords,
                                               const arma::vec&, double q, HardeningState*) const
{
    const int ip = mp->ip;
    // Q / RT must be a pure number: with Q in J/mol and R in J/(mol*K), the temperature has to be
    // in kelvin.
    const double RT = universalGasConstant(e, coords, ip) * pointTemperature(e, coords, ip);
    const double x = q / thresholdDevStress(e, coords, ip);
    return structureFactorUMC(e, coords, ip) * std::exp(-thermalActivEnergyUMC(e, coords, ip) / RT) *
               std::pow(x, stressPowerUMC(e, coords, ip)) +
           structureFactorDCL(e, coords, ip) * std::exp(-thermalActivEnergyDCL(e, coords, ip) / RT) *
               std::pow(x, stressPowerDCL(e, coords, ip));
}

double OvpMaterialDPCreep::structureFactorDCL(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(StructureFactorDCL, e, c, ip);
}
double OvpMaterialDPCreep::stressPowerDCL(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(StressPowerDCL, e, c, ip);
}
double OvpMaterialDPCreep::thermalActivEnergyDCL(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(ThermalActivEnergyDCL, e, c, ip);
}
double OvpMaterialDPCreep::structureFactorUMC(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(StructureFactorUMC, e, c, ip);
}
double OvpMaterialDPCreep::stressPowerUMC(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(StressPowerUMC, e, c, ip);
}
double OvpMaterialDPCreep::thermalActivEnergyUMC(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(ThermalActivEnergyUMC, e, c, ip);
}
double OvpMaterialDPCreep::thresholdDevStress(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(ThresholdDevStress, e, c, ip);
}
double OvpMaterialDPCreep::universalGasConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(GasConstant, e, c, ip);
}
