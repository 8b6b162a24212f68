#pragma once
// "modifiedCamClay": the critical-state ellipse
// f = 12 J2 / (M^2 pc^2) + (2 I1 / (3 pc) - 1)^2 / beta^2 - 1 with
// associated flow, pc ("Hd", negative) hardening with the plastic volumetric
// strain through the void ratio, and an elastic bulk modulus
// (1 + e) <-p> / kappa of the last accepted mean stress. Its own
// closest-point return in stress and pc, with the consistent tangent of the
// converged augmented system.

#include "materials/OvpMaterialElastoplastic.h"

class OvSimulationData;

class OvpMaterialModifiedCamClay : public OvpMaterialElastoplastic
{
public:
    enum Property {
        CriticalSlope = 10,
        CompressionSlope = 11,
        ReloadingSlope = 12,
        InitialVoid = 13,
        WetSideBeta = 14
    };
    enum { VoidRatio = 5 };

    OvpMaterialModifiedCamClay(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // The elastic checks, positive M, k, e0 and beta and l > k.
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;
    bool isIsotropic() const override { return true; }
    // The stored pc (the last accepted "Hd") must be negative: the surface
    // has no size otherwise.
    bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                              unsigned int mask) const override;

    // The surface operations take pc from "Hd".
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

    virtual double CriticalFrictionSlope(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double IsotropicLineSlope(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double ReloadingLineSlope(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double InitialVoidRatio(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // df/dpc.
    virtual double yielddP(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                           int gauss, unsigned int mask) const;
    // dm/dpc.
    virtual bool plasticdsdp(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                             const arma::Col<double>* coords, int gauss, unsigned int mask) const;
    // H = -(1 + e) pc tr(m) / (l - k): the rate of pc per unit multiplier.
    virtual double CamClayHardeningLaw(const OvElement* e, const arma::Col<double>& stress,
                                       const arma::Col<double>* coords, int gauss, unsigned int mask) const;
    // dH/dsigma.
    virtual bool CamClayHardeningGradient(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                                          const arma::Col<double>* coords, int gauss, unsigned int mask) const;

    // Property 14 where given and the mean stress is compressive enough
    // (-I1 / 3 > -M q), 1 otherwise.
    double BetaParameter(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                         int gauss, unsigned int mask) const;
    // dH/dpc.
    double CamClayHardeningGradientP(const OvElement* e, const arma::Col<double>& stress,
                                     const arma::Col<double>* coords, int gauss, unsigned int mask) const;
    // The pressure-dependent elastic matrix of the last accepted stress;
    // D arrives sized to the mask. Plane stress: its form with zz out.
    void ElasticModulus(const OvElement* e, const OvpMechanicPoint* mp, arma::Mat<double>& D,
                        const arma::Col<double>* coords, unsigned int mask, bool ps = false) const;
    static arma::Col<double> I2(unsigned int mask);
    static arma::Mat<double> I4symm(unsigned int mask);
    // e = (1 + e0) exp(eps_v) - 1 of the last accepted strain, written to "void".
    double voidratio(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                     unsigned int mask) const;

private:
    struct Ellipse;
    // Under plane stress zz is out of the flow.
    Ellipse ellipse(const OvElement* e, const arma::Col<double>& stress, double pc, double voidRatio,
                    const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const;
    double storedPc(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    double storedVoid(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
};
