#pragma once
// "interfaceFlow": flow in the gap of an interface element. The cubic law
// of the normal aperture "An" (a Gauss attribute of two states, set from
// "Gap" at load and saved in the state dump), the storage of "Mfw" and the
// leak-off of the two faces.

#include "materials/OvpFemPhysicsCommonMaterial.h"

#include <armadillo>

class OvSimulationData;

class OvpMaterialInterfaceFlow : public OvpFemPhysicsCommonMaterial
{
public:
    enum Property { Gap = 0, Viscosity, BiotModulus, LeakoffTop, LeakoffBottom };
    enum GaussAttribute { Aperture = 0, OldAperture };

    OvpMaterialInterfaceFlow(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // "Gap" and "uf" above 0, "Mfw", "Lkt", "Lkb" not negative, all finite.
    bool checkLoadedData(const OvElement* e) const override;
    // The aperture one state back, under the name "FEM_INHYD"; false when the dump refuses it.
    bool addStateItemsToGroup(OvStateDump* dump, OvElementMesh* mesh, bool fixedSize, int group) override;

    virtual double fractureOpening(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fluidViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double interfaceBiotModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double leakoffTop(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double leakoffBottom(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // w^3 / (12 uf) (m3/(kPa s)) of the aperture one state back; 0 when
    // the aperture or the viscosity is not above 0.
    virtual double cubicLaw(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // Both aperture states from "Gap".
    virtual bool initialCondition(const OvElement* e, const arma::Col<double>* coords, int ip) const;

private:
    double property(int index, double fallback, const OvElement* e, const arma::Col<double>* coords, int ip) const;
};
