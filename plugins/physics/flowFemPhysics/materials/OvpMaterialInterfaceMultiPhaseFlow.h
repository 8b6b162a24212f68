#pragma once
// "interfaceMultiPhaseFlow": water and gas in the gap of an interface
// element. The cubic law a^3 / 12 of the normal aperture "An" (two states,
// set from "Gap" at load, saved as "FEM_INHYD"), the Brooks-Corey retention
// law of "Lambda" and "Pb" with relative permeabilities of at least 1e-9,
// the fluid and gas properties and the leak-off of each phase at both faces.

#include "materials/OvpFemPhysicsCommonMaterial.h"

#include <armadillo>

class OvSimulationData;

class OvpMaterialInterfaceMultiPhaseFlow : public OvpFemPhysicsCommonMaterial
{
public:
    enum Property {
        Gap = 0,
        Porosity,
        WaterBulkModulus,
        WaterViscosity,
        GasViscosity,
        WaterDensity,
        GasDensity,
        GasConstant,
        Temperature,
        MolarMass,
        BiotModulus,
        WaterLeakoffTop,
        WaterLeakoffBottom,
        GasLeakoffTop,
        GasLeakoffBottom,
        ResidualWater,
        ResidualGas,
        ShapeParameter,
        EntryPressure
    };
    enum GaussAttribute { Aperture = 0, OldAperture };

    OvpMaterialInterfaceMultiPhaseFlow(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // Every constant value finite; "Gap", "Pht", "Lambda", "Pb", "T", the
    // viscosities and "R" above 0 (porosity at most 1), residuals in [0, 1)
    // summing below 1, the other values not negative.
    bool checkLoadedData(const OvElement* e) const override;
    // The aperture one state back, under the name "FEM_INHYD"; false when the dump refuses it.
    bool addStateItemsToGroup(OvStateDump* dump, OvElementMesh* mesh, bool fixedSize, int group) override;

    virtual double fractureOpening(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double temperature(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double molarMass(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double waterBulkModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double porosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double waterViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double gasViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double interfaceBiotModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fluidLeakoffTop(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fluidLeakoffBottom(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double gasLeakoffTop(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double gasLeakoffBottom(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // cw = krw / uw, cg = krg / ug at Sw.
    virtual void computePermeabilityCoefficients(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                 double& cw, double& cg, double Sw) const;
    virtual double effectiveSaturation(const OvElement* e, const arma::Col<double>* coords, int ip, double Sw) const;
    virtual double waterSaturation(const OvElement* e, const arma::Col<double>* coords, int ip, double pc) const;
    virtual double derivativeWaterSaturation(const OvElement* e, const arma::Col<double>* coords, int ip,
                                             double pc) const;
    virtual double waterRelativePermeability(const OvElement* e, const arma::Col<double>* coords, int ip,
                                             double Sw) const;
    virtual double gasRelativePermeability(const OvElement* e, const arma::Col<double>* coords, int ip,
                                           double Sw) const;
    virtual double waterDensity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double gasDensity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double waterSaturationShapeParameter(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double residualWaterSaturation(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double residualGasSaturation(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double gasEntryPressure(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // a^3 / 12 of the aperture one state back; 0 when it is not above 0.
    virtual double cubicLaw(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // Both aperture states from "Gap".
    virtual bool initialCondition(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double universalGasConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;

private:
    double property(int index, double fallback, const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
