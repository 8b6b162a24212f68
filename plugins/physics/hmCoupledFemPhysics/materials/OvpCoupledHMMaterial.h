#pragma once
// Base of the coupled materials of the hydro-mechanical physics: one per
// material type of a physics, linked after loading to the materials its
// solid and flow sub-physics created for the same entry under their
// translated names. The links do not own the sub-materials.

#include "materials/OvpFemPhysicsCommonMaterial.h"

namespace arma {
template <typename eT>
class Col;
template <typename eT>
class Mat;
}  // namespace arma

class OvElement;
class OvpHydraulicMaterial;

class OvpCoupledHMMaterial : public OvpFemPhysicsCommonMaterial
{
public:
    OvpCoupledHMMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger);

    // No property of its own.
    const QMap<QString, QVariant>* materialMetaDataMap() const override;

    void setPhysicsMaterials(OvpFemPhysicsCommonMaterial* flow, OvpFemPhysicsCommonMaterial* mechanical);
    // The flow link as a single-phase material; null when none or another.
    const OvpHydraulicMaterial* hydro() const;
    const OvpFemPhysicsCommonMaterial* flowLink() const { return _flow; }
    const OvpFemPhysicsCommonMaterial* mechanicalLink() const { return _mechanical; }

    // The conductivity K (d x d, sized by the caller) of a point whose
    // fractures follow the deformation; only "equivalentContinuum" has a
    // law: false (logged) for another type.
    virtual bool hydroMechanicalConstitutiveModel(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                  arma::Mat<double>& K) const;
    // The intact rock's conductivity plus the cubic law of every set at the
    // current apertures of the mechanical link; false when a link is not
    // an equivalent continuum or a set lacks its aperture or angles.
    virtual bool updatePermeabilityEquivalentContinuum(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                       arma::Mat<double>& K) const;

private:
    OvpFemPhysicsCommonMaterial* _flow = nullptr;
    OvpFemPhysicsCommonMaterial* _mechanical = nullptr;
};
