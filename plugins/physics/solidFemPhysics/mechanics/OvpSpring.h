#pragma once
// A two-node spring: one stiffness "Kas" ties each direction of the first
// node to the same direction of the second, whatever the spring's length
// or orientation. No integration and no material.

#include "mechanics/OvpMechanicalPhysics.h"

class OvpSpring : public OvpMechanicalPhysics
{
public:
    OvpSpring(const char* typeName, OvSimulationData* simulation, const QString& id, const QString& description,
              const OvpFemPhysicsCommonMaterialFactory* materialFactory, const OvLogCategory& logger);

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    double fillBuMatrix(const OvElement* e, const OvShape* shape, const arma::vec& natCoord, const arma::mat& X,
                        const arma::vec& N, const arma::mat& J, arma::mat& B) override;

protected:
    bool checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes) override;
};
