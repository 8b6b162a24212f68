#pragma once
// Base of the elastoplastic models with several yield surfaces (cap and
// plastic-damage models): the options, description, dispatch and line
// searches of the single-surface base, whose two returns handle one surface
// only and are refused here. A model supplies its own constitutive model or
// return operations; the cap models address their surfaces by index through
// the dispatchers below and share one closest-point return over them.

#include "materials/OvpMaterialElastoplastic.h"

class OvpMaterialElastoplasticMultiSurface : public OvpMaterialElastoplastic
{
public:
    // Gauss attribute of the per-surface multipliers of the cap models.
    enum MultiSurfaceAttribute { SurfaceMultipliers = 5 };

    OvpMaterialElastoplasticMultiSurface(int typeIndex, const QString& typeName, const OvLogCategory& logger);

    bool semiImplicitReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, unsigned int mask, bool ps) const override;
    bool implicitReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                 const arma::Col<double>* coords, unsigned int mask, bool ps) const override;
    // Spelt as the models of this family call it; not hardeningHessian.
    virtual double hardemningHessian(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                     int gauss, unsigned int mask) const;

    // The surfaces by index (0 .. surfaceCount() - 1). The yield values
    // fill an output of surfaceCount() entries; the indexed operations
    // leave their output untouched for an index out of range.
    virtual int surfaceCount() const { return 0; }
    virtual bool yieldSurfaces(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                               double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask) const;
    virtual bool flowVectors(const OvElement* e, arma::Col<double>& out, int i, const arma::Col<double>& stress,
                             double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask,
                             bool ps) const;
    virtual bool hardeningLaws(const OvElement* e, arma::Col<double>& out, int i, const arma::Col<double>& stress,
                               double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask) const;
    virtual bool gradientVectors_Stress(const OvElement* e, arma::Col<double>& out, int i,
                                        const arma::Col<double>& stress, double kappa, const arma::Col<double>* coords,
                                        int gauss, unsigned int mask, bool ps) const;
    virtual bool gradientVectors_Hardening(const OvElement* e, arma::Col<double>& out, int i,
                                           const arma::Col<double>& stress, double kappa,
                                           const arma::Col<double>* coords, int gauss, unsigned int mask) const;
    virtual bool flowVectorDerivatives_Stress(const OvElement* e, arma::Mat<double>& out, int i,
                                              const arma::Col<double>& stress, double kappa,
                                              const arma::Col<double>* coords, int gauss, unsigned int mask,
                                              bool ps) const;
    virtual bool flowVectorDerivatives_Hardening(const OvElement* e, arma::Col<double>& out, int i,
                                                 const arma::Col<double>& stress, double kappa,
                                                 const arma::Col<double>* coords, int gauss, unsigned int mask,
                                                 bool ps) const;
    virtual bool hardeningLawDerivatives_Stress(const OvElement* e, arma::Col<double>& out, int i,
                                                const arma::Col<double>& stress, double kappa,
                                                const arma::Col<double>* coords, int gauss, unsigned int mask,
                                                bool ps) const;
    virtual bool hardeningLawDerivatives_Hardening(const OvElement* e, arma::Mat<double>& out, int i,
                                                   const arma::Col<double>& stress, double kappa,
                                                   const arma::Col<double>* coords, int gauss, unsigned int mask) const;

    // Surface i's terms at (stress, kappa) for a closest-point pass, into
    // outputs zeroed by the caller: the flow vector m, the gradient nv,
    // df/dkappa fk, the hardening h and the derivatives dms, dmk, dhs and
    // dhk, these last four only with derivatives (a surface whose multiplier
    // is 0 adds none of them). By default from the indexed operations above,
    // one by one.
    virtual void surfaceTerms(const OvElement* e, int i, const arma::Col<double>& stress, double kappa,
                              const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps,
                              bool derivatives, arma::Col<double>& m, arma::Col<double>& nv, double& fk, double& h,
                              arma::Mat<double>& dms, arma::Col<double>& dmk, arma::Col<double>& dhs,
                              double& dhk) const;

    // Active-set bookkeeping: a surface counts when its value is >= -tol.
    virtual int numberActiveSurface(const arma::Col<double>& f, double tol) const;
    // Writes the counted surfaces, ascending, into out (sized to their number).
    void indexActiveSurfaces(arma::Col<double>& out, const arma::Col<double>& f, int n, double tol) const;
    // Removes from act the surfaces whose entry of drop is 1.
    void deactivateSurfaces(arma::Col<double>& act, const arma::Col<double>& drop, int n) const;
    // multipliers[index[j]] += increments[j], bounds-checked.
    void updateDLamb(arma::Col<double>& multipliers, const arma::Col<double>& index,
                     const arma::Col<double>& increments) const;

    // The line search of the multi-surface returns along (dsigma, dkappa,
    // ddl) on psi = (|Rs|^2 + Rk^2 + sum F_i^2) / 2 over the active list;
    // psiStart is psi at the iterate (step 0) where the pass has it at
    // hand, else NaN: evaluated here.
    using OvpMaterialElastoplastic::cubicInterpolation;
    using OvpMaterialElastoplastic::goldenSectionMethod;
    using OvpMaterialElastoplastic::lineSearch;
    using OvpMaterialElastoplastic::quadraticInterpolation;
    using OvpMaterialElastoplastic::residualFunction;
    virtual double lineSearch(
        const OvElement* e, const arma::Mat<double>& C, const arma::Col<double>& act,
        const arma::Col<double>& sigmaTrial, const arma::Col<double>& sigma, const arma::Col<double>& dsigma,
        double kappaN, double kappa, double dkappa, const arma::Col<double>& DLamb, const arma::Col<double>& ddl,
        double psiStart,
        const OvpMechanicPoint* mp, const arma::Col<double>* coords, unsigned int mask, bool ps) const;
    virtual double goldenSectionMethod(
        const OvElement* e, const arma::Mat<double>& C, const arma::Col<double>& act,
        const arma::Col<double>& sigmaTrial, const arma::Col<double>& sigma, const arma::Col<double>& dsigma,
        double kappaN, double kappa, double dkappa, const arma::Col<double>& DLamb, const arma::Col<double>& ddl,
        double psiStart,
        const OvpMechanicPoint* mp, const arma::Col<double>* coords, unsigned int mask, bool ps) const;
    virtual double quadraticInterpolation(
        const OvElement* e, const arma::Mat<double>& C, const arma::Col<double>& act,
        const arma::Col<double>& sigmaTrial, const arma::Col<double>& sigma, const arma::Col<double>& dsigma,
        double kappaN, double kappa, double dkappa, const arma::Col<double>& DLamb, const arma::Col<double>& ddl,
        double psiStart,
        const OvpMechanicPoint* mp, const arma::Col<double>* coords, unsigned int mask, bool ps) const;
    virtual double cubicInterpolation(
        const OvElement* e, const arma::Mat<double>& C, const arma::Col<double>& act,
        const arma::Col<double>& sigmaTrial, const arma::Col<double>& sigma, const arma::Col<double>& dsigma,
        double kappaN, double kappa, double dkappa, const arma::Col<double>& DLamb, const arma::Col<double>& ddl,
        double psiStart,
        const OvpMechanicPoint* mp, const arma::Col<double>* coords, unsigned int mask, bool ps) const;
    virtual double residualFunction(const OvElement* e, const arma::Mat<double>& C, const OvpMechanicPoint* mp,
                                    const arma::Col<double>* coords, const arma::Col<double>& act,
                                    const arma::Col<double>& sigmaTrial, const arma::Col<double>& sigma,
                                    double kappaN, double kappa, const arma::Col<double>& DLamb, unsigned int mask,
                                    bool ps) const;

