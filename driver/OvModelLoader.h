#pragma once
// Turns the model lists of the Orva table into objects of the model data,
// in a fixed order (state variables, user functions, plugin data, property
// sets, meshes, boundary conditions, contact boundary conditions, spatial
// indices, discontinuity sets). The first failure is logged on the fatal
// level and ends the load.

class LuaTable;
class OvLogCategory;
class OvModelData;
class OvPluginLoader;
class OvSimulationData;

class OvModelLoader
{
public:
    OvModelLoader(const OvLogCategory& logger, OvPluginLoader* pluginLoader, OvSimulationData* simulationData);

    // Reads Lua tables: call it inside LuaEnv::protectedCall.
    bool load(LuaTable& orva);

private:
    bool loadStateVars(LuaTable& orva, OvModelData* modelData);
    bool loadUserFunctions(LuaTable& orva, OvModelData* modelData);
    bool loadPluginData(LuaTable& orva, OvModelData* modelData);
    bool loadMeshes(LuaTable& orva, OvModelData* modelData);
    bool loadBoundaryConditions(LuaTable& orva, OvModelData* modelData);
    bool loadContactBoundaryConditions(LuaTable& orva, OvModelData* modelData);
    bool loadDiscontinuitySets(LuaTable& orva, OvModelData* modelData);

    const OvLogCategory& _logger;
    OvPluginLoader* _pluginLoader;
    OvSimulationData* _simulationData;
};
