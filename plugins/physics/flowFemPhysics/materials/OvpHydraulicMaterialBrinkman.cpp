/*
 * Provides the permeability, density and two viscosities of a Brinkman flow material. It derives
 * directly from the common material, not from OvpHydraulicMaterial, and so shares only the value
 * helpers with the other hydraulic materials. Loading checks presence first and ranges second;
 * afterwards the getters read each value at a point by its enum index.
 */
#include "materials/OvpHydraulicMaterialBrinkman.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterialValues.h"

#include "mesh/OvCell.h"

#include <limits>

namespace {

using namespace OvpHydraulicDescription;
namespace Values = OvpHydraulicMaterialValues;

QMap<QString, QVariant> hydraulicMaterialBrinkmanDescription()
{
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    // Order and numbers have to match the Property enum. Units differ from OvpHydraulicMaterial
    // under the same names: "K" is a permeability in m2 here, not a conductivity in m/s, and
    // "rhow" is in g/cm3, so water is 1 rather than 1000.
    d.insert(QStringLiteral("properties"),
             QVariant::fromValue(Common::ValueList{
                 value(0, "K", "Permeability", "m2", {shape(2, -2, -2), shape(1, -2), shape(0)}, always()),
                 value(1, "rhow", "fluid density", "g/cm3", {shape(0)}, never()),
                 value(2, "muf", "Fluid viscosity", "kPa.s", {shape(0)}, always()),
                 value(3, "mufef", "Fluid effective viscosity", "kPa.s", {shape(0)}, always())}));
    return d;
}

}  // namespace

OvpHydraulicMaterialBrinkman::OvpHydraulicMaterialBrinkman(int typeIndex, const QString& typeName,
                                                           const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpHydraulicMaterialBrinkman::instance(OvSimulationData*, int typeIndex,
                                                                    const QString& typeName,
                                                                    const OvLogCategory& logger)
{
    // No reference is kept here, so the new object belongs to whoever receives it.
    return new OvpHydraulicMaterialBrinkman(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpHydraulicMaterialBrinkman::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description = hydraulicMaterialBrinkmanDescription();
    return &description;
}

bool OvpHydraulicMaterialBrinkman::checkLoadedData(const OvElement* e) const
{
    if (!OvpFemPhysicsCommonMaterial::checkLoadedData(e))
        return false;
    // "rhow" is left out because it is optional: fluidDensity has a fallback, whereas the getters
    // of these three need a given value.
    if (!Values::given(*this, {Permeability, FluidViscosity, EffectiveViscosity}))
        return false;
    const double inf = std::numeric_limits<double>::infinity();
    // Zero permeability is accepted, but a zero density or viscosity is not, since their lower
    // bound is excluded.
    return Values::checkRanges(*this, e,
                               {{Permeability, 0.0, false, inf},
                                {FluidDensity, 0.0, true, inf},
                                {FluidViscosity, 0.0, true, inf},
                                {EffectiveViscosity, 0.0, true, inf}});
}

void OvpHydraulicMaterialBrinkman::permeability(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                arma::Mat<double>& K) const
{
    Values::requiredMatrix(*this, Permeability, e, coords, ip, K);
}

double OvpHydraulicMaterialBrinkman::fluidDensity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    // The fallback of 0 makes any term multiplied by the density vanish. As a constant "rhow" of 0
    // is refused at load, it cannot be confused with a constant that was given.
    return Values::optional(*this, FluidDensity, 0.0, e, coords, ip);
}

double OvpHydraulicMaterialBrinkman::fluidViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return Values::required(*this, FluidViscosity, e, coords, ip);
}

double OvpHydraulicMaterialBrinkman::fluidEffectiveViscosity(const OvElement* e, const arma::Col<double>* coords,
                                                             int ip) const
{
    return Values::required(*this, EffectiveViscosity, e, coords, ip);
}
