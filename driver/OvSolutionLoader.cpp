/*
 * Fills the solution data from the model's Orva table and the plugins. load() reads the numerical
 * solvers, then the physics, then takes the global ProcessScript as the main script, and stops
 * with false at the first step that fails. The process sets are registered last, so they are
 * missing when load() fails.
 */
#include "OvSolutionLoader.h"

#include "OvPluginLoaderResultAdder.h"

#include "log/OvLogCategory.h"
#include "model/OvNumSolver.h"
#include "model/OvPhysics.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "plugin/OvPluginInfo.h"
#include "plugin/OvPluginLoader.h"

#include "luakit/LuaEnv.h"

#include <QCoreApplication>

namespace {

// The class is no QObject, so this gives its messages their own translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("OvSolutionLoader", text);
}

}  // namespace

OvSolutionLoader::OvSolutionLoader(const OvLogCategory& logger, OvPluginLoader* pluginLoader,
                                   OvSimulationData* simulationData)
    : _logger(logger), _pluginLoader(pluginLoader), _simulationData(simulationData)
{
}

bool OvSolutionLoader::load(LuaTable& orva)
{
    OvSolutionData* solutionData = _simulationData->solutionData();
    // The plugin loader hands its results to these adders, which pass them on to the solution data
    // through the given member function.
    OvPluginLoaderResultAdder<OvNumSolver, OvSolutionData> solvers(solutionData, &OvSolutionData::addNumSolver);
    OvPluginLoaderResultAdder<OvPhysics, OvSolutionData> physics(solutionData, &OvSolutionData::addPhysics);

    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("    SolutionLoader: Parsing 'NumericalSolver' definitions..."));
    if (!_pluginLoader->loadPluginObjectList(orva, _simulationData, QStringLiteral("NumericSolver"),
                                             QStringLiteral("NumericalSolverList"), false, &solvers))
        return false;
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("    SolutionLoader: Parsing 'PhysicalMethod' definitions..."));
    if (!_pluginLoader->loadPluginObjectList(orva, _simulationData, QStringLiteral("Physics"),
                                             QStringLiteral("PhysicalMethodList"), false, &physics))
        return false;

    LuaEnv* env = orva.env();
    LuaStackBalancer balancer(env);
    const QVariant script = env->getGlobal("ProcessScript");
    // A missing global and one that holds anything but a Lua function end here alike.
    if (script.userType() != qMetaTypeId<LuaFunction>()) {
        OV_LOG(_logger, FatalLevel, tr("Missing 'ProcessScript' function. Bailing out."));
        return false;
    }
    solutionData->setMainScript(script.value<LuaFunction>());
    registerProcessSets(solutionData);
    return true;
}

void OvSolutionLoader::registerProcessSets(OvSolutionData* solutionData)
{
    const QString category = QStringLiteral("Process");
    for (const OvPluginInfo* info : _pluginLoader->pluginListByCategory(category)) {
        const int index = info->categoryIndex(category);
        if (index < 0)
            continue;
        for (const QString& set : info->typeList(index)) {
            // The first plugin to offer a set name keeps it. If plugins A and B both offer "flow",
            // "flow" stays with A, B's offer gives a warning, and loading goes on.
            if (!solutionData->addProcessSet(set, info->name()))
                OV_LOG(_logger, WarningLevel,
                       tr("The process set name '%1' is used by more than one process plugin.\n"
                          "Only functions from the first one will be available.")
                           .arg(set));
        }
    }
}
