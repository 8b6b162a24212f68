/*
 * Extends the base hydraulic material with a porosity and a pore compressibility, and chooses a
 * point's conductivity from its state. The description fixes the numbers under which
 * checkLoadedData bounds the two added values and the getters read them. The constitutive call
 * leaves state 0 to permeabilityStiffness and handles state 1 itself.
 */
#include "materials/OvpHydraulicMaterialSaturated.h"

#include "hydraulics/OvpHydraulicDescription.h"

#include "mesh/OvCell.h"
#include "model/OvGaussAccessor.h"

#include <limits>

namespace {

using namespace OvpHydraulicDescription;

QMap<QString, QVariant> hydraulicMaterialSaturatedDescription(const QMap<QString, QVariant>& base)
{
    // The entries are appended in the order of their numbers because propertyName looks names up
    // by position in this list: "Pht" has to land at place 6 and "Bp" at place 7, as in
    // SaturatedProperty.
    Common::ValueList list = Common::valueList(base.value(QStringLiteral("properties")));
    list << value(6, "Pht", "Porosity", "", {shape(0)}, always())
         << value(7, "Bp", "Pore compressibility", "1/kPa", {shape(0)}, never());
    QMap<QString, QVariant> d;
    d.insert(QStringLiteral("properties"), QVariant::fromValue(list));
    return d;
}

}  // namespace

OvpHydraulicMaterialSaturated::OvpHydraulicMaterialSaturated(int typeIndex, const QString& typeName,
                                                             const OvLogCategory& logger)
    : OvpHydraulicMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpHydraulicMaterialSaturated::instance(OvSimulationData*, int typeIndex,
                                                                     const QString& typeName,
                                                                     const OvLogCategory& logger)
{
    return new OvpHydraulicMaterialSaturated(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpHydraulicMaterialSaturated::materialMetaDataMap() const
{
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid and all instances share one map.
    static const QMap<QString, QVariant> description =
        hydraulicMaterialSaturatedDescription(*OvpHydraulicMaterial::materialMetaDataMap());
    return &description;
}

bool OvpHydraulicMaterialSaturated::checkLoadedData(const OvElement* e) const
{
    // The base checks run first and end the test when they fail. Both porosity bounds are closed,
    // so 0 and 1 pass; the compressibility has no upper limit.
    return OvpHydraulicMaterial::checkLoadedData(e) &&
           checkRanges(e, {{Porosity, 0.0, false, 1.0},
                           {PoreCompressibility, 0.0, false, std::numeric_limits<double>::infinity()}});
}

double OvpHydraulicMaterialSaturated::porosity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return requiredProperty(Porosity, e, coords, ip);
}

double OvpHydraulicMaterialSaturated::poreCompressibility(const OvElement* e, const arma::Col<double>* coords,
                                                          int ip) const
{
    // Without "Bp" the pores count as incompressible.
    return optionalProperty(PoreCompressibility, 0.0, e, coords, ip);
}

void OvpHydraulicMaterialSaturated::hydraulicConstitutiveModel(const OvElement* e, const arma::Col<double>* coords,
                                                               int ip,
                                                               const OvpHydraulic::HMaterialPointAccessors& point,
                                                               arma::Mat<double>& K) const
{
    // Without a state attribute every point is in state 0.
    const int state = point.stateAc ? int(point.stateAc->scalarValueAt(e, ip, coords)) : 0;
    // K must arrive already sized, since zeros() clears the entries and keeps the dimensions. The
    // state was cut to an integer above, so a stored 0.9 counts as 0.
    if (state == 0)
        permeabilityStiffness(e, coords, ip, K);
    else if (state == 1)
        K.zeros();
}
