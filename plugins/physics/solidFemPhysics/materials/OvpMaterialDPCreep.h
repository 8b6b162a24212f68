/*
 * Declares the creep law whose two mechanisms act at the same time, with one accessor for each
 * parameter and overrides that plug the law into the base creep material.
 */
#pragma once
// "DPCreep": two mechanisms added,
//   rate = A2 exp(-Q2 / (R T)) (q / So)^n2 + A1 exp(-Q1 / (R T)) (q / So)^n1.
// "R" is the gas constant here.

#include "materials/OvpMaterialCreep.h"

class OvpMaterialDPCreep : public OvpMaterialCreep
{
public:
    // The ids under which the description in the .cpp registers the parameters. They start at 8,
    // and checkLoadedData names the first and last of them, so a new parameter needs its id here,
    // its description entry and a look at that check.
    enum Property {
        StructureFactorDCL = 8,
        StressPowerDCL = 9,
        ThermalActivEnergyDCL = 10,
        StructureFactorUMC = 11,
        StressPowerUMC = 12,
        ThermalActivEnergyUMC = 13,
        ThresholdDevStress = 14,
        GasConstant = 15
    };

    using OvpMaterialCreep::OvpMaterialCreep;
    // Returns a new object through a raw pointer; this class keeps no reference to it.
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    // Gives the summed rate for the deviatoric stress measure q at the point mp->ip; it changes
    // neither the hardening state nor the material.
    double fillCreepStrainRate(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                               const arma::Col<double>& times, double q, HardeningState* hardening) const override;

    // The accessors read their property at integration point ip of the element on every call and
    // cache nothing, so a parameter may vary in space.
    double structureFactorDCL(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double stressPowerDCL(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double thermalActivEnergyDCL(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double structureFactorUMC(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double stressPowerUMC(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double thermalActivEnergyUMC(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double thresholdDevStress(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double universalGasConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
