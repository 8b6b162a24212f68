#pragma once
// "Plasticity1D": uniaxial plasticity with linear isotropic hardening for
// bars and fibres (yield stress Sy0 + K alpha), returned in closed form on
// the axial component. A bar softened past zero strength carries nothing.

#include "materials/OvpMechanicalMaterialElastic.h"

class OvSimulationData;

class OvpMaterialOneDimPlasticity : public OvpMechanicalMaterialElastic
{
public:
    enum Property { InitialYieldStress = 4, PlasticModulus = 5 };
    enum GaussAttribute { PlasticStrain = 0, OldPlasticStrain = 1, Hardening = 2, OldHardening = 3, Multiplier = 4 };

    OvpMaterialOneDimPlasticity(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // E > 0 and Sy0 > 0, K finite; nu is not used.
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;
    bool isIsotropic() const override { return true; }

    virtual double initialYieldStress(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // 0 (perfect plasticity) when absent.
    virtual double plasticModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
