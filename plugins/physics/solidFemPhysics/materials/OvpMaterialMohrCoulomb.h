#pragma once
// "mohrCoulomb": the perfectly plastic Mohr-Coulomb pyramid in I1, J2 and
// the Lode angle, f = sqrt(J2) K(theta) + I1 sin(phi) / 3 - c cos(phi), with
// the potential of the same form in the dilation angle. Sharp edges: only a
// J2 floor and a limit on the Lode angle keep the derivatives finite. The
// framework's returns integrate it.

#include "materials/OvpMaterialElastoplastic.h"

class OvSimulationData;

class OvpMaterialMohrCoulomb : public OvpMaterialElastoplastic
{
public:
    enum Property { Cohesion = 10, FrictionAngle = 11, DilationAngle = 12 };

    OvpMaterialMohrCoulomb(int typeIndex, const QString& typeName, const OvLogCategory& logger);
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
    bool flowVectorStressGradient(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                                  const arma::Col<double>* coords, int gauss, unsigned int mask,
                                  bool ps) const override;
    // sqrt(J2) K / (c cos(phi) - I1 sin(phi) / 3); 1 when the denominator is exactly 0.
    double yieldStrengthRatio(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                              int gauss, unsigned int mask) const override;

    virtual double cohesion(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double frictionAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double dilationAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // d2f/dsigma2 (flowVectorStressGradient is d2g/dsigma2).
    virtual bool yieldHessian(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                              const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const;
    // g: f with the dilation angle in place of the friction angle.
    virtual double plasticFPotential(const OvElement* e, const arma::Col<double>& stress,
                                     const arma::Col<double>* coords, int gauss, unsigned int mask) const;
};
