/*
 * Supplies the hydraulic values of a gap holding water and gas, at one Gauss point of an interface
 * element. Loaded properties have to pass checkLoadedData before the value methods run, because
 * these divide by viscosities and by the mobile saturation range. A capillary pressure becomes a
 * saturation in waterSaturation; a saturation becomes an effective one, then a relative
 * permeability, and ends in computePermeabilityCoefficients. The geometric factor comes separately
 * from cubicLaw, which reads the stored aperture and not the property, so initialCondition has to
 * fill that state first. The methods keep no results in the object itself.
 */
#include "materials/OvpMaterialInterfaceMultiPhaseFlow.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterialBrooksCorey.h"
#include "materials/OvpHydraulicMaterialValues.h"

#include "mesh/OvCell.h"
#include "model/OvGaussAccessor.h"

#include <limits>

namespace {

using namespace OvpHydraulicDescription;
namespace Values = OvpHydraulicMaterialValues;

QMap<QString, QVariant> materialInterfaceMultiPhaseFlowDescription()
{
    Common::registerMetaTypes();
    const QList<Common::ValueType> scalar{shape(0)};
    QMap<QString, QVariant> d;
    // The number in each row is the index the class reads the value by, so the rows must stay in
    // the order of enum Property: "Lambda" is 17 here and ShapeParameter is 17 there. The rows
    // marked always() are the same seven that checkLoadedData demands, so a change to one list
    // needs the same change in the other.
    d.insert(QStringLiteral("properties"),
             QVariant::fromValue(Common::ValueList{
                 value(0, "Gap", "Initial gap opening", "m", scalar, always()),
                 value(1, "Pht", "Porosity of the porous media", " ", scalar, always()),
                 value(2, "Kww", "Water bulk modulus", "kPa", scalar, never()),
                 value(3, "uf", "Dynamic fluid viscosity", "kPa*s", scalar, always()),
                 value(4, "ug", "Dynamic gas viscosity", "kPa*s", scalar, always()),
                 value(5, "Rhow", "Water density", "kg/m3", scalar, never()),
                 value(6, "Rhog", "Fluid density", "kg/m3", scalar, never()),
                 value(7, "R", "Universal gas constant", "kJ/(mol*K)", scalar, always()),
                 value(8, "T", "Temperature", "K", scalar, never()),
                 value(9, "Mg", "Molar mass of gas", "kg/mol", scalar, never()),
                 value(10, "Mfw", "Interface biot modulus", "kPa/m", scalar, never()),
                 value(11, "Lktw", "Leakoff at top of the fluid phase", "m", scalar, never()),
                 value(12, "Lkbw", "Leakoff at bottom of the fluid phase", "m", scalar, never()),
                 value(13, "Lktg", "Leakoff at top of the gas phase", "m", scalar, never()),
                 value(14, "Lkbg", "Leakoff at bottom of the gas phase", "m", scalar, never()),
                 value(15, "Srw", "Residual water saturation degree", " ", scalar, never()),
                 value(16, "Srg", "Residual gas saturation degree", " ", scalar, never()),
                 value(17, "Lambda", "Parameter that controls the shape of the curve", " ", scalar, always()),
                 value(18, "Pb", "Pressure related to the gas entry value", "kPa", scalar, always())}));
    // The second entry refers back to entry 0 and stands for its older state. Its index 1 is
    // OldAperture, the one cubicLaw reads.
    d.insert(QStringLiteral("gaussAttributes"),
             QVariant::fromValue(Common::ValueList{
                 value(0, "An", "normal aperture", "m", {shape(0, -1, -1, false, 2)}, always()),
                 stateReference(1, 0)}));
    return d;
}

}  // namespace