protected:
    // One plastic substep of a multi-surface return: it starts from the
    // trial stress (the residual stress included) and kappaS and ends, when
    // it converges, at sigma, kappa, the step's multipliers of every
    // surface and the algorithmic matrix Dalg = d(sigma, kappa)/d(C trial,
    // -kappaS) that chains the tangent through the substeps.
    // Defined in OvpMultiSurfaceSubstep.h, for the returns' sources only.
    struct PlasticSubstep;
    typedef bool (OvpMaterialElastoplasticMultiSurface::*SubstepSolver)(const OvElement* e, const OvpMechanicPoint* mp,
                                                                          const arma::Col<double>* coords,
                                                                          unsigned int mask, bool ps,
                                                                          PlasticSubstep& s) const;

    // The Moore-Penrose inverse (tolerance 0); false when the matrix is not
    // finite or its singular-value decomposition fails (the utility would
    // then give zeros).
    static bool pseudoInverse(const arma::Mat<double>& A, arma::Mat<double>& out);
    // The Newton step of a pass that has not converged, on the system A0 (at
    // most 10-square) bordered by V and W (p <= 10 columns): G = V' A0^-1 W -
    // P (P may be null), dl = G^+ (f - V' A0^-1 t) and u = -A0^-1 (t + W dl).
    // A regular A0 is solved from its LU factors, not inverted: such a pass
    // needs p + 1 solutions only. False where the pseudo-inverses fail.
    static bool borderedNewtonStep(const arma::Mat<double>& A0, const arma::Mat<double>& V,
                                   const arma::Mat<double>& W, const arma::Mat<double>* P,
                                   const arma::Col<double>& t, const arma::Col<double>& f, arma::Col<double>& dl,
                                   arma::Col<double>& u);
    // The substepped multi-surface return: elastic substeps, the given
    // plastic substep, step-size control, the chained tangent, the
    // results; "DLamb" receives the step's multipliers.
    bool multiSurfaceReturn(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                            const arma::Col<double>* coords, unsigned int mask, bool ps, SubstepSolver solver) const;
    // The implicit closest-point return over the indexed surfaces: Newton
    // on stress, kappa and the active multipliers, line search.
    bool multiSurfaceImplicitReturn(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                    const arma::Col<double>* coords, unsigned int mask, bool ps) const;
    // Whether the closest-point passes that have not converged take their
    // step from borderedNewtonStep (the same to rounding, a third of the
    // work) rather than from the inverse; a model whose returns amplify
    // rounding (a cap apex under a floored J2) may keep the inverse's.
    virtual bool solvesNewtonPasses() const { return false; }
    // Whether the merit at an iterate is, to the bit, the pass's own
    // residual and yield values there (surfaceTerms' flow and hardening
    // those of flowVectors and hardeningLaws, residualFunction the base's
    // sum): the line search then starts from them, not from an evaluation.
    virtual bool meritIsPassResidual() const { return false; }
    bool closestPointSubstep(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                             unsigned int mask, bool ps, PlasticSubstep& s) const;
    // The cap models' initial conditions: the base's, then a new point
    // (previous "Hd" exactly 0) starts its hardening at kappa0.
    bool setInitialHardening(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                             unsigned int mask, double kappa0) const;

private:
    // psi at step t along the direction.
    double meritAt(const OvElement* e, const arma::Mat<double>& C, const arma::Col<double>& act,
                   const arma::Col<double>& sigmaTrial, const arma::Col<double>& sigma, const arma::Col<double>& dsigma,
                   double kappaN, double kappa, double dkappa, const arma::Col<double>& DLamb,
                   const arma::Col<double>& ddl, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                   unsigned int mask, bool ps, double t) const;
};
