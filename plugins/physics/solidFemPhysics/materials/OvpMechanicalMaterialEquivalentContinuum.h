#pragma once
// "equivalentContinuum": a rock mass as one elastic continuum, the intact
// rock's compliance plus that of sets of parallel fractures smeared over
// their spacing (normal and shear stiffness, dip and strike per set). With
// an initial aperture the normal stiffness may stiffen as a set closes,
// and every set's aperture follows its normal stress. The coupled
// hydro-mechanical material of another plugin calls the fracture getters,
// the stiffness overload and the apertures: the virtual order is kept.

#include "materials/OvpMechanicalMaterialElastic.h"

class OvSimulationData;

class OvpMechanicalMaterialEquivalentContinuum : public OvpMechanicalMaterialElastic
{
public:
    enum Property {
        NormalStiffness = 4,
        ShearStiffness = 5,
        Spacing = 6,
        DipAngle = 7,
        StrikeAngle = 8,
        Aperture = 9,
        Closure = 10
    };
    enum GaussAttribute { MaximumClosure = 0, ApertureChange = 1, OldApertureChange = 2 };
    enum closureModel { constantClosure = 0, stiffClosure = 1, hyperbolicClosure = 2 };

    OvpMechanicalMaterialEquivalentContinuum(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    using OvpMechanicalMaterialElastic::stiffness;

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;
    // The equivalent stiffness, fractures included: the derived stresses
    // D B u see the sets too.
    void tangentModulus(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                        const arma::Col<double>* coords, unsigned int mask, unsigned int ps) const override;
    bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                              unsigned int mask) const override;
    bool calcDerivedResults(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                            unsigned int mask) const override;

    virtual arma::Col<double> normalElasticStiffnessFracture(const OvElement* e, const arma::Col<double>* coords,
                                                             int ip) const;
    virtual arma::Col<double> shearElasticStiffnessFracture(const OvElement* e, const arma::Col<double>* coords,
                                                            int ip) const;
    virtual arma::Col<double> fractureSpacing(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual arma::Col<double> fracturedDip(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // One entry 0 without Strike.
    virtual arma::Col<double> fractureStrike(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // Empty without bfr.
    virtual arma::Col<double> fractureAperture(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual closureModel fractureClosureModel(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // b0 + Bfr per set, 0 where negative; empty without bfr.
    virtual arma::Col<double> updatedFractureAperture(const OvElement* e, const arma::Col<double>* coords,
                                                      int ip) const;
    // The equivalent stiffness into D and the summed fracture compliance
    // into Cf (both n x n).
    virtual void stiffness(const OvElement* e, unsigned int mask, arma::Mat<double>& D, arma::Mat<double>& Cf,
                           const arma::Col<double>* coords, unsigned int ps, int ip) const;
    // The local compliance of one set, the normal on axis n / 2 - 1.
    virtual void factureFlexibility(arma::Mat<double>& Ci, double kn, double ks, double spacing, int n) const;

private:
    // Rotation of set i into its local frame (normal on axis n / 2 - 1).
    void setRotation(arma::Mat<double>& R, int n, double dip, double strike) const;
    // Normal stiffness of set i after the closure model; db the aperture
    // changes it reads.
    double closedNormalStiffness(closureModel code, int i, const arma::Col<double>& kn, const arma::Col<double>& b0,
                                 const arma::Col<double>& vm, const arma::Col<double>& db) const;
    arma::Col<double> gaussVector(int attr, const OvElement* e, int ip, const arma::Col<double>* coords, int n) const;
};
