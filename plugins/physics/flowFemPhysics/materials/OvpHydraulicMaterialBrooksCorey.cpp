#include "materials/OvpHydraulicMaterialBrooksCorey.h"

#include "materials/OvpHydraulicMaterialValues.h"

#include <cmath>

OvpHydraulicMaterialBrooksCorey::OvpHydraulicMaterialBrooksCorey(int typeIndex, const QString& typeName,
                                                                 const OvLogCategory& logger)
    : OvpHydraulicMaterialMultiPhase(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpHydraulicMaterialBrooksCorey::instance(OvSimulationData*, int typeIndex,
                                                                       const QString& typeName,
                                                                       const OvLogCategory& logger)
{
    return new OvpHydraulicMaterialBrooksCorey(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpHydraulicMaterialBrooksCorey::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        withShapeParameter("Lambda", "Empirical curve-fitting parameter");
    return &description;
}

bool OvpHydraulicMaterialBrooksCorey::checkLoadedData(const OvElement* e) const
{
    return checkShapeParameter(e, 0.0);
}

double OvpHydraulicMaterialBrooksCorey::waterSaturationShapeParameter(const OvElement* e,
                                                                      const arma::Col<double>* coords, int ip) const
{
    return OvpHydraulicMaterialValues::optional(*this, ShapeParameter, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialBrooksCorey::waterSaturation(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                        double pc) const
{
    const double pd = gasEntryPressure(e, coords, ip);
    const double sgr = residualGasSaturation(e, coords, ip);
    // Below the entry pressure (or not a number) the gas stays at its residual.
    if (!(pc >= pd))
        return 1.0 - sgr;
    const double swr = residualWaterSaturation(e, coords, ip);
    return swr + (1.0 - swr - sgr) * std::pow(pd / pc, waterSaturationShapeParameter(e, coords, ip));
}

double OvpHydraulicMaterialBrooksCorey::derivativeWaterSaturation(const OvElement* e, const arma::Col<double>* coords,
                                                                  int ip, double pc) const
{
    const double pd = gasEntryPressure(e, coords, ip);
    if (!(pc >= pd))
        return 0.0;
    const double lambda = waterSaturationShapeParameter(e, coords, ip);
    const double s = residualWaterSaturation(e, coords, ip) + residualGasSaturation(e, coords, ip) - 1.0;
    return lambda * s * std::pow(pd / pc, lambda) / pc;
}

double OvpHydraulicMaterialBrooksCorey::waterRelativePermeability(const OvElement* e, const arma::Col<double>* coords,
                                                                  int ip, double Sw) const
{
    const double lambda = waterSaturationShapeParameter(e, coords, ip);
    const double kr = std::pow(effectiveSaturation(e, coords, ip, Sw), (2.0 + 3.0 * lambda) / lambda);
    return kr > 1e-5 ? kr : 1e-5;
}

double OvpHydraulicMaterialBrooksCorey::gasRelativePermeability(const OvElement* e, const arma::Col<double>* coords,
                                                                int ip, double Sw) const
{
    const double lambda = waterSaturationShapeParameter(e, coords, ip);
    const double se = effectiveSaturation(e, coords, ip, Sw);
    const double kr = (1.0 - se) * (1.0 - se) * (1.0 - std::pow(se, (2.0 + lambda) / lambda));
    return kr > 1e-5 ? kr : 1e-5;
}
