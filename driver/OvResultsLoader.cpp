#include "OvResultsLoader.h"

#include "OvLoaderLists.h"

#include "log/OvLogCategory.h"

#include <QString>

OvResultsLoader::OvResultsLoader(const OvLogCategory& logger, OvPluginLoader* pluginLoader,
                                 OvSimulationData* simulationData)
    : _logger(logger), _pluginLoader(pluginLoader), _simulationData(simulationData)
{
}

bool OvResultsLoader::load(LuaTable& orva)
{
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("    ResultsLoader: Parsing 'MonitorRule' definitions..."));
    if (!loadMonitorRules(orva))
        return false;
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("    ResultsLoader: Parsing 'SaveRule' definitions..."));
    return loadSaveRules(orva);
}

// The results data holds no rules yet: models with rules are refused.
bool OvResultsLoader::loadMonitorRules(LuaTable& orva)
{
    return OvLoaderLists::refuseEntries(_logger, orva, "MonitorRuleList", QStringLiteral("MonitorRule"));
}

bool OvResultsLoader::loadSaveRules(LuaTable& orva)
{
    return OvLoaderLists::refuseEntries(_logger, orva, "SaveRuleList", QStringLiteral("SaveRule"));
}
