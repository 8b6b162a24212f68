#pragma once
// Base of the stress-return materials: the options that choose and tune the
// return ("returnAlgorithm", "substepping", "lineSearch", "FTol", "STol",
// "HTol"), the yield-surface interface a model implements, the dispatch to
// the chosen return, the implicit closest-point return (substeps, chained
// tangent) and the semi-implicit cutting-plane return with its line
// searches. Plastic strain "Ep", hardening "Hd" and multiplier "Dlam" live
// in Gauss attributes 0-4.

#include "materials/OvpMechanicalMaterialElastic.h"

#include <initializer_list>

class OvGaussAccessor;

class OvpMaterialElastoplastic : public OvpMechanicalMaterialElastic
{
public:
    enum Property {
        ReturnAlgorithm = 4,
        Substepping = 5,
        LineSearch = 6,
        YieldTolerance = 7,
        StressTolerance = 8,
        HardeningTolerance = 9
    };
    enum GaussAttribute { PlasticStrain = 0, OldPlasticStrain = 1, Hardening = 2, OldHardening = 3, Multiplier = 4 };
    // What a substep was, for the size of the next one.
    enum class SubstepOutcome { Elastic, Plastic, Failed };

    OvpMaterialElastoplastic(int typeIndex, const QString& typeName, const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;

    virtual double lineSearchStrategy(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // The returns a model may offer; those the base lacks log and fail.
    virtual bool explicitReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                         const arma::Col<double>* coords, unsigned int mask, bool ps) const;
    virtual bool semiImplicitReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                             const arma::Col<double>* coords, unsigned int mask, bool ps) const;
    virtual bool implicitReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                         const arma::Col<double>* coords, unsigned int mask, bool ps) const;
    virtual bool newtonKrylovReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                             const arma::Col<double>* coords, unsigned int mask, bool ps) const;
    virtual bool cFunctionsReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                           const arma::Col<double>* coords, unsigned int mask, bool ps) const;
    virtual bool alternativeReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                            const arma::Col<double>* coords, unsigned int mask, bool ps) const;

    // The yield surface: F < 0 inside; out-arguments arrive zeroed (n, n x n).
    virtual double yieldCriterion(const OvElement* e, const arma::Col<double>& stress,
                                  const arma::Col<double>* coords, int gauss, unsigned int mask) const = 0;
    virtual bool yieldStressGradient(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                                     const arma::Col<double>* coords, int gauss, unsigned int mask,
                                     bool ps) const = 0;
    virtual bool flowVector(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                            const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const = 0;
    virtual bool flowVectorStressGradient(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                                          const arma::Col<double>* coords, int gauss, unsigned int mask,
                                          bool ps) const = 0;
    virtual double hardeningLaw(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                int gauss, unsigned int mask) const;
    virtual double hardeningStressGradient(const OvElement* e, const OvpMechanicPoint* mp,
                                           const arma::Col<double>* coords, int gauss, unsigned int mask) const;
    virtual double hardeningHessian(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                    int gauss, unsigned int mask) const;
    virtual double yieldStrengthRatio(const OvElement* e, const arma::Col<double>& stress,
                                      const arma::Col<double>* coords, int gauss, unsigned int mask) const = 0;

    // Step length along (stressStep, multiplierStep) from (stress,
    // multiplier); trial is the substep's elastic trial stress, from which
    // the merit measures the return's residual.
    virtual double lineSearch(const OvElement* e, arma::Mat<double>& compliance, arma::Col<double>& stress,
                              arma::Col<double>& stressStep, const arma::Col<double>& trial,
                              const OvpMechanicPoint* mp, const arma::Col<double>* coords, double multiplier,
                              double multiplierStep, unsigned int mask, bool ps) const;
    virtual double goldenSectionMethod(const OvElement* e, arma::Mat<double>& compliance, arma::Col<double>& stress,
                                       arma::Col<double>& stressStep, const arma::Col<double>& trial,
                                       const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                       double multiplier, double multiplierStep, unsigned int mask, bool ps) const;
    virtual double quadraticInterpolation(const OvElement* e, arma::Mat<double>& compliance,
                                          arma::Col<double>& stress, arma::Col<double>& stressStep,
                                          const arma::Col<double>& trial, const OvpMechanicPoint* mp,
                                          const arma::Col<double>* coords, double multiplier,
                                          double multiplierStep, unsigned int mask, bool ps) const;
    virtual double cubicInterpolation(const OvElement* e, arma::Mat<double>& compliance, arma::Col<double>& stress,
                                      arma::Col<double>& stressStep, const arma::Col<double>& trial,
                                      const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                      double multiplier, double multiplierStep, unsigned int mask, bool ps) const;
    // psi = (F^2 + r^T r) / 2 with r = Ce (stress - trial) + multiplier b.
    virtual double residualFunction(const OvElement* e, arma::Mat<double>& compliance, arma::Col<double>& stress,
                                    const arma::Col<double>& trial, const OvpMechanicPoint* mp,
                                    const arma::Col<double>* coords, double multiplier, unsigned int mask,
                                    bool ps) const;

    virtual double returnAlgorithm(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual bool substepping(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double yieldTolerance(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double stressTolerance(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double hardeningTolerance(const OvElement* e, const arma::Col<double>* coords, int gauss) const;

    // The size of the next substep after one of size W that ended at the
    // fraction Z (a failed one: the fraction reached before it), a plastic
    // one in k Newton passes. 0: the increment is complete; negative: it fails.
    static double nextSubstepSize(double W, double Z, int k, SubstepOutcome outcome);

protected:
    // Logs that code is not offered by this material and fails.
    bool returnNotAvailable(int code) const;
    // Logs the invalid value v of a property and fails.
    bool invalidProperty(int property, double v) const;
    // A finite cohesion not below 0 and angles in [0, pi/2), read at the
    // element's first point; false with the message of the first that is not.
    bool checkFrictionalStrength(const OvElement* e, int cohesion, std::initializer_list<int> angles) const;
    // Each of ids that the model gives, read at the element's first point,
    // finite, above 0 where it is among positive and within [-1, 1] where
    // among unit; false with the message of the first that is not.
    bool checkProperties(const OvElement* e, std::initializer_list<int> ids, std::initializer_list<int> positive,
                         std::initializer_list<int> unit = {}) const;
    // This base's description with the frictional strengths appended: 10
    // "Coh" (kPa), 11 "Phi" and 12 "Psi" (rad), each always required.
    QMap<QString, QVariant> frictionalDescription() const;
    // Those three properties appended to d's from id first on.
    static void appendFrictionalProperties(QMap<QString, QVariant>& d, int first);
    // A return's Newton passes, substeps and line searches, counted on from
    // the point's "iteration", "substep" and "linesearch" when all three are
    // bound, and written back rounded.
    struct ReturnCounters {
        ReturnCounters(const OvpMechanicPoint* mp, const OvElement* e, int ip, const arma::Col<double>* coords);
        void write(const OvElement* e, int ip) const;
        OvGaussAccessor* ac[3];
        bool counted;
        double iterations = 0.0, substeps = 0.0, searches = 0.0;
    };

private:
    // One plastic substep from the trial stress; on success sigma, ep and
    // dlam hold the returned state, D the chained tangent, passes the count.
    bool plasticSubstep(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                        const arma::Col<double>* coords, unsigned int mask, bool ps, const arma::Mat<double>& Ce,
                        const arma::Col<double>& trial, const arma::Col<double>& epStart, double W, double FTol,
                        double STol, arma::Col<double>& sigma, arma::Col<double>& ep, double& dlam, int& passes,
                        double& iterations, double& searches) const;
    // psi at stress + t stressStep, multiplier + t multiplierStep.
    double merit(const OvElement* e, arma::Mat<double>& compliance, const arma::Col<double>& stress,
                 const arma::Col<double>& stressStep, const arma::Col<double>& trial, const OvpMechanicPoint* mp,
                 const arma::Col<double>* coords, double multiplier, double multiplierStep, unsigned int mask,
                 bool ps, double t) const;
};
