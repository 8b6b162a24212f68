#pragma once
// "interfaceMohrCoulomb": an elastic-perfectly plastic joint bounded by the
// Mohr-Coulomb shear strength c - sigma_n tan(phi) and a tension cut-off,
// with dilation psi; returned in closed form (shear, cut-off or their
// corner), the plastic jump kept in "Ep".

#include "materials/OvpElasticInterface.h"

class OvpInterfaceMohrCoulomb : public OvpElasticInterface
{
public:
    enum Property { Cohesion = 5, FrictionAngle = 6, DilationAngle = 7, TensionCutOff = 8 };
    enum GaussAttribute { PlasticJump = 1, OldPlasticJump = 2 };

    OvpInterfaceMohrCoulomb(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // The elastic checks, c and the cut-off >= 0, phi in [0, pi/2).
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, unsigned int mask) const override;

    virtual double faultCohesion(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double faultFrictionAngle(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double faultDilationAngle(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double cutOffTension(const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
