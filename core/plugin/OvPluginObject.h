#pragma once
// Base of every object a plugin creates (meshes, physics, solvers, processes,
// property sets, spatial indices). Whoever owns an object deletes it through
// this base.

#include <QString>

class LuaTable;
class OvLogCategory;
class OvSimulationData;

class OvPluginObject
{
public:
    // The simulation data and the logger are not owned.
    OvPluginObject(OvSimulationData* simulationData, const QString& id, const QString& description,
                   const OvLogCategory& logger);
    OvPluginObject(const OvPluginObject&) = default;
    OvPluginObject& operator=(const OvPluginObject&) = default;
    virtual ~OvPluginObject();

    // One of "Mesh", "Physics", "Process", "NumericSolver", "PropertySet", "SpatialIndex".
    virtual const char* pluginCategory() const = 0;
    // The pluginName of the plugin's information file.
    virtual const char* pluginName() const = 0;
    // One of the types the information file lists for the category.
    virtual const char* pluginType() const = 0;
    // Reads the object's own keys of its model-file table; false means the
    // definition is wrong, and the object has logged why.
    virtual bool loadPrivateData(LuaTable& table) = 0;
    // Derived objects call this body first, then print their own parameters.
    virtual void printParameters(const OvLogCategory& logger) = 0;
    virtual const OvLogCategory& logger() const;

    QString id() const { return _id; }
    QString description() const { return _description; }
    // "plugin.type", e.g. "DirectSolver.ns".
    QString pluginTypeName() const;

protected:
    OvSimulationData* simulationData() const { return _simulationData; }

private:
    OvSimulationData* _simulationData;
    QString _id;
    QString _description;
    const OvLogCategory* _logger;
};
