#pragma once
// Saint Venant-Kirchhoff elasticity, "hyperelastic", for the large-displacement
// solid: the isotropic modulus of E and nu times the Green-Lagrange strain
// (second Piola-Kirchhoff stress), or its push-forward times the
// Euler-Almansi strain (Cauchy stress) in the updated form.

#include "materials/OvpMechanicalMaterial.h"

class OvSimulationData;

class OvpMechanicalMaterialHyperelastic : public OvpMechanicalMaterial
{
public:
    enum Property { YoungModulus = 0, PoissonRatio = 1 };

    OvpMechanicalMaterialHyperelastic(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;
    bool isIsotropic() const override { return true; }
    // Sets F33 in plane stress so that S33 is zero; false when the thickness
    // would not be positive.
    bool updateDeformationGradient(arma::Mat<double>& F, const OvElement* e, const arma::Col<double>* coords,
                                   int ip, bool ps) const override;

    virtual double elasticModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double poissonRatio(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // The material modulus into D, sized n x n by the caller.
    virtual void materialC(const OvElement* e, unsigned int mask, arma::Mat<double>& D,
                           const arma::Col<double>* coords, unsigned int ps, int ip) const;
    // The push-forward (1/J) F F M F^T F^T of materialC; other counts than 4
    // and 6 keep the material modulus.
    virtual void spatialC(const OvElement* e, unsigned int mask, arma::Mat<double>& D, const arma::Mat<double>& F,
                          const arma::Col<double>* coords, unsigned int ps, int ip) const;

protected:
    // D (n = 4 or 6) replaced by (1/J) F F D F^T F^T; other sizes unchanged.
    static void pushForward(arma::Mat<double>& D, const arma::Mat<double>& F);
    // False when nu makes 1 - 2 nu <= 0 outside plane stress.
    bool compressible(const OvElement* e, const arma::Col<double>* coords, int ip, unsigned int mask, bool ps) const;

private:
    double scalarProperty(int i, const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
