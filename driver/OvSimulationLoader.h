#pragma once
// The part of model loading that start-up already needs: the plugin loader
// over the configured plugin folders (after the basic libraries' revisions
// were checked) and the dofile redirection that every Lua state of the
// driver uses.

#include "log/OvLogCategory.h"

#include <QString>

class LuaEnv;
class OvPath;
class OvPluginLoader;
struct lua_State;

class OvSimulationLoader
{
public:
    explicit OvSimulationLoader(OvPath* paths);  // paths are not owned
    ~OvSimulationLoader();
    OvSimulationLoader(const OvSimulationLoader&) = delete;
    OvSimulationLoader& operator=(const OvSimulationLoader&) = delete;

    // pluginDir: folders separated by ';' (empty parts dropped), path macros allowed.
    bool setupPluginLoader(const QString& pluginDir);
    // dofile of env searches the file system, then the resources, with names
    // passed through the path macros; with tracking, nested files are
    // recorded in OrvaLoadedFiles while OrvaCurrentFile is set.
    void setupDofile(LuaEnv& env, bool tracking);
    // Chunk names of system scripts lose their resource prefix; those under
    // the scripts folder read "scriptsLib" + the rest.
    static QString scriptChunkName(void* loader, QString chunkName);

    OvPluginLoader* pluginLoader() const { return _pluginLoader; }
    const OvLogCategory& logger() const { return _logger; }

private:
    static int translateDofilePath(lua_State* L);

    OvLogCategory _logger;
    OvPath* _paths;
    OvPluginLoader* _pluginLoader;
};
