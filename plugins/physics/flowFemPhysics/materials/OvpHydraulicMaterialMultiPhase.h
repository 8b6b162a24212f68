#pragma once
// Base of the two-phase (water and gas) materials: the intrinsic
// permeability, the fluid and gas properties, the residual saturations, the
// effective saturation and the phase mobilities K kr / mu. The retention
// law (Sw of the capillary pressure pc = pg - pw) and the relative
// permeabilities are the concrete material's. No single-phase physics can
// use these materials.

#include "hydraulics/OvpHydraulic.h"
#include "materials/OvpFemPhysicsCommonMaterial.h"

#include <armadillo>

class OvpHydraulicMaterialMultiPhase : public OvpFemPhysicsCommonMaterial
{
public:
    enum Property {
        Permeability = 0,
        Porosity,
        PoreCompressibility,
        WaterBulkModulus,
        WaterViscosity,
        GasViscosity,
        WaterDensity,
        GasDensity,
        GasConstant,
        Temperature,
        MolarMass,
        ResidualWater,
        ResidualGas,
        EntryPressure,
        ShapeParameter
    };

    OvpHydraulicMaterialMultiPhase(int typeIndex, const QString& typeName, const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // Every constant value finite; residual saturations in [0, 1) summing
    // below 1, viscosities, "R", "T", "Pd" above 0, no negative "K" diagonal.
    bool checkLoadedData(const OvElement* e) const override;

    // Kw = K krw(Sw) / uw and Kg = K krg(Sw) / ug (d x d) in material-point
    // state 0, zero in state 1; any other state leaves them as they came.
    virtual void hydraulicConstitutiveModel(const OvElement* e, const arma::Col<double>* coords, int ip,
                                            arma::Mat<double>& Kw, arma::Mat<double>& Kg, double Sw,
                                            const OvpHydraulic::HMaterialPointAccessors& point, int d) const;
    // K (sized d x d by the caller): a scalar on the diagonal, a vector as the diagonal, a matrix as it is.
    virtual void permeabilityStiffness(const OvElement* e, const arma::Col<double>* coords, int ip,
                                       arma::Mat<double>& K) const;
    virtual double waterSaturation(const OvElement* e, const arma::Col<double>* coords, int ip, double pc) const = 0;
    // dSw / dpc (1/kPa).
    virtual double derivativeWaterSaturation(const OvElement* e, const arma::Col<double>* coords, int ip,
                                             double pc) const = 0;
    // (Sw - Swr) / (1 - Swr - Sgr), not clamped.
    virtual double effectiveSaturation(const OvElement* e, const arma::Col<double>* coords, int ip, double Sw) const;
    virtual double waterRelativePermeability(const OvElement* e, const arma::Col<double>* coords, int ip,
                                             double Sw) const = 0;
    virtual double gasRelativePermeability(const OvElement* e, const arma::Col<double>* coords, int ip,
                                           double Sw) const = 0;
    virtual double porosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // Required by the gas storage: the physics refuses a material without it.
    virtual double temperature(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double molarMass(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double poreCompressibility(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // 1e25 without a value: an incompressible water, an immobile phase.
    virtual double waterBulkModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double waterViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double gasViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double waterDensity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double gasDensity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double residualWaterSaturation(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double residualGasSaturation(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double gasEntryPressure(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double universalGasConstant(const OvElement* e, const arma::Col<double>* coords, int ip) const;

protected:
    // The base description with the concrete material's property 14.
    static QMap<QString, QVariant> withShapeParameter(const char* id, const char* description);
    // The base checks, then property 14 given and above low.
    bool checkShapeParameter(const OvElement* e, double low) const;
};
