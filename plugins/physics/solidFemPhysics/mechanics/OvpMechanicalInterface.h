#pragma once
// Zero-thickness joints: two faces on top of each other whose jump, in the
// local axes of their middle surface, is resisted by an interface material.
// The element templates supply the jump matrix; int2dl6 carries two nodes
// past the faces that take no part in the displacements.

#include "mechanics/OvpMechanicalPhysics.h"

class OvpInterfaceMaterial;

class OvpMechanicalInterface : public OvpMechanicalPhysics
{
public:
    OvpMechanicalInterface(const char* typeName, OvSimulationData* simulation, const QString& id,
                           const QString& description, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                           const OvLogCategory& logger);
    ~OvpMechanicalInterface() override;

    bool beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    FemResultType fillElementDataForLoads(const OvElement* element, int load, OvpFemVectorSet& vectors) override;
    bool addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group) override;
    bool checkLoadedData() override;
    // Not final (a linear solve): the joint points at the solved displacements.
    bool calcDerivedResults(bool final) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

    // One row per facing node pair: the mean of the two nodes.
    void fillMiddleCoordinates(const OvElement* e, arma::mat X, arma::mat& mid) const override;
    void fillMiddlePressure(const OvElement* e, const arma::vec& p, arma::vec& mid) const;
    // The displacements of the face nodes only.
    void fillElementDisplacements(const OvElement* e, arma::vec& u) const;
    void updateNodalCoordinates(const OvElement* e, arma::mat& X, const arma::vec& u) const;

protected:
    bool checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes) override;
    virtual bool setInitialConditions();

private:
    // The points of the element at its displacements (when evaluate), adding
    // into K and Fi where given.
    FemResultType evaluatePoints(const OvElement* element, arma::mat* K, arma::vec* Fi, bool evaluate);
    const OvpInterfaceMaterial* interfaceMaterial(const OvElement* e) const;
    // The load checks of the joint materials, element by element.
    bool checkMaterials() const;
    // The facing pairs (first, second) of the element's middle nodes; empty
    // for a dimension other than 2 or 3.
    QVector<QPair<int, int>> middlePairs(const OvElement* e) const;
};
