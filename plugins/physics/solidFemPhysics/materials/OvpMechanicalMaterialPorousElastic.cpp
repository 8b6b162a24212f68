/*
 * Extends the elastic material with one more property and a porosity state at the integration
 * points, and forwards the stress update to the elastic class. The description is the elastic one
 * with entries added, so its indices must agree with the enums that the accessors use.
 */
#include "OvpMechanicalMaterialPorousElastic.h"

#include "OvpMechanicPoint.h"

#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <armadillo>

namespace {

using namespace OvpMechanicalDescription;

QMap<QString, QVariant> mechanicalMaterialPorousElasticDescription(const QMap<QString, QVariant>& elastic)
{
    // A copy, so the elastic class's shared static description is not altered by the inserts
    // below.
    QMap<QString, QVariant> d = elastic;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    // Index 4 must equal SwellingCompression, by which swellingCompressionCoefficient reads the
    // value. The list is a copy taken out of the map, so it has to be inserted again.
    properties << value(4, "ksc", "swelling compression coefficient", "kPa", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
    // insert replaces an entry of the same key. Indices 0 and 1 match Porosity and OldPorosity,
    // and the second entry refers to the first.
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{
                 value(0, "Pht", "porosity", "", {shape(0, -1, -1, false, 2)}, always()), stateReference(1, 0)}));
    return d;
}

}  // namespace

OvpMechanicalMaterialPorousElastic::OvpMechanicalMaterialPorousElastic(int typeIndex, const QString& typeName,
                                                                       const OvLogCategory& logger)
    : OvpMechanicalMaterialElastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMechanicalMaterialPorousElastic::instance(OvSimulationData*, int typeIndex,
                                                                          const QString& typeName,
                                                                          const OvLogCategory& logger)
{
    return new OvpMechanicalMaterialPorousElastic(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMechanicalMaterialPorousElastic::materialMetaDataMap() const
{
    // Built at the first call and kept until the program ends, so the returned pointer stays valid
    // and callers must not delete it.
    static const QMap<QString, QVariant> description =
        mechanicalMaterialPorousElasticDescription(*OvpMechanicalMaterialElastic::materialMetaDataMap());
    return &description;
}

bool OvpMechanicalMaterialPorousElastic::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                                     const OvpMechanicPoint* mp,
                                                                     const arma::Col<double>* coords,
                                                                     const arma::Col<double>& times,
                                                                     unsigned int mask, bool ps) const
{
    // The elastic update with the K0 rule switched off for this call.
    OvpMechanicPoint plain = *mp;
    // The flag is cleared on a copy because the caller's point is const and its own setting must
    // survive this call.
    plain.enabledK0 = false;
    return OvpMechanicalMaterialElastic::mechanicalConstitutiveModel(e, D, &plain, coords, times, mask, ps);
}

double OvpMechanicalMaterialPorousElastic::swellingCompressionCoefficient(const OvElement* e,
                                                                          const arma::Col<double>* coords,
                                                                          int ip) const
{
    return scalarProperty(SwellingCompression, e, coords, ip, 0.0);
}

// D is neither sized nor zeroed here, so a caller must bring it initialised if it reads or adds
// the result.
void OvpMechanicalMaterialPorousElastic::elasticMatrixKG(const OvElement*, unsigned int, arma::Mat<double>&,
                                                         const arma::Col<double>*, unsigned int, int,
                                                         const arma::Col<double>*) const
{
}
