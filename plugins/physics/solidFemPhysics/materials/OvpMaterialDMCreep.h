#pragma once
// "DMCreep": two mechanisms switched at the threshold stress So,
//   rate = DEDT exp(QT / (R To) - QT / (R T)) (q / So)^n,
// n = AN1 below So, AN2 from So on. "R" is the gas constant here.

#include "materials/OvpMaterialCreep.h"

class OvpMaterialDMCreep : public OvpMaterialCreep
{
public:
    enum Property {
        ThermalActEnergy = 8,
        GasConstant = 9,
        ThresholdCreepRate = 10,
        ThresholdDevStress = 11,
        ThresholdTemperature = 12,
        DisCreep = 13,
        SteadyStateCracking = 14
    };

    using OvpMaterialCreep::OvpMaterialCreep;
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    double fillCreepStrainRate(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                               const arma::Col<double>& times, double q, HardeningState* hardening) const override;

    double thermalActEnergy(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double universalGasConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double thresholdCreepRate(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double thresholdDevStress(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double thresholdTemperature(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double disCreep(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double steadyStateCracking(const OvElement* e, const arma::Col<double>* coords, int ip) const;

protected:
    // The steady-state rate of the law at q and the temperature T.
    double steadyStateRate(const OvElement* e, const arma::Col<double>* coords, int ip, double q, double T) const;
};
