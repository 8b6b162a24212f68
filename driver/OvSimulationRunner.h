#pragma once
// Runs the loaded model's ProcessScript on the main thread. Each process set
// becomes a global table whose first missing field creates the plugin's
// process object, which fills the table with its functions.

#include "log/OvLogCategory.h"

#include <QList>
#include <QObject>

class LuaEnv;
class OvCommServer;
class OvPluginLoader;
class OvProcess;
class OvSimulationData;
struct lua_State;

class OvSimulationRunner : public QObject
{
    Q_OBJECT

public:
    // Nothing is owned but the process objects it creates; server may be null.
    OvSimulationRunner(OvSimulationData* data, OvPluginLoader* pluginLoader, OvCommServer* server, LuaEnv* mainEnv,
                       const QList<LuaEnv*>& workerEnvs);
    ~OvSimulationRunner() override;

    // 0 the script returned, 1 it failed after a cancel request, 2 it failed otherwise.
    int run();

private:
    void prepareEnvironment();
    static int loadProcessMM(lua_State* L);

    OvSimulationData* _data;
    OvPluginLoader* _pluginLoader;
    OvCommServer* _server;
    OvLogCategory _logger;
    QList<OvProcess*> _processes;
    LuaEnv* _mainEnv;
    const QList<LuaEnv*>& _workerEnvs;
};
