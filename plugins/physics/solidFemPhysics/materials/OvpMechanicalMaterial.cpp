/*
 * Gives the optional hooks of the material interface neutral bodies, so that a derived material
 * overrides just the ones it needs.
 */
#include "OvpMechanicalMaterial.h"

OvpMechanicalMaterial::OvpMechanicalMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

// An override is needed wherever a caller expects a tangent, since D comes back with its former
// content.
void OvpMechanicalMaterial::tangentModulus(const OvElement*, arma::Mat<double>&, const OvpMechanicPoint*,
                                           const arma::Col<double>*, unsigned int, unsigned int) const
{
}

// Returning true reports success with nothing written, which suits a material without history of
// its own.
bool OvpMechanicalMaterial::setInitialConditions(const OvElement*, OvpMechanicPoint*, const arma::Col<double>*,
                                                 unsigned int) const
{
    return true;
}

bool OvpMechanicalMaterial::updateDeformationGradient(arma::Mat<double>&, const OvElement*,
                                                      const arma::Col<double>*, int, bool) const
{
    return true;
}

bool OvpMechanicalMaterial::calcDerivedResults(const OvElement*, OvpMechanicPoint*, const arma::Col<double>*,
                                               unsigned int) const
{
    return true;
}
