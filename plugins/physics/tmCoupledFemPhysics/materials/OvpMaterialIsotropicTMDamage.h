#pragma once
// "isotropicTMDamage": the wrapped "isotropicDamage" of the mechanical
// sub-physics with a thermal damage d_T on top, a function of the largest
// temperature change theta a point has seen; the elastic stiffness is
// scaled by (1 - d_T)(1 - d_m). d_T and theta are Gauss attributes 0 and 2
// (1 and 3 their previous states, dumped for a restart).

#include "materials/OvpCoupledTMMaterial.h"

class OvpMaterialIsotropicTMDamage : public OvpCoupledTMMaterial
{
public:
    enum Property { DamageLaw = 0, Expansion = 1, Threshold = 2 };
    enum GaussAttribute { Damage = 0, OldDamage = 1, History = 2, OldHistory = 3 };

    OvpMaterialIsotropicTMDamage(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool thermoMechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                           const arma::Col<double>* coords, const arma::Col<double>& times,
                                           double temperatureChange, unsigned int mask, bool ps) const override;
    // theta starts at the stored previous value when positive, else at "Td0".
    bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                              unsigned int mask) const override;

    double thermalExpansionCoeff(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double thermalDamageThreshold(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // "TDLaw" at the point, 0 without it.
    int thermalDamageLaw(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // d_T at theta and its derivative; an invalid law keeps d_T, dDamage 0.
    bool thermalDamageLaw(const OvElement* e, const arma::Col<double>* coords, const OvpMechanicPoint* mp,
                          double& damage, double theta, double& dDamage) const;
    // theta = max(theta, temperatureChange).
    bool thermalDamageCriterion(double temperatureChange, double& theta) const;

private:
    double property(int i, const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
