#pragma once
// Base of the continuum materials of the solid physics: the constitutive
// interface called at every integration point. The point's history lives in
// the Gauss accessors of the material point; materials keep no per-point data.

#include "materials/OvpFemPhysicsCommonMaterial.h"

namespace arma {
template <typename eT>
class Mat;
}  // namespace arma

class OvpMechanicPoint;

class OvpMechanicalMaterial : public OvpFemPhysicsCommonMaterial
{
public:
    OvpMechanicalMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger);

    // Writes the new stress through mp and the tangent into D (n x n for the
    // mask); false when the point cannot be evaluated.
    virtual bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                             const arma::Col<double>* coords, const arma::Col<double>& times,
                                             unsigned int mask, bool ps) const = 0;
    // The tangent without updating any stress; the base leaves D as it is.
    virtual void tangentModulus(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                const arma::Col<double>* coords, unsigned int mask, unsigned int ps) const;
    virtual bool isIsotropic() const = 0;
    virtual bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                      unsigned int mask) const;
    virtual bool updateDeformationGradient(arma::Mat<double>& F, const OvElement* e,
                                           const arma::Col<double>* coords, int ip, bool ps) const;
    virtual bool calcDerivedResults(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                    unsigned int mask) const;
};
