#pragma once
// Base of the coupled materials of the hydro-mechanical physics: one per
// material type of a physics, linked after loading to the materials its
// solid and flow sub-physics created for the same entry under their
// translated names. The links do not own the sub-materials.

#include "materials/OvpFemPhysicsCommonMaterial.h"

class OvpHydraulicMaterial;

class OvpCoupledHMMaterial : public OvpFemPhysicsCommonMaterial
{
public:
    OvpCoupledHMMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger);

    // No property of its own.
    const QMap<QString, QVariant>* materialMetaDataMap() const override;

    void setPhysicsMaterials(OvpFemPhysicsCommonMaterial* flow, OvpFemPhysicsCommonMaterial* mechanical);
    // The flow link as a single-phase material; null when none or another.
    const OvpHydraulicMaterial* hydro() const;
    const OvpFemPhysicsCommonMaterial* flowLink() const { return _flow; }
    const OvpFemPhysicsCommonMaterial* mechanicalLink() const { return _mechanical; }

private:
    OvpFemPhysicsCommonMaterial* _flow = nullptr;
    OvpFemPhysicsCommonMaterial* _mechanical = nullptr;
};
