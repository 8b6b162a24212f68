#pragma once
// "PLCreep": time hardening, rate = Af T^Ak q^An t^Am with t the interval's
// end time in seconds (the absolute time: results depend on where the
// clock starts); 0 at q = 0 or t <= 0.

#include "materials/OvpMaterialCreep.h"

class OvpMaterialPowerLawCreep : public OvpMaterialCreep
{
public:
    enum Property { StructureFactor = 8, StressPower = 9, TimePower = 10, TemperaturePower = 11 };

    using OvpMaterialCreep::OvpMaterialCreep;
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    double fillCreepStrainRate(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                               const arma::Col<double>& times, double q, HardeningState* hardening) const override;

    double structureFactorPL(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double stressPowerPL(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double timePowerPL(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double temperaturePowerPL(const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
