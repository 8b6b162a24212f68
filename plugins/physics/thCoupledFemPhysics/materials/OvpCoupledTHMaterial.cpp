/*
 * Describes the three properties this material adds, checks a constant "Kss" at load and hands out
 * bounded values at a point. The ids in the description and the accessors picked by the getters
 * both follow the Property enum. What the load check lets through is bounded again at each read,
 * so a missing or too low value becomes a fallback there, not an error.
 */
#include "materials/OvpCoupledTHMaterial.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvValueInfo.h"

#include <cmath>

namespace {

using namespace OvpHydraulicDescription;

QMap<QString, QVariant> coupledTHMaterialDescription()
{
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    // The leading numbers are the Property enum's values, which the getters pass to propertyAc();
    // change both together.
    d.insert(QStringLiteral("properties"),
             QVariant::fromValue(Common::ValueList{
                 value(0, "Kss", "Bulk modulus of solid", "kPa", {shape(0)}, never()),
                 value(1, "rhof", "Fluid density", "kg/m3", {shape(0)}, never()),
                 value(2, "cpf", "Specific fluid heat capacity", "J/(kg.K)", {shape(0)}, never())}));
    return d;
}

}  // namespace

OvpCoupledTHMaterial::OvpCoupledTHMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpCoupledTHMaterial::instance(OvSimulationData*, int typeIndex, const QString& typeName,
                                                            const OvLogCategory& logger)
{
    return new OvpCoupledTHMaterial(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpCoupledTHMaterial::materialMetaDataMap() const
{
    // Built on the first call and shared by all materials of this class; the caller gets a pointer
    // it must not delete.
    static const QMap<QString, QVariant> description = coupledTHMaterialDescription();
    return &description;
}

bool OvpCoupledTHMaterial::checkLoadedData(const OvElement* e) const
{
    if (!OvpFemPhysicsCommonMaterial::checkLoadedData(e))
        return false;
    OvCellAccessor* ac = numPropertyAc() > SolidBulkModulus ? propertyAc(SolidBulkModulus) : nullptr;
    // A function can vary from point to point, so it is not judged here; solidBulkModulus() bounds
    // its value at each read.
    if (!ac || ac->isFunction(e))
        return true;
    const double v = ac->scalarValueAt(e, nullptr, -1);
    // "v > 0.0" already fails for NaN; isfinite() is what refuses infinity.
    if (std::isfinite(v) && v > 0.0)
        return true;
    logger().log(ErrorLevel, QStringLiteral("ThCoupledFemPhysics: Property 'Kss' of '%1' is out of range (%2).")
                                 .arg(typeName())
                                 .arg(v));
    return false;
}

namespace {

// The property at the point, fallback without an accessor or at or below
// the bound; a NaN passes for the caller's check.
double boundedProperty(OvCellAccessor* ac, const OvElement* e, const arma::Col<double>* point, int ip, double bound,
                       bool strict, double fallback)
{
    // With strict, the bound itself falls back too: a "Kss" of 0 or -1 gives 1e25, while a density
    // of 0 stays 0 and -5 gives 0.
    const double v = ac ? ac->scalarValueAt(e, point, ip) : fallback;
    return (strict ? v <= bound : v < bound) ? fallback : v;
}

}  // namespace

double OvpCoupledTHMaterial::solidBulkModulus(const OvElement* e, const arma::Col<double>* point, int ip) const
{
    // Strict because storage divides by this modulus: at porosity 0.25 the fallback leaves 0.75 /
    // 1e25 = 7.5e-26, practically nothing.
    return boundedProperty(propertyAc(SolidBulkModulus), e, point, ip, 0.0, true, 1e25);
}

double OvpCoupledTHMaterial::fluidDensity(const OvElement* e, const arma::Col<double>* point, int ip) const
{
    return boundedProperty(propertyAc(FluidDensity), e, point, ip, 0.0, false, 0.0);
}

double OvpCoupledTHMaterial::fluidHeatCapacity(const OvElement* e, const arma::Col<double>* point, int ip) const
{
    return boundedProperty(propertyAc(FluidHeatCapacity), e, point, ip, 0.0, false, 0.0);
}
