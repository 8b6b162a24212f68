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
    // The section's form beyond 28.5 degrees: linear in the Lode sine (this
    // model), or quadratic with the same curvature at the switch (the cap
    // model, which also floors J2 in the value).
    enum class Corner { Linear, Quadratic };
    // D = sqrt(J2 K^2 + apex2), apex2 = ah^2 sin^2 a, and its derivatives in J2 (c2, c22),
    // J3 (c3, c33) and both (c23); order 0 the value only, 1 the first, 2 all.
    struct Deviatoric {
        double I1 = 0, J2 = 0, K = 0, apex2 = 0, D = 0, c2 = 0, c3 = 0, c22 = 0, c23 = 0, c33 = 0;
    };
    // The terms of the angle a that D takes: sin(a) and apex2 for cohesion c.
    struct Angle {
        double sa = 0, apex2 = 0;
    };
    static Angle angleTerms(double a, double c);
    static Deviatoric deviatoric(const arma::Col<double>& stress, unsigned int mask, const Angle& angle,
                                 Corner corner, int order);
    // c1 dI1 + c2 dJ2 + c3 dJ3 and its Hessian with c11 d2/dI1^2; under
    // plane stress zz is out of the flow.
    static void gradientOf(const arma::Col<double>& stress, unsigned int mask, bool ps, double c1,
                           const Deviatoric& d, arma::Col<double>& out);
    static void hessianOf(const arma::Col<double>& stress, unsigned int mask, bool ps, double c11,
                          const Deviatoric& d, arma::Mat<double>& out);

private:
    // This model's surface of angle a and cohesion c, its gradient and Hessian.
    static double surface(const arma::Col<double>& stress, unsigned int mask, double a, double c);
    static void surfaceGradient(const arma::Col<double>& stress, unsigned int mask, bool ps, double a, double c,
                                arma::Col<double>& out);
    static void surfaceHessian(const arma::Col<double>& stress, unsigned int mask, bool ps, double a, double c,
                               arma::Mat<double>& out);
};
