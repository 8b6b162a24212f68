#include "materials/OvpHydraulicMaterial.h"

#include "hydraulics/OvpHydraulicDescription.h"

#include "log/OvLogCategory.h"
#include "model/OvCellAccessor.h"
#include "mesh/OvCell.h"
#include "model/OvValueInfo.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace OvpHydraulicDescription;

QMap<QString, QVariant> makeDescription()
{
    Common::registerMetaTypes();
    const QList<Common::ValueType> scalar{shape(0)};
    QMap<QString, QVariant> d;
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

const char* const kPlugin = "FlowFemPhysics";

}  // namespace

OvpHydraulicMaterial::OvpHydraulicMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

const QMap<QString, QVariant>* OvpHydraulicMaterial::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description = makeDescription();
    return &description;
}

QString OvpHydraulicMaterial::propertyName(int index) const
{
    const Common::ValueList list = Common::valueList(materialMetaDataMap()->value(QStringLiteral("properties")));
    return index >= 0 && index < list.size() ? list[index].name : QString::number(index);
}

double OvpHydraulicMaterial::requiredProperty(int index, const OvElement* e, const arma::Col<double>* coords,
                                              int ip) const
{
    OvCellAccessor* ac = index < numPropertyAc() ? propertyAc(index) : nullptr;
    if (!ac)
        throw std::runtime_error(QStringLiteral("Hydraulic material '%1': property '%2' is not given.")
                                     .arg(typeName(), propertyName(index))
                                     .toStdString());
    return ac->scalarValueAt(e, coords, ip);
}

double OvpHydraulicMaterial::optionalProperty(int index, double fallback, const OvElement* e,
                                              const arma::Col<double>* coords, int ip) const
{
    OvCellAccessor* ac = index < numPropertyAc() ? propertyAc(index) : nullptr;
    return ac ? ac->scalarValueAt(e, coords, ip) : fallback;
}

double OvpHydraulicMaterial::waterBulkModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return optionalProperty(WaterBulkModulus, 1e25, e, coords, ip);
}

double OvpHydraulicMaterial::gammaWater(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return requiredProperty(GammaWater, e, coords, ip);
}

double OvpHydraulicMaterial::fluidDensity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return requiredProperty(WaterDensity, e, coords, ip);
}

double OvpHydraulicMaterial::fluidViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return requiredProperty(FluidViscosity, e, coords, ip);
}

void OvpHydraulicMaterial::permeabilityStiffness(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                 arma::Mat<double>& K) const
{
    OvCellAccessor* ac = propertyAc(Conductivity);
    if (!ac)
        throw std::runtime_error(QStringLiteral("Hydraulic material '%1': property '%2' is not given.")
                                     .arg(typeName(), propertyName(Conductivity))
                                     .toStdString());
    OvpFemPhysicsCommon::fillMatrixFromPropertyAc(ac, e, coords, ip, K);
    K *= relativePermeability(e, coords, ip);
}

bool OvpHydraulicMaterial::permeabilityStiffnessIsSymmetric() const
{
    const OvCellAccessor* ac = numPropertyAc() > 0 ? propertyAc(Conductivity) : nullptr;
    return !ac || ac->info()->dimType() != OV_DIM_MATRIX;
}

bool OvpHydraulicMaterial::missing(int index) const
{
    logger().log(ErrorLevel, QStringLiteral("%1: Hydraulic material '%2' requires the property '%3'.")
                                 .arg(QString::fromLatin1(kPlugin), typeName(), propertyName(index)));
    return false;
}

bool OvpHydraulicMaterial::checkRanges(const OvElement* e, std::initializer_list<Range> ranges) const
{
    auto outOfRange = [&](int index, double v) {
        logger().log(ErrorLevel, QStringLiteral("%1: Property '%2' of '%3' is out of range (%4).")
                                     .arg(QString::fromLatin1(kPlugin), propertyName(index), typeName())
                                     .arg(v));
        return false;
    };
    // Every constant value finite.
    for (int i = 0; i < numPropertyAc(); ++i) {
        OvCellAccessor* ac = propertyAc(i);
        if (!ac || ac->isFunction(e))
            continue;
        const double* v = ac->valueAt(e, nullptr);
        for (int k = 0; k < ac->info()->size(); ++k)
            if (!std::isfinite(v[k]))
                return outOfRange(i, v[k]);
    }
    for (const Range& r : ranges) {
        OvCellAccessor* ac = r.index < numPropertyAc() ? propertyAc(r.index) : nullptr;
        if (!ac || ac->isFunction(e))
            continue;
        const OvValueInfo* info = ac->info();
        const double* v = ac->valueAt(e, nullptr);
        // A matrix is bounded on its diagonal only.
        const bool matrix = info->dimType() == OV_DIM_MATRIX;
        const int n = matrix ? std::min(info->nlin(), info->ncol()) : info->size();
        for (int k = 0; k < n; ++k) {
            const double x = v[matrix ? k * (info->ncol() + 1) : k];
            if ((r.lowOpen ? x <= r.low : x < r.low) || x > r.high)
                return outOfRange(r.index, x);
        }
    }
    return true;
}

bool OvpHydraulicMaterial::checkLoadedData(const OvElement* e) const
{
    for (int required : {Conductivity, GammaWater})
        if (!propertyAc(required))
            return missing(required);
    const double inf = std::numeric_limits<double>::infinity();
    return checkRanges(e, {{Conductivity, 0.0, false, inf},
                           {WaterBulkModulus, 0.0, true, inf},
                           {GammaWater, 0.0, true, inf},
                           {FluidViscosity, 0.0, true, inf}});
}
