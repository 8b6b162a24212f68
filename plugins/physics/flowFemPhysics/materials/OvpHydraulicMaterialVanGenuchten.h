#pragma once
// "vanGenuchten": the van Genuchten retention law Sw = Srw + (1 - Srw - Srg)
// (1 + (pc / Pe)^n)^(-m), m = 1 - 1/n, for every pc above 0 (a saturated
// medium at pc <= 0), and the Mualem relative permeabilities, each at least
// 1e-9.

#include "materials/OvpHydraulicMaterialMultiPhase.h"

class OvSimulationData;

class OvpHydraulicMaterialVanGenuchten : public OvpHydraulicMaterialMultiPhase
{
public:
    OvpHydraulicMaterialVanGenuchten(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // The base checks and "nv" above 1.
    bool checkLoadedData(const OvElement* e) const override;
    double waterSaturation(const OvElement* e, const arma::Col<double>* coords, int ip, double pc) const override;
    double derivativeWaterSaturation(const OvElement* e, const arma::Col<double>* coords, int ip,
                                     double pc) const override;
    double waterRelativePermeability(const OvElement* e, const arma::Col<double>* coords, int ip,
                                     double Sw) const override;
    double gasRelativePermeability(const OvElement* e, const arma::Col<double>* coords, int ip,
                                   double Sw) const override;
    // n, 1 when not given.
    virtual double curveFittingParameter(const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
