/*
 * Computes water saturation from capillary pressure, its slope, and the relative permeabilities of
 * both phases from saturation. All four rest on the same exponent n, read by
 * curveFittingParameter, with m = 1 - 1/n. Saturation and slope must be changed together, since
 * the slope is the analytic derivative of the saturation formula.
 */
#include "materials/OvpHydraulicMaterialVanGenuchten.h"

#include "materials/OvpHydraulicMaterialValues.h"

#include <cmath>

OvpHydraulicMaterialVanGenuchten::OvpHydraulicMaterialVanGenuchten(int typeIndex, const QString& typeName,
                                                                   const OvLogCategory& logger)
    : OvpHydraulicMaterialMultiPhase(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpHydraulicMaterialVanGenuchten::instance(OvSimulationData*, int typeIndex,
                                                                        const QString& typeName,
                                                                        const OvLogCategory& logger)
{
    return new OvpHydraulicMaterialVanGenuchten(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpHydraulicMaterialVanGenuchten::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description = withShapeParameter("nv", "Empirical curve-fitting parameter");
    return &description;
}

bool OvpHydraulicMaterialVanGenuchten::checkLoadedData(const OvElement* e) const
{
    // The bound is exclusive: n above 1 keeps m above 0, and the relative permeabilities divide by
    // m.
    return checkShapeParameter(e, 1.0);
}

double OvpHydraulicMaterialVanGenuchten::curveFittingParameter(const OvElement* e, const arma::Col<double>* coords,
                                                               int ip) const
{
    // The fallback of 1 makes m zero, so the retention curve turns flat: Sw is 1 - Srg at every
    // pc.
    return OvpHydraulicMaterialValues::optional(*this, ShapeParameter, 1.0, e, coords, ip);
}

// The curve is continuous: it holds for every pc above 0, not only above
// Pe (a step at Pe would stall Newton's method).
double OvpHydraulicMaterialVanGenuchten::waterSaturation(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                         double pc) const
{
    const double srg = residualGasSaturation(e, coords, ip);
    // This is also the limit of the curve as pc falls to 0, so the branches join without a jump.
    // The negated test sends a NaN here too.
    if (!(pc > 0.0))
        return 1.0 - srg;
    const double n = curveFittingParameter(e, coords, ip);
    const double srw = residualWaterSaturation(e, coords, ip);
    const double x = std::pow(pc / gasEntryPressure(e, coords, ip), n);
    // The exponent (1 - n) / n equals -m. With Srw 0.2, Srg 0.1, n = 2 and pc = Pe, x is 1 and Sw
    // = 0.2 + 0.7 * 2^(-0.5), about 0.695.
    return srw + (1.0 - srw - srg) * std::pow(1.0 + x, (1.0 - n) / n);
}

double OvpHydraulicMaterialVanGenuchten::derivativeWaterSaturation(const OvElement* e,
                                                                   const arma::Col<double>* coords, int ip,
                                                                   double pc) const
{
    // Matches the constant saturation for these pressures and keeps pc = 0 out of the division
    // below.
    if (!(pc > 0.0))
        return 0.0;
    const double n = curveFittingParameter(e, coords, ip);
    const double m = 1.0 - 1.0 / n;
    const double s = 1.0 - residualWaterSaturation(e, coords, ip) - residualGasSaturation(e, coords, ip);
    const double x = std::pow(pc / gasEntryPressure(e, coords, ip), n);
    // Chain rule with dx/dpc = n x / pc. The sign is negative because water drains as pc rises:
    // for s = 0.7, n = 2 and pc = Pe the result is about -0.247 / pc.
    return -s * m * n * x * std::pow(1.0 + x, -m - 1.0) / pc;
}

double OvpHydraulicMaterialVanGenuchten::waterRelativePermeability(const OvElement* e,
                                                                   const arma::Col<double>* coords, int ip,
                                                                   double Sw) const
{
    const double m = 1.0 - 1.0 / curveFittingParameter(e, coords, ip);
    const double se = effectiveSaturation(e, coords, ip, Sw);
    // For n = 2, m is 0.5; se = 0.5 gives f = 1 - sqrt(0.75), about 0.134, and kr about 0.0127.
    const double f = 1.0 - std::pow(1.0 - std::pow(se, 1.0 / m), m);
    const double kr = std::sqrt(se) * f * f;
    // Below the residual water saturation se is negative and the square root yields NaN. The
    // comparison is then false, so the floor is returned instead of the NaN.
    return kr > 0.0 ? kr : 1e-9;
}

double OvpHydraulicMaterialVanGenuchten::gasRelativePermeability(const OvElement* e, const arma::Col<double>* coords,
                                                                 int ip, double Sw) const
{
    const double m = 1.0 - 1.0 / curveFittingParameter(e, coords, ip);
    const double se = effectiveSaturation(e, coords, ip, Sw);
    // For n = 2 and se = 0.5 this is sqrt(0.5) * 0.75, about 0.53. At se = 1 it is 0, and above 1
    // the root is NaN; both end at the floor below.
    const double kr = std::sqrt(1.0 - se) * std::pow(1.0 - std::pow(se, 1.0 / m), 2.0 * m);
    return kr > 0.0 ? kr : 1e-9;
}
