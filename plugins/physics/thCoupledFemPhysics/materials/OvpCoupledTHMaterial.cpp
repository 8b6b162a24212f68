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
    d.insert(QStringLiteral("properties"),
             QVariant::fromValue(Common::ValueList{
                 value(0, "Kss", "Bulk modulus of solid", "kPa", {shape(0)}, never())}));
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
    static const QMap<QString, QVariant> description = coupledTHMaterialDescription();
    return &description;
}

bool OvpCoupledTHMaterial::checkLoadedData(const OvElement* e) const
{
    if (!OvpFemPhysicsCommonMaterial::checkLoadedData(e))
        return false;
    OvCellAccessor* ac = numPropertyAc() > SolidBulkModulus ? propertyAc(SolidBulkModulus) : nullptr;
    if (!ac || ac->isFunction(e))
        return true;
    const double v = ac->scalarValueAt(e, nullptr, -1);
    if (std::isfinite(v) && v > 0.0)
        return true;
    logger().log(ErrorLevel, QStringLiteral("ThCoupledFemPhysics: Property 'Kss' of '%1' is out of range (%2).")
                                 .arg(typeName())
                                 .arg(v));
    return false;
}

double OvpCoupledTHMaterial::solidBulkModulus(const OvElement* e, const arma::Col<double>* point, int ip) const
{
    OvCellAccessor* ac = propertyAc(SolidBulkModulus);
    return ac ? ac->scalarValueAt(e, point, ip) : 1e25;
}
