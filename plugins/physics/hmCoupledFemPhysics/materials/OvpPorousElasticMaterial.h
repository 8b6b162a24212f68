#pragma once
// The poro-elastic coupled material ("poroElastic", the registry's default,
// and "isotropicDamage", "equivalentContinuum", which differ by the
// sub-materials their names translate to): the bulk modulus of the solid
// grains "Kss", which sets the Biot coefficient 1 - K / Ks.

#include "materials/OvpCoupledHMMaterial.h"

namespace arma {
template <typename eT>
class Col;
}  // namespace arma

class OvElement;
class OvSimulationData;

class OvpPorousElasticMaterial : public OvpCoupledHMMaterial
{
public:
    enum Property { SolidBulkModulus = 0 };

    OvpPorousElasticMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // "Kss" when given and above 0; 1e25 (incompressible grains) otherwise.
    double solidBulkModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
