#pragma once
// The logarithmic-strain material "hencky" for the large-displacement solid:
// psi = mu sum ln^2 lam_a + (L / 2) ln^2 J in the principal stretches, which
// are the eigenpairs of C = I + 2 E (total) or of F^T F (updated); second
// Piola-Kirchhoff or Cauchy stress and the spectral tangent, pushed forward
// in the updated form.

#include "materials/OvpMechanicalMaterialHyperelastic.h"

class OvpMechanicalMaterialHencky : public OvpMechanicalMaterialHyperelastic
{
public:
    OvpMechanicalMaterialHencky(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;
    // F33 = (p1 p2)^(nu / (nu - 1)) in plane stress, the stretch of zero
    // out-of-plane stress.
    bool updateDeformationGradient(arma::Mat<double>& F, const OvElement* e, const arma::Col<double>* coords,
                                   int ip, bool ps) const override;

    // d psi / d lam_a.
    virtual void potentialdLambda(const OvElement* e, const arma::Col<double>* coords, int ip, arma::Col<double>& out,
                                  const arma::Col<double>& lam) const;
    // d psi / d lam_a^2.
    virtual void potentialdLambdaSquare(const OvElement* e, const arma::Col<double>* coords, int ip,
                                        arma::Col<double>& out, const arma::Col<double>& lam) const;
    // d^2 psi / d lam_a^2 d lam_b^2 into the 3 x 3 h.
    virtual void potentiald2LambdaSquare(const OvElement* e, const arma::Col<double>* coords, int ip,
                                         arma::Mat<double>& h, const arma::Col<double>& lam) const;
    using OvpMechanicalMaterialHyperelastic::materialC;
    using OvpMechanicalMaterialHyperelastic::spatialC;
    // The spectral material tangent of stretches lam, directions V (columns)
    // and second Piola-Kirchhoff principal stresses s; D sized n x n.
    virtual void materialC(const arma::Col<double>& lam, const arma::Mat<double>& V, const arma::Col<double>& s,
                           const OvElement* e, unsigned int mask, arma::Mat<double>& D,
                           const arma::Col<double>* coords, int ip) const;
    // The same tangent pushed forward with F.
    virtual void spatialC(const arma::Col<double>& lam, const arma::Mat<double>& V, const arma::Col<double>& s,
                          const OvElement* e, unsigned int mask, arma::Mat<double>& D, const arma::Mat<double>& F,
                          const arma::Col<double>* coords, int ip) const;

private:
    bool invalidDeformation() const;
};
