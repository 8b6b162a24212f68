#pragma once
// "EDMTCreep": the "DMCreep" steady rate eps_ss times a transient factor
// F = exp(D (1 - zeta / eps_t)^2), eps_t = XKo (q / G)^Xm exp(Xc T), D =
// alphaH + betaH log10(q / G) while hardening (zeta <= eps_t), -deltaMin
// after. zeta grows by (F - 1) eps_ss dt over the sub-steps of a call and
// is saved in the state dump; "zeta", "Ft" and "Ecss" are written once per
// call, nothing at q = 0.

#include "materials/OvpMaterialDMCreep.h"

class OvpMaterialEDMTCreep : public OvpMaterialDMCreep
{
public:
    enum Property {
        TheoreticalConstant = 15,
        TheoreticalPower = 16,
        TransientParameter = 17,
        FittingParamHard1 = 18,
        FittingParamHard2 = 19,
        SoftParameter = 20
    };

    using OvpMaterialDMCreep::OvpMaterialDMCreep;
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    double fillCreepStrainRate(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                               const arma::Col<double>& times, double q, HardeningState* hardening) const override;

    virtual double fittingParamHard1(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double theoreticalConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double theoreticalPower(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double transientParameter(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double fittingParamHard2(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double softParameter(const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
