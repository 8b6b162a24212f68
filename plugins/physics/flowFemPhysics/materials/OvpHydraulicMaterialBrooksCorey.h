#pragma once
// "brooksCorey": the Brooks-Corey retention law Sw = Swr + (1 - Swr - Sgr)
// (Pd / pc)^lambda above the entry pressure Pd, 1 - Sgr below it, and its
// relative permeabilities, each at least 1e-5.

#include "materials/OvpHydraulicMaterialMultiPhase.h"

class OvSimulationData;

class OvpHydraulicMaterialBrooksCorey : public OvpHydraulicMaterialMultiPhase
{
public:
    OvpHydraulicMaterialBrooksCorey(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // The base checks and "Lambda" above 0.
    bool checkLoadedData(const OvElement* e) const override;
    double waterSaturation(const OvElement* e, const arma::Col<double>* coords, int ip, double pc) const override;
    double derivativeWaterSaturation(const OvElement* e, const arma::Col<double>* coords, int ip,
                                     double pc) const override;
    double waterRelativePermeability(const OvElement* e, const arma::Col<double>* coords, int ip,
                                     double Sw) const override;
    double gasRelativePermeability(const OvElement* e, const arma::Col<double>* coords, int ip,
                                   double Sw) const override;
    // lambda, 0 when not given.
    virtual double waterSaturationShapeParameter(const OvElement* e, const arma::Col<double>* coords, int ip) const;

    // The law itself, shared with the interface two-phase material; each
    // relative permeability at least floor.
    static double saturation(double pc, double pd, double lambda, double swr, double sgr);
    static double saturationDerivative(double pc, double pd, double lambda, double swr, double sgr);
    static double waterPermeability(double se, double lambda, double floor);
    static double gasPermeability(double se, double lambda, double floor);
};
