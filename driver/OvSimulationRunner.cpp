/*
 * Runs the model's main script on the main Lua state and turns the outcome into an exit code.
 * run() first prepares the Lua states, then connects the results signals to the server when there
 * is one, and calls the script last, so the script finds everything in place. Process objects are
 * made lazily: the first read of a missing field in a process-set table reaches loadProcessMM,
 * which fills that table and takes its metatable off again.
 */
#include "OvSimulationRunner.h"

#include "OvCommServer.h"
#include "OvLuaEnvironment.h"
#include "log/OvLog.h"
#include "model/OvProcess.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "plugin/OvPluginLoader.h"
#include "plugin/OvPluginObjectFactory.h"
#include "results/OvResultsData.h"

#include "luakit/LuaEnv.h"

#include <lauxlib.h>

// The worker list is kept by reference, so the caller's list must outlive the runner.
OvSimulationRunner::OvSimulationRunner(OvSimulationData* data, OvPluginLoader* pluginLoader, OvCommServer* server,
                                       LuaEnv* mainEnv, const QList<LuaEnv*>& workerEnvs)
    : _data(data),
      _pluginLoader(pluginLoader),
      _server(server),
      _logger(QStringLiteral("orva.simRunner")),
      _mainEnv(mainEnv),
      _workerEnvs(workerEnvs)
{
}

OvSimulationRunner::~OvSimulationRunner()
{
    qDeleteAll(_processes);
}

int OvSimulationRunner::run()
{
    OvLogMemoryUsage(_logger, QStringLiteral("before running script"));
    prepareEnvironment();
    if (_server) {
        OvResultsData* results = _data->resultsData();
        results->enableMonitoring();
        const bool connected =
            connect(results, &OvResultsData::monitoredValueChanged, _server, &OvCommServer::monitoredValueChanged) &&
            connect(results, &OvResultsData::monitoredValueChangedDone, _server,
                    &OvCommServer::monitoredValueChangedDone) &&
            connect(results, &OvResultsData::monitoredAttributeInfoChanged, _server,
                    &OvCommServer::monitoredAttributeInfoChanged) &&
            connect(results, &OvResultsData::monitoredIndexChanged, _server, &OvCommServer::monitoredIndexChanged);
        if (!connected) {
            OV_LOG(_logger, ErrorLevel, tr("Error connecting slots on monitor server"));
            return 2;
        }
    }
    QString error;
    if (_data->solutionData()->mainScript().call(0, error)) {
        _mainEnv->setTop(0);
        OvLogMemoryUsage(_logger, QStringLiteral("after running script"));
        return 0;
    }
    _mainEnv->setTop(0);
    OV_LOG(_logger, ErrorLevel, tr("Error running simulation: %1").arg(error));
    return _mainEnv->cancelRequested() ? 1 : 2;
}

void OvSimulationRunner::prepareEnvironment()
{
    lua_State* L = _mainEnv->state();
    const int top = lua_gettop(L);
    lua_newtable(L);  // the shared metatable of the process-set tables
    // The static metamethod gets its runner from this upvalue, so the set tables must not be
    // indexed for a missing field once the runner is gone.
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, &OvSimulationRunner::loadProcessMM, 1);
    lua_setfield(L, -2, "__index");
    const int metatable = lua_gettop(L);

    const QMap<QString, QString>& sets = _data->solutionData()->processSetMap();
    for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        const QByteArray plugin = it.value().toUtf8();
        // A table the model already defined under the set's name is kept and extended; any other
        // value is replaced by a new table.
        lua_getglobal(L, name.constData());
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
        }
        // Both names must be real fields of the table: loadProcessMM reads them with lua_getfield,
        // and a missing one would call the metamethod again without end.
        lua_pushstring(L, name.constData());
        lua_setfield(L, -2, "__setName");
        lua_pushstring(L, plugin.constData());
        lua_setfield(L, -2, "__pluginName");
        lua_pushvalue(L, metatable);
        lua_setmetatable(L, -2);
        lua_setglobal(L, name.constData());
    }
    lua_settop(L, top);

    OvLuaPrepareEnvironment(_mainEnv, _data, _logger, true);
    for (LuaEnv* worker : _workerEnvs)
        OvLuaPrepareEnvironment(worker, _data, _logger, false);
    _mainEnv->setTop(top);
}

int OvSimulationRunner::loadProcessMM(lua_State* L)
{
    auto* runner = static_cast<OvSimulationRunner*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_getfield(L, 1, "__setName");
    const QString setName = QString::fromUtf8(lua_tostring(L, -1));
    lua_getfield(L, 1, "__pluginName");
    const QString pluginName = QString::fromUtf8(lua_tostring(L, -1));
    lua_pop(L, 2);

    OvPluginObjectFactory* factory =
        runner->_pluginLoader->objectFactory(pluginName, QStringLiteral("Process"), QString());
    if (!factory)
        return 0;
    OvPluginObject* object =
        factory->create(QStringLiteral("Process"), setName, runner->_data, setName, QString());
    // A factory may hand back another kind of object for the set name.
    auto* process = dynamic_cast<OvProcess*>(object);
    // The cast also gives null when the factory made no object; deleting null then does nothing.
    if (!process) {
        OV_LOG(runner->_logger, ErrorLevel,
               tr("Error: set name '%1' is not recognized by plugin '%2'").arg(setName, pluginName));
        delete object;
        return 0;
    }
    runner->_processes.append(process);
    LuaEnv env(L);
    LuaTable table(&env, 1);
    process->loadFunctions(table);

    // Without the metatable, a field the plugin did not supply is plain nil from now on. The early
    // returns above leave it in place, so after a failure the next missing field tries again.
    lua_pushnil(L);
    lua_setmetatable(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, 1);
    return 1;
}
