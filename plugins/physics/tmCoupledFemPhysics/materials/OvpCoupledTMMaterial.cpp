/*
 * Passes the coupled constitutive call on to a mechanical material held by pointer. An object made
 * by instance() wraps nothing until setPhysicsMaterials() is called, so that call has to come
 * before any point is computed. Until then interface() returns null and the constitutive call
 * fails.
 */
#include "materials/OvpCoupledTMMaterial.h"

#include "materials/OvpInterfaceMaterial.h"
#include "materials/OvpMechanicalMaterial.h"

#include <armadillo>

OvpCoupledTMMaterial::OvpCoupledTMMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpCoupledTMMaterial::instance(OvSimulationData*, int typeIndex, const QString& typeName,
                                                            const OvLogCategory& logger)
{
    return new OvpCoupledTMMaterial(typeIndex, typeName, logger);
}

void OvpCoupledTMMaterial::setPhysicsMaterials(const OvpFemPhysicsCommonMaterial* thermal,
                                               const OvpFemPhysicsCommonMaterial* mechanical)
{
    _thermal = thermal;
    _mechanical = mechanical;
    // Null for a null pointer or a material that is no continuum, such as a pure interface
    // material; the plain pointer is kept too so that interface() can still cast it.
    _mechanicalMaterial = dynamic_cast<const OvpMechanicalMaterial*>(mechanical);
}

const OvpInterfaceMaterial* OvpCoupledTMMaterial::interface() const
{
    return dynamic_cast<const OvpInterfaceMaterial*>(_mechanical);
}

const QMap<QString, QVariant>* OvpCoupledTMMaterial::materialMetaDataMap() const
{
    // Its values are the mechanical material's.
    static const QMap<QString, QVariant> description;
    return &description;
}

bool OvpCoupledTMMaterial::thermoMechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                             const OvpMechanicPoint* mp,
                                                             const arma::Col<double>* coords,
                                                             const arma::Col<double>& times, double, unsigned int mask,
                                                             bool ps) const
{
    // False without a continuum material, with D left untouched; the temperature change is ignored
    // here.
    return _mechanicalMaterial && _mechanicalMaterial->mechanicalConstitutiveModel(e, D, mp, coords, times, mask, ps);
}
