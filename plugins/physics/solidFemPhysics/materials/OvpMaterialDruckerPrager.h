#pragma once
// "druckerPrager": the perfectly plastic Drucker-Prager cone
// f = q + tan(phi) I1 / 3 - c with the potential of the same shape in the
// dilation angle. The framework's returns integrate it; "returnAlgorithm" 5
// selects the closed-form radial return to the cone or its apex.

#include "materials/OvpMaterialElastoplastic.h"

class OvSimulationData;

class OvpMaterialDruckerPrager : public OvpMaterialElastoplastic
{
public:
    enum Property { Cohesion = 10, FrictionAngle = 11, DilationAngle = 12 };
    // The state code of a stress returned to the apex.
    static constexpr double ApexState = 7.0;

    OvpMaterialDruckerPrager(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool isIsotropic() const override { return true; }
    bool alternativeReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                    const arma::Col<double>* coords, unsigned int mask, bool ps) const override;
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
    // q / (c - tan(phi) I1 / 3); 1 when the denominator is exactly 0.
    double yieldStrengthRatio(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                              int gauss, unsigned int mask) const override;

    // The closed-form return of a trial stress to the cone q + tan(phi) I1 / 3 = c
    // with the flow of tan(psi): the stress and the multiplier; false when
    // it lands beyond the apex, where sigma is the apex (c / tan(phi) all round).
    static bool coneReturn(const arma::Col<double>& trial, unsigned int mask, double K, double G, double tanPhi,
                           double tanPsi, double c, arma::Col<double>& sigma, double& dl);

    virtual double cohesion(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double frictionAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double dilationAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // g = q + tan(psi) I1 / 3.
    virtual double plasticFPotential(const OvElement* e, const arma::Col<double>& stress,
                                     const arma::Col<double>* coords, int gauss, unsigned int mask) const;
};
