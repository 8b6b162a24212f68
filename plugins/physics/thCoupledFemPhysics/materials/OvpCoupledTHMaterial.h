#pragma once
// "thermoPorous": the material of the thermo-hydraulic coupling. The same
// model-file material is a saturated material of the flow sub-physics,
// linked here after loading; this one adds the grains' bulk modulus "Kss"
// and the fluid's density "rhof" and heat capacity "cpf" (the element takes
// the fluid's from the physics' "rhoF" and "cpF").

#include "materials/OvpFemPhysicsCommonMaterial.h"

class OvSimulationData;
class OvpHydraulicMaterial;

class OvpCoupledTHMaterial : public OvpFemPhysicsCommonMaterial
{
public:
    enum Property { SolidBulkModulus = 0, FluidDensity, FluidHeatCapacity };

    OvpCoupledTHMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // A constant "Kss" finite and above 0.
    bool checkLoadedData(const OvElement* e) const override;

    // "Kss"; 1e25 (incompressible grains) when not given or not above 0
    // (a function's value; a constant one is refused at load).
    double solidBulkModulus(const OvElement* e, const arma::Col<double>* point, int ip) const;
    // "rhof" and "cpf", 0 when not given or negative.
    double fluidDensity(const OvElement* e, const arma::Col<double>* point, int ip) const;
    double fluidHeatCapacity(const OvElement* e, const arma::Col<double>* point, int ip) const;

    // The flow sub-physics' material of the same name; not owned.
    const OvpHydraulicMaterial* hydro() const { return _hydraulic; }
    void setHydraulicMaterial(const OvpHydraulicMaterial* m) { _hydraulic = m; }

private:
    const OvpHydraulicMaterial* _hydraulic = nullptr;
};