OvpMaterialInterfaceMultiPhaseFlow::OvpMaterialInterfaceMultiPhaseFlow(int typeIndex, const QString& typeName,
                                                                       const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialInterfaceMultiPhaseFlow::instance(OvSimulationData*, int typeIndex,
                                                                          const QString& typeName,
                                                                          const OvLogCategory& logger)
{
    // The simulation data is not used. Nothing here keeps the new object, so its lifetime is up to
    // the caller.
    return new OvpMaterialInterfaceMultiPhaseFlow(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialInterfaceMultiPhaseFlow::materialMetaDataMap() const
{
    // Built on the first call and then shared by all objects of this class. The returned pointer
    // stays valid between calls and must not be deleted by the caller.
    static const QMap<QString, QVariant> description = materialInterfaceMultiPhaseFlowDescription();
    return &description;
}

bool OvpMaterialInterfaceMultiPhaseFlow::checkLoadedData(const OvElement* e) const
{
    // The checks run from general to specific and stop at the first failure, so the later ones can
    // rely on the earlier: presence comes before ranges, and ranges before the sum of the
    // residuals.
    if (!OvpFemPhysicsCommonMaterial::checkLoadedData(e))
        return false;
    if (!Values::given(*this,
                       {Gap, Porosity, WaterViscosity, GasViscosity, GasConstant, ShapeParameter, EntryPressure}))
        return false;
    const double inf = std::numeric_limits<double>::infinity();
    // Each row holds the index, the lower bound, whether that bound itself is excluded, and the
    // upper bound. A gap of 0 is therefore refused, while a leak-off of 0 passes. The viscosities
    // must be above 0 because computePermeabilityCoefficients divides by them.
    if (!Values::checkRanges(*this, e,
                             {{Gap, 0.0, true, inf},
                              {Porosity, 0.0, true, 1.0},
                              {WaterBulkModulus, 0.0, true, inf},
                              {WaterViscosity, 0.0, true, inf},
                              {GasViscosity, 0.0, true, inf},
                              {GasConstant, 0.0, true, inf},
                              {Temperature, 0.0, true, inf},
                              {BiotModulus, 0.0, false, inf},
                              {WaterLeakoffTop, 0.0, false, inf},
                              {WaterLeakoffBottom, 0.0, false, inf},
                              {GasLeakoffTop, 0.0, false, inf},
                              {GasLeakoffBottom, 0.0, false, inf},
                              {ResidualWater, 0.0, false, 1.0},
                              {ResidualGas, 0.0, false, 1.0},
                              {ShapeParameter, 0.0, true, inf},
                              {EntryPressure, 0.0, true, inf}}))
        return false;
    // The single ranges cannot catch a bad pair: residuals of 0.6 and 0.5 both lie below 1, yet
    // they would make the divisor in effectiveSaturation 1 - 0.6 - 0.5 = -0.1 and turn the sign of
    // the result.
    return Values::residualsBelowOne(*this, e, ResidualWater, ResidualGas);
}

double OvpMaterialInterfaceMultiPhaseFlow::property(int index, double fallback, const OvElement* e,
                                                    const arma::Col<double>* coords, int ip) const
{
    // Common path of the optional values: the caller's fallback stands in for a property that was
    // not given. Values without a meaningful default go through Values::required instead.
    return Values::optional(*this, index, fallback, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::fractureOpening(const OvElement* e, const arma::Col<double>* coords,
                                                           int ip) const
{
    // This is the gap from the input, which stays the same when the aperture state changes. Flow
    // calculations should take the aperture through cubicLaw; here the value serves as the start
    // of that state.
    return Values::required(*this, Gap, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::temperature(const OvElement* e, const arma::Col<double>* coords,
                                                       int ip) const
{
    return Values::required(*this, Temperature, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::molarMass(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return property(MolarMass, 0.0, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::waterBulkModulus(const OvElement* e, const arma::Col<double>* coords,
                                                            int ip) const
{
    // The fallback is huge and not 0, so that a compressibility 1 / Kww becomes about 1e-25 and
    // practically vanishes. A fallback of 0 would make the same quotient infinite.
    return property(WaterBulkModulus, 1e25, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::porosity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return Values::required(*this, Porosity, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::waterViscosity(const OvElement* e, const arma::Col<double>* coords,
                                                          int ip) const
{
    return Values::required(*this, WaterViscosity, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::gasViscosity(const OvElement* e, const arma::Col<double>* coords,
                                                        int ip) const
{
    return Values::required(*this, GasViscosity, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::interfaceBiotModulus(const OvElement* e, const arma::Col<double>* coords,
                                                                int ip) const
{
    // A modulus that was not given comes back as 0, the same as one entered as 0, which the range
    // check allows. A caller that wants its inverse has to treat 0 separately.
    return property(BiotModulus, 0.0, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::fluidLeakoffTop(const OvElement* e, const arma::Col<double>* coords,
                                                           int ip) const
{
    // The four leak-off values fall back to 0, so a face without input has a zero coefficient for
    // that phase. Top and bottom, water and gas are independent: giving one does not set another.
    return property(WaterLeakoffTop, 0.0, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::fluidLeakoffBottom(const OvElement* e, const arma::Col<double>* coords,
                                                              int ip) const
{
    return property(WaterLeakoffBottom, 0.0, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::gasLeakoffTop(const OvElement* e, const arma::Col<double>* coords,
                                                         int ip) const
{
    return property(GasLeakoffTop, 0.0, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::gasLeakoffBottom(const OvElement* e, const arma::Col<double>* coords,
                                                            int ip) const
{
    return property(GasLeakoffBottom, 0.0, e, coords, ip);
}

void OvpMaterialInterfaceMultiPhaseFlow::computePermeabilityCoefficients(const OvElement* e,
                                                                         const arma::Col<double>* coords, int ip,
                                                                         double& cw, double& cg, double Sw) const
{
    // The mobilities leave out the aperture, and cubicLaw leaves out the viscosity, so the two
    // have to be multiplied for a phase transmissivity. With krw = 0.5 and uw = 1e-6 kPa*s, cw is
    // 5e5 1/(kPa*s). Dividing by the viscosity in cubicLaw as well would count it twice.
    cw = waterRelativePermeability(e, coords, ip, Sw) / waterViscosity(e, coords, ip);
    cg = gasRelativePermeability(e, coords, ip, Sw) / gasViscosity(e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::effectiveSaturation(const OvElement* e, const arma::Col<double>* coords,
                                                               int ip, double Sw) const
{
    const double srw = residualWaterSaturation(e, coords, ip);
    // Maps the mobile range between the residuals to 0 to 1. With residuals of 0.2 for water and
    // 0.1 for gas, Sw = 0.55 gives 0.35 / 0.7 = 0.5, and Sw = 0.9 gives 1. Nothing is clamped
    // here: Sw = 0.1 gives about -0.14, which is passed on as it is.
    return (Sw - srw) / (1.0 - srw - residualGasSaturation(e, coords, ip));
}

double OvpMaterialInterfaceMultiPhaseFlow::waterSaturation(const OvElement* e, const arma::Col<double>* coords,
                                                           int ip, double pc) const
{
    // The argument is the capillary pressure in the unit of "Pb", kPa. The result is the actual
    // saturation, with the residuals taken into account, so it can be passed as Sw to the
    // permeability methods, which do the scaling themselves.
    return OvpHydraulicMaterialBrooksCorey::saturation(pc, gasEntryPressure(e, coords, ip),
                                                       waterSaturationShapeParameter(e, coords, ip),
                                                       residualWaterSaturation(e, coords, ip),
                                                       residualGasSaturation(e, coords, ip));
}

double OvpMaterialInterfaceMultiPhaseFlow::derivativeWaterSaturation(const OvElement* e,
                                                                     const arma::Col<double>* coords, int ip,
                                                                     double pc) const
{
    // Takes the same four parameters as waterSaturation. The two calls must stay alike, or the
    // slope would belong to a different curve than the saturation.
    return OvpHydraulicMaterialBrooksCorey::saturationDerivative(pc, gasEntryPressure(e, coords, ip),
                                                                 waterSaturationShapeParameter(e, coords, ip),
                                                                 residualWaterSaturation(e, coords, ip),
                                                                 residualGasSaturation(e, coords, ip));
}

double OvpMaterialInterfaceMultiPhaseFlow::waterRelativePermeability(const OvElement* e,
                                                                     const arma::Col<double>* coords, int ip,
                                                                     double Sw) const
{
    // Sw is the actual saturation and is scaled here; passing an effective one would scale it
    // twice. The last argument is the lower limit of the relative permeability, which keeps the
    // water mobility above 0 even where the water is at its residual.
    return OvpHydraulicMaterialBrooksCorey::waterPermeability(effectiveSaturation(e, coords, ip, Sw),
                                                              waterSaturationShapeParameter(e, coords, ip), 1e-9);
}

double OvpMaterialInterfaceMultiPhaseFlow::gasRelativePermeability(const OvElement* e,
                                                                   const arma::Col<double>* coords, int ip,
                                                                   double Sw) const
{
    // Uses the effective saturation of the water, not of the gas, with the same shape parameter
    // and lower limit as the water curve, so both phases follow from one Sw.
    return OvpHydraulicMaterialBrooksCorey::gasPermeability(effectiveSaturation(e, coords, ip, Sw),
                                                            waterSaturationShapeParameter(e, coords, ip), 1e-9);
}

double OvpMaterialInterfaceMultiPhaseFlow::waterDensity(const OvElement* e, const arma::Col<double>* coords,
                                                        int ip) const
{
    return property(WaterDensity, 0.0, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::gasDensity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return property(GasDensity, 0.0, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::waterSaturationShapeParameter(const OvElement* e,
                                                                         const arma::Col<double>* coords,
                                                                         int ip) const
{
    // "Lambda" and "Pb" are mandatory in checkLoadedData, so for accepted data the fallbacks here
    // and in gasEntryPressure do not come into play.
    return property(ShapeParameter, 1.0, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::residualWaterSaturation(const OvElement* e,
                                                                   const arma::Col<double>* coords, int ip) const
{
    // Without residuals both fallbacks are 0, the divisor in effectiveSaturation becomes 1 and the
    // effective saturation equals Sw.
    return property(ResidualWater, 0.0, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::residualGasSaturation(const OvElement* e, const arma::Col<double>* coords,
                                                                 int ip) const
{
    return property(ResidualGas, 0.0, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::gasEntryPressure(const OvElement* e, const arma::Col<double>* coords,
                                                            int ip) const
{
    return property(EntryPressure, 0.0, e, coords, ip);
}

double OvpMaterialInterfaceMultiPhaseFlow::cubicLaw(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    // The count is compared first because index 1 exists only with at least two accessors. The
    // older state is read, so a change of the current aperture does not alter the transmissivity
    // until it has become the older state.
    OvGaussAccessor* ac = numGaussAttrAc() > OldAperture ? gaussAttrAc(OldAperture) : nullptr;
    const double w = ac ? ac->scalarValueAt(e, ip, coords) : 0.0;
    // A closed or overlapping gap gives no flow, where the cube of a negative aperture would give
    // a negative transmissivity. An aperture of 0.001 m gives 1e-9 / 12, about 8.3e-11 m3.
    return w > 0.0 ? w * w * w / 12.0 : 0.0;
}

bool OvpMaterialInterfaceMultiPhaseFlow::initialCondition(const OvElement* e, const arma::Col<double>* coords,
                                                          int ip) const
{
    // Both states have to be set, since cubicLaw reads the older one: filling just the current
    // state would leave the first step without the initial gap.
    return Values::setAperture(*this, e, ip, fractureOpening(e, coords, ip));
}

bool OvpMaterialInterfaceMultiPhaseFlow::addStateItemsToGroup(OvStateDump* dump, OvElementMesh* mesh, bool fixedSize,
                                                              int group)
{
    return Values::addApertureToDump(*this, dump, mesh, fixedSize, group);
}

double OvpMaterialInterfaceMultiPhaseFlow::universalGasConstant(const OvElement* e, const arma::Col<double>* coords,
                                                                int ip) const
{
    return Values::required(*this, GasConstant, e, coords, ip);
}
