#pragma once
// "fluid": a medium that resists volume change only, bulk modulus 1 / "Bf"
// and no shear stiffness, so fluid elements carry pressure but no shear.

#include "materials/OvpMechanicalMaterial.h"

class OvSimulationData;

class OvpMaterialFluid : public OvpMechanicalMaterial
{
public:
    enum Property { Compressibility = 0 };

    OvpMaterialFluid(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;
    void tangentModulus(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                        const arma::Col<double>* coords, unsigned int mask, unsigned int ps) const override;
    bool isIsotropic() const override { return true; }

    // Bf at the point; 1e-25 for exactly 0, so that K stays finite.
    virtual double fluidCompressibility(const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
