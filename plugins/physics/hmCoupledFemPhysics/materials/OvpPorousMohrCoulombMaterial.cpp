/*
 * Creates the Mohr-Coulomb variant as its own class; its behaviour is all inherited from the
 * poro-elastic material.
 */
#include "materials/OvpPorousMohrCoulombMaterial.h"

OvpFemPhysicsCommonMaterial* OvpPorousMohrCoulombMaterial::instance(OvSimulationData*, int typeIndex,
                                                                    const QString& typeName,
                                                                    const OvLogCategory& logger)
{
    return new OvpPorousMohrCoulombMaterial(typeIndex, typeName, logger);
}
