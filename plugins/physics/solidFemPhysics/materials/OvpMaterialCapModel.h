/*
 * Integrates an elastoplastic material whose elastic region is bounded by three surfaces in the
 * invariants I1 and sqrt(2 J2), with tension positive. The material constants come through virtual
 * per-point accessors, the surface formulas turn them and a stress into criteria, gradients and
 * second derivatives, and the returns combine those by surface index to find stress, kappa and
 * plastic multipliers. The one hardening variable, kappa, couples the surfaces: it moves the cap
 * and leaves the other two where they are. Trial stress and kappa travel as arguments, so an
 * iteration can evaluate the formulas at a guess without touching the stored point. Initial
 * conditions have to be set before the first return, because they place the cap of a new point.
 */
#pragma once
// "capModel": an exponential shear surface (index 0), an elliptic cap
// (index 1) centred on the I1 axis at L = min(kappa, kappa0) that hardens
// with the compaction law tr Ep = W (exp(D (X(L) - X(kappa0))) - 1), and a
// tension cut-off (index 2), all associated. Three returns integrate them:
// the implicit closest-point return of the base ("returnAlgorithm" 2), the
// smoothed complementarity return (4) and the Newton-Krylov return (3),
// both of which keep every surface in their system. The surface operations
// are final: the returns form the same terms inline, so a derived model may
// replace the properties, not the surfaces.

#include "materials/OvpMaterialElastoplasticMultiSurface.h"

// Just a pointer to this type passes through instance(), so the declaration is enough and its
// header is not needed here.
class OvSimulationData;

// The member functions are const and the history lives in the mechanic point, which
// setInitialConditions alone takes as writable. Two kinds of virtuals sit side by side: the
// property accessors are open to a derived model, while the surface formulas are final. A new
// surface therefore means changing this class throughout, from the count and the indexed calls to
// the inline terms of the returns.
class OvpMaterialCapModel : public OvpMaterialElastoplasticMultiSurface
{
public:
    // The values are written out so that inserting or reordering a name does not renumber the
    // others. The enum is unscoped, so short names such as Ratio or Lambda land directly in the
    // class scope and hide equal names inherited from the base.
    enum Property {
        Alpha = 10,
        Beta = 11,
        Lambda = 12,
        Theta = 13,
        InitialCenter = 14,
        Ratio = 15,
        CutOff = 16,
        MaxVolStrain = 17,
        VolStrainRate = 18
    };

