/*
 * Describes an elastoplastic material with two yield surfaces in three layers: property readers,
 * functions for each single surface with their derivatives, and indexed operations through which
 * the multi-surface base reaches either surface by number. Values flow from the loaded properties
 * into the surface functions, and from there by index into the return of the base. The one
 * hardening variable is the scalar kappa, which is handed in as an argument and not kept as a
 * member. Properties have to pass checkLoadedData and a point has to go through
 * setInitialConditions first, because the formulas divide by some properties and need a starting
 * kappa.
 */
#pragma once
// "capGeneralYieldSurface": the general yield surface (index 0, perfectly
// plastic) closed on the compressive side by an elliptic cap (index 1)
// centred on the I1 axis at L = min(kappa0, kappa), whose position kappa
// follows the compaction law tr Ep = W (exp(D (X(L) - X(kappa0))) - 1).
// The multi-surface implicit return of the base integrates both; "DLamb"
// holds the step's multiplier of each surface. The surface operations are
// final: the pass terms and the merit form the same terms inline, so a
// derived model (the plastic-damage one) may replace the properties, not the
// surfaces.

#include "materials/OvpMaterialElastoplasticMultiSurface.h"

// A forward declaration is enough, since this header only passes a pointer to it.
class OvSimulationData;

// Functions marked final without the word virtual must match a virtual of the base, or the class
// does not compile. Those written "virtual ... final" have no such check: if a base signature
// changes, they would quietly become separate functions.
class OvpMaterialCapGeneralYieldSurface : public OvpMaterialElastoplasticMultiSurface
{
public:
    // The values run without a gap from 10 to 20, one for each of the eleven entries of
    // appendCapProperties. A first id of 10 therefore gives "Coh" 10 and "VolStrainRate" 20; a
    // model that appends them from another id cannot use these numbers for lookup.
    enum Property {
        Cohesion = 10,
        FrictionAngle = 11,
        DilationAngle = 12,
        FirstShapeFactor = 13,
        SecondShapeFactor = 14,
        ThirdShapeFactor = 15,
        FourthShapeFactor = 16,
        InitialCenter = 17,
        Ratio = 18,
        MaxVolStrain = 19,
        VolStrainRate = 20
    };

