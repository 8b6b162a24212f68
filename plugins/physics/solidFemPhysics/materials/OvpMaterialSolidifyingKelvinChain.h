#pragma once
// "solidifyingKelvinChain": ageing linear viscoelasticity for concrete. An
// outer spring E0 in series with Kelvin units (Ei, retardation time tau in
// days), integrated over each step by the exponential algorithm (stress
// linear within the step); ageing divides the strain increment and the
// tangent by a_f = 1 + 1 / (alpha sqrt(t_prev + dt / 2)), t in days. The
// units' creep strains "Ecc" (one column per unit) are saved in state
// dumps. The tangent E_eff / a_f is exact.

#include "materials/OvpMechanicalMaterial.h"

class OvSimulationData;

class OvpMaterialSolidifyingKelvinChain : public OvpMechanicalMaterial
{
public:
    enum Property { OuterModulus = 0, PoissonRatio = 1, ChainModuli = 2, RetardationTimes = 3, Ageing = 4 };
    enum GaussAttribute { UnitCreepStrains = 0, OldUnitCreepStrains = 1 };

    OvpMaterialSolidifyingKelvinChain(int typeIndex, const QString& typeName, const OvLogCategory& logger,
                                      const OvSimulationData* sim = nullptr);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;
    bool isIsotropic() const override { return true; }

    virtual double elasticModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double poissonRatio(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual arma::Col<double> elasticModulusChain(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual arma::Col<double> retardationTimeChain(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double alphaAging(const OvElement* e, const arma::Col<double>* coords, int ip) const;

    // One step of the first m units (m = the shorter of Ei and tau) over dt
    // (days) from sigmaOld with the strain increment deps: the effective
    // modulus, the new stress and the units' creep strains eps (n x m, in
    // and out).
    void strainInteg(double E0, double nu, const arma::Col<double>& Ei, const arma::Col<double>& tau, double dt,
                     const arma::Col<double>& deps, const arma::Col<double>& sigmaOld, bool ps, double& Eeff,
                     arma::Col<double>& sigmaNew, arma::Mat<double>& eps) const;

private:
    const OvSimulationData* _sim;
};
