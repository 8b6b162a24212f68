#pragma once
// Bars and trusses: one axial strain and stress per point, from the
// "elastic" or "Plasticity1D" material, with the geometric stiffness of a
// bar that turns and stretches when "geometric" is set.

#include "mechanics/OvpMechanicalPhysics.h"

class OvpBar : public OvpMechanicalPhysics
{
public:
    OvpBar(const char* typeName, OvSimulationData* simulation, const QString& id, const QString& description,
           const OvpFemPhysicsCommonMaterialFactory* materialFactory, const OvLogCategory& logger);

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // The "Plasticity1D" checks; an "elastic" bar needs no poisson ratio,
    // which the elastic check would ask for.
    bool checkLoadedData() override;
    // After a linear solve the stresses are those of the assembly, before the
    // displacements were known: they are formed again from the solved ones.
    bool calcDerivedResults(bool final) override;
    // The points' stress and strain and the materials' history.
    bool addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group) override;
    // One row: the axial strain of the two end nodes; returns |J|.
    double fillBuMatrix(const OvElement* e, const OvShape* shape, const arma::vec& natCoord, const arma::mat& X,
                        const arma::vec& N, const arma::mat& J, arma::mat& B) override;
    virtual void addNodeDisplacements(const OvElement* e, arma::mat& X, const arma::vec& u) const;

protected:
    bool checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes) override;
};
