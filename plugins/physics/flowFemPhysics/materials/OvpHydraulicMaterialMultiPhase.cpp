/*
 * Supplies what two-phase (water and gas) flow materials have in common: the property table, its
 * validation, and the split of one intrinsic permeability into a water and a gas tensor.
 * Validation runs from presence over single ranges to the sum of the residual saturations, since
 * later formulas divide by viscosities and by what the residuals leave over. At a material point,
 * hydraulicConstitutiveModel reads the permeability once and scales it for each phase by relative
 * permeability over viscosity. Materials with one extra curve parameter build on
 * withShapeParameter for the table and checkShapeParameter for the check.
 */
#include "materials/OvpHydraulicMaterialMultiPhase.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterialValues.h"

#include "mesh/OvCell.h"
#include "model/OvGaussAccessor.h"

#include <limits>

namespace {

using namespace OvpHydraulicDescription;
namespace Values = OvpHydraulicMaterialValues;

// The properties marked always() are the seven that checkLoadedData demands through Values::given:
// K, Pht, Uw, Ug, R, Swr and Pd. A change to one of the two places needs the same change in the
// other. Permeability may be given as a tensor, a vector or a scalar.
QMap<QString, QVariant> hydraulicMaterialMultiPhaseDescription()
{
    Common::registerMetaTypes();
    const QList<Common::ValueType> scalar{shape(0)};
    QMap<QString, QVariant> d;
    d.insert(QStringLiteral("properties"),
             QVariant::fromValue(Common::ValueList{
                 value(0, "K", "Intrinsic permeability", "m2", {shape(2, -2, -2), shape(1, -2), shape(0)}, always()),
                 value(1, "Pht", "Porosity", " ", scalar, always()),
                 value(2, "Bp", "Pore compressibility", "1/kPa", scalar, never()),
                 value(3, "Kww", "Water bulk modulus", "kPa", scalar, never()),
                 value(4, "Uw", "Water dynamic viscosity", "kPa*s", scalar, always()),
                 value(5, "Ug", "Gas dynamic viscosity", "kPa*s", scalar, always()),
                 value(6, "Rhow", "Water density", "kg/m3", scalar, never()),
                 value(7, "Rhog", "Gas density", "kg/m3", scalar, never()),
                 value(8, "R", "Universal gas constant", "kJ/(mol*K)", scalar, always()),
                 value(9, "T", "Temperature", "K", scalar, never()),
                 value(10, "Mg", "Molar mass of gas", "kg/mol", scalar, never()),
                 value(11, "Swr", "Residual water saturation", " ", scalar, always()),
                 value(12, "Sgr", "Residual gas saturation", " ", scalar, never()),
                 value(13, "Pd", "Pressure related to the gas entry value", "kPa", scalar, always())}));
    return d;
}

}  // namespace

OvpHydraulicMaterialMultiPhase::OvpHydraulicMaterialMultiPhase(int typeIndex, const QString& typeName,
                                                               const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

const QMap<QString, QVariant>* OvpHydraulicMaterialMultiPhase::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description = hydraulicMaterialMultiPhaseDescription();
    return &description;
}

// Starts from a freshly built table, so the shared static of materialMetaDataMap is not altered.
// The parameter is appended under the index ShapeParameter, the same one that checkShapeParameter
// looks up.
QMap<QString, QVariant> OvpHydraulicMaterialMultiPhase::withShapeParameter(const char* id, const char* description)
{
    QMap<QString, QVariant> d = hydraulicMaterialMultiPhaseDescription();
    Common::ValueList list = Common::valueList(d.value(QStringLiteral("properties")));
    list << value(ShapeParameter, id, description, " ", {shape(0)}, always());
    // The list taken out above is a separate copy; inserting under the existing key replaces the
    // old one. Without this step the new parameter would be missing from the result.
    d.insert(QStringLiteral("properties"), QVariant::fromValue(list));
    return d;
}

bool OvpHydraulicMaterialMultiPhase::checkLoadedData(const OvElement* e) const
{
    if (!OvpFemPhysicsCommonMaterial::checkLoadedData(e))
        return false;
    // Presence comes first, so the ranges are not left to judge a mandatory property that has no
    // value.
    if (!Values::given(*this, {Permeability, Porosity, WaterViscosity, GasViscosity, GasConstant, ResidualWater,
                               EntryPressure}))
        return false;
    const double inf = std::numeric_limits<double>::infinity();
    // The flag after the lower bound excludes the bound itself. Viscosities must lie above 0
    // because the phase tensors are divided by them; permeability, porosity and residuals may be
    // 0.
    if (!Values::checkRanges(*this, e,
                             {{Permeability, 0.0, false, inf},
                              {Porosity, 0.0, false, 1.0},
                              {PoreCompressibility, 0.0, false, inf},
                              {WaterBulkModulus, 0.0, true, inf},
                              {WaterViscosity, 0.0, true, inf},
                              {GasViscosity, 0.0, true, inf},
                              {GasConstant, 0.0, true, inf},
                              {Temperature, 0.0, true, inf},
                              {ResidualWater, 0.0, false, 1.0},
                              {ResidualGas, 0.0, false, 1.0},
                              {EntryPressure, 0.0, true, inf}}))
        return false;
    // Each residual can pass its own range and still leave no mobile saturation: 0.6 and 0.5 are
    // both below 1 but sum to 1.1, which would turn the denominator in effectiveSaturation
    // negative.
    return Values::residualsBelowOne(*this, e, ResidualWater, ResidualGas);
}

