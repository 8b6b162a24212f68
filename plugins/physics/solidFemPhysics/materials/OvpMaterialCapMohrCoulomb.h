#pragma once
// "capMohrCoulomb": the smoothed Mohr-Coulomb cone closed on the compressive
// side: above the mean pressure "Pa" the cone's strength p sin(a) + c cos(a)
// falls quadratically to 0 over the cap length e = R (Pa sin(a) + c cos(a)).
// Its section is rounded beyond 28.5 degrees by a curve quadratic in the
// Lode sine with the pyramid's value, slope and curvature at the switch. The
// cap is a property, not a state. The framework's returns integrate it.

#include "materials/OvpMaterialModifiedMohrCoulomb.h"

class OvSimulationData;

class OvpMaterialCapMohrCoulomb : public OvpMaterialModifiedMohrCoulomb
{
public:
    enum { CapPressure = 13, CapEccentricity = 14 };

    OvpMaterialCapMohrCoulomb(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // The strengths of the cone and a positive cap length for phi and psi.
    bool checkLoadedData(const OvElement* e) const override;
    double yieldCriterion(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                          int gauss, unsigned int mask) const override;
    bool yieldStressGradient(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                             const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const override;
    bool flowVector(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                    const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const override;
    bool flowVectorStressGradient(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                                  const arma::Col<double>* coords, int gauss, unsigned int mask,
                                  bool ps) const override;
    // sqrt(K^2 J2 / d), d = (Fc (p sin(phi) + c cos(phi)))^2 - ah^2 sin^2(phi); 1 when d is 0.
    double yieldStrengthRatio(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                              int gauss, unsigned int mask) const override;
    bool yieldHessian(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                      const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const override;
    double plasticFPotential(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                             int gauss, unsigned int mask) const override;
    // The framework's returns, the point's constants read once for the call.
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times, unsigned int mask,
                                     bool ps) const override;

    // Inert: true, nothing done; no return calls them.
    virtual bool closestPointReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                             const arma::Col<double>* coords, unsigned int mask, bool ps) const;
    using OvpMaterialElastoplastic::lineSearch;
    using OvpMaterialElastoplastic::residualFunction;
    virtual double lineSearch(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                              const arma::Col<double>* coords, arma::Col<double> v, double x, unsigned int mask,
                              bool ps) const;
    virtual double residualFunction(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                    const arma::Col<double>* coords, arma::Col<double> v, double x, unsigned int mask,
                                    bool ps) const;

    // The constants a surface operation reads: those of the call in progress
    // at its point, else read now.
    struct PointConstants {
        double c, pa, R, phi, psi;
        // The sines and cosines of phi and psi and their sections' terms,
        // which every evaluation takes.
        double sinPhi, cosPhi, sinPsi, cosPsi;
        Angle phiTerms, psiTerms;
    };
    PointConstants constantsAt(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // Those of a call in progress with what it keeps of its evaluations.
    struct CallState;

private:
    // f (order 0) with its derivatives: c1 = df/dI1, c11 = d2f/dI1^2.
    struct Cap {
        Deviatoric d;
        double f, c1, c11, strength;
    };
    // With phi (the surface) or psi (the potential); valid until the next
    // evaluation on this thread.
    const Cap& cap(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords, int gauss,
                   unsigned int mask, bool potential, int order) const;
    static Cap evaluateCap(const arma::Col<double>& stress, unsigned int mask, const PointConstants& k,
                           bool potential, int order);
};
