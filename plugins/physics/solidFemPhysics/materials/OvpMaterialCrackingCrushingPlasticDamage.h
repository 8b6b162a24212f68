#pragma once
// "crackingCrushingPlasticDamage": the shear surface and cap of
// "capGeneralYieldSurface" on the effective stress, returned together by a
// closest-point projection whose loading conditions are smoothed
// complementarity equations (no active set), then scaled by (1 - d) with the
// tensile and compressive damage of "crackingCrushingDamage" regularised by
// the element size. "Sdv", "Tisv", "Cisv" hold d and the two histories.

#include "materials/OvpMaterialCapGeneralYieldSurface.h"
#include "materials/OvpMaterialCrackingCrushingDamage.h"

class OvSimulationData;
class OvValueAccessor;

class OvpMaterialCrackingCrushingPlasticDamage : public OvpMaterialCapGeneralYieldSurface
{
public:
    enum Property {
        UltimateCompressiveStrength = 10,
        StrainAtUltimateStrength = 11,
        TensileStrength = 12,
        BiaxialTensileStrength = 13,
        TensileShape = 14,
        ElasticCompressiveLimit = 15,
        BiaxialCompressiveStrength = 16,
        Rho = 17,
        FractureEnergy = 18,
        CrushingEnergy = 19,
        UserLength = 20,
        MinimumLength = 21,
        Cohesion = 22,
        FrictionAngle = 23,
        DilationAngle = 24,
        FirstShapeFactor = 25,
        SecondShapeFactor = 26,
        ThirdShapeFactor = 27,
        FourthShapeFactor = 28,
        InitialCenter = 29,
        Ratio = 30,
        MaxVolStrain = 31,
        VolStrainRate = 32
    };
    enum DamageAttribute {
        Damage = 6,
        OldDamage = 7,
        TensileVariable = 8,
        OldTensileVariable = 9,
        CompressiveVariable = 10,
        OldCompressiveVariable = 11
    };
    // d stays below 1: the effective stress is the stored one over (1 - d).
    static constexpr double kMaxDamage = 0.9999;

