#pragma once
// "brinkman": the material of the Brinkman physics. The permeability "K"
// (m2; scalar, vector or matrix), the fluid density "rhow", the viscosity
// "muf" and the effective viscosity "mufef" of the viscous term.

#include "materials/OvpFemPhysicsCommonMaterial.h"

#include <armadillo>

class OvSimulationData;

class OvpHydraulicMaterialBrinkman : public OvpFemPhysicsCommonMaterial
{
public:
    enum Property { Permeability = 0, FluidDensity, FluidViscosity, EffectiveViscosity };

    OvpHydraulicMaterialBrinkman(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // Every constant value finite, the viscosities and "rhow" above 0, no
    // negative "K" diagonal.
    bool checkLoadedData(const OvElement* e) const override;

    // K (d x d, sized by the caller): a scalar on the diagonal, a vector as the diagonal, a matrix as it is.
    virtual void permeability(const OvElement* e, const arma::Col<double>* coords, int ip, arma::Mat<double>& K) const;
    // 0 without "rhow".
    virtual double fluidDensity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fluidViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fluidEffectiveViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
