#pragma once
// "MACreep": an elastic solid with three-stage creep, one explicit step per
// call from the trial stress. The damage is closed-form in the absolute
// time t (in seconds; results depend on where the clock starts),
//   w = 1 - (1 - (R + 1) t (sigma_eq / B)^R)^(1 / (R + 1)),
// sigma_eq = sqrt((2/3)(1 + nu) q^2 + 2 (1 - 2 nu) p^2); past rupture the
// call fails. "Ec" holds the creep-strain rate, "Sdv" the damage; "R" is a
// damage exponent here. The tangent is the elastic matrix (plane-stress
// form under plane stress).

#include "materials/OvpMechanicalMaterialElastic.h"

class OvSimulationData;

class OvpMaterialMACreep : public OvpMechanicalMaterialElastic
{
public:
    enum Property {
        FirstPrimary = 4,
        SecondPrimary = 5,
        FirstSecondary = 6,
        FirstTertiary = 7,
        StressExponent = 8,
        FirstDamage = 9,
        SecondDamage = 10
    };
    enum GaussAttribute { CreepStrainRate = 0, OldCreepStrainRate = 1, Damage = 2, OldDamage = 3 };

    OvpMaterialMACreep(int typeIndex, const QString& typeName, const OvLogCategory& logger,
                       const OvSimulationData* sim = nullptr);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;
    bool isIsotropic() const override { return true; }

    double firstprimarycreepConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double secondprimarycreepConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double firstsecondarycreepConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double firsttertiarycreepConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double stressExponential(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double firstdamageConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double seconddamageConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;

    void elasticStiffness(const OvElement* e, unsigned int mask, arma::Mat<double>& D,
                          const arma::Col<double>* coords, bool ps, int ip) const;

private:
    const OvSimulationData* _sim;
};
