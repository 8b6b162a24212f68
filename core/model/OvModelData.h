#pragma once
// The registry of what the model file defines, each object kept by its id
// and owned: state variables, property sets, meshes, user functions,
// boundary conditions, contact boundary conditions, spatial indices,
// discontinuity sets and plugin data (by type name, then id). It numbers the
// state-variable dofs of a node (at most 64) and their groups.

#include <QMap>
#include <QString>

class OvBoundaryCondition;
class OvContactBoundaryCondition;
class OvDiscontinuitySet;
class OvLogCategory;
class OvMesh;
class OvPluginData;
class OvPropertySet;
class OvSimulationData;
class OvSpatialIndex;
class OvStateVar;
class OvUserFunction;

class OvModelData
{
public:
    static constexpr int MaxStateVarDofs = 64;

    OvModelData();
    ~OvModelData();
    OvModelData(const OvModelData&) = delete;
    OvModelData& operator=(const OvModelData&) = delete;

    // Registration by id: false for a taken id, and the object stays the
    // caller's; otherwise the registry owns it.
    bool addPropertySet(OvPropertySet* ps);
    bool addMesh(OvMesh* mesh);
    bool addUserFunction(OvUserFunction* uf);
    bool addBoundaryCondition(OvBoundaryCondition* bc);
    bool addContactBoundaryCondition(OvContactBoundaryCondition* bc);
    bool addSpatialIndex(OvSpatialIndex* si);
    bool addDiscontinuitySet(OvDiscontinuitySet* ds);
    // Hands out the base dof (unless preset) and the group id. False, with
    // nothing changed, for a taken id, when the dofs would pass 64, or for a
    // preset base dof whose range leaves 0..63.
    bool addStateVar(OvStateVar* sv);
    void setStateVarGroupName(OvStateVar* sv, const QString& name);
    bool addPluginData(OvPluginData* pd);

    const QMap<QString, OvStateVar*>& stateVars() const { return _stateVars; }
    const QMap<QString, OvPropertySet*>& propertySets() const { return _propertySets; }
    const QMap<QString, OvMesh*>& meshes() const { return _meshes; }
    const QMap<QString, OvUserFunction*>& userFunctions() const { return _userFunctions; }
    const QMap<QString, OvBoundaryCondition*>& boundaryConditions() const { return _boundaryConditions; }
    const QMap<QString, OvContactBoundaryCondition*>& contactBoundaryConditions() const
    {
        return _contactBoundaryConditions;
    }
    const QMap<QString, OvSpatialIndex*>& spatialIndices() const { return _spatialIndices; }
    const QMap<QString, OvDiscontinuitySet*>& discontinuitySets() const { return _discontinuitySets; }
    const QMap<QString, QMap<QString, OvPluginData*>>& pluginData() const { return _pluginData; }
    // Empty when no plugin data has that type.
    QMap<QString, OvPluginData*> pluginData(const QString& typeName) const { return _pluginData.value(typeName); }
    const QMap<QString, int>& stateVarGroupNames() const { return _stateVarGroups; }
    int numStateVarDofs() const { return _numStateVarDofs; }

    // Destroys every object and returns to the empty state: dofs and groups
    // are numbered from scratch afterwards.
    void clear();
    void printInfo(const OvLogCategory& logger, const OvSimulationData* simData) const;

private:
    void destroyAll();
    int groupId(const QString& name);

    QMap<QString, OvStateVar*> _stateVars;
    QMap<QString, OvPropertySet*> _propertySets;
    QMap<QString, OvMesh*> _meshes;
    QMap<QString, OvUserFunction*> _userFunctions;
    QMap<QString, OvBoundaryCondition*> _boundaryConditions;
    QMap<QString, OvContactBoundaryCondition*> _contactBoundaryConditions;
    QMap<QString, OvSpatialIndex*> _spatialIndices;
    QMap<QString, OvDiscontinuitySet*> _discontinuitySets;
    QMap<QString, QMap<QString, OvPluginData*>> _pluginData;
    QMap<QString, int> _stateVarGroups;
    int _numStateVarDofs = 0;
};
