#pragma once
// "modifiedMohrCoulomb": the poro-elastic coupling over the solid's
// modified Mohr-Coulomb material; a class of its own so that physics can
// tell it apart.

#include "materials/OvpPorousElasticMaterial.h"

class OvpPorousMohrCoulombMaterial : public OvpPorousElasticMaterial
{
public:
    using OvpPorousElasticMaterial::OvpPorousElasticMaterial;
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);
};
