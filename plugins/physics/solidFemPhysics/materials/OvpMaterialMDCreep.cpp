/*
 * Computes a creep strain rate by adding thermally activated power-law terms and a thresholded
 * sinh term, then passing the steady rate to the inherited transient hardening law. The metadata
 * function appends this class's nine properties to the inherited description, checkLoadedData
 * extends the inherited check to them, and fillCreepStrainRate reads them through the small
 * getters at the end. The stress enters as the ratio X of q to the shear modulus. The rate
 * function keeps no state of its own, as the hardening variable travels through the HardeningState
 * argument.
 */
#include "OvpMaterialMDCreep.h"

#include "OvpMechanicPoint.h"

#include "mechanics/OvpMechanicalDescription.h"

#include <armadillo>

#include <cmath>

namespace {

using namespace OvpMechanicalDescription;

// The ids 16 to 24 must stay equal to the Property enumerators of the class, since the getters
// look the values up by those numbers.
QMap<QString, QVariant> materialMDCreepDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    // value() hands out a copy of the list, so the appended entries take effect through the insert
    // below, which replaces the old list under the same key.
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(16, "B1", "Structure factor for DGL 1", "1/s", {shape(0)}, always())
               << value(17, "B2", "Structure factor for DGL 2", "1/s", {shape(0)}, always())
               << value(18, "Xq", "Stress constant", "", {shape(0)}, always())
               << value(19, "Xc", "Theoretical constant", "1/K", {shape(0)}, always())
               << value(20, "Xm", "Theoretical power", "", {shape(0)}, always())
               << value(21, "XKo", "Transient parameter", "", {shape(0)}, always())
               << value(22, "alphaH", "Fitting parameter for hardening 1", "", {shape(0)}, always())
               << value(23, "betaH", "Fitting parameter for hardening 2", "", {shape(0)}, always())
               << value(24, "deltaMin", "Softening parameter", "", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
    return OvpMaterialCreep::withTransientHardening(d);
}

}  // namespace

OvpFemPhysicsCommonMaterial* OvpMaterialMDCreep::instance(OvSimulationData* simData, int typeIndex,
                                                          const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialMDCreep(typeIndex, typeName, logger, simData);
}

const QMap<QString, QVariant>* OvpMaterialMDCreep::materialMetaDataMap() const
{
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid and callers share one map. The qualified call takes the parent's map and avoids
    // recursing into this override.
    static const QMap<QString, QVariant> description =
        materialMDCreepDescription(*OvpMaterialDPCreep::materialMetaDataMap());
    return &description;
}

bool OvpMaterialMDCreep::checkLoadedData(const OvElement* e) const
{
    // The inherited check runs first and a failure there skips the second one. The two ids are the
    // ends of this class's own contiguous block.
    return OvpMaterialDPCreep::checkLoadedData(e) && checkFinite(e, StructureFactorDGL1, SoftParameter);
}

double OvpMaterialMDCreep::fillCreepStrainRate(const OvElement* e, const OvpMechanicPoint* mp, const arma::vec* coords,
                                               const arma::vec&, double q, HardeningState* hardening) const
{
    // This exit must stay ahead of the logarithm below: X would be 0 and log10(X) minus infinity.
    // The hardening state is left untouched here.
    if (q == 0.0)
        return 0.0;
    const int ip = mp->ip;
    const double zeta = startingHardening(e, coords, ip, hardening);
    const double T = pointTemperature(e, coords, ip);
    // X is the dimensionless stress of both power terms, the transient limit and the hardening
    // exponent. For q = 12 and G = 12000 it is 0.001.
    const double G = shearModulus(e, coords, ip), X = q / G;
    const double RT = universalGasConstant(e, coords, ip) * T;
    const double e1 = std::exp(-thermalActivEnergyDCL(e, coords, ip) / RT);
    const double e2 = std::exp(-thermalActivEnergyUMC(e, coords, ip) / RT);
    const double So = thresholdDevStress(e, coords, ip);
    double steady = structureFactorDCL(e, coords, ip) * e1 * std::pow(X, stressPowerDCL(e, coords, ip)) +
                    structureFactorUMC(e, coords, ip) * e2 * std::pow(X, stressPowerUMC(e, coords, ip));
    // At q = So the sinh is zero, so the rate joins on without a jump. Without the condition a
    // lower stress would give a negative contribution.
    if (q > So)
        steady += (structureFactorDGL1(e, coords, ip) * e1 + structureFactorDGL2(e, coords, ip) * e2) *
                  std::sinh(stressConstant(e, coords, ip) * (q - So) / G);
    // theoreticalConstant is virtual, so a derived class can replace the temperature coefficient
    // without repeating this function.
    const double limit = transientParameter(e, coords, ip) * std::pow(X, theoreticalPower(e, coords, ip)) *
                         std::exp(theoreticalConstant(e, coords, ip) * T);
    // With X = 0.001 the logarithm is -3 and the exponent is alphaH - 3 betaH; X below 1 makes
    // betaH count with a negative sign.
    const double exponent = fittingParamHard1(e, coords, ip) + fittingParamHard2(e, coords, ip) * std::log10(X);
    return transientRate(steady, zeta, limit, exponent, softParameter(e, coords, ip), hardening);
}

double OvpMaterialMDCreep::theoreticalConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(TheoreticalConstant, e, c, ip);
}
double OvpMaterialMDCreep::structureFactorDGL1(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(StructureFactorDGL1, e, c, ip);
}
double OvpMaterialMDCreep::structureFactorDGL2(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(StructureFactorDGL2, e, c, ip);
}
double OvpMaterialMDCreep::stressConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(StressConstant, e, c, ip);
}
double OvpMaterialMDCreep::theoreticalPower(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(TheoreticalPower, e, c, ip);
}
double OvpMaterialMDCreep::transientParameter(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(TransientParameter, e, c, ip);
}
double OvpMaterialMDCreep::fittingParamHard1(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(FittingParamHard1, e, c, ip);
}
double OvpMaterialMDCreep::fittingParamHard2(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(FittingParamHard2, e, c, ip);
}
double OvpMaterialMDCreep::softParameter(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(SoftParameter, e, c, ip);
}