    // Type index, name and logger come from the caller, so a derived model can pass its own.
    OvpMaterialCapGeneralYieldSurface(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // The general yield surface's checks, then a finite "InitialCenter" and
    // positive "Ratio", "MaxVolStrain" and "VolStrainRate" (divisors).
    bool checkLoadedData(const OvElement* e) const override;
    // The point comes in as const, unlike in setInitialConditions, so D is formed without changing
    // the point's state through this pointer.
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times, unsigned int mask,
                                     bool ps) const override;
    bool isIsotropic() const override { return true; }
    // A new point (previous "Hd" exactly 0) starts with its cap at kappa0.
    bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                              unsigned int mask) const override;

    // Shear surface.
    double yieldCriterion(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                          int gauss, unsigned int mask) const final;
    // Normal to the yield function. It is kept apart from flowVector because friction and dilation
    // angle are separate properties; where they differ, the two vectors differ and the plastic
    // flow is not associated.
    bool yieldStressGradient(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                             const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const final;
    bool flowVector(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                    const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const final;
    // Second derivative of the plastic potential, that is, of flowVector by stress. It has to
    // follow each change to flowVector, or an implicit iteration works with a wrong slope.
    bool flowVectorStressGradient(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                                  const arma::Col<double>* coords, int gauss, unsigned int mask,
                                  bool ps) const final;
    // The deviatoric radius over the one the shear surface allows at this I1.
    double yieldStrengthRatio(const OvElement* e, const arma::Col<double>& stress, const arma::Col<double>* coords,
                              int gauss, unsigned int mask) const override;

    // These readers are the point where a derived model can step in, as the surfaces themselves
    // are sealed. An override must give the same value throughout a CallConstants scope, because
    // the value is taken once at the scope's start. The coords and gauss arguments leave room for
    // values that vary within an element.
    virtual double cohesion(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double frictionAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double dilationAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double firstShapeFactor(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double secondShapeFactor(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double thirdShapeFactor(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double fourthShapeFactor(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // This is kappa0, the upper bound of the cap centre L. With kappa0 = -10, a kappa of -4 still
    // gives L = -10, while a kappa of -25 gives L = -25.
    virtual double initialCenterEllipse(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double ratioSemiaxes(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // W in the compaction law, and so a limit that is approached but not reached: the plastic
    // volume strain is 0 at kappa0 and tends to -W as X goes to minus infinity.
    virtual double maxVolumetricStrain(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    // D in the compaction law, not a rate in time: it multiplies a difference of X, so it has the
    // inverse unit of X. With D = 0.01 and X 100 below its start, the exponent is -1 and tr Ep = W
    // (0.368 - 1) = -0.632 W.
    virtual double volumetricStrainRate(const OvElement* e, const arma::Col<double>* coords, int gauss) const;

    // The shear surface does not harden: its hardening terms are zeros.
    virtual bool yieldGradient_Hardening(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                                         const arma::Col<double>* coords, int gauss, unsigned int mask) const final;
    // Second derivative of the yield function itself; flowVectorStressGradient is the one for the
    // plastic potential.
    virtual bool yieldHessian(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                              const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const final;
    // The cap: fc (phi) and gc (psi), -1 exactly where I1 > L.
    virtual double capSurfaceCriterion(const OvElement* e, const arma::Col<double>& stress, double kappa,
                                       const arma::Col<double>* coords, int gauss, unsigned int mask) const final;
    // On the side I1 > L the criterion is the constant -1, whose slope is zero. With L = -25, a
    // state at I1 = -20 lies there, while one at I1 = -30 is measured against the ellipse.
    virtual bool capSurfaceGradient(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                                    double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask,
                                    bool ps) const final;
    // Kappa acts only through L = min(kappa0, kappa), so the criterion stops depending on it once
    // kappa is above kappa0, and the slope has a kink at kappa0. The result is a column although
    // kappa is a single number.
    virtual bool capSurfaceGradient_Hardening(const OvElement* e, arma::Col<double>& out,
                                              const arma::Col<double>& stress, double kappa,
                                              const arma::Col<double>* coords, int gauss,
                                              unsigned int mask) const final;
    virtual bool capSurfaceHessian(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                                   double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask,
                                   bool ps) const final;
    virtual double plasticFPotential(const OvElement* e, const arma::Col<double>& stress,
                                     const arma::Col<double>* coords, int gauss, unsigned int mask) const final;
    // Takes no kappa, since the shear potential does not depend on it; compare the cap's version,
    // which does.
    virtual bool flowVectorDerivative_Hardening(const OvElement* e, arma::Col<double>& out,
                                                const arma::Col<double>& stress, const arma::Col<double>* coords,
                                                int gauss, unsigned int mask) const final;
    // Has the form of capSurfaceCriterion with the dilation angle in place of the friction angle,
    // so a change to the ellipse concerns both.
    virtual double capSurfacePlasticFPotential(const OvElement* e, const arma::Col<double>& stress, double kappa,
                                               const arma::Col<double>* coords, int gauss,
                                               unsigned int mask) const final;
    // The cap's flow vector, whose trace gives the plastic volume strain per unit of multiplier
    // and thereby drives kappa.
    virtual bool capSurfacePlasticFGradient(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                                            double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask,
                                            bool ps) const final;
    virtual bool capSurfacePlasticFHessian(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                                           double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask,
                                           bool ps) const final;
    // Not zero in general: when the cap moves at fixed stress, the stress sits at another place on
    // the ellipse and the flow direction turns.
    virtual bool capSurfaceFlowVectorDerivative_Hardening(const OvElement* e, arma::Col<double>& out,
                                                          const arma::Col<double>& stress, double kappa,
                                                          const arma::Col<double>* coords, int gauss, unsigned int mask,
                                                          bool ps) const final;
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
    // The cap's hardening modulus hc (kappa changes by hc dlambda) and its
    // derivatives.
    virtual bool capSurfaceHardeningEvolution(const OvElement* e, arma::Col<double>& out,
                                              const arma::Col<double>& stress, double kappa,
                                              const arma::Col<double>* coords, int gauss,
                                              unsigned int mask) const final;
    // Differentiating the compaction law gives W D exp(D (X(L) - X(kappa0))) X'(L) dkappa =
    // dlambda tr m, with m the cap's flow vector. Solved for dkappa, this puts W and D in the
    // divisor, and the stress enters hc through tr m.
    virtual bool capSurfaceHardeningEvolutionDerivative_Stress(const OvElement* e, arma::Col<double>& out,
                                                               const arma::Col<double>& stress, double kappa,
                                                               const arma::Col<double>* coords, int gauss,
                                                               unsigned int mask, bool ps) const final;
    // Kappa enters hc twice, through the flow vector and through the exponential with X'(L). As
    // compaction goes on the exponential shrinks, from 1 at kappa0 to 0.368 at an exponent of -1,
    // so the same tr m moves the cap further.
    virtual bool capSurfaceHardeningEvolutionDerivative_Hardening(const OvElement* e, arma::Mat<double>& out,
                                                                  const arma::Col<double>& stress, double kappa,
                                                                  const arma::Col<double>* coords, int gauss,
                                                                  unsigned int mask) const final;

    // Its eleven properties, "Coh" to "VolStrainRate", appended to d's from
    // id first on; the plastic-damage model declares them after its own.
    static void appendCapProperties(QMap<QString, QVariant>& d, int first);

    // Fixes the range of the index i below to 0 and 1, and being final it keeps a derived model
    // from adding a third surface.
    int surfaceCount() const final { return 2; }
    bool yieldSurfaces(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress, double kappa,
                       const arma::Col<double>* coords, int gauss, unsigned int mask) const final;
    // Gives the direction of plastic flow for surface i, from the potential;
    // gradientVectors_Stress gives the normal from the yield function. Swapping them goes
    // unnoticed as long as both angles are equal.
    bool flowVectors(const OvElement* e, arma::Col<double>& out, int i, const arma::Col<double>& stress, double kappa,
                     const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const final;
    // Surface 0 contributes zero, so only the cap's multiplier moves kappa. A step with DLamb of
    // 0.002 on the shear surface and 0 on the cap leaves kappa at its old value, even if the shear
    // flow changes the volume.
    bool hardeningLaws(const OvElement* e, arma::Col<double>& out, int i, const arma::Col<double>& stress, double kappa,
                       const arma::Col<double>* coords, int gauss, unsigned int mask) const final;
    bool gradientVectors_Stress(const OvElement* e, arma::Col<double>& out, int i, const arma::Col<double>& stress,
                                double kappa, const arma::Col<double>* coords, int gauss, unsigned int mask,
                                bool ps) const final;
    bool gradientVectors_Hardening(const OvElement* e, arma::Col<double>& out, int i, const arma::Col<double>& stress,
                                   double kappa, const arma::Col<double>* coords, int gauss,
                                   unsigned int mask) const final;
    // This and the three operations after it are the slopes of flowVectors and hardeningLaws. A
    // changed formula there has to be carried over here and also into surfaceTerms and
    // residualFunction, which do not call these operations but form the terms themselves.
    bool flowVectorDerivatives_Stress(const OvElement* e, arma::Mat<double>& out, int i,
                                      const arma::Col<double>& stress, double kappa, const arma::Col<double>* coords,
                                      int gauss, unsigned int mask, bool ps) const final;
    bool flowVectorDerivatives_Hardening(const OvElement* e, arma::Col<double>& out, int i,
                                         const arma::Col<double>& stress, double kappa, const arma::Col<double>* coords,
                                         int gauss, unsigned int mask, bool ps) const final;
    bool hardeningLawDerivatives_Stress(const OvElement* e, arma::Col<double>& out, int i,
                                        const arma::Col<double>& stress, double kappa, const arma::Col<double>* coords,
                                        int gauss, unsigned int mask, bool ps) const final;
    bool hardeningLawDerivatives_Hardening(const OvElement* e, arma::Mat<double>& out, int i,
                                           const arma::Col<double>& stress, double kappa,
                                           const arma::Col<double>* coords, int gauss,
                                           unsigned int mask) const final;
    // The indexed operations' terms and merit, each surface's kept values
    // looked up once.
    void surfaceTerms(const OvElement* e, int i, const arma::Col<double>& stress, double kappa,
                      const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps, bool derivatives,
                      arma::Col<double>& m, arma::Col<double>& nv, double& fk, double& h, arma::Mat<double>& dms,
                      arma::Col<double>& dmk, arma::Col<double>& dhs, double& dhk) const final;
    using OvpMaterialElastoplasticMultiSurface::residualFunction;
    // Takes one whole step: trial stress and kappaN as the start, sigma, kappa and DLamb as the
    // current guess, and act for the surfaces. The using declaration above keeps the base's
    // overloads of this name visible, which this declaration would otherwise hide.
    double residualFunction(const OvElement* e, const arma::Mat<double>& C, const OvpMechanicPoint* mp,
                            const arma::Col<double>* coords, const arma::Col<double>& act,
                            const arma::Col<double>& sigmaTrial, const arma::Col<double>& sigma, double kappaN,
                            double kappa, const arma::Col<double>& DLamb, unsigned int mask, bool ps) const final;

protected:
    // The merit and pass terms are this class's own.
    bool meritIsPassResidual() const final { return true; }
    // Within its scope the surface operations at the call's point take the
    // point's constants read at its start, not in every operation; a scope
    // opened inside another (another point) leaves the outer one in place.
    class CallConstants
    {
    public:
        // Create it as a named local variable. An unnamed temporary is destroyed at the end of its
        // own statement, and the scope would end before the first surface operation runs.
        CallConstants(const OvpMaterialCapGeneralYieldSurface* m, const OvElement* e, const arma::Col<double>* coords,
                      int gauss);
        ~CallConstants();
        // Copying is barred because a copy would carry the same owner_ flag, and two destructors
        // would then end one scope.
        CallConstants(const CallConstants&) = delete;
        CallConstants& operator=(const CallConstants&) = delete;

    private:
        // Tells the scope that put the constants in place from one opened inside it, so that the
        // inner destructor does not end the outer scope.
        bool owner_ = false;
    };
};
