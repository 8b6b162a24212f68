#pragma once
// "MDCreep": the steady rate in X = q / G,
//   eps_ss = A1 e1 X^n1 + A2 e2 X^n2 + (B1 e1 + B2 e2) sinh(Xq (q - So) / G),
// ei = exp(-Qi / (R T)), the sinh term above So only; times the transient
// factor of "EDMTCreep" (eps_t = XKo X^Xm exp(Xc T)). zeta is saved in the
// state dump; nothing is written at q = 0.

#include "materials/OvpMaterialDPCreep.h"

class OvpMaterialMDCreep : public OvpMaterialDPCreep
{
public:
    enum Property {
        StructureFactorDGL1 = 16,
        StructureFactorDGL2 = 17,
        StressConstant = 18,
        TheoreticalConstant = 19,
        TheoreticalPower = 20,
        TransientParameter = 21,
        FittingParamHard1 = 22,
        FittingParamHard2 = 23,
        SoftParameter = 24
    };

    using OvpMaterialDPCreep::OvpMaterialDPCreep;
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    double fillCreepStrainRate(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                               const arma::Col<double>& times, double q, HardeningState* hardening) const override;

    virtual double theoreticalConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double structureFactorDGL1(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double structureFactorDGL2(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double stressConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double theoreticalPower(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double transientParameter(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double fittingParamHard1(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double fittingParamHard2(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double softParameter(const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
