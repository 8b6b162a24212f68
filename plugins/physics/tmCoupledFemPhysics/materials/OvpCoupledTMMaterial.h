#pragma once
// A material of the monolithic TM physics: the mechanical material of the
// same model-file material in the mechanical sub-physics does the
// mechanics; the physics hands it the mechanical strain (the thermal
// strain taken off). Not owned.

#include "materials/OvpFemPhysicsCommonMaterial.h"

class OvSimulationData;
class OvpMechanicalMaterial;

class OvpCoupledTMMaterial : public OvpFemPhysicsCommonMaterial
{
public:
    OvpCoupledTMMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;

    const OvpMechanicalMaterial* mechanical() const { return _mechanical; }
    void setMechanicalMaterial(const OvpMechanicalMaterial* m) { _mechanical = m; }

private:
    const OvpMechanicalMaterial* _mechanical = nullptr;
};
