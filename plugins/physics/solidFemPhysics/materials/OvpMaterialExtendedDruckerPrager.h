#pragma once
// "extendedDruckerPrager": a perfectly plastic cone whose deviatoric section
// the shape factor K bends through J3 (K the ratio of the strengths in
// triaxial tension and compression; K = 1 the circular cone):
// f = t + tan(phi) I1 / 3 - c, t = (q / 2) (1 + 1/K - (1 - 1/K) (27 J3 / 2) / q^3).
// The framework's returns integrate it.

#include "materials/OvpMaterialElastoplastic.h"

class OvSimulationData;

class OvpMaterialExtendedDruckerPrager : public OvpMaterialElastoplastic
{
public:
    enum Property { Cohesion = 10, FrictionAngle = 11, DilationAngle = 12, ShapeFactor = 13 };

    OvpMaterialExtendedDruckerPrager(int typeIndex, const QString& typeName, const OvLogCategory& logger);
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
    // d2t/dsigma2, that of f and g alike.
    bool flowVectorStressGradient(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                                  const arma::Col<double>* coords, int gauss, unsigned int mask,
                                  bool ps) const override;
    // t / (c - tan(phi) I1 / 3); 1 when the denominator is exactly 0.
    double yieldStrengthRatio(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                              int gauss, unsigned int mask) const override;

    virtual double cohesion(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double frictionAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double dilationAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double shapeFactor(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // g = t + tan(psi) I1 / 3 - c.
    virtual double plasticFPotential(const OvElement* e, const arma::Col<double>& stress,
                                     const arma::Col<double>* coords, int gauss, unsigned int mask) const;
};
