#pragma once
// Base of the joint materials of the interface physics: the jump and the
// traction have d components in the joint's local axes (shear first, the
// normal last) and are stored in the 2d-component strain and stress slots of
// the material point.

#include "materials/OvpFemPhysicsCommonMaterial.h"

#include <armadillo>

class OvpMechanicPoint;

class OvpInterfaceMaterial : public OvpFemPhysicsCommonMaterial
{
public:
    OvpInterfaceMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger);

    virtual double getMacaulayValue(const OvElement* e, double x) const;
    // The jump with the normal counted only while it opens.
    virtual double getEffectiveDisplacement(const OvElement* e, arma::Col<double> delta) const;
    // split: the full (4 or 6) vector into the local one; else the reverse.
    // False, both untouched, for another full length.
    virtual bool splitJoinTensorToInterface(const OvElement* e, arma::Col<double>& full, arma::Col<double>& local,
                                            bool split) const;
    // Writes the traction through mp and the d x d tangent into D.
    virtual bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                             const arma::Col<double>* coords, unsigned int mask) const = 0;
    virtual bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                      unsigned int mask) const;
};
