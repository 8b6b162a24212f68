#pragma once
// "WDTCreep": "WDCreep" scaled by the temperature factor cT = (T / Tref)^M
// (F by 1 / cT), T from node attribute "T" when bound, else property "T";
// the temperature used goes to "Sdv2". An elastic solid with primary, secondary and tertiary creep
// and a damage "Sdv" grown by an explicit increment per call, driven by the
// start-of-step stress. The primary term saturates with the absolute time
// (in seconds: results depend on where the clock starts). A call whose
// damage grows by more than 0.001, or that reaches rupture, fails and
// writes nothing. "Ec" holds the call's creep increment; "R" is a damage
// exponent here. The tangent is (1 - w) D; "Sdv" is saved in state dumps.

#include "materials/OvpMechanicalMaterialElastic.h"

class OvSimulationData;

class OvpMaterialWDTCreep : public OvpMechanicalMaterialElastic
{
public:
    enum Property {
        FirstPrimary = 4,
        SecondPrimary = 5,
        Secondary = 6,
        Tertiary = 7,
        StressExponent = 8,
        FirstDamage = 9,
        SecondDamage = 10,
        TemperatureExponent = 11,
        ReferenceTemperature = 12,
        Temperature = 13
    };
    enum GaussAttribute { CreepStrain = 0, OldCreepStrain = 1, Damage = 2, OldDamage = 3, UsedTemperature = 4 };

    OvpMaterialWDTCreep(int typeIndex, const QString& typeName, const OvLogCategory& logger,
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
    double secondarycreepConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double tertiarycreepConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double stressExponential(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double firstdamageConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double seconddamageConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double temperatureConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double temprefConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double temperatureProperty(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double fillTemperatureFromNodalAttr(const OvElement* e, const arma::Col<double>* coords) const;

    void elasticStiffness(const OvElement* e, unsigned int mask, arma::Mat<double>& D,
                          const arma::Col<double>* coords, bool ps, int ip) const;

private:
    // Node attribute or property "T", and Tref > 0.
    bool temperatureGiven(const OvElement* e) const;

    const OvSimulationData* _sim;
};