    OvpMaterialCapModel(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    // Takes the constructor's arguments plus the simulation data and returns the common base type,
    // so a caller can create the model without depending on this class.
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // The framework's checks, then finite constants and positive "Ratio",
    // "MaxVolStrain" and "VolStrainRate" (divisors).
    bool checkLoadedData(const OvElement* e) const override;
    // "returnAlgorithm" 2, 3 or 4; any other value fails, writing nothing.
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times, unsigned int mask,
                                     bool ps) const override;
    // The surfaces see the stress through I1 and J2 alone, which do not change when the axes are
    // rotated, so plastic flow has no preferred direction. A derived model whose properties depend
    // on direction would have to override this answer.
    bool isIsotropic() const override { return true; }
    // A new point (previous "Hd" exactly 0) starts with its cap at kappa0.
    bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                              unsigned int mask) const override;

    // Selected by "returnAlgorithm" 2. It shares its signature with the two returns below, so the
    // choice between them is a plain switch on the property; D is the writable argument and the
    // point stays read-only.
    bool implicitReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                 const arma::Col<double>* coords, unsigned int mask, bool ps) const override;
    // Selected by "returnAlgorithm" 3. It solves for stress, kappa and the three multipliers
    // together, so a stress of n components gives n + 4 unknowns, for example 10 when n is 6.
    bool newtonKrylovReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, unsigned int mask, bool ps) const override;
    // Selected by "returnAlgorithm" 4. Smoothing replaces the conditions lambda_i >= 0, f_i <= 0
    // and lambda_i f_i = 0 by one equation per surface, so no set of active surfaces has to be
    // guessed and corrected between iterations.
    bool cFunctionsReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                   const arma::Col<double>* coords, unsigned int mask, bool ps) const override;

    // Shear surface Fs = sqrt(2 J2) - Fe(I1), Fe(x) = alpha - lambda exp(beta x) - theta x.
    double yieldCriterion(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                          int gauss, unsigned int mask) const final;
    // Differentiating Fs gives s / sqrt(2 J2) for the deviator s, plus (lambda beta exp(beta I1) +
    // theta) on the normal components. The first term has no defined direction where the deviator
    // vanishes, so stresses on the I1 axis are the case to test after any change.
    bool yieldStressGradient(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                             const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const final;
    // Flow is associated, so this has to agree with yieldStressGradient. With positive beta,
    // lambda and theta its trace is positive, which means that shear flow dilates the material.
    bool flowVector(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                    const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const final;
    // Second derivative of Fs. It has a deviatoric part that scales with 1 / sqrt(2 J2), and a
    // part lambda beta^2 exp(beta I1) between normal components; theta drops out because its term
    // is linear.
    bool flowVectorStressGradient(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                                  const arma::Col<double>* coords, int gauss, unsigned int mask,
                                  bool ps) const final;
    // sqrt(2 J2) / Fe(I1); 1 where Fe vanishes.
    double yieldStrengthRatio(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                              int gauss, unsigned int mask) const override;

    // Constant term of Fe. With alpha 10, lambda 4, beta 0.1 and theta 0.2, Fe(0) = 10 - 4 = 6 and
    // Fe(-10) = 10 - 1.47 + 2 = 10.53, so compression raises the shear strength. This accessor and
    // those after it take the element, coordinates and Gauss index, so a derived model can let a
    // constant vary in space.
    virtual double alphaParameter(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // Exponent per unit of I1, hence an inverse stress. A change of stress units has to rescale
    // it, unlike theta, which has no dimension.
    virtual double betaParameter(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // Strength taken off at I1 = 0, where Fe is alpha - lambda; the shear surface therefore
    // encloses a region there if alpha exceeds lambda.
    virtual double lambdaParameter(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // Linear slope of Fe. With a positive beta the exponential dies out in strong compression and
    // Fe approaches alpha - theta I1, so theta alone governs the growth of strength there.
    virtual double thetaParameter(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // This is kappa0, an upper bound on the cap centre as well as the reference of the compaction
    // law, where tr Ep is zero. With kappa0 = -5, a kappa of -8 gives L = -8, while a kappa of -3
    // gives L = -5.
    virtual double initialCenterEllipse(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // R stretches the ellipse along I1: its half-axes are R Fe(L) and Fe(L), so the cap meets the
    // I1 axis at L - R Fe(L). For L = -8, R = 2 and Fe(L) = 10 that is -28. A replacement has to
    // stay positive, since the criterion divides by it.
    virtual double ratioSemiaxes(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // This is T, the largest I1 the cut-off admits. It bounds the sum of the normal stresses, not
    // a single principal stress: with T = 2, an I1 of 5 gives Ft = 3.
    virtual double tensionCutOff(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // This is W, the limit of compaction: as X falls, the exponential tends to zero and tr Ep
    // tends to -W without reaching it. With W = 0.1, D = 0.01 and X 100 below its reference, tr Ep
    // = 0.1 (exp(-1) - 1) = -0.063.
    virtual double maxVolumetricStrain(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // This is D, an inverse stress. The law's slope in X is W D exp(D (X(L) - X(kappa0))), so it
    // starts at W D and fades as the cap moves out; as the hardening divides by the slope, kappa
    // changes faster and faster near full compaction.
    virtual double volumetricStrainRate(const OvElement* e, const arma::Col<double>* coords, int gauss) const;

    // The cap: fc - Fe(L) with fc = sqrt(((I1 - L) / R)^2 + 2 J2), exactly
    // -1 where I1 > L. Its kappa derivatives take dL/dkappa = 1.
    virtual double capSurfaceCriterion(const OvElement* e, const arma::Col<double>& stress, double kappa,
                                       const arma::Col<double>* coords, int gauss, unsigned int mask) const final;
    // The normal components get (I1 - L) / (R^2 fc) and the deviator enters as s / fc. For L =
    // -10, R = 2, I1 = -16 and sqrt(2 J2) = 4, fc = sqrt(9 + 16) = 5, which gives -0.3 on the
    // normal components and s / 5. Past L the criterion is constant, so its true slope there is
    // zero.
    virtual bool capSurfaceGradient(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                                    double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask,
                                    bool ps) const final;
    // Derivative by kappa, a single entry: -(I1 - L) / (R^2 fc) - Fe'(L). Since dL/dkappa is taken
    // as 1 even where min() holds L at kappa0, a finite difference of the criterion in kappa does
    // not reproduce this value above kappa0.
    virtual bool capSurfaceGradient_Hardening(const OvElement* e, arma::Col<double>& out,
                                              const arma::Col<double>& stress, double kappa,
                                              const arma::Col<double>* coords, int gauss,
                                              unsigned int mask) const final;
    // The curvature carries a factor 1 / fc, so it grows without bound towards the centre of the
    // ellipse, where I1 = L and the deviator is zero.
    virtual bool capSurfaceHessian(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                                   double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask,
                                   bool ps) const final;
    // Both parts of the cap's flow vector change with kappa, because L sits in the numerator and
    // inside fc. The Newton matrix needs this column to couple stress and kappa.
    virtual bool capSurfaceFlowVectorDerivative_Hardening(const OvElement* e, arma::Col<double>& out,
                                                          const arma::Col<double>& stress, double kappa,
                                                          const arma::Col<double>* coords, int gauss, unsigned int mask,
                                                          bool ps) const final;
    // kappa changes by hc dlambda: the cap's plastic volume change over the
    // slope of the compaction law.
    virtual bool capSurfaceHardeningEvolution(const OvElement* e, arma::Col<double>& out,
                                              const arma::Col<double>& stress, double kappa,
                                              const arma::Col<double>* coords, int gauss,
                                              unsigned int mask) const final;
    // Derivative of hc by stress. The volume change in hc is the trace of the flow vector, three
    // times its normal term: -0.3 gives -0.9 dlambda. Divided by a positive slope this lowers
    // kappa, so compaction pushes the cap outwards.
    virtual bool capSurfaceHardeningEvolutionDerivative_Stress(const OvElement* e, arma::Col<double>& out,
                                                               const arma::Col<double>& stress, double kappa,
                                                               const arma::Col<double>* coords, int gauss,
                                                               unsigned int mask, bool ps) const final;
    // Derivative of hc by kappa, as a 1 x 1 matrix. Kappa acts twice, through the flow vector's
    // trace and through the slope in the divisor, and both have to be differentiated.
    virtual bool capSurfaceHardeningEvolutionDerivative_Hardening(const OvElement* e, arma::Mat<double>& out,
                                                                  const arma::Col<double>& stress, double kappa,
                                                                  const arma::Col<double>* coords, int gauss,
                                                                  unsigned int mask) const final;
    // The tension cut-off Ft = I1 - T; it does not harden.
    virtual double tensionCutOffCriterion(const OvElement* e, const arma::Col<double>& stress, double kappa,
                                          const arma::Col<double>* coords, int gauss, unsigned int mask) const final;
    // Ft is linear in the normal stresses, so the gradient is one on them and zero on the shear
    // components, whatever the stress or kappa.
    virtual bool tensionCutOffGradient(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                                       double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask,
                                       bool ps) const final;
    // Zero, since the gradient does not depend on stress; the cut-off adds no curvature to the
    // Newton matrix.
    virtual bool tensionCutOffHessian(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                                      double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask,
                                      bool ps) const final;

    // Flow is associated: the potentials are the criteria under their
    // names, and the surfaces that do not harden answer zeros (the whole
    // output: a 1-entry value, an n-entry column, a 1 x 1 matrix).
    virtual bool yieldHessian(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                              const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const final;
    // Has to equal yieldCriterion at the same stress. The separate name lets a caller ask for the
    // potential without knowing that flow is associated.
    virtual double plasticFPotential(const OvElement* e, const arma::Col<double>& stress,
                                     const arma::Col<double>* coords, int gauss, unsigned int mask) const final;
    virtual double capSurfacePlasticFPotential(const OvElement* e, const arma::Col<double>& stress, double kappa,
                                               const arma::Col<double>* coords, int gauss,
                                               unsigned int mask) const final;
    // Has to stay equal to capSurfaceGradient; changing one without the other would make the cap's
    // flow non-associated and break the indexed calls that rely on the match.
    virtual bool capSurfacePlasticFGradient(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                                            double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask,
                                            bool ps) const final;
    virtual bool capSurfacePlasticFHessian(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                                           double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask,
                                           bool ps) const final;
    virtual double tensionCutOffPlasticFPotential(const OvElement* e, const arma::Col<double>& stress, double kappa,
                                                  const arma::Col<double>* coords, int gauss,
                                                  unsigned int mask) const final;
    virtual bool tensionCutOffPlasticFGradient(const OvElement* e, arma::Col<double>& out,
                                               const arma::Col<double>& stress, double kappa,
                                               const arma::Col<double>* coords, int gauss, unsigned int mask,
                                               bool ps) const final;
    virtual bool tensionCutOffPlasticFHessian(const OvElement* e, arma::Mat<double>& out,
                                              const arma::Col<double>& stress, double kappa,
                                              const arma::Col<double>* coords, int gauss, unsigned int mask,
                                              bool ps) const final;
    // Fs contains no kappa, which is why this takes no such argument and answers zero.
    virtual bool yieldGradient_Hardening(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                                         const arma::Col<double>* coords, int gauss, unsigned int mask) const final;
    virtual bool flowVectorDerivative_Hardening(const OvElement* e, arma::Col<double>& out,
                                                const arma::Col<double>& stress, const arma::Col<double>* coords,
                                                int gauss, unsigned int mask) const final;
    // Zero although shear flow changes the plastic volume: just the cap's share of that change
    // drives kappa. The total plastic volume strain therefore cannot be used to recompute kappa
    // once the shear surface or the cut-off has been active.
    virtual bool hardeningEvolution(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                                    double kappa, const arma::Col<double>* coords, int gauss,
                                    unsigned int mask) const final;
    virtual bool hardeningEvolutionDerivative_Stress(const OvElement* e, arma::Col<double>& out,
                                                     const arma::Col<double>& stress, double kappa,
                                                     const arma::Col<double>* coords, int gauss,
                                                     unsigned int mask) const final;
    virtual bool hardeningEvolutionDerivative_Hardening(const OvElement* e, arma::Mat<double>& out,
                                                        const arma::Col<double>& stress, double kappa,
                                                        const arma::Col<double>* coords, int gauss,
                                                        unsigned int mask) const final;
    virtual bool tensionCutOffGradient_Hardening(const OvElement* e, arma::Col<double>& out,
                                                 const arma::Col<double>& stress, double kappa,
                                                 const arma::Col<double>* coords, int gauss,
                                                 unsigned int mask) const final;
    virtual bool tensionCutOffFlowVectorDerivative_Hardening(const OvElement* e, arma::Col<double>& out,
                                                             const arma::Col<double>& stress, double kappa,
                                                             const arma::Col<double>* coords, int gauss,
                                                             unsigned int mask) const final;
    // Zero for the same reason as in shear: opening at the cut-off neither pulls the cap back nor
    // pushes it out.
    virtual bool tensionCutOffHardeningEvolution(const OvElement* e, arma::Col<double>& out,
                                                 const arma::Col<double>& stress, double kappa,
                                                 const arma::Col<double>* coords, int gauss,
                                                 unsigned int mask) const final;
    virtual bool tensionCutOffHardeningEvolutionDerivative_Stress(const OvElement* e, arma::Col<double>& out,
                                                                  const arma::Col<double>& stress, double kappa,
                                                                  const arma::Col<double>* coords, int gauss,
                                                                  unsigned int mask) const final;
    virtual bool tensionCutOffHardeningEvolutionDerivative_Hardening(const OvElement* e, arma::Mat<double>& out,
                                                                     const arma::Col<double>& stress, double kappa,
                                                                     const arma::Col<double>* coords, int gauss,
                                                                     unsigned int mask) const final;

    bool solvesNewtonPasses() const override { return true; }
    // From one reading of the constants, invariants, cap and compaction law.
    void surfaceTerms(const OvElement* e, int i, const arma::Col<double>& stress, double kappa,
                      const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps, bool derivatives,
                      arma::Col<double>& m, arma::Col<double>& nv, double& fk, double& h, arma::Mat<double>& dms,
                      arma::Col<double>& dmk, arma::Col<double>& dhs, double& dhk) const final;
    // The line search's merit from one reading of the constants and
    // invariants at the stress.
    using OvpMaterialElastoplasticMultiSurface::residualFunction;
    // The using-declaration above is needed because declaring this overload would otherwise hide
    // the base's functions of the same name. The kappa at the start and the current one are passed
    // separately, since the residual measures the change of kappa against the hardening of the
    // multipliers.
    double residualFunction(const OvElement* e, const arma::Mat<double>& C, const OvpMechanicPoint* mp,
                            const arma::Col<double>* coords, const arma::Col<double>& act,
                            const arma::Col<double>& sigmaTrial, const arma::Col<double>& sigma, double kappaN,
                            double kappa, const arma::Col<double>& DLamb, unsigned int mask, bool ps) const final;

    // The surfaces by index (0 shear, 1 cap, 2 cut-off).
    int surfaceCount() const final { return 3; }
    // Takes no index, unlike the calls below. A criterion is negative inside its surface, zero on
    // it and positive outside. With the constants given at alphaParameter, R = 2, L = -10, T = 2,
    // I1 = -16 and sqrt(2 J2) = 4, the values are about -8.39, -5.53 and -18, so the stress is
    // elastic.
    bool yieldSurfaces(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress, double kappa,
                       const arma::Col<double>* coords, int gauss, unsigned int mask) const final;
    // The flow direction m_i that the multiplier lambda_i scales in the plastic strain. Valid
    // indices run from 0 to surfaceCount() - 1, here and in the calls that follow.
    bool flowVectors(const OvElement* e, arma::Col<double>& out, int i, const arma::Col<double>& stress, double kappa,
                     const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const final;
    // The h_i in the update of kappa; nonzero for index 1 at most, so lambda_1 alone moves the
    // cap.
    bool hardeningLaws(const OvElement* e, arma::Col<double>& out, int i, const arma::Col<double>& stress, double kappa,
                       const arma::Col<double>* coords, int gauss, unsigned int mask) const final;
    // The gradient of the criterion, equal to flowVectors at the same index because flow is
    // associated.
    bool gradientVectors_Stress(const OvElement* e, arma::Col<double>& out, int i, const arma::Col<double>& stress,
                                double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask,
                                bool ps) const final;
    // Derivative of f_i by kappa, which vanishes for indices 0 and 2.
    bool gradientVectors_Hardening(const OvElement* e, arma::Col<double>& out, int i, const arma::Col<double>& stress,
                                   double kappa, const arma::Col<double>* coords, int gauss,
                                   unsigned int mask) const final;
    // Derivative of m_i by stress. Scaled by lambda_i it joins the elastic compliance in the
    // linearised strain equation; leaving it out would cost Newton's method its quadratic
    // convergence.
    bool flowVectorDerivatives_Stress(const OvElement* e, arma::Mat<double>& out, int i,
                                      const arma::Col<double>& stress, double kappa, const arma::Col<double>* coords,
                                      int gauss, unsigned int mask, bool ps) const final;
    // Derivative of m_i by kappa; index 1 is the one that can contribute.
    bool flowVectorDerivatives_Hardening(const OvElement* e, arma::Col<double>& out, int i,
                                         const arma::Col<double>& stress, double kappa, const arma::Col<double>* coords,
                                         int gauss, unsigned int mask, bool ps) const final;
    // Derivative of h_i by stress, the coupling of the kappa equation to the stress unknowns.
    bool hardeningLawDerivatives_Stress(const OvElement* e, arma::Col<double>& out, int i,
                                        const arma::Col<double>& stress, double kappa, const arma::Col<double>* coords,
                                        int gauss, unsigned int mask, bool ps) const final;
    // Derivative of h_i by kappa in a 1 x 1 matrix, the form that fits a single hardening
    // variable.
    bool hardeningLawDerivatives_Hardening(const OvElement* e, arma::Mat<double>& out, int i,
                                           const arma::Col<double>& stress, double kappa,
                                           const arma::Col<double>* coords, int gauss,
                                           unsigned int mask) const final;

    // The Newton-Krylov return's building blocks. F = (C (sigma - sigmaS) - deps +
    // sum lambda_i m_i; kappaS - kappa + sum lambda_i h_i; value phi_i), with
    // phi the smoothed complementarity of c lambda_i and -f_i; F has n + 4
    // entries, x = (sigma, kappa, lambda).
    bool vectorFunction(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                        arma::Col<double>& F, const arma::Mat<double>& C, const arma::Col<double>& deps,
                        const arma::Col<double>& sigma, const arma::Col<double>& sigmaS, double kappa, double kappaS,
                        const arma::Col<double>& lambda, double value, double c, double eps, unsigned int mask,
                        bool ps) const;
    // Right-preconditioned, matrix-free GMRES on dF/dx dx = -F at x, the
    // products by forward differences of F; at most m Krylov steps.
    bool generalizedMinimumResidual(const arma::Col<double>& F, const arma::Mat<double>& H, double eta, int m,
                                    const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                    const arma::Mat<double>& C, const arma::Col<double>& deps, arma::Col<double>& dx,
                                    double& rho, int& j, const arma::Col<double>& sigma,
                                    const arma::Col<double>& sigmaS, double kappa, double kappaS,
                                    const arma::Col<double>& lambda, double value, double c, double eps,
                                    unsigned int mask, bool ps) const;
    // The plane rotations 0 .. k, in turn, on (h_l, h_l+1).
    bool applyGivensRotation(const arma::Col<double>& cs, const arma::Col<double>& sn, arma::Col<double>& h,
                             int k) const;
    // The forward-difference Jacobian of F (J sized n + 4 square); F at x
    // itself is evaluated once, unless the caller gives it (atX).
    bool numericalJacobian(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                           arma::Mat<double>& J, const arma::Mat<double>& C, const arma::Col<double>& deps,
                           const arma::Col<double>& sigma, const arma::Col<double>& sigmaS, double kappa,
                           double kappaS, const arma::Col<double>& lambda, double value, double c, double eps,
                           unsigned int mask, bool ps, const arma::Col<double>* atX = nullptr) const;

private:
    // Carries its state in and out through s, so what is left there at the end is the input of
    // whatever reads the substep next.
    bool complementaritySubstep(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                unsigned int mask, bool ps, PlasticSubstep& s) const;
    // Counterpart of complementaritySubstep with the same arguments. As the Jacobian products are
    // differences of F, a Krylov step costs evaluations of F instead of a matrix; in exact
    // arithmetic GMRES needs no more steps than there are unknowns, n + 4.
    bool newtonKrylovSubstep(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                             unsigned int mask, bool ps, PlasticSubstep& s) const;
};
