#pragma once
// "crackingCrushingDamage": the elastic stress scaled by (1 - D), D built
// from a tensile damage (exponential softening, fracture energy Gf) and a
// compressive one (a Bezier hardening curve up to Fcm, then bell-shaped
// softening, crushing energy Gc), both regularised by the element size.
// The tensile and compressive equivalent strains come from the effective
// stress' invariants and principal values. The enriched-element plugin
// creates it through instance: the virtual order is kept.

#include "materials/OvpMechanicalMaterialElastic.h"

class OvSimulationData;
class OvValueAccessor;

class OvpMaterialCrackingCrushingDamage : public OvpMechanicalMaterialElastic
{
public:
    enum Property {
        UltimateCompressiveStrength = 4,
        StrainAtUltimateStrength = 5,
        TensileStrength = 6,
        BiaxialTensileStrength = 7,
        TensileShape = 8,
        ElasticCompressiveLimit = 9,
        BiaxialCompressiveStrength = 10,
        Rho = 11,
        FractureEnergy = 12,
        CrushingEnergy = 13,
        UserLength = 14,
        MinimumLength = 15
    };
    enum GaussAttribute {
        Damage = 0,
        OldDamage = 1,
        TensileVariable = 2,
        OldTensileVariable = 3,
        CompressiveVariable = 4,
        OldCompressiveVariable = 5
    };

    // The constants of the criteria and laws at one point; the
    // plastic-damage model applies the same to its effective stress.
    struct Constants {
        double E, ft, fbt, ftc, fc, ec, sel, fbc, rho, Gf, Gc;
    };
    // kappaT and kappaC raised to the equivalent strains of sigma; dT and
    // dC are De times their stress gradients.
    static void equivalentStrains(const arma::Mat<double>& De, const arma::Col<double>& sigma, unsigned int mask,
                                  const Constants& k, double& kappaT, double& kappaC, arma::Col<double>& dT,
                                  arma::Col<double>& dC);
    // The thresholds a point starts from where its histories hold none
    // (not above 0): ft / E and Fc0 / E. A call before the initial
    // conditions starts there too, instead of dividing by a zero threshold.
    static void startThresholds(const Constants& k, double& kappaT, double& kappaC);
    // The energy density of the compressive hardening curve: the element
    // size must stay below Gc over it.
    static double prePeakEnergy(const Constants& k);
    // The damage of the histories and its derivatives for an element size h.
    static void damage(const Constants& k, double h, double kappaT, double kappaC, double& D, double& dDdT,
                       double& dDdC);
    // The twelve properties of the criteria and laws, "Fcm" to "Lchmin",
    // appended to d's from id first on.
    static void appendDamageProperties(QMap<QString, QVariant>& d, int first);
    // The constants at a point from the getters of this model or of the
    // plastic-damage one.
    template <class Model>
    static Constants constantsOf(const Model* m, const OvElement* e, const arma::Col<double>* coords, int ip);
    // The element size of the laws: the user's where above 0, else the
    // cell's, and at least the minimum.
    static double regularisedLength(double user, double minimum, const OvElement* e, OvValueAccessor* nodeAc,
                                    bool correct);

    OvpMaterialCrackingCrushingDamage(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;
    bool isIsotropic() const override { return true; }
    bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                              unsigned int mask) const override;
    bool updateDeformationGradient(arma::Mat<double>&, const OvElement*, const arma::Col<double>*, int,
                                   bool) const override
    {
        return true;
    }
    bool calcDerivedResults(const OvElement*, OvpMechanicPoint*, const arma::Col<double>*,
                            unsigned int) const override
    {
        return true;
    }

    virtual double ultimateUniaxialCompressiveStrength(const OvElement* e, const arma::Col<double>* coords,
                                                       int ip) const;
    virtual double strainAtUltimateCompressiveStrength(const OvElement* e, const arma::Col<double>* coords,
                                                       int ip) const;
    virtual double uniaxialTensileStrength(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double biaxialTensileStrength(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double tensileCriterionShapeParameter(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double elasticUniaxialCompressiveLimit(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double biaxialCompressiveStrength(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double parameterRho(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fractureEnergy(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double crushingEnergy(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double userDefinedCharacteristicLength(const OvElement* e, const arma::Col<double>* coords,
                                                   int ip) const;
    virtual double minimumCharacteristicLength(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // Raises kappaT and kappaC to the equivalent strains of the effective
    // stress when larger; dT and dC get their derivatives over the strain.
    virtual bool damageCriterion(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                 unsigned int mask, arma::Col<double> effStress, double& kappaT, double& kappaC,
                                 arma::Col<double>& dT, arma::Col<double>& dC, unsigned int ps) const;
    // False, with nothing written, when the element is too large for Gc.
    virtual bool damageLaw(const OvElement* e, const arma::Col<double>* coords, const OvpMechanicPoint* mp,
                           double kappaT, double kappaC, double& D, double& dDdT, double& dDdC) const;
    // Lch when given, else the (corrected) cell size; at least Lchmin.
    virtual double characteristicLength(const OvElement* e, const arma::Col<double>* coords, int ip,
                                        OvValueAccessor* nodeAc, bool correct) const;
};

template <class Model>
OvpMaterialCrackingCrushingDamage::Constants
OvpMaterialCrackingCrushingDamage::constantsOf(const Model* m, const OvElement* e, const arma::Col<double>* coords,
                                               int ip)
{
    return Constants{m->elasticModulus(e, coords, ip),
                     m->uniaxialTensileStrength(e, coords, ip),
                     m->biaxialTensileStrength(e, coords, ip),
                     m->tensileCriterionShapeParameter(e, coords, ip),
                     m->ultimateUniaxialCompressiveStrength(e, coords, ip),
                     m->strainAtUltimateCompressiveStrength(e, coords, ip),
                     m->elasticUniaxialCompressiveLimit(e, coords, ip),
                     m->biaxialCompressiveStrength(e, coords, ip),
                     m->parameterRho(e, coords, ip),
                     m->fractureEnergy(e, coords, ip),
                     m->crushingEnergy(e, coords, ip)};
}
