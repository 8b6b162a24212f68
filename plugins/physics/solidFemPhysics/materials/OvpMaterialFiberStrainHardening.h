#pragma once
// "fiberStrainHardening": the fibres that cross a reinforced joint, linear
// with the axial stiffness Kfs until the axial stress reaches Sy0, then
// ruptured for good (no stress, no stiffness; "Uc" = 1). Compression never
// ruptures it.

#include "materials/OvpMechanicalMaterialElastic.h"

class OvpMaterialFiberStrainHardening : public OvpMechanicalMaterialElastic
{
public:
    enum Property { FiberStiffness = 4, InitialYieldStress = 5 };
    enum GaussAttribute { Rupture = 0, OldRupture = 1 };

    OvpMaterialFiberStrainHardening(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // Kfs and Sy0 finite and positive; E and nu, which it does not read, only
    // when given.
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;
    // Intact (Uc = 0) in both states.
    bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                              unsigned int mask) const override;

    virtual double initialYieldStress(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double elasticFiberStiffness(const OvElement* e, const arma::Col<double>* coords, int ip) const;

private:
    bool refuse(int property, double v) const;
};
