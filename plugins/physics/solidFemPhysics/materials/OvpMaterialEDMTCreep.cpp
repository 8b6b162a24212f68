/*
 * Multiplies the steady creep rate of the DMCreep law by a transient factor that depends on the
 * accumulated hardening strain zeta. For each call fillCreepStrainRate gathers the starting zeta,
 * the steady rate, the transient strain limit and the exponent, then leaves the factor and the
 * update of zeta to transientRate. The steady law, its parameters and their checks are inherited,
 * so a change there alters this material too.
 */
#include "OvpMaterialEDMTCreep.h"

#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "mechanics/OvpMechanicalDescription.h"

#include <armadillo>

#include <cmath>

namespace {

using namespace OvpMechanicalDescription;

// The base map already holds the DMCreep parameters up to id 14, so the new ones go on from 15 and
// must match the Property enum.
QMap<QString, QVariant> materialEDMTCreepDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(15, "Xc", "Theoretical constant", "1/K", {shape(0)}, always())
               << value(16, "Xm", "Theoretical power", "", {shape(0)}, always())
               << value(17, "XKo", "Transient parameter", "", {shape(0)}, always())
               << value(18, "alphaH", "Fitting parameter for hardening 1", "", {shape(0)}, always())
               << value(19, "betaH", "Fitting parameter for hardening 2", "", {shape(0)}, always())
               << value(20, "deltaMin", "Softening parameter", "", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
    // Applied last, to the map that already has the full property list.
    return OvpMaterialCreep::withTransientHardening(d);
}

}  // namespace

OvpFemPhysicsCommonMaterial* OvpMaterialEDMTCreep::instance(OvSimulationData* simData, int typeIndex,
                                                            const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialEDMTCreep(typeIndex, typeName, logger, simData);
}

const QMap<QString, QVariant>* OvpMaterialEDMTCreep::materialMetaDataMap() const
{
    // Built once from the DMCreep description, called by qualified name so that the virtual call
    // does not return to this function.
    static const QMap<QString, QVariant> description =
        materialEDMTCreepDescription(*OvpMaterialDMCreep::materialMetaDataMap());
    return &description;
}

bool OvpMaterialEDMTCreep::checkLoadedData(const OvElement* e) const
{
    // The inherited parameters are tested first, then those added here, from the first enum id to
    // the last.
    return OvpMaterialDMCreep::checkLoadedData(e) && checkFinite(e, TheoreticalConstant, SoftParameter);
}

double OvpMaterialEDMTCreep::fillCreepStrainRate(const OvElement* e, const OvpMechanicPoint* mp,
                                                 const arma::vec* coords, const arma::vec&, double q,
                                                 HardeningState* hardening) const
{
    // Without stress there is no creep, and log10(X) below would be minus infinity. The early
    // return also leaves the hardening state untouched.
    if (q == 0.0)
        return 0.0;
    const int ip = mp->ip;
    // zeta is fetched before the rate is formed, because transientRate needs the value at the
    // start together with the same hardening object.
    const double zeta = startingHardening(e, coords, ip, hardening);
    const double T = pointTemperature(e, coords, ip);
    const double steady = steadyStateRate(e, coords, ip, q, T);
    // Stress relative to the shear modulus, a pure number, so that the power and the logarithm
    // below do not depend on the unit of stress.
    const double X = q / shearModulus(e, coords, ip);
    // The transient strain at which hardening ends; it grows with temperature when Xc is positive
    // and with stress when Xm is.
    const double limit =
        transientParameter(e, coords, ip) * std::pow(X, theoreticalPower(e, coords, ip)) *
        std::exp(theoreticalConstant(e, coords, ip) * T);
    // Each factor of ten in X shifts the exponent by betaH. For X = 0.001, alphaH = -17 and betaH
    // = -8 it is -17 + 24 = 7. fittingParamHard1 is virtual, so a derived material can replace the
    // first term.
    const double exponent = fittingParamHard1(e, coords, ip) + fittingParamHard2(e, coords, ip) * std::log10(X);
    return transientRate(steady, zeta, limit, exponent, softParameter(e, coords, ip), hardening);
}

double OvpMaterialEDMTCreep::fittingParamHard1(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(FittingParamHard1, e, c, ip);
}
double OvpMaterialEDMTCreep::theoreticalConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(TheoreticalConstant, e, c, ip);
}
double OvpMaterialEDMTCreep::theoreticalPower(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(TheoreticalPower, e, c, ip);
}
double OvpMaterialEDMTCreep::transientParameter(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(TransientParameter, e, c, ip);
}
double OvpMaterialEDMTCreep::fittingParamHard2(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(FittingParamHard2, e, c, ip);
}
double OvpMaterialEDMTCreep::softParameter(const OvElement* e, const arma::vec* c, int ip) const
{
    return requiredProperty(SoftParameter, e, c, ip);
}
