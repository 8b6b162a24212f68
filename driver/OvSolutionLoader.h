#pragma once
// Turns the solution lists of the Orva table into the solution data:
// numerical solvers, physics, the main script ProcessScript, and the process
// sets that the process plugins offer.

class LuaTable;
class OvLogCategory;
class OvPluginLoader;
class OvSimulationData;
class OvSolutionData;

class OvSolutionLoader
{
public:
    OvSolutionLoader(const OvLogCategory& logger, OvPluginLoader* pluginLoader, OvSimulationData* simulationData);

    // Reads Lua tables: call it inside LuaEnv::protectedCall.
    bool load(LuaTable& orva);

private:
    void registerProcessSets(OvSolutionData* solutionData);

    const OvLogCategory& _logger;
    OvPluginLoader* _pluginLoader;
    OvSimulationData* _simulationData;
};
