#pragma once
// Isotropic linear elasticity, "elastic": E and nu, or a full stress-strain
// matrix De; an optional K0 rule sets the horizontal stresses from the
// vertical one. The base of most continuum materials.

#include "materials/OvpMechanicalMaterial.h"

class OvSimulationData;

class OvpMechanicalMaterialElastic : public OvpMechanicalMaterial
{
public:
    enum Property { YoungModulus = 0, PoissonRatio = 1, StressStrainMatrix = 2, K0 = 3 };

    OvpMechanicalMaterialElastic(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;
    void tangentModulus(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                        const arma::Col<double>* coords, unsigned int mask, unsigned int ps) const override;
    bool isIsotropic() const override { return true; }

    virtual double elasticModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double poissonRatio(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual void stiffness(const OvElement* e, unsigned int mask, arma::Mat<double>& D,
                           const arma::Col<double>* coords, unsigned int ps, int ip) const;
    virtual void flexibility(const OvElement* e, unsigned int mask, arma::Mat<double>& Ce,
                             const arma::Col<double>* coords, unsigned int ps, int ip) const;
    // The spatial modulus (1/J) F F M F^T F^T of a Voigt material modulus M
    // (dim 2: xx, yy, zz, xy; dim 3: all six); c is sized by the caller.
    virtual void spatialc(const arma::Mat<double>& M, const arma::Mat<double>& F, arma::Mat<double>& c,
                          int dim) const;

    double bulkModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double shearModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double lameModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;

protected:
    // False when nu makes 1 - 2 nu <= 0 outside plane stress, where the
    // stiffness divides by it.
    bool compressible(const OvElement* e, const arma::Col<double>* coords, int ip, unsigned int mask, bool ps) const;
    // Property i at the point, fallback when the model does not give it.
    double scalarProperty(int i, const OvElement* e, const arma::Col<double>* coords, int ip,
                          double fallback = 0.0) const;

private:
    // E and nu at the point; false when De stands in for them.
    bool isotropicConstants(const OvElement* e, const arma::Col<double>* coords, int ip, double& E, double& nu) const;
    // De at the point into D, keeping D's size.
    void fillFromDe(const OvElement* e, arma::Mat<double>& D, const arma::Col<double>* coords, int ip) const;
    // Logs the refusal of E (what may hold %2, the value); false.
    bool youngModulusError(const char* what, double E) const;
};
