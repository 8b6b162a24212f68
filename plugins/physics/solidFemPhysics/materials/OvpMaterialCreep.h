#pragma once
// Base of the creep laws ("DMCreep", "DPCreep", "PLCreep", "EDMTCreep",
// "MDCreep"): an isotropic elastic solid whose creep strain follows an
// equivalent rate in q = sqrt(3 J2) along the deviator. Each call integrates
// the time increment by forward-Euler sub-steps with a second (Heun)
// evaluation that gives the stress and the error estimate ("STol", 1e-4 by
// default); the tangent is the elastic matrix. "Ec" holds the creep strain
// of the call's increment only. Temperatures come from node attribute "T"
// when bound, else from property "T"; "newYSR" receives the dilatancy
// ratio of "DilatCrt" / "DilatParam". Rates are per second: the
// simulation's times are converted to "s" when it has a time unit.

#include "materials/OvpMechanicalMaterialElastic.h"

class OvSimulationData;

class OvpMaterialCreep : public OvpMechanicalMaterialElastic
{
public:
    enum Property { Temperature = 4, StressTolerance = 5, DilatancyCriterion = 6, DilatancyParameters = 7 };
    // The transient laws keep their hardening in 2 (3 its last accepted
    // state), its factor in 4 and the steady-state rate in 5.
    enum GaussAttribute {
        CreepStrain = 0,
        OldCreepStrain = 1,
        Hardening = 2,
        OldHardening = 3,
        HardeningFactor = 4,
        SteadyStateRate = 5
    };

    // The running hardening of one call: the law reads zeta (the value
    // reached at the sub-step's start) and reports its rate of change
    // (F - 1) eps_ss, F and eps_ss; the plain laws leave it alone.
    struct HardeningState {
        double zeta = 0.0;
        double zetaRate = 0.0;
        double factor = 1.0;
        double steadyRate = 0.0;
        bool evaluated = false;
    };

    OvpMaterialCreep(int typeIndex, const QString& typeName, const OvLogCategory& logger,
                     const OvSimulationData* sim = nullptr);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;

    virtual int dilatancyCriterion(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // q over the dilatancy boundary of the criterion; 0 without "DilatCrt",
    // 1 for an unknown code.
    virtual double yieldStrengthRatio(const OvElement* e, const arma::Col<double>& stress,
                                      const arma::Col<double>* coords, int ip, unsigned int mask) const;
    virtual double fillTemperatureFromNodalAttr(const OvElement* e, const arma::Col<double>* coords) const;
    // The equivalent creep rate (1/s) at q over the interval times (end,
    // start, in seconds).
    virtual double fillCreepStrainRate(const OvElement* e, const OvpMechanicPoint* mp,
                                       const arma::Col<double>* coords, const arma::Col<double>& times, double q,
                                       HardeningState* hardening = nullptr) const = 0;
    // The creep-strain increment over times at stress into out (zeros at
    // q = 0).
    virtual void evaluatesCreepStrain(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                      const arma::Col<double>& stress, const arma::Col<double>& times,
                                      arma::Col<double>& out, unsigned int mask,
                                      HardeningState* hardening = nullptr) const;
    virtual double temperatureProperty(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double stressTolerance(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual arma::Col<double> dilatancyParameters(const OvElement* e, const arma::Col<double>* coords, int ip) const;

    // description with the transient laws' Gauss attributes "zeta" (its
    // last accepted state saved in the dump), "Ft" and "Ecss".
    static QMap<QString, QVariant> withTransientHardening(const QMap<QString, QVariant>& description);

    // Node attribute 0 when bound, else property "T".
    double pointTemperature(const OvElement* e, const arma::Col<double>* coords, int ip) const;

protected:
    // A required scalar property at the point.
    double requiredProperty(int id, const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // The hardening the transient laws start from: the running one of the
    // call, or the last accepted one when called alone.
    double startingHardening(const OvElement* e, const arma::Col<double>* coords, int ip,
                             const HardeningState* hardening) const;
    // F steady with the transient factor F = exp(D (1 - zeta / limit)^2), D
    // = hardeningExponent while zeta <= limit, else -softening; reported to
    // hardening when given.
    static double transientRate(double steady, double zeta, double limit, double hardeningExponent,
                                double softening, HardeningState* hardening);
    // The law's own scalar properties first .. last must be finite.
    bool checkFinite(const OvElement* e, int first, int last) const;
    // Property id (a gas constant, a temperature, a threshold) must be > 0.
    bool checkPositive(const OvElement* e, int id) const;
    // The temperature property, when bound, must be > 0 (it divides).
    bool checkTemperature(const OvElement* e) const;

private:
    const OvSimulationData* _sim;
};
