/*
 * Passes the loading steps of a coupled physics on to its auxiliary physics, in the order they
 * were added, and then to the common base class. A step stops at the first auxiliary physics that
 * fails, and the base step is then not run. Mesh, groups and rule set are handed over when the
 * private data loads, the boundary condition maps just before their accessors load. Attribute,
 * history and boundary condition lists are merged in once the auxiliary physics' own step has
 * succeeded.
 */
#include "physics/OvpFemPhysicsCoupled.h"

#include "luakit/LuaTable.h"

#include "model/OvSimulationData.h"
#include "plugin/OvPluginLoader.h"

OvpFemPhysicsCoupled::OvpFemPhysicsCoupled(OvSimulationData* simData, const QString& id, const QString& description,
                                           const OvpFemPhysicsCommonMaterialFactory* factory,
                                           const OvLogCategory& logger)
    : OvpFemPhysicsCommon(simData, id, description, factory, logger)
{
}

// Auxiliary physics belong to this object from the moment they are added, so nothing else may
// delete them.
OvpFemPhysicsCoupled::~OvpFemPhysicsCoupled() { qDeleteAll(_auxPhysics); }

OvpFemPhysicsCommon* OvpFemPhysicsCoupled::addPhysics(OvpFemPhysicsCommon* physics)
{
    _auxPhysics << physics;
    if (physics)
        physics->_owner = this;
    return physics;
}

OvpFemPhysicsCommon* OvpFemPhysicsCoupled::addPhysics(const QString& typeName)
{
    OvSimulationData* sim = simulationData();
    if (!sim || !sim->loader())
        return nullptr;
    // The count is taken before the new physics is added, so the first is named "auxPhys1" and the
    // second "auxPhys2".
    OvPluginObject* object = sim->loader()->instancePluginObject(
        QStringLiteral("auxPhys%1").arg(_auxPhysics.size() + 1), typeName, QString(), sim, QStringLiteral("Physics"));
    auto* physics = dynamic_cast<OvpFemPhysicsCommon*>(object);
    // An object of another kind would be lost.
    if (!physics) {
        delete object;
        return nullptr;
    }
    return addPhysics(physics);
}

QStringList OvpFemPhysicsCoupled::definitionKeys(const QString& table) const
{
    QStringList keys = OvpFemPhysicsCommon::definitionKeys(table);
    for (const OvpFemPhysicsCommon* p : _auxPhysics)
        if (p)
            keys << p->definitionKeys(table);
    return keys;
}

// Only the auxiliary physics are run here, one after the other on the same matrix and vector sets.
bool OvpFemPhysicsCoupled::beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors)
{
    for (OvpFemPhysicsCommon* p : _auxPhysics)
        if (!p->beforeElementStiffnessLoop(matrices, vectors))
            return false;
    return true;
}

bool OvpFemPhysicsCoupled::loadAuxPhysics(OvpFemPhysicsCommon* p, LuaTable& table, bool everyNode)
{
    p->setMesh(mesh());
    p->setMeshGroupSet(meshGroupSet());
    p->setIntegrationRuleSet(integrationRuleSet());
    // The table is shared with the coupled physics and the other auxiliary ones, so the forced
    // value must not stay in it. The old value is put back before returning, whether or not the
    // loading succeeded.
    const QVariant iso = everyNode ? table.getField("isoParametric") : QVariant();
    if (everyNode)
        table.setField("isoParametric", true, true);
    const bool loaded = p->checkAndLoadPrivateData(table);
    if (everyNode)
        table.setField("isoParametric", iso, true);
    return loaded;
}

// The everyNode argument keeps its default here, so the table's own "isoParametric" setting
// applies to the auxiliary physics.
bool OvpFemPhysicsCoupled::checkAndLoadPrivateData(LuaTable& table)
{
    for (OvpFemPhysicsCommon* p : _auxPhysics)
        if (!loadAuxPhysics(p, table))
            return false;
    return OvpFemPhysicsCommon::checkAndLoadPrivateData(table);
}

bool OvpFemPhysicsCoupled::checkAndLoadDofMapping(LuaTable& stateVars)
{
    for (OvpFemPhysicsCommon* p : _auxPhysics)
        if (!p->checkAndLoadDofMapping(stateVars))
            return false;
    return OvpFemPhysicsCommon::checkAndLoadDofMapping(stateVars);
}

bool OvpFemPhysicsCoupled::checkAndLoadPropertyAccessors(LuaTable& properties)
{
    for (OvpFemPhysicsCommon* p : _auxPhysics)
        if (!p->checkAndLoadPropertyAccessors(properties))
            return false;
    return OvpFemPhysicsCommon::checkAndLoadPropertyAccessors(properties);
}

bool OvpFemPhysicsCoupled::checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes)
{
    for (OvpFemPhysicsCommon* p : _auxPhysics) {
        if (!p->checkAndLoadAttributeAccessors(nodeAttributes, gaussAttributes))
            return false;
        _dofForceAttributes << p->dofForceAttributes();
        // The solver steps the auxiliary physics through this one: its
        // history is this physics' to accept.
        for (const QString& id : p->historyValues())
            addHistoryValue(id);
    }
    return OvpFemPhysicsCommon::checkAndLoadAttributeAccessors(nodeAttributes, gaussAttributes);
}

bool OvpFemPhysicsCoupled::checkAndLoadBcAccessors()
{
    for (OvpFemPhysicsCommon* p : _auxPhysics) {
        // Set before the call below, so that the auxiliary physics loads its accessors with the
        // coupled physics' conditions at hand.
        p->_bcMap = boundaryConditions();
        if (!p->checkAndLoadBcAccessors())
            return false;
        _calcBcList << p->_calcBcList;
        _supportedBcTypes << p->_supportedBcTypes;
    }
    return OvpFemPhysicsCommon::checkAndLoadBcAccessors();
}

bool OvpFemPhysicsCoupled::checkAndLoadContactBcAccessors()
{
    for (OvpFemPhysicsCommon* p : _auxPhysics) {
        p->_contactBcMap = contactBoundaryConditions();
        if (!p->checkAndLoadContactBcAccessors())
            return false;
        _supportedContactBcTypes << p->_supportedContactBcTypes;
    }
    return OvpFemPhysicsCommon::checkAndLoadContactBcAccessors();
}
