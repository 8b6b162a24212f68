/*
 * Fills the results data from two Lua lists that share one reading routine, loadRules, whose flag
 * picks the list name, the error text and the registry. Monitor rules are read first, and a
 * failure there leaves the save rules unread. Each list entry becomes one rule object, which
 * either passes to the results data or is deleted here.
 */
#include "OvResultsLoader.h"

#include "OvLoaderLists.h"

#include "log/OvLogCategory.h"
#include "model/OvSimulationData.h"
#include "results/OvResultsData.h"
#include "results/OvResultsRule.h"

#include "luakit/LuaEnv.h"

#include <QCoreApplication>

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

bool OvResultsLoader::loadMonitorRules(LuaTable& orva)
{
    return loadRules(orva, true);
}

bool OvResultsLoader::loadSaveRules(LuaTable& orva)
{
    return loadRules(orva, false);
}

bool OvResultsLoader::loadRules(LuaTable& orva, bool monitorRules)
{
    // Covers the early returns too: whatever the list and entry lookups leave on the Lua stack is
    // dropped when this goes out of scope.
    LuaStackBalancer balancer(orva.env());
    const char* name = monitorRules ? "MonitorRuleList" : "SaveRuleList";
    LuaTable list;
    if (!OvLoaderLists::list(_logger, orva, name, list))
        return false;
    OvResultsData* results = _simulationData->resultsData();
    const int n = list.size();
    // Lua lists count from 1, and the same i appears in the error text. A failure at entry 3
    // leaves the rules of entries 1 and 2 stored.
    for (int i = 1; i <= n; ++i) {
        LuaTable entry;
        if (!OvLoaderLists::entry(_logger, list, name, i, entry))
            return false;
        OvResultsRule* rule =
            OvResultsRule::loadFromTable(entry, monitorRules, _simulationData, _logger, results->logger());
        if (!rule) {
            OV_LOG(_logger, FatalLevel,
                   (monitorRules ? QCoreApplication::translate("OvResultsLoader",
                                                               "Error parsing monitor rule %1'. Bailing out.")
                                 : QCoreApplication::translate("OvResultsLoader",
                                                               "Error parsing save rule %1'. Bailing out."))
                       .arg(i));
            return false;
        }
        // A repeated id (a rewritten list) is not stored.
        if (!(monitorRules ? results->addMonitorRule(rule) : results->addSaveRule(rule)))
            delete rule;
    }
    return true;
}
