/*
 * Builds the description, load checks and property reads of a frictional material whose plastic
 * derivatives are all zero. materialMetaDataMap extends the elastoplastic description by three
 * scalars, checkLoadedData tests them after the base properties, and the accessors read them at a
 * Gauss point. The gradient, the flow vector and its stress derivative use nothing but the length
 * of the stress. The static description is the one piece of shared state.
 */
#include "OvpMaterialBreslerPister.h"

#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <armadillo>

namespace {

using namespace OvpMechanicalDescription;

QMap<QString, QVariant> materialBreslerPisterDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    // The list taken out of the QVariant is a copy, so it must be inserted again below or the
    // three additions would be lost.
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    // The ids 10, 11 and 12 must equal those of the Property enum, through which the accessors
    // look the values up.
    properties << value(10, "Coh", "Cohesion", "kPa", {shape(0)}, always())
               << value(11, "Phi", "Angle of internal friction", " ", {shape(0)}, always())
               << value(12, "Psi", "Angle of dilation", " ", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
    return d;
}

}  // namespace

OvpMaterialBreslerPister::OvpMaterialBreslerPister(int typeIndex, const QString& typeName,
                                                   const OvLogCategory& logger)
    : OvpMaterialElastoplastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialBreslerPister::instance(OvSimulationData*, int typeIndex,
                                                                const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialBreslerPister(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialBreslerPister::materialMetaDataMap() const
{
    // Built from the base description on the first call and then shared by all instances; the
    // caller must not delete it.
    static const QMap<QString, QVariant> description =
        materialBreslerPisterDescription(*OvpMaterialElastoplastic::materialMetaDataMap());
    return &description;
}

bool OvpMaterialBreslerPister::checkLoadedData(const OvElement* e) const
{
    return OvpMaterialElastoplastic::checkLoadedData(e) &&
           checkFrictionalStrength(e, Cohesion, {FrictionAngle, DilationAngle});
}

bool OvpMaterialBreslerPister::yieldStressGradient(const OvElement*, arma::vec& out, const arma::vec& stress,
                                                   const arma::vec*, int, unsigned int, bool) const
{
    // Sized from the stress, so the caller may pass an empty vector: six components give six
    // zeros.
    out.zeros(stress.n_elem);
    return true;
}

bool OvpMaterialBreslerPister::flowVector(const OvElement*, arma::vec& out, const arma::vec& stress,
                                          const arma::vec*, int, unsigned int, bool) const
{
    out.zeros(stress.n_elem);
    return true;
}

bool OvpMaterialBreslerPister::flowVectorStressGradient(const OvElement*, arma::mat& out, const arma::vec& stress,
                                                        const arma::vec*, int, unsigned int, bool) const
{
    out.zeros(stress.n_elem, stress.n_elem);
    return true;
}

double OvpMaterialBreslerPister::cohesion(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Cohesion)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialBreslerPister::frictionAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(FrictionAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialBreslerPister::dilationAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(DilationAngle)->scalarValueAt(e, coords, gauss);
}
