#pragma once
// "cohesivePotentialSoftening": a mixed-mode cohesive law of plane joints
// from one potential of the normal and tangential separations (fracture
// energies, strengths, shape parameters and initial-slope indicators).
// Beyond the initial-slope points the largest separations become history
// and smaller ones follow the secant; compression keeps the initial normal
// stiffness.

#include "materials/OvpInterfaceMaterial.h"

class OvSimulationData;

class OvpMaterialCohesivePotentialSoftening : public OvpInterfaceMaterial
{
public:
    enum Property {
        NormalEnergy = 0,
        ShearEnergy = 1,
        NormalStrength = 2,
        ShearStrength = 3,
        ShearStrengthTwo = 4,
        NormalShape = 5,
        ShearShape = 6,
        NormalSlope = 7,
        ShearSlope = 8
    };
    enum GaussAttribute { MaximumSeparation = 0, OldMaximumSeparation = 1 };
    enum State { Loading = 4, Secant = 5, Separated = 6 };

    OvpMaterialCohesivePotentialSoftening(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // Plane joints only; positive energies and strengths, shapes above 1 and
    // slopes that keep the potential's exponents positive.
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, unsigned int mask) const override;

    virtual double normalEnergy(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double shearEnergy(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double normalStrength(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double shearStrength(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double shearStrengthTwo(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double normalShape(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double shearShape(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double normalSlope(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double shearSlope(const OvElement* e, const arma::Col<double>* coords, int ip) const;

private:
    double property(int i, const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
