#include "materials/OvpCoupledTMMaterial.h"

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
