#pragma once
// "ladeKim": a perfectly plastic cone f = q + tan(phi) I1 / 3 - c with the
// potential q + tan(psi) I1 / 3. The framework's returns integrate it;
// closestPointReturnAlgorithm, which no "returnAlgorithm" code selects,
// returns in closed form (to the cone or its apex) or, under plane stress,
// by Newton iterations, and computes no tangent.

#include "materials/OvpMaterialElastoplastic.h"

class OvSimulationData;

class OvpMaterialLadeKim : public OvpMaterialElastoplastic
{
public:
    enum Property { Cohesion = 10, FrictionAngle = 11, DilationAngle = 12 };

    OvpMaterialLadeKim(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool isIsotropic() const override { return true; }
    double yieldCriterion(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                          int gauss, unsigned int mask) const override;
    bool yieldStressGradient(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                             const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const override;
    bool flowVector(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                    const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const override;
    // d2q/dsigma2, that of f and g alike.
    bool flowVectorStressGradient(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                                  const arma::Col<double>* coords, int gauss, unsigned int mask,
                                  bool ps) const override;
    // sqrt(3 max(J2, 1e-8)) / (c - tan(phi) I1 / 3); 1 when the denominator is 0.
    double yieldStrengthRatio(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                              int gauss, unsigned int mask) const override;

    // Fails when the plane-stress iterations do not converge.
    virtual bool closestPointReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                             const arma::Col<double>* coords, unsigned int mask, bool ps) const;
    virtual double cohesion(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double frictionAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double dilationAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual bool yieldHessian(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                              const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const;
    virtual double plasticFPotential(const OvElement* e, const arma::Col<double>& stress,
                                     const arma::Col<double>* coords, int gauss, unsigned int mask) const;
};
