#pragma once
// "thermoPorous": the material of the thermo-hydraulic coupling. The same
// model-file material is a saturated material of the flow sub-physics,
// linked here after loading; this one adds the grains' bulk modulus "Kss".

#include "materials/OvpFemPhysicsCommonMaterial.h"

class OvSimulationData;
class OvpHydraulicMaterial;

class OvpCoupledTHMaterial : public OvpFemPhysicsCommonMaterial
{
public:
    enum Property { SolidBulkModulus = 0 };

    OvpCoupledTHMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // A constant "Kss" finite and above 0.
    bool checkLoadedData(const OvElement* e) const override;

    // "Kss", 1e25 (incompressible grains) when not given; the caller checks
    // a value from a function.
    double solidBulkModulus(const OvElement* e, const arma::Col<double>* point, int ip) const;

    // The flow sub-physics' material of the same name; not owned.
    const OvpHydraulicMaterial* hydro() const { return _hydraulic; }
    void setHydraulicMaterial(const OvpHydraulicMaterial* m) { _hydraulic = m; }

private:
    const OvpHydraulicMaterial* _hydraulic = nullptr;
};
