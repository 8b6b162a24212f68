#pragma once
// "modifiedMohrCoulomb": the Mohr-Coulomb pyramid made smooth for the
// returns: a hyperbola at the apex, f = sqrt(J2 K^2 + ah^2 sin^2(phi))
// + I1 sin(phi) / 3 - c cos(phi) with ah = 0.05 c / tan(phi), and beyond a
// Lode angle of 28.5 degrees a section K = A - B sin(3 theta) that meets the
// pyramid with the same value and slope. The potential is the same function
// of the dilation angle. The framework's returns integrate it.

#include "materials/OvpMaterialElastoplastic.h"

class OvSimulationData;

class OvpMaterialModifiedMohrCoulomb : public OvpMaterialElastoplastic
{
public:
    enum Property { Cohesion = 10, FrictionAngle = 11, DilationAngle = 12 };

    OvpMaterialModifiedMohrCoulomb(int typeIndex, const QString& typeName, const OvLogCategory& logger);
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
    // sqrt(K^2 J2 / d), d = (c cos(phi) - I1 sin(phi) / 3)^2 - ah^2 sin^2(phi); 1 when d is 0.
    double yieldStrengthRatio(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                              int gauss, unsigned int mask) const override;

    virtual double cohesion(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double frictionAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double dilationAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual bool yieldHessian(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                              const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const;
    virtual double plasticFPotential(const OvElement* e, const arma::Col<double>& stress,
                                     const arma::Col<double>* coords, int gauss, unsigned int mask) const;

protected:
    // The surface of angle a and cohesion c, its gradient and Hessian; under
    // plane stress zz is out of the flow.
    static double surface(const arma::Col<double>& stress, unsigned int mask, double a, double c);
    static void surfaceGradient(const arma::Col<double>& stress, unsigned int mask, bool ps, double a, double c,
                                arma::Col<double>& out);
    static void surfaceHessian(const arma::Col<double>& stress, unsigned int mask, bool ps, double a, double c,
                               arma::Mat<double>& out);
};