    OvpMaterialCrackingCrushingPlasticDamage(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    // False when the return or the damage law fails.
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times, unsigned int mask,
                                     bool ps) const override;
    // The histories start at Ft0 / E and Fc0 / E, the cap at its centre;
    // false for an element too large for the crushing energy.
    bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                              unsigned int mask) const override;

    double cohesion(const OvElement* e, const arma::Col<double>* coords, int gauss) const override;
    double frictionAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const override;
    double dilationAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const override;
    double firstShapeFactor(const OvElement* e, const arma::Col<double>* coords, int gauss) const override;
    double secondShapeFactor(const OvElement* e, const arma::Col<double>* coords, int gauss) const override;
    double thirdShapeFactor(const OvElement* e, const arma::Col<double>* coords, int gauss) const override;
    double fourthShapeFactor(const OvElement* e, const arma::Col<double>* coords, int gauss) const override;
    double initialCenterEllipse(const OvElement* e, const arma::Col<double>* coords, int gauss) const override;
    double ratioSemiaxes(const OvElement* e, const arma::Col<double>* coords, int gauss) const override;
    double maxVolumetricStrain(const OvElement* e, const arma::Col<double>* coords, int gauss) const override;
    double volumetricStrainRate(const OvElement* e, const arma::Col<double>* coords, int gauss) const override;

    virtual double ultimateUniaxialCompressiveStrength(const OvElement* e, const arma::Col<double>* coords,
                                                       int gauss) const;
    virtual double strainAtUltimateCompressiveStrength(const OvElement* e, const arma::Col<double>* coords,
                                                       int gauss) const;
    virtual double uniaxialTensileStrength(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double biaxialTensileStrength(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double tensileCriterionShapeParameter(const OvElement* e, const arma::Col<double>* coords,
                                                  int gauss) const;
    virtual double elasticUniaxialCompressiveLimit(const OvElement* e, const arma::Col<double>* coords,
                                                   int gauss) const;
    virtual double biaxialCompressiveStrength(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double parameterRho(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double fractureEnergy(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double crushingEnergy(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double userDefinedCharacteristicLength(const OvElement* e, const arma::Col<double>* coords,
                                                   int gauss) const;
    virtual double minimumCharacteristicLength(const OvElement* e, const arma::Col<double>* coords, int gauss) const;

    // Raises kappaT and kappaC to the equivalent strains of the effective
    // stress; eT, eC are De times their stress gradients.
    virtual bool damageCriterion(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                 unsigned int mask, arma::Col<double> effStress, double& kappaT, double& kappaC,
                                 arma::Col<double>& eT, arma::Col<double>& eC, bool elasticPs) const;
    // d of the histories, at most kMaxDamage (derivatives 0 there); false,
    // with nothing written, for an element too large for Gc.
    virtual bool damageLaw(const OvElement* e, const arma::Col<double>* coords, const OvpMechanicPoint* mp,
                           double kappaT, double kappaC, double& d, double& dDdT, double& dDdC) const;
    // "Lch" when positive, else the (corrected) cell size; at least "Lchmin".
    virtual double characteristicLength(const OvElement* e, const arma::Col<double>* coords, int gauss,
                                        OvValueAccessor* nodeAc, bool correct) const;

    // The return of the effective stress over both surfaces from the last
    // converged state: sigma, ep, kappa in and out, the step's multipliers
    // of the two surfaces and the tangent d sigma / d deps out.
    virtual bool returnMappingAlgorithm(const OvElement* e, arma::Col<double>& sigma, arma::Col<double> deps,
                                        arma::Col<double>& ep, double& kappa, arma::Col<double>& multipliers,
                                        arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                        const arma::Col<double>* coords, unsigned int mask, bool ps,
                                        bool elasticPs) const;
    // psi = (Rk^2 + |Rs|^2 + |phi|^2 + [ps] szz^2) / 2 of a substep from
    // sigmaS (its residual stress included) over the strain increment.
    virtual double objectiveFunction(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                     const arma::Mat<double>& Ce, const arma::Col<double>& sigma,
                                     const arma::Col<double>& sigmaS, const arma::Col<double>& increment, double kappa,
                                     double kappaS, const arma::Col<double>& dlam, double c, double mu,
                                     unsigned int mask, bool ps) const;
    // Step lengths along (dsigma, dkappa, ddlam) and, in plane stress, the
    // increment's change dinc: option 0 full steps, 1 golden section, 2
    // quadratic, 3 cubic interpolation.
    using OvpMaterialElastoplasticMultiSurface::cubicInterpolation;
    using OvpMaterialElastoplasticMultiSurface::goldenSectionMethod;
    using OvpMaterialElastoplasticMultiSurface::lineSearch;
    using OvpMaterialElastoplasticMultiSurface::quadraticInterpolation;
    virtual double lineSearch(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                              const arma::Mat<double>& Ce, const arma::Col<double>& increment,
                              const arma::Col<double>& dinc, const arma::Col<double>& sigma,
                              const arma::Col<double>& sigmaS, const arma::Col<double>& dsigma, double kappa,
                              double kappaS, double dkappa, const arma::Col<double>& dlam,
                              const arma::Col<double>& ddlam, double c, double mu, unsigned int mask, bool ps) const;
    virtual double goldenSectionMethod(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                       const arma::Mat<double>& Ce, const arma::Col<double>& increment,
                                       const arma::Col<double>& dinc, const arma::Col<double>& sigma,
                                       const arma::Col<double>& sigmaS, const arma::Col<double>& dsigma, double kappa,
                                       double kappaS, double dkappa, const arma::Col<double>& dlam,
                                       const arma::Col<double>& ddlam, double c, double mu, unsigned int mask,
                                       bool ps) const;
    virtual double quadraticInterpolation(const OvElement* e, const OvpMechanicPoint* mp,
                                          const arma::Col<double>* coords, const arma::Mat<double>& Ce,
                                          const arma::Col<double>& increment, const arma::Col<double>& dinc,
                                          const arma::Col<double>& sigma, const arma::Col<double>& sigmaS,
                                          const arma::Col<double>& dsigma, double kappa, double kappaS, double dkappa,
                                          const arma::Col<double>& dlam, const arma::Col<double>& ddlam, double c,
                                          double mu, unsigned int mask, bool ps) const;
    virtual double cubicInterpolation(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                      const arma::Mat<double>& Ce, const arma::Col<double>& increment,
                                      const arma::Col<double>& dinc, const arma::Col<double>& sigma,
                                      const arma::Col<double>& sigmaS, const arma::Col<double>& dsigma, double kappa,
                                      double kappaS, double dkappa, const arma::Col<double>& dlam,
                                      const arma::Col<double>& ddlam, double c, double mu, unsigned int mask,
                                      bool ps) const;

private:
    double property(int i, const OvElement* e, const arma::Col<double>* coords, int gauss) const;
};
