#pragma once
// The small-strain continuum: element stiffness and internal forces from the
// element's material at every integration point, body forces and gravity,
// initial conditions once before the first assembly, and the Gauss stresses
// of the solved displacements. The element templates supply B.

#include "mechanics/OvpMechanicalPhysics.h"

class OvpMechanicalMaterial;

class OvpMechanicalSolid : public OvpMechanicalPhysics
{
public:
    OvpMechanicalSolid(const char* typeName, OvSimulationData* simulation, const QString& id,
                       const QString& description, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                       const OvLogCategory& logger);

    bool beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    bool calcDerivedResults(bool final) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    void calcElementDerivedResultAtPoints(const OvElement* element, int result, const arma::Mat<double>& points,
                                          bool accumulate, arma::Mat<double>& values) override;
    bool checkLoadedData() override;
    bool addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group) override;
    // False only where every material is linear elastic and no contact
    // acts: the stiffness is then the same in every state.
    bool tangentFollowsState() const override;

    virtual void fillBodyForce(const OvElement* e, const arma::vec* natCoord, int ip, arma::vec& f,
                               const arma::vec& N, double factor);
    virtual void gravityForce(const OvElement* e, const arma::vec* natCoord, int ip, arma::vec& f,
                              const arma::vec& N, double factor);
    virtual void calcElementResetStrains(const OvElement* e);
    virtual bool setInitialConditions();
    virtual bool updatesReturnMappingInfo();
    bool calcMaterialDerivedResults() override;

protected:
    bool checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes) override;
    // ε = B u at every point of the element, then the material's stress.
    virtual bool updateElementStresses(const OvElement* e);
    // Whether the kinematics give the stretches "hyperelastic" and "hencky" read.
    virtual bool acceptsLargeStrainMaterials() const { return false; }

    // The element's material when it is a mechanical one the small-strain
    // formulation accepts; logs and gives null otherwise.
    const OvpMechanicalMaterial* solidMaterial(const OvElement* e) const;

private:
    // Calls f(element) for every active element of the physics' groups whose
    // cell type it assembles; false at the first false.
    template <class F>
    bool forEachElement(F f) const;
    // Calls f(element, material, point, natural coordinates) at every
    // integration point of those elements, the point's ip set.
    template <class F>
    bool forEachMaterialPoint(F f) const;
    // The node stresses and strains of the "node" and "both" modes, from the
    // Gauss values of a linear solve or a nonlinear step alike.
    bool calcNodeResults();
};
