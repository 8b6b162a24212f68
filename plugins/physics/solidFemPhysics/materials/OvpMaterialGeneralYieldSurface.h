#pragma once
// "generalYieldSurface": a perfectly plastic cone whose deviatoric section
// four shape factors set (alpha the radius, beta and gamma its Lode-angle
// dependence, A the hyperbolic rounding at the apex):
// f = M I1 / 3 - k + sqrt(J2 R(theta)^2 + A^2 M^2). The framework's
// returns integrate it; the cap general yield surface shares its shear surface.
// "newYSR" holds f itself, 0 at yield.

#include "materials/OvpMaterialElastoplastic.h"

class OvSimulationData;

class OvpMaterialGeneralYieldSurface : public OvpMaterialElastoplastic
{
public:
    enum Property {
        Cohesion = 10,
        FrictionAngle = 11,
        DilationAngle = 12,
        FirstShapeFactor = 13,
        SecondShapeFactor = 14,
        ThirdShapeFactor = 15,
        FourthShapeFactor = 16
    };

    OvpMaterialGeneralYieldSurface(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // The frictional strengths, finite shape factors and |beta| <= 1 (the
    // section takes acos(beta sin 3 theta)).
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
    // f, as yieldCriterion.
    double yieldStrengthRatio(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                              int gauss, unsigned int mask) const override;

    virtual double cohesion(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double frictionAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double dilationAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double firstShapeFactor(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double secondShapeFactor(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double thirdShapeFactor(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double fourthShapeFactor(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // d2f/dsigma2.
    virtual bool yieldHessian(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                              const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const;
    // g: f with psi in place of phi.
    virtual double plasticFPotential(const OvElement* e, const arma::Col<double>& stress,
                                     const arma::Col<double>* coords, int gauss, unsigned int mask) const;

    // The surface with angle a and cohesion c, its gradient and Hessian
    // (plane stress: zz out of the flow); shared with the cap models.
    struct ShapeFactors {
        double alpha, beta, gamma, A;
    };
    static double surface(const arma::Col<double>& stress, unsigned int mask, double a, double c,
                          const ShapeFactors& shape);
    static void surfaceGradient(const arma::Col<double>& stress, unsigned int mask, bool ps, double a, double c,
                                const ShapeFactors& shape, arma::Col<double>& out);
    static void surfaceHessian(const arma::Col<double>& stress, unsigned int mask, bool ps, double a, double c,
                               const ShapeFactors& shape, arma::Mat<double>& out);
    // The four shape factors' properties appended to d's from id first on.
    static void appendShapeProperties(QMap<QString, QVariant>& d, int first);

private:
    ShapeFactors shapeFactors(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
};
