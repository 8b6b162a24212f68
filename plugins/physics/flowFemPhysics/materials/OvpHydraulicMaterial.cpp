/*
 * Implements the property handling shared by the single-phase hydraulic materials. The description
 * fixes the index, unit and permitted shapes of each property, and the accessors read by that
 * index through the helpers of OvpHydraulicMaterialValues. checkLoadedData runs over the constant
 * values at load, while the value methods are evaluated point by point, where a value given by a
 * function can still vary. Derived materials supply the relative permeability that scales the
 * conductivity here.
 */
#include "materials/OvpHydraulicMaterial.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterialValues.h"

#include "log/OvLogCategory.h"
#include "model/OvCellAccessor.h"
#include "mesh/OvCell.h"
#include "model/OvValueInfo.h"

#include <cmath>
#include <limits>

namespace {

using namespace OvpHydraulicDescription;

QMap<QString, QVariant> hydraulicMaterialDescription()
{
    Common::registerMetaTypes();
    const QList<Common::ValueType> scalar{shape(0)};
    QMap<QString, QVariant> d;
    // The numbers have to stay in step with the Property enum, because the methods below read by
    // enum value. Only "K" may be a matrix or a vector; the others are scalars.
    d.insert(QStringLiteral("properties"),
             QVariant::fromValue(Common::ValueList{
                 value(0, "K", "Hydraulic conductivity", "m/s", {shape(2, -2, -2), shape(1, -2), shape(0)}, never()),
                 value(1, "Kww", "Bulk modulus of water", "kPa", scalar, never()),
                 value(2, "gw", "gamma water", "kN/m3", scalar, never()),
                 value(3, "Ki", "Permeability", "m2", scalar, never()),
                 value(4, "rhow", "water density", "kg/m3", scalar, never()),
                 value(5, "uf", "Dynamic fluid viscosity", "kPa*s", scalar, never())}));
    return d;
}

}  // namespace

OvpHydraulicMaterial::OvpHydraulicMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

const QMap<QString, QVariant>* OvpHydraulicMaterial::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description = hydraulicMaterialDescription();
    return &description;
}

QString OvpHydraulicMaterial::propertyName(int index) const
{
    return OvpHydraulicMaterialValues::propertyName(*this, index);
}

double OvpHydraulicMaterial::requiredProperty(int index, const OvElement* e, const arma::Col<double>* coords,
                                              int ip) const
{
    return OvpHydraulicMaterialValues::required(*this, index, e, coords, ip);
}

double OvpHydraulicMaterial::optionalProperty(int index, double fallback, const OvElement* e,
                                              const arma::Col<double>* coords, int ip) const
{
    return OvpHydraulicMaterialValues::optional(*this, index, fallback, e, coords, ip);
}

double OvpHydraulicMaterial::waterBulkModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    // The large default lets callers divide by the modulus without a special case: a porosity of
    // 0.3 over 1e25 gives 3e-26, which is negligible storage.
    return optionalProperty(WaterBulkModulus, 1e25, e, coords, ip);
}

double OvpHydraulicMaterial::gammaWater(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return requiredProperty(GammaWater, e, coords, ip);
}

double OvpHydraulicMaterial::fluidDensity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    // The load check does not ask for "rhow", nor for "uf" below, so a material without them loads
    // and the exception comes only when a physics reads the value.
    return requiredProperty(WaterDensity, e, coords, ip);
}

double OvpHydraulicMaterial::fluidViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return requiredProperty(FluidViscosity, e, coords, ip);
}

void OvpHydraulicMaterial::permeabilityStiffness(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                 arma::Mat<double>& K) const
{
    OvpHydraulicMaterialValues::requiredMatrix(*this, Conductivity, e, coords, ip, K);
    // Scales every entry alike, so anisotropy is preserved: a diagonal of (1e-5, 1e-6) with a
    // relative permeability of 0.2 becomes (2e-6, 2e-7).
    K *= relativePermeability(e, coords, ip);
}

bool OvpHydraulicMaterial::permeabilityStiffnessIsSymmetric() const
{
    // The answer rests on the declared shape, not on the numbers: a matrix with equal off-diagonal
    // terms still counts as unsymmetric. The count guard allows the question before any property
    // is loaded, and the answer is then true.
    const OvCellAccessor* ac = numPropertyAc() > 0 ? propertyAc(Conductivity) : nullptr;
    return !ac || ac->info()->dimType() != OV_DIM_MATRIX;
}

bool OvpHydraulicMaterial::missing(int index) const
{
    return OvpHydraulicMaterialValues::missing(*this, index);
}

bool OvpHydraulicMaterial::checkRanges(const OvElement* e, std::initializer_list<Range> ranges) const
{
    return OvpHydraulicMaterialValues::checkRanges(*this, e, ranges);
}

bool OvpHydraulicMaterial::checkLoadedData(const OvElement* e) const
{
    for (int required : {Conductivity, GammaWater})
        if (!propertyAc(required))
            return missing(required);
    const double inf = std::numeric_limits<double>::infinity();
    // The flag tells whether the lower bound itself is excluded. A conductivity of 0 passes, as an
    // impervious material, while a "gw" of 0 is refused.
    return checkRanges(e, {{Conductivity, 0.0, false, inf},
                           {WaterBulkModulus, 0.0, true, inf},
                           {GammaWater, 0.0, true, inf},
                           {FluidViscosity, 0.0, true, inf}});
}
