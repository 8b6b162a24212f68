/*
 * Adds one property, the bulk modulus of the solid grains, to the coupled material and supplies a
 * very stiff default where it is not given.
 */
#include "materials/OvpPorousElasticMaterial.h"

#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

namespace {

using namespace OvpMechanicalDescription;

QMap<QString, QVariant> porousElasticMaterialDescription()
{
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    // The index 0 has to agree with SolidBulkModulus, by which solidBulkModulus() picks the
    // accessor.
    d.insert("properties",
             QVariant::fromValue(Common::ValueList{value(0, "Kss", "Bulk modulus of solid", "kPa", {shape(0)}, never())}));
    return d;
}

}  // namespace

OvpPorousElasticMaterial::OvpPorousElasticMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpCoupledHMMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpPorousElasticMaterial::instance(OvSimulationData*, int typeIndex,
                                                                const QString& typeName, const OvLogCategory& logger)
{
    return new OvpPorousElasticMaterial(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpPorousElasticMaterial::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description = porousElasticMaterialDescription();
    return &description;
}

double OvpPorousElasticMaterial::solidBulkModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    OvCellAccessor* ac = numPropertyAc() > SolidBulkModulus ? propertyAc(SolidBulkModulus) : nullptr;
    const double ks = ac ? ac->scalarValueAt(e, coords, ip) : 0.0;
    // Zero, negative and NaN values all fall back to 1e25, so the result can be used as a divisor.
    // With K = 1e7, a Ks of 4e7 gives a Biot coefficient of 0.75, and the fallback gives 1.
    return ks > 0.0 ? ks : 1e25;
}