// The bound low is excluded: with low = 1, a parameter of exactly 1 fails.
bool OvpHydraulicMaterialMultiPhase::checkShapeParameter(const OvElement* e, double low) const
{
    // Qualified on purpose: a derived checkLoadedData can call this method without being called
    // back through virtual dispatch, which would recurse endlessly.
    if (!OvpHydraulicMaterialMultiPhase::checkLoadedData(e))
        return false;
    if (!Values::given(*this, {ShapeParameter}))
        return false;
    return Values::checkRanges(*this, e, {{ShapeParameter, low, true, std::numeric_limits<double>::infinity()}});
}

// Sets both phase tensors according to the element's state: 0 computes them, 1 makes them zero,
// any other value returns with Kw and Kg exactly as the caller passed them. In state 1 they also
// keep their incoming size, so the caller must have sized them; d is applied in state 0 alone.
void OvpHydraulicMaterialMultiPhase::hydraulicConstitutiveModel(const OvElement* e, const arma::Col<double>* coords,
                                                                int ip, arma::Mat<double>& Kw, arma::Mat<double>& Kg,
                                                                double Sw,
                                                                const OvpHydraulic::HMaterialPointAccessors& point,
                                                                int d) const
{
    // Without a state attribute every point is in state 0.
    const int state = point.stateAc ? int(point.stateAc->scalarValueAt(e, ip, coords)) : 0;
    if (state == 1) {
        Kw.zeros();
        Kg.zeros();
    }
    if (state != 0)
        return;
    // Gives Kw its d x d size before the permeability is read into it; values from an earlier
    // point are wiped as well.
    Kw.zeros(d, d);
    permeabilityStiffness(e, coords, ip, Kw);
    // Kg has to be formed while Kw still holds the bare permeability. With K = 1e-12, relative
    // permeabilities 0.5 (water) and 0.2 (gas) and viscosities 1e-6 and 1e-8, Kg is 2e-5 and Kw
    // 5e-7. With the two lines swapped, Kg would also carry the water factor and come out as 10.
    Kg = Kw * (gasRelativePermeability(e, coords, ip, Sw) / gasViscosity(e, coords, ip));
    Kw *= waterRelativePermeability(e, coords, ip, Sw) / waterViscosity(e, coords, ip);
}

void OvpHydraulicMaterialMultiPhase::permeabilityStiffness(const OvElement* e, const arma::Col<double>* coords,
                                                           int ip, arma::Mat<double>& K) const
{
    Values::requiredMatrix(*this, Permeability, e, coords, ip, K);
}

// Rescales Sw so that the mobile range runs from 0 at the residual water saturation to 1 where
// just the residual gas is left. With residuals 0.2 (water) and 0.1 (gas), Sw = 0.55 gives 0.35 /
// 0.7 = 0.5. The result is not clamped: Sw = 0.1 gives about -0.14, so callers that raise it to a
// power must handle values outside 0 to 1.
double OvpHydraulicMaterialMultiPhase::effectiveSaturation(const OvElement* e, const arma::Col<double>* coords,
                                                           int ip, double Sw) const
{
    const double swr = residualWaterSaturation(e, coords, ip);
    return (Sw - swr) / (1.0 - swr - residualGasSaturation(e, coords, ip));
}

double OvpHydraulicMaterialMultiPhase::porosity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return Values::required(*this, Porosity, e, coords, ip);
}

double OvpHydraulicMaterialMultiPhase::temperature(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return Values::required(*this, Temperature, e, coords, ip);
}

double OvpHydraulicMaterialMultiPhase::molarMass(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return Values::optional(*this, MolarMass, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialMultiPhase::poreCompressibility(const OvElement* e, const arma::Col<double>* coords,
                                                           int ip) const
{
    // Falls back to 0, a rigid pore space, where no value is given.
    return Values::optional(*this, PoreCompressibility, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialMultiPhase::waterBulkModulus(const OvElement* e, const arma::Col<double>* coords,
                                                        int ip) const
{
    // The huge fallback makes water practically incompressible: its reciprocal, 1e-25, vanishes
    // beside ordinary compressibilities.
    return Values::optional(*this, WaterBulkModulus, 1e25, e, coords, ip);
}

double OvpHydraulicMaterialMultiPhase::waterViscosity(const OvElement* e, const arma::Col<double>* coords,
                                                      int ip) const
{
    // As a divisor in hydraulicConstitutiveModel, the fallback brings the water tensor practically
    // to zero instead of dividing by 0; gasViscosity does the same for gas.
    return Values::optional(*this, WaterViscosity, 1e25, e, coords, ip);
}

double OvpHydraulicMaterialMultiPhase::gasViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return Values::optional(*this, GasViscosity, 1e25, e, coords, ip);
}

double OvpHydraulicMaterialMultiPhase::waterDensity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return Values::optional(*this, WaterDensity, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialMultiPhase::gasDensity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return Values::optional(*this, GasDensity, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialMultiPhase::residualWaterSaturation(const OvElement* e, const arma::Col<double>* coords,
                                                               int ip) const
{
    return Values::optional(*this, ResidualWater, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialMultiPhase::residualGasSaturation(const OvElement* e, const arma::Col<double>* coords,
                                                             int ip) const
{
    // The gas residual is optional at load. Without it effectiveSaturation reduces to (Sw - Swr) /
    // (1 - Swr), reaching 1 at full water saturation.
    return Values::optional(*this, ResidualGas, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialMultiPhase::gasEntryPressure(const OvElement* e, const arma::Col<double>* coords,
                                                        int ip) const
{
    return Values::optional(*this, EntryPressure, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialMultiPhase::universalGasConstant(const OvElement* e, const arma::Col<double>* coords,
                                                            int ip) const
{
    return Values::required(*this, GasConstant, e, coords, ip);
}
