/*
 * Evaluates the Brooks-Corey curves in two layers. Static functions hold the formulas and take
 * plain numbers, while the virtual methods collect the entry pressure, lambda and the two residual
 * saturations at a point and pass them on. Saturation and its derivative start from the capillary
 * pressure pc; the relative permeabilities start from a water saturation Sw, which
 * effectiveSaturation first turns into se.
 */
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
    // Built on the first call and shared by all instances, so the caller must not delete the
    // returned map.
    static const QMap<QString, QVariant> description =
        withShapeParameter("Lambda", "Empirical curve-fitting parameter");
    return &description;
}

bool OvpHydraulicMaterialBrooksCorey::checkLoadedData(const OvElement* e) const
{
    // Both permeability exponents divide by lambda, so 0 is not an accepted value.
    return checkShapeParameter(e, 0.0);
}

double OvpHydraulicMaterialBrooksCorey::waterSaturationShapeParameter(const OvElement* e,
                                                                      const arma::Col<double>* coords, int ip) const
{
    return OvpHydraulicMaterialValues::optional(*this, ShapeParameter, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialBrooksCorey::saturation(double pc, double pd, double lambda, double swr, double sgr)
{
    // Below the entry pressure (or not a number) the gas stays at its residual.
    if (!(pc >= pd))
        return 1.0 - sgr;
    // With pd = 10, pc = 20, lambda = 2, swr = 0.2 and sgr = 0 this is 0.2 + 0.8 * 0.25 = 0.4. At
    // pc = pd it equals 1 - sgr, so the curve meets the branch above without a jump.
    return swr + (1.0 - swr - sgr) * std::pow(pd / pc, lambda);
}

double OvpHydraulicMaterialBrooksCorey::saturationDerivative(double pc, double pd, double lambda, double swr,
                                                             double sgr)
{
    // Must switch at the same pressure as saturation(), which is constant below pd.
    if (!(pc >= pd))
        return 0.0;
    // The factor swr + sgr - 1 carries the negative sign: the numbers used in saturation() give 2
    // * -0.8 * 0.25 / 20 = -0.02.
    return lambda * (swr + sgr - 1.0) * std::pow(pd / pc, lambda) / pc;
}

double OvpHydraulicMaterialBrooksCorey::waterPermeability(double se, double lambda, double floor)
{
    // For lambda = 2 the exponent is 4, so se = 0.5 gives 0.0625.
    const double kr = std::pow(se, (2.0 + 3.0 * lambda) / lambda);
    // The comparison is false for a NaN, which therefore also ends at the floor.
    return kr > floor ? kr : floor;
}

double OvpHydraulicMaterialBrooksCorey::gasPermeability(double se, double lambda, double floor)
{
    // For lambda = 2 and se = 0.5 this is 0.25 * (1 - 0.25) = 0.1875.
    const double kr = (1.0 - se) * (1.0 - se) * (1.0 - std::pow(se, (2.0 + lambda) / lambda));
    return kr > floor ? kr : floor;
}

double OvpHydraulicMaterialBrooksCorey::waterSaturation(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                        double pc) const
{
    return saturation(pc, gasEntryPressure(e, coords, ip), waterSaturationShapeParameter(e, coords, ip),
                      residualWaterSaturation(e, coords, ip), residualGasSaturation(e, coords, ip));
}

double OvpHydraulicMaterialBrooksCorey::derivativeWaterSaturation(const OvElement* e, const arma::Col<double>* coords,
                                                                  int ip, double pc) const
{
    return saturationDerivative(pc, gasEntryPressure(e, coords, ip), waterSaturationShapeParameter(e, coords, ip),
                                residualWaterSaturation(e, coords, ip), residualGasSaturation(e, coords, ip));
}

double OvpHydraulicMaterialBrooksCorey::waterRelativePermeability(const OvElement* e, const arma::Col<double>* coords,
                                                                  int ip, double Sw) const
{
    return waterPermeability(effectiveSaturation(e, coords, ip, Sw), waterSaturationShapeParameter(e, coords, ip),
                             1e-5);
}

double OvpHydraulicMaterialBrooksCorey::gasRelativePermeability(const OvElement* e, const arma::Col<double>* coords,
                                                                int ip, double Sw) const
{
    return gasPermeability(effectiveSaturation(e, coords, ip, Sw), waterSaturationShapeParameter(e, coords, ip),
                           1e-5);
}
