#pragma once
// "cohesiveLinearSoftening": the elastic joint until a traction criterion
// is met, then a scalar damage of the effective jump softens it linearly to
// separation at delta0 + "ed". Damage never decreases, unloading follows
// the secant, a closed joint carries compression undamaged. The initial
// normal stress is carried by the aperture shift "Afo".

#include "materials/OvpElasticInterface.h"

class OvpCohesiveLinearSoftening : public OvpElasticInterface
{
public:
    enum damageCriteria { QuadraticCriterion = 0, MaximumCriterion = 1 };
    enum Property {
        EquivalentSeparation = 5,
        NormalStrength = 6,
        ShearStrength = 7,
        ShearStrengthTwo = 8,
        DamageInitiation = 9
    };
    enum GaussAttribute { Damage = 1, OldDamage = 2, Internal = 3, OldInternal = 4, ApertureShift = 5 };
    // The state codes written to the point.
    enum State { Undamaged = 0, Softening = 4, Secant = 5, Separated = 6 };

    OvpCohesiveLinearSoftening(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // The elastic checks, finite positive strengths and "ed".
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, unsigned int mask) const override;
    // "Afo" = initial normal stress / Kn.
    bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                              unsigned int mask) const override;

    // F of the trial traction (shear..., normal); n is 4 or 6.
    virtual double damageInitiationCriteria(const OvElement* e, arma::Col<double> t, const arma::Col<double>* coords,
                                            int ip, int n) const;
    virtual double scalarDamageVariable(const OvElement* e, const arma::Col<double>* coords, int ip, double delta,
                                        double delta0, double deltaF) const;
    // d(damage) / d(delta).
    virtual double deriveDamage(const OvElement* e, const arma::Col<double>* coords, int ip, double delta,
                                double delta0, double deltaF) const;
    virtual double normalStrength(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double shearStrength(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double shearStrengthTwo(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double equivalentSeparation(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual damageCriteria damageCriterion(const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
