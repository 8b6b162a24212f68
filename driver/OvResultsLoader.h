#pragma once
// Turns the results lists of the Orva table (monitor rules, save rules)
// into rules of the results data.

class LuaTable;
class OvLogCategory;
class OvPluginLoader;
class OvSimulationData;

class OvResultsLoader
{
public:
    OvResultsLoader(const OvLogCategory& logger, OvPluginLoader* pluginLoader, OvSimulationData* simulationData);

    // Reads Lua tables: call it inside LuaEnv::protectedCall.
    bool load(LuaTable& orva);

private:
    bool loadMonitorRules(LuaTable& orva);
    bool loadSaveRules(LuaTable& orva);
    bool loadRules(LuaTable& orva, bool monitorRules);

    const OvLogCategory& _logger;
    OvPluginLoader* _pluginLoader;
    OvSimulationData* _simulationData;
};
