#pragma once
// A common physics that combines single-field physics on one mesh: its
// auxiliary physics load from the same physics table, on the coupled
// physics' mesh, groups, rule set and boundary conditions, and their lists
// are merged into its own. What the element code does with them belongs to
// the derived class.

#include "physics/OvpFemPhysicsCommon.h"

class OvpFemPhysicsCoupled : public OvpFemPhysicsCommon
{
public:
    OvpFemPhysicsCoupled(OvSimulationData* simData, const QString& id, const QString& description,
                         const OvpFemPhysicsCommonMaterialFactory* factory, const OvLogCategory& logger);
    ~OvpFemPhysicsCoupled() override;

    bool beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;

    // Takes ownership.
    OvpFemPhysicsCommon* addPhysics(OvpFemPhysicsCommon* physics);
    // Created through the plugin loader as "auxPhys<n>"; null when it cannot
    // be created or is no common physics.
    OvpFemPhysicsCommon* addPhysics(const QString& typeName);
    const QVector<OvpFemPhysicsCommon*>& auxPhysics() const { return _auxPhysics; }
    // The auxiliary physics read the same table.
    QStringList definitionKeys(const QString& table) const override;

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;
    // One auxiliary physics on this physics' mesh, groups and rule set, from
    // the same table; everyNode: with "isoParametric" true whatever the
    // table says (a sub-physics whose field lives on every node under a
    // coupled field on the vertices).
    bool loadAuxPhysics(OvpFemPhysicsCommon* physics, LuaTable& table, bool everyNode = false);
    bool checkAndLoadDofMapping(LuaTable& stateVars) override;
    bool checkAndLoadPropertyAccessors(LuaTable& properties) override;
    bool checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes) override;
    bool checkAndLoadBcAccessors() override;
    bool checkAndLoadContactBcAccessors() override;

private:
    QVector<OvpFemPhysicsCommon*> _auxPhysics;
};
