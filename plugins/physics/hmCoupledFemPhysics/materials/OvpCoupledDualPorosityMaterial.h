#pragma once
// "coupledDualPorosity": rock cut by up to three fracture sets normal to the
// axes, over an elastic solid material and a "dualPorosity" flow material.
// The sets' normal and shear stiffnesses "Knf", "Ksf" act in series with
// the intact rock: D = (Cr + Cf)^-1. The apertures open with the normal
// strain, Da = s E eps / (E + Knf s); the fracture storage counts the fluid
// and the opening of the sets under pressure, phi / Kw + sum f / (s Knf).
// Four components (xx, yy, zz, xy) in 2D, six in 3D, where the sets' shear
// in xz and yz takes "Ktf". The physics calls the link check, the stress update,
// the fracture flow and the fracture storage, which a material of sets of
// any orientation overrides.

#include "materials/OvpCoupledHMMaterial.h"

#include <armadillo>

class OvElement;
class OvSimulationData;
class OvpHydraulicMaterialDualPorosity;
class OvpMechanicalMaterialElastic;
class OvpMechanicPoint;

class OvpCoupledDualPorosityMaterial : public OvpCoupledHMMaterial
{
public:
    enum Property { NormalStiffness = 0, ShearStiffness, TangentialStiffness, Closure };

    OvpCoupledDualPorosityMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // Constant "Knf", "Ksf" above 0 and finite.
    bool checkLoadedData(const OvElement* e) const override;

    // The links as the classes it evaluates; null when another.
    const OvpHydraulicMaterialDualPorosity* dualPorosity() const;
    const OvpMechanicalMaterialElastic* elastic() const;
    // The class a link should have and has not; null when both fit.
    virtual const char* missingLink() const;

    double fractureNormalStiffness(const OvElement* e, const arma::vec* coords, int ip) const;
    double fractureShearStiffness(const OvElement* e, const arma::vec* coords, int ip) const;
    // "Ktf", 0 when not given (refused in 3D).
    double fractureTangentialStiffness(const OvElement* e, const arma::vec* coords, int ip) const;
    // "Closure" 1: closed sets add no compliance.
    bool fractureClosureActive(const OvElement* e, const arma::vec* coords, int ip) const;
    // D, Cr, Cf of D's size (4 or 6 rows, set by the caller); false for another.
    bool fillEquivalentStiffness(const OvElement* e, arma::mat& D, arma::mat& Cr, arma::mat& Cf,
                                 const arma::vec* coords, const OvpMechanicPoint* point, unsigned int mask) const;
    // x, y, z apertures from the point's previous strain, never below 0.
    void updatedFractureAperture(const OvElement* e, arma::vec& a, const arma::vec* coords,
                                 const OvpMechanicPoint* point, unsigned int mask) const;
    // newStress = oldStress + D (newStrain - oldStrain) + residualStress.
    virtual bool mechanicalConstitutiveModel(const OvElement* e, arma::mat& D, arma::mat& Cr, arma::mat& Cf,
                                             const OvpMechanicPoint* point, const arma::vec* coords,
                                             unsigned int mask) const;
    // H = (w / uf) B^T K B, K the cubic law of the current apertures (B's
    // rows: the dimension).
    virtual bool fillFractureFlowMatrix(const OvElement* e, arma::mat& H, const arma::mat& B, double w,
                                        const OvpMechanicPoint* point, const arma::vec* coords,
                                        unsigned int mask) const;
    // S = c w N N^T (lumped unless consistent).
    virtual void fillFractureStorage(const OvElement* e, bool consistent, arma::mat& S, const arma::vec& N,
                                     double w, const OvpMechanicPoint* point, const arma::vec* coords) const;

private:
    struct Sets {
        double s[3];
        int f[3];
        int n;
        double L;
    };
    Sets fractureSets(const OvElement* e, const arma::vec* coords, int ip) const;
    double property(int i, const OvElement* e, const arma::vec* coords, int ip) const;
};
