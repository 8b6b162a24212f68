#include "materials/OvpCoupledHMMaterial.h"

#include "materials/OvpHydraulicMaterial.h"

OvpCoupledHMMaterial::OvpCoupledHMMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

const QMap<QString, QVariant>* OvpCoupledHMMaterial::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description;
    return &description;
}

void OvpCoupledHMMaterial::setPhysicsMaterials(OvpFemPhysicsCommonMaterial* flow,
                                               OvpFemPhysicsCommonMaterial* mechanical)
{
    _flow = flow;
    _mechanical = mechanical;
}

const OvpHydraulicMaterial* OvpCoupledHMMaterial::hydro() const
{
    return dynamic_cast<const OvpHydraulicMaterial*>(_flow);
}
