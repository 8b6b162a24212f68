#pragma once
// The material of the coupled hydro-mechanical enriched physics
// ("poroElastic", "poroDruckerPrager"): the fracture properties plus the
// fluid, flow and thermal ones. Optional properties the model leaves out
// read 0, the two bulk moduli 1e25 (also for a value that is not positive).
// "Siw" is declared, so that stored models still load, but read by no
// kernel: the saturation follows from the retention law alone.

#include "materials/EfemMaterial.h"

#include <atomic>

class EfemHydroMechanicalMaterial : public EfemMaterial
{
public:
    using EfemMaterial::EfemMaterial;

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // Also warns, once per material, that a given "Siw" is not read.
    bool checkLoadedData(const OvElement* e) const override;

    virtual double solidBulkModulus(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double nonWettingBulkModulus(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double fluidViscosity(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double interfaceBiotModulus(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double leakoffTop(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double leakoffBottom(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double initialWaterSaturation(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double residualWaterSaturation(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double bubblingPressure(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double nonWettingFluidViscosity(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double intrinsicPermeability(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    // The model gives "Kim" (without it the permeability reads 0).
    bool hasIntrinsicPermeability() const { return numPropertyAc() > 22 && propertyAc(22); }
    virtual double wettingFluidDensity(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double nonWettingFluidDensity(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double solidDensity(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double nonWettingSpecificWeight(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double wettingSpecificHeat(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double nonWettingSpecificHeat(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double solidSpecificHeat(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double wettingThermalConductivity(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double nonWettingThermalConductivity(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double solidThermalConductivity(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double wettingThermalExpansion(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double nonWettingThermalExpansion(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double solidThermalExpansion(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    // The cubic law w^3 / (12 mu) of the wetting (non-wetting) fluid, w the
    // flowing aperture below; the initial gap alone when initialOnly.
    virtual double fractureTransmissivity(const OvElement* e, const arma::Col<double>* coord, int ip,
                                          double openingIncrement, bool initialOnly) const;
    virtual double nonWettingFractureTransmissivity(const OvElement* e, const arma::Col<double>* coord, int ip,
                                                    double openingIncrement, bool initialOnly) const;

    // The aperture the fracture flows through: the gap plus the opening
    // increment, and where a point is pressed past closure the gap again,
    // regained over a hundredth of the gap so that the flow stays continuous
    // in the opening (a jump leaves Newton no root). slope: d aperture / d
    // increment.
    static double flowingAperture(double gap, double openingIncrement, double* slope = nullptr);
    // The aperture the fracture stores a fluid in: the gap plus the opening
    // increment, none once pressed shut. Monotone in the increment, so a
    // point pressed across closure only gives its fluid up (the flowing
    // aperture's regain would fill it again within a hundredth of the gap).
    static double storedAperture(double gap, double openingIncrement, double* slope = nullptr);

    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData*, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

protected:
    const QVector<Rule>& rules() const override;

private:
    double cubicLaw(double viscosity, const OvElement* e, const arma::Col<double>* coord, int ip,
                    double openingIncrement, bool initialOnly) const;
    double bulkModulus(int id, const OvElement* e, const arma::Col<double>* coord, int ip) const;

    mutable std::atomic<bool> _unreadWarned{false};
};
