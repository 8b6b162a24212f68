#pragma once
// "saturated", the registry's default: the base properties with the
// porosity "Pht" and the pore compressibility "Bp"; the conductivity of a
// point follows its material-point state (0 the tensor, 1 impervious).

#include "materials/OvpHydraulicMaterial.h"

class OvSimulationData;

class OvpHydraulicMaterialSaturated : public OvpHydraulicMaterial
{
public:
    enum SaturatedProperty { Porosity = 6, PoreCompressibility = 7 };

    OvpHydraulicMaterialSaturated(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    double porosity(const OvElement* e, const arma::Col<double>* coords, int ip) const override;
    double poreCompressibility(const OvElement* e, const arma::Col<double>* coords, int ip) const override;
    double referencePorePressure(const OvElement*, const arma::Col<double>*, int) const override { return 1.0; }
    double relativePermeability(const OvElement*, const arma::Col<double>*, int) const override { return 1.0; }
    // Any state but 0 and 1 leaves K as the caller passed it.
    void hydraulicConstitutiveModel(const OvElement* e, const arma::Col<double>* coords, int ip,
                                    const OvpHydraulic::HMaterialPointAccessors& point,
                                    arma::Mat<double>& K) const override;
};
