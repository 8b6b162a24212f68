#pragma once
// "vonMises": J2 plasticity with linear isotropic hardening (yield stress
// Sy0 + K alpha, alpha the accumulated multiplier) and associated flow. It
// integrates the stress itself, by a substepped closest-point return on
// stress and alpha with a tangent chained over the substeps; of the
// framework's options "substepping", "FTol", "STol" and "HTol" apply.

#include "materials/OvpMaterialElastoplastic.h"

class OvSimulationData;

class OvpMaterialVonMises : public OvpMaterialElastoplastic
{
public:
    enum Property { InitialYieldStress = 10, PlasticModulus = 11 };

    OvpMaterialVonMises(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;
    bool isIsotropic() const override { return true; }

    // The framework's surface slots are inert: the model's own operations
    // below carry the hardening value.
    double yieldCriterion(const OvElement*, const arma::Col<double>&, const arma::Col<double>*, int,
                          unsigned int) const override
    {
        return 0.0;
    }
    bool yieldStressGradient(const OvElement*, arma::Col<double>&, const arma::Col<double>&,
                             const arma::Col<double>*, int, unsigned int, bool) const override
    {
        return true;
    }
    bool flowVector(const OvElement*, arma::Col<double>&, const arma::Col<double>&, const arma::Col<double>*, int,
                    unsigned int, bool) const override
    {
        return true;
    }
    bool flowVectorStressGradient(const OvElement*, arma::Mat<double>&, const arma::Col<double>&,
                                  const arma::Col<double>*, int, unsigned int, bool) const override
    {
        return true;
    }
    double yieldStrengthRatio(const OvElement*, const arma::Col<double>&, const arma::Col<double>*, int,
                              unsigned int) const override
    {
        return 0.0;
    }
    using OvpMaterialElastoplastic::hardeningLaw;
    using OvpMaterialElastoplastic::yieldStrengthRatio;

    virtual double initialYieldStress(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // 0 (perfect plasticity) when absent.
    virtual double plasticModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;

    // f = q - (Sy0 + K alpha), q = sqrt(3 max(J2, 1e-6)).
    virtual double vonMisesCriterion(const OvElement* e, arma::Col<double> stress, double alpha,
                                     const arma::Col<double>* coords, int ip, unsigned int mask) const;
    // df/dsigma, also the flow vector; zz 0 under plane stress.
    virtual bool vonMisesStressGradient(const OvElement* e, arma::Col<double>& out, arma::Col<double> stress,
                                        double alpha, const arma::Col<double>* coords, int ip, unsigned int mask,
                                        bool ps) const;
    // df/dalpha = -K into out(0).
    virtual bool vonMisesHardeningGradient(const OvElement* e, arma::Col<double>& out, arma::Col<double> stress,
                                           double alpha, const arma::Col<double>* coords, int ip, unsigned int mask,
                                           bool ps) const;
    virtual bool vonMisesflowVectorStressGradient(const OvElement* e, arma::Mat<double>& out, arma::Col<double> stress,
                                                  double alpha, const arma::Col<double>* coords, int ip,
                                                  unsigned int mask, bool ps) const;
    // dm/dalpha = 0.
    virtual bool vonMisesflowVectorHardeningGradient(const OvElement* e, arma::Col<double>& out,
                                                     arma::Col<double> stress, double alpha,
                                                     const arma::Col<double>* coords, int ip, unsigned int mask,
                                                     bool ps) const;
    // h = 1: alpha is the accumulated multiplier.
    virtual double hardeningLaw(const OvElement* e, arma::Col<double> stress, double alpha,
                                const arma::Col<double>* coords, int ip, unsigned int mask, bool ps) const;
    // dh/dsigma = 0.
    virtual bool hardeningLawStressGradient(const OvElement* e, arma::Col<double>& out, arma::Col<double> stress,
                                            double alpha, const arma::Col<double>* coords, int ip, unsigned int mask,
                                            bool ps) const;
    // dh/dalpha = 0 into out(0).
    virtual bool hardeningLawHardeningGradient(const OvElement* e, arma::Col<double>& out, arma::Col<double> stress,
                                               double alpha, const arma::Col<double>* coords, int ip, unsigned int mask,
                                               bool ps) const;
    // q / (Sy0 + K alpha); 1 when that yield stress is exactly 0.
    virtual double yieldStrengthRatio(const OvElement* e, arma::Col<double> stress, double alpha,
                                      const arma::Col<double>* coords, int ip, unsigned int mask) const;
};
