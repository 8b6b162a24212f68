#include "materials/OvpCoupledTMMaterial.h"

#include "materials/OvpMechanicalMaterial.h"

#include <armadillo>

OvpCoupledTMMaterial::OvpCoupledTMMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpCoupledTMMaterial::instance(OvSimulationData*, int typeIndex, const QString& typeName,
                                                            const OvLogCategory& logger)
{
    return new OvpCoupledTMMaterial(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpCoupledTMMaterial::materialMetaDataMap() const
{
    // Its values are the mechanical material's.
    static const QMap<QString, QVariant> description;
    return &description;
}

bool OvpCoupledTMMaterial::thermoMechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                             const OvpMechanicPoint* mp,
                                                             const arma::Col<double>* coords,
                                                             const arma::Col<double>& times, double, unsigned int mask,
                                                             bool ps) const
{
    return _mechanical && _mechanical->mechanicalConstitutiveModel(e, D, mp, coords, times, mask, ps);
}
