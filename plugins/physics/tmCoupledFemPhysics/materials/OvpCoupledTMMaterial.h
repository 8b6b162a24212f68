#pragma once
// A material of the monolithic TM physics: the mechanical material of the
// same model-file material in the mechanical sub-physics does the
// mechanics; the physics hands it the mechanical strain (the thermal
// strain taken off). Not owned.

#include "materials/OvpFemPhysicsCommonMaterial.h"

namespace arma {
template <typename T>
class Mat;
template <typename T>
class Col;
}  // namespace arma

class OvElement;
class OvSimulationData;
class OvpMechanicPoint;
class OvpInterfaceMaterial;
class OvpMechanicalMaterial;

class OvpCoupledTMMaterial : public OvpFemPhysicsCommonMaterial
{
public:
    OvpCoupledTMMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // The point's stress and D from its mechanical strain; here the wrapped
    // material's call, which needs no temperature change.
    virtual bool thermoMechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                   const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                                   const arma::Col<double>& times, double temperatureChange,
                                                   unsigned int mask, bool ps) const;
    // The wrapped material's own initial conditions are the sub-physics'.
    virtual bool setInitialConditions(const OvElement*, OvpMechanicPoint*, const arma::Col<double>*,
                                      unsigned int) const
    {
        return true;
    }

    // The wrapped material as a continuum or an interface material (null
    // when it is not one).
    const OvpMechanicalMaterial* mechanical() const { return _mechanicalMaterial; }
    const OvpInterfaceMaterial* interface() const;
    // thermal: a thermal sub-material (none of the physics has one yet).
    void setPhysicsMaterials(const OvpFemPhysicsCommonMaterial* thermal, const OvpFemPhysicsCommonMaterial* mechanical);

private:
    const OvpFemPhysicsCommonMaterial* _thermal = nullptr;
    const OvpFemPhysicsCommonMaterial* _mechanical = nullptr;
    // _mechanical cast once: the element routine asks at every point.
    const OvpMechanicalMaterial* _mechanicalMaterial = nullptr;
};
