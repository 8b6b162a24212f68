#pragma once
// Loads one model file into the simulation data: the plugin loader over the
// configured plugin folders (after the basic libraries' revisions were
// checked), the Lua states of a load (the main state that runs the model
// file and one worker state a worker thread), and the phases that turn the
// model file's sections into objects.

#include "log/OvLogCategory.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class LuaEnv;
class LuaTable;
class OvPath;
class OvPluginLoader;
class OvSimulationData;
struct lua_State;

class OvSimulationLoader : public QObject
{
    Q_OBJECT

public:
    explicit OvSimulationLoader(OvPath* paths);  // paths are not owned
    ~OvSimulationLoader() override;

    // pluginDir: folders separated by ';' (empty parts dropped), path macros allowed.
    bool setupPluginLoader(const QString& pluginDir);
    // dofile of env searches the file system, then the resources, with names
    // passed through the path macros; with tracking, nested files are
    // recorded in OrvaLoadedFiles while OrvaCurrentFile is set.
    void setupDofile(LuaEnv& env, bool tracking);
    // Chunk names of system scripts lose their resource prefix; those under
    // the scripts folder read "scriptsLib" + the rest.
    static QString scriptChunkName(void* loader, QString chunkName);

    // A Lua state prepared for thread threadIndex (0 the main state, which
    // runs the model file): user globals, dofile, the core functions, the
    // model-file language (or its worker replacement), the plugin-data
    // aliases, constants and options. L, when given, is used instead of a
    // new state and never closed. Null (logged) on failure.
    LuaEnv* createLuaState(OvSimulationData* data, const QString& fileName, const QMap<QString, QString>& userGlobals,
                           lua_State* L, bool redirectPrint, int threadIndex);
    // Runs the model file in env and turns its sections into objects.
    bool load(OvSimulationData* data, const QString& fileName, bool isResource, LuaEnv* env);
    // One worker state a worker thread, each running the shared code with
    // its functions bound to the objects for that thread. On failure the
    // states made so far stay in workers for the caller to close.
    bool loadSharedBlocks(OvSimulationData* data, const QMap<QString, QString>& userGlobals, bool redirectPrint,
                          QList<LuaEnv*>& workers);

    OvPluginLoader* pluginLoader() const { return _pluginLoader; }
    const OvLogCategory& logger() const { return _logger; }

signals:
    void sectionParsed(QString section, LuaTable& table);

private:
    bool loadSimulationInfo(OvSimulationData* data, LuaTable& orva);
    bool loadSharedCode(OvSimulationData* data, LuaTable& orva);
    LuaEnv* createWorkerState(OvSimulationData* data, const QMap<QString, QString>& userGlobals, bool redirectPrint,
                              int threadIndex);
    bool bindSharedFunctions(OvSimulationData* data, LuaEnv* env, int threadIndex);
    bool prepareGlobals(OvSimulationData* data, LuaEnv* env, int threadIndex);
    void createAliases(LuaEnv* env);
    static int translateDofilePath(lua_State* L);
    static int sectionParsedFunction(lua_State* L);

    OvLogCategory _logger;
    OvPath* _paths;
    OvPluginLoader* _pluginLoader;
};
