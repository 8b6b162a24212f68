/*
 * Builds the Lua states of a simulation and turns a model file into simulation data. The plugin
 * loader must be set up first, because every state takes its plugin aliases and constants from it.
 * The main state, thread index 0, is prepared next; load runs the model file in it and passes the
 * resulting Orva table to the section loaders in turn, all of which work on the same
 * OvSimulationData. After that, one state per worker thread is made, which runs the collected
 * shared code and has its functions bound to the objects of the model already loaded.
 */
#include "OvSimulationLoader.h"

#include "OvModelLoader.h"
#include "OvResultsLoader.h"
#include "OvSharedCodeParser.h"
#include "OvSolutionLoader.h"

#include "OvCommLibVersion.h"
#include "OvLuaCoreLibVersion.h"
#include "OvLuaEnvironment.h"
#include "log/OvLog.h"
#include "log/OvTimeMsg.h"
#include "model/OvModelData.h"
#include "model/OvPluginData.h"
#include "model/OvSimulationData.h"
#include "model/OvUserFunction.h"
#include "plugin/OvCoreLibVersion.h"
#include "plugin/OvPluginInfo.h"
#include "plugin/OvPluginLoader.h"
#include "thread/OvThreadManager.h"
#include "utils/OvPath.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuakitVersion.h"
#include "qtaux/QtauxVersion.h"
#include "unit/UnitLibVersion.h"

#include <QCoreApplication>

#include <lauxlib.h>

namespace {

// The previous dofile stays reachable through the local that the new function captures.
// _OrvaTranslateDofilePath_ is looked up at each call, so it has to be registered before the first
// dofile, not merely before this chunk.
const char* const dofileChunk = R"(
local savedDofile = dofile
dofile = function(file)
  return savedDofile(_OrvaTranslateDofilePath_(file))
end
)";

const char* const trackingDofileChunk = R"(
local savedDofile = dofile
dofile = function(file)
  local name = _OrvaTranslateDofilePath_(file)
  if OrvaCurrentFile == nil then
    return savedDofile(name)
  end
  local previous = OrvaCurrentFile
  OrvaCurrentFile = name
  OrvaLoadedFiles[#OrvaLoadedFiles + 1] = name
  local results = table.pack(savedDofile(name))
  OrvaCurrentFile = previous
  return table.unpack(results, 1, results.n)
end
)";

// A single arg() call replaces each %1, so the alias Foo becomes a global function Foo(d) that
// calls PluginData(d, 'Foo'). A global of that name that is already set is left alone and a
// warning is logged instead.
const char* const aliasChunk =
    "if not %1 then\n  %1 = function(d) PluginData(d, '%1') end\nelse\n"
    "  logMsg('warning', \"Invalid alias name '%1'. A global variable already exists with that name.\")\nend";

// A finalizer that re-arms itself would keep the memory count moving forever.
constexpr int maxCollections = 10;

QString tr(const char* text)
{
    return tr(text);
}

bool isTable(const QVariant& value)
{
    return value.userType() == qMetaTypeId<LuaTable>();
}

// Closes the state unless it was handed in, and frees the wrapper.
void discard(LuaEnv* env, bool ownsState)
{
    if (ownsState)
        env->closeState();
    delete env;
}

int memoryCount(lua_State* L)
{
    // Lua reports whole kilobytes and the remaining bytes separately: 3 and 100 give 3 * 1024 +
    // 100 = 3172 bytes.
    return lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
}

// A plain-value table as a new Lua table left on the stack.
QVariant newTable(LuaEnv* env, const QVariantMap& values)
{
    LuaTable table(env);
    table.fromVariantMap(values, false);
    return QVariant::fromValue(table);
}

}  // namespace

OvSimulationLoader::OvSimulationLoader(OvPath* paths)
    : QObject(), _logger(QStringLiteral("orva.simLoader")), _paths(paths), _pluginLoader(nullptr)
{
}

OvSimulationLoader::~OvSimulationLoader()
{
    delete _pluginLoader;
}

// pluginDir is a list separated by semicolons whose empty parts are dropped, so "a;;b" gives two
// directories. Calling this again deletes the previous loader, and with it every pointer taken
// from that loader becomes invalid.
bool OvSimulationLoader::setupPluginLoader(const QString& pluginDir)
{
    QStringList directories;
    for (const QString& part : pluginDir.split(';', Qt::SkipEmptyParts))
        directories << _paths->translatePath(part);
    delete _pluginLoader;
    _pluginLoader = new OvPluginLoader(directories);

    // Dependencies first: each library is checked against those registered before it.
    const QStringList empty;
    const struct {
        const QStringList& info;
        const QStringList& dependencies;
    } libraries[] = {{LuakitVersionInfo(), empty},
                     {QtauxVersionInfo(), empty},
                     {UnitLibVersionInfo(), UnitLibRevisionDependencies()},
                     {OvCoreLibVersionInfo(), OvCoreLibRevisionDependencies()},
                     {OvLuaCoreLibVersionInfo(), OvLuaCoreLibRevisionDependencies()},
                     {OvCommLibVersionInfo(), OvCommLibRevisionDependencies()}};
    for (const auto& library : libraries) {
        QString error;
        // The first library that fails the check ends the set-up, since those after it may depend
        // on it.
        if (!_pluginLoader->checkAndStoreLibVersion(library.info, library.dependencies, error)) {
            OV_LOG(_logger, FatalLevel,
                   tr("Error validating dependencies between Orva basic libraries:\n%1").arg(error));
            return false;
        }
    }
    if (!_pluginLoader->loadPluginList()) {
        OV_LOG(_logger, FatalLevel,
               tr("There are no plugins available. Bailing out."));
        return false;
    }
    return true;
}

// Changes how scripts are found, named in messages and, with tracking on, recorded. A failure to
// install the wrapper is logged but not reported to the caller.
void OvSimulationLoader::setupDofile(LuaEnv& env, bool tracking)
{
    // This has to precede the chunk below, which wraps whatever dofile is global at the moment it
    // runs.
    env.replaceDofile(QString(), &OvSimulationLoader::scriptChunkName, this);
    // The file system first: model and configuration files name their own files.
    env.setRsrcPath({QString(), QStringLiteral(":/Orva/"), QStringLiteral(":/OrvaLuaCore/"), QStringLiteral(":/")});
    // The loader's address travels with the function as its first upvalue, where
    // translateDofilePath reads it back. The loader must therefore outlive every state prepared
    // here.
    env.registerFunction("_OrvaTranslateDofilePath_", &OvSimulationLoader::translateDofilePath, this);
    QString error;
    const int top = env.top();
    const bool ok = env.runScriptStr(QString::fromUtf8(tracking ? trackingDofileChunk : dofileChunk), QString(),
                                     QStringLiteral("dofile"), error);
    env.setTop(top);
    if (!ok) {
        OV_LOG(_logger, ErrorLevel, tr("Error replacing dofile"));
        OV_LOG(_logger, ErrorLevel, error);
    }
}

QString OvSimulationLoader::scriptChunkName(void* loader, QString chunkName)
{
    // System scripts are opened by their resource paths but named plainly in messages.
    for (const QLatin1String prefix : {QLatin1String(":/Orva/"), QLatin1String(":/OrvaLuaCore/")}) {
        // For example, ":/Orva/simulationLoader.lua" is shown as "simulationLoader.lua".
        if (chunkName.startsWith(prefix))
            return chunkName.mid(prefix.size());
    }
    const QString scripts = static_cast<OvSimulationLoader*>(loader)->_paths->scriptsPath();
    // With the scripts path "/s/lib", "/s/lib/a.lua" becomes "scriptsLib/a.lua". The test for an
    // empty path is needed because every string starts with the empty one, so each name would
    // otherwise get the prefix.
    if (!scripts.isEmpty() && chunkName.startsWith(scripts))
        return QStringLiteral("scriptsLib") + chunkName.mid(scripts.size());
    return chunkName;
}

int OvSimulationLoader::translateDofilePath(lua_State* L)
{
    const auto* loader = static_cast<const OvSimulationLoader*>(lua_touserdata(L, lua_upvalueindex(1)));
    // UTF-8 both ways, so a name outside Latin-1 still names its own file.
    const QByteArray name =
        loader->_paths->translatePath(QString::fromUtf8(luaL_checkstring(L, 1))).toUtf8();
    // Lua makes its own copy of the bytes, so the local array may go when the function returns.
    lua_pushlstring(L, name.constData(), size_t(name.size()));
    return 1;
}

// Called from Lua with a section name and its table, and passes both on as the sectionParsed
// signal. The wrapper and the table are locals, so a receiver may use the table only during the
// emit and must not keep the reference.
int OvSimulationLoader::sectionParsedFunction(lua_State* L)
{
    auto* loader = static_cast<OvSimulationLoader*>(lua_touserdata(L, lua_upvalueindex(1)));
    const QString section = QString::fromUtf8(luaL_checkstring(L, 1));
    luaL_checktype(L, 2, LUA_TTABLE);
    LuaEnv env(L);
    LuaTable table(&env, 2);
    emit loader->sectionParsed(section, table);
    return 0;
}

// Prepares a state for the model file (threadIndex 0) or for the shared code of a worker (1 and
// up); fileName is used for index 0 only. With L null a new state is created and owned here;
// otherwise L is wrapped, and a failure frees the wrapper without closing L. The caller takes over
// the returned wrapper; nullptr means that the reason has been logged.
LuaEnv* OvSimulationLoader::createLuaState(OvSimulationData* data, const QString& fileName,
                                           const QMap<QString, QString>& userGlobals, lua_State* L,
                                           bool redirectPrint, int threadIndex)
{
    const QString target = threadIndex == 0 ? tr("simulation file") : tr("shared blocks");
    auto* env = new LuaEnv(L);
    const bool ownsState = L == nullptr;
    if (ownsState && !env->newState(255)) {
        delete env;
        OV_LOG(_logger, FatalLevel, tr("Could not create Lua state to load %1. Bailing out.").arg(target));
        return nullptr;
    }

    QString error;
    for (auto it = userGlobals.cbegin(); it != userGlobals.cend(); ++it) {
        // The key "n" with the value "2*3" runs the chunk "n = 2*3". Both texts go into one arg()
        // call, so a "%1" inside the value is not replaced in turn. The globals are set before the
        // aliases are created, so one of them that has an alias's name keeps its value.
        if (!env->runScriptStr(QStringLiteral("%1 = %2").arg(it.key(), it.value()), QString(), it.key(), error)) {
            OV_LOG(_logger, ErrorLevel, error);
            OV_LOG(_logger, FatalLevel, tr("Could not parse supplied value for global variable '%1'.").arg(it.key()));
            discard(env, ownsState);
            return nullptr;
        }
    }

    setupDofile(*env, threadIndex == 0);
    if (threadIndex == 0)
        env->registerFunction("OrvaSectionParsed", &OvSimulationLoader::sectionParsedFunction, this);
    OvLuaRegisterPathFunctions(env, data);
    OvLuaRegisterLoggerFunctions(env, _logger);
    OvLuaRegisterConvFunctions(env);
    OvLuaRegisterCancelationFunctions(env, nullptr);
    if (redirectPrint)
        env->setGlobal("_OrvaRedirectPrint_", true);

    // By the full resource path: no file of the working directory stands in.
    const QString script = threadIndex == 0 ? QStringLiteral(":/Orva/simulationLoader.lua")
                                            : QStringLiteral(":/Orva/sharedBlocksLoader.lua");
    if (!env->runRsrcScript(script, QString(), error)) {
        OV_LOG(_logger, ErrorLevel, error);
        OV_LOG(_logger, FatalLevel, tr("Could not prepare Lua state to load %1. Bailing out.").arg(target));
        discard(env, ownsState);
        return nullptr;
    }
    env->setTop(0);
    // Comes after the loader script so that an alias cannot replace a global which that script
    // defines.
    createAliases(env);

    if (!prepareGlobals(data, env, threadIndex)) {
        discard(env, ownsState);
        return nullptr;
    }
    if (threadIndex == 0) {
        // From here on the dofile wrapper records what it loads. Setting this any earlier would
        // add files loaded during set-up to the model's list, which starts with the model file
        // itself.
        env->setGlobal("OrvaCurrentFile", fileName);
        LuaTable files(env);
        files.fromStringList(QStringList{fileName});
        env->setGlobal("OrvaLoadedFiles", QVariant::fromValue(files));
        env->setTop(0);
    }
    return env;
}

void OvSimulationLoader::createAliases(LuaEnv* env)
{
    const QStringList aliases = _pluginLoader->pluginDataAliasMap().keys();
    for (const QString& alias : aliases) {
        QString error;
        if (!env->runScriptStr(QString::fromLatin1(aliasChunk).arg(alias), QString(), alias, error)) {
            OV_LOG(_logger, ErrorLevel, error);
            OV_LOG(_logger, ErrorLevel, tr("Error creating plugin data alias '%1'.").arg(alias));
            // The first failure ends the loop, so the remaining aliases are not created, but the
            // state stays in use.
            break;
        }
    }
    env->setTop(0);
}

// Fills the globals threadId, constants and options. The main state sees the configured values
// alone, because the model has not been read yet; a worker also gets the model's. Configured {a=1,
// b=2} and model {b=3} give a worker {a=1, b=3}. Returns false when a configured constant has the
// name of a plugin.
bool OvSimulationLoader::prepareGlobals(OvSimulationData* data, LuaEnv* env, int threadIndex)
{
    QVariantMap constants = data->configConstants();
    QVariantMap options = data->configOptions();
    if (threadIndex != 0) {
        // The model's own values win over the configured ones.
        for (auto it = data->simulationConstants().cbegin(); it != data->simulationConstants().cend(); ++it)
            constants.insert(it.key(), it.value());
        for (auto it = data->simulationOptions().cbegin(); it != data->simulationOptions().cend(); ++it)
            options.insert(it.key(), it.value());
    }
    const QMap<QString, OvPluginInfo*>& plugins = _pluginLoader->pluginMap();
    for (auto it = plugins.cbegin(); it != plugins.cend(); ++it) {
        if (data->configConstants().contains(it.key())) {
            OV_LOG(_logger, FatalLevel,
                   tr("Constant names defined in the configuration file MUST not be equal to a plugin name ('%1')")
                       .arg(it.key()));
            return false;
        }
        // Each plugin's constants become a nested table under the plugin's name, in the same table
        // as the plain constants. That is why the names must not clash: the insert would replace
        // the configured value.
        constants.insert(it.key(), it.value()->attributes().value(QStringLiteral("constants")).toMap());
    }
    env->setGlobal("threadId", threadIndex);
    env->setGlobal("constants", newTable(env, constants));
    env->setGlobal("options", newTable(env, options));
    // Drops the tables that newTable left on the stack; the globals keep them alive.
    env->setTop(0);
    return true;
}

// Runs the model file in a state prepared for thread index 0, then reads the Orva table it built
// into data. On false, data may be partly filled. A cancel also gives false, without a message
// from this function.
bool OvSimulationLoader::load(OvSimulationData* data, const QString& fileName, bool isResource, LuaEnv* env)
{
    OvTimeMsg loadingTime(_logger, QStringLiteral("*** Simulation loading"));
    LuaStackBalancer balancer(env);
    OvLogMemoryUsage(_logger, QStringLiteral("before model loading"));
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("SimulationLoader: Begining simulation load..."));

    QString error;
    bool ran;
    {
        OvTimeMsg scriptTime(_logger, QStringLiteral("*** Script loading"));
        ran = isResource ? env->runRsrcScript(fileName, QString(), error) : env->runScript(fileName, QString(), error);
    }
    if (!ran) {
        OV_LOG(_logger, ErrorLevel, error);
        OV_LOG(_logger, FatalLevel, tr("Could not load simulation file. Bailing out."));
        return false;
    }
    env->setTop(0);

    // The sections are read under protection: a model file may leave values
    // whose metamethods raise.
    bool ok = false;
    // Two flags are needed: read tells that no Lua error broke off the lambda, ok that it got
    // through to its last line. An early return leaves ok false while read is true, and then no
    // further message is logged below.
    const bool read = env->protectedCall(
        [&]() {
            // Stored before the first step that can fail, so the file list is there even when a
            // section is rejected.
            const QVariant files = env->getGlobal("OrvaLoadedFiles");
            if (isTable(files))
                data->setLoadedFiles(files.value<LuaTable>().toStringList());
            const QVariant orvaValue = env->getGlobal("Orva");
            if (!isTable(orvaValue)) {
                OV_LOG(_logger, FatalLevel, tr("Missing 'Simulation' section while loading model file. Bailing out."));
                return;
            }
            LuaTable orva = orvaValue.value<LuaTable>();
            OV_LOG(_logger, ExtInfoLevel, QStringLiteral("SimulationLoader: File loaded.  Beginning to parse..."));
            // The simulation info comes first because its options are read later, for instance
            // when the shared code step asks for maxThreads. A cancel is looked for after each
            // step, so it takes effect between sections.
            if (!loadSimulationInfo(data, orva) || env->cancelRequested())
                return;
            data->init();
            OV_LOG(_logger, ExtInfoLevel, QStringLiteral("  SimulationLoader: Parsing model definition..."));
            if (!OvModelLoader(_logger, _pluginLoader, data).load(orva) || env->cancelRequested())
                return;
            OV_LOG(_logger, ExtInfoLevel, QStringLiteral("  SimulationLoader: Parsing solution definition..."));
            if (!OvSolutionLoader(_logger, _pluginLoader, data).load(orva) || env->cancelRequested())
                return;
            OV_LOG(_logger, ExtInfoLevel, QStringLiteral("  SimulationLoader: Parsing results configuration..."));
            if (!OvResultsLoader(_logger, _pluginLoader, data).load(orva) || env->cancelRequested())
                return;
            if (!loadSharedCode(data, orva) || env->cancelRequested())
                return;
            ok = true;
        },
        error);
    if (!read) {
        OV_LOG(_logger, ErrorLevel, error);
        OV_LOG(_logger, FatalLevel, tr("Could not load simulation file. Bailing out."));
        return false;
    }
    if (!ok)
        return false;

    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("SimulationLoader: File parse finished. Releasing memory..."));
    OvLogMemoryUsage(_logger, QStringLiteral("after model loading, before GC"));
    env->setTop(0);
    // With the stack cleared and this global gone, the tables of the model definition can be
    // collected, apart from what is still referenced elsewhere.
    env->setGlobal("Orva", QVariant());
    lua_State* L = env->state();
    int count = memoryCount(L);
    // One pass may not be enough, since objects with finalizers are freed in a later cycle than
    // the one that finds them dead. The loop runs until the count stands still: 5000, 3000, 2500,
    // 2500 bytes stops after the third collection.
    for (int i = 0; i < maxCollections; ++i) {
        lua_gc(L, LUA_GCCOLLECT, 0);
        const int after = memoryCount(L);
        if (after == count)
            break;
        count = after;
    }
    OvLogMemoryUsage(_logger, QStringLiteral("after model load"));
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("SimulationLoader: Simulation load finished."));
    return true;
}

bool OvSimulationLoader::loadSimulationInfo(OvSimulationData* data, LuaTable& orva)
{
    LuaStackBalancer balancer(orva.env());
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("  SimulationLoader: Parsing global simulation info..."));
    const QVariant infoValue = orva.getField("SimulationInfo");
    if (!isTable(infoValue)) {
        OV_LOG(_logger, FatalLevel, tr("Missing 'Simulation' section while loading model file. Bailing out."));
        return false;
    }
    LuaTable info = infoValue.value<LuaTable>();
    // Gives an empty map when the field is missing or is not a table. The value still refers to
    // Lua here, while data keeps the map after load has dropped the Orva table, hence
    // clearReferences before toMap.
    const auto plainMap = [&info](const char* key) {
        QVariant value = info.getField(key);
        if (!isTable(value))
            return QVariantMap();
        return LuaEnv::clearReferences(value, true, true, true).toMap();
    };
    data->setSimulationGlobalInfo(info.getField("name").toString(), info.getField("description").toString(),
                                  plainMap("constants"), plainMap("options"));
    return true;
}

bool OvSimulationLoader::loadSharedCode(OvSimulationData* data, LuaTable& orva)
{
    LuaStackBalancer balancer(orva.env());
    const QVariant shared = orva.getField("SharedCode");
    // The flag still being set after the whole file has run means that a block was opened and
    // never ended. It is tested before the thread count, so the error does not depend on how many
    // workers there are.
    if (isTable(shared) && shared.value<LuaTable>().getField("insideSharedCode").toBool()) {
        OV_LOG(_logger, FatalLevel, tr("Shared code block was not closed properly. Bailing out."));
        return false;
    }
    // No worker thread runs Lua: no shared code is needed.
    const QVariant maxThreads =
        OvSimulationData::mapValue(QStringLiteral("maxThreads"), data->simulationOptions(), data->configOptions());
    // The thread manager's reading of the option, so that both agree.
    if (OvThreadManager::poolSize(data->hwInfo(), maxThreads, nullptr) == 0)
        return true;
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("  SimulationLoader: Parsing shared blocks..."));
    return OvSharedCodeParser(_logger, data, _pluginLoader->pluginDataAliasMap().keys()).parse(orva);
}

// Appends one prepared state per worker, with thread indices from 1 to numWorkers, as 0 is the
// main state. Needs the data of a completed load. When one state fails, the earlier ones stay in
// workers for the caller to release; the failed one has already been freed.
bool OvSimulationLoader::loadSharedBlocks(OvSimulationData* data, const QMap<QString, QString>& userGlobals,
                                          bool redirectPrint, QList<LuaEnv*>& workers)
{
    const int numWorkers = OvThreadManager::maxWorkerThreads();
    if (numWorkers == 0)
        return true;
    OvTimeMsg time(_logger, QStringLiteral("*** Simulation shared blocks loading"));
    OvLogMemoryUsage(_logger, QStringLiteral("before shared blocks loading"));
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("SimulationLoader: Begining shared blocks load..."));
    for (int i = 1; i <= numWorkers; ++i) {
        LuaEnv* env = createWorkerState(data, userGlobals, redirectPrint, i);
        if (!env)
            return false;
        workers.append(env);
    }
    OvLogMemoryUsage(_logger, QStringLiteral("after shared blocks load"));
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("SimulationLoader: Shared blocks load finished."));
    return true;
}

LuaEnv* OvSimulationLoader::createWorkerState(OvSimulationData* data, const QMap<QString, QString>& userGlobals,
                                             bool redirectPrint, int threadIndex)
{
    LuaEnv* env = createLuaState(data, QString(), userGlobals, nullptr, redirectPrint, threadIndex);
    // Without shared code the prepared state is returned as it is, so each worker still has one.
    if (!env || data->sharedCode().isEmpty())
        return env;
    QString error;
    if (!env->runScriptStr(data->sharedCode(), QString(), QStringLiteral("shared code"), error)) {
        OV_LOG(_logger, ErrorLevel, error);
        OV_LOG(_logger, FatalLevel, tr("Could not load shared code block. Bailing out."));
        // The state was created with a null L and is therefore owned here, so it is closed as well
        // as freed.
        discard(env, true);
        return nullptr;
    }
    env->setTop(0);
    if (!bindSharedFunctions(data, env, threadIndex)) {
        OV_LOG(_logger, FatalLevel, tr("Could not load shared code block. Bailing out."));
        discard(env, true);
        return nullptr;
    }
    return env;
}

// Connects the functions a worker's shared code has defined to the model objects, under the
// worker's thread index. The code leaves two global arrays: OrvaUserFunctions with entries {id,
// function}, and OrvaPluginData with entries {id, type name, fields}.
bool OvSimulationLoader::bindSharedFunctions(OvSimulationData* data, LuaEnv* env, int threadIndex)
{
    const OvModelData* model = data->modelData();
    bool ok = true;
    QString error;
    const bool read = env->protectedCall(
        [&]() {
            // The model may have been changed on disk between the two runs of
            // its shared code: an object it no longer defines is an error.
            LuaTable functions = env->getGlobal("OrvaUserFunctions").value<LuaTable>();
            // Lua arrays count from 1. Because ok is part of both loop conditions, an unknown user
            // function also skips the plugin data.
            for (int i = 1, n = functions.size(); i <= n && ok; ++i) {
                LuaTable entry = functions.getIndex(i).value<LuaTable>();
                const QString id = entry.getIndex(1).toString();
                OvUserFunction* function = model->userFunctions().value(id);
                if (!function) {
                    OV_LOG(_logger, ErrorLevel, tr("The shared code defines an unknown user function '%1'.").arg(id));
                    ok = false;
                    break;
                }
                // The function is put under this thread's index, next to those of the other
                // states, because a Lua function can run only in the state that made it. The heap
                // object is handed over; nothing here deletes it.
                function->setLuaMethod(threadIndex, new LuaFunction(entry.getIndex(2).value<LuaFunction>()));
            }
            LuaTable pluginData = env->getGlobal("OrvaPluginData").value<LuaTable>();
            for (int i = 1, n = pluginData.size(); i <= n && ok; ++i) {
                LuaTable entry = pluginData.getIndex(i).value<LuaTable>();
                const QString id = entry.getIndex(1).toString();
                const QString typeName = entry.getIndex(2).toString();
                OvPluginData* object = model->pluginData(typeName).value(id);
                if (!object) {
                    OV_LOG(_logger, ErrorLevel,
                           tr("The shared code defines unknown plugin data '%1' (%2).").arg(id, typeName));
                    ok = false;
                    break;
                }
                LuaTable fields = entry.getIndex(3).value<LuaTable>();
                fields.traverse([&](const QVariant& key, const QVariant& value) {
                    // Fields for which the object has no Lua function already are passed over.
                    // With fields {f = function, n = 3} and an object that knows f, f is bound for
                    // this thread and n is ignored; returning true goes on to the next field.
                    if (object->luaFunction(key.toString()))
                        object->setLuaFunction(key.toString(), threadIndex,
                                               new LuaFunction(value.value<LuaFunction>()));
                    return true;
                });
            }
        },
        error);
    if (!read) {
        OV_LOG(_logger, ErrorLevel, error);
        return false;
    }
    // The arrays have served their purpose once the functions are bound. This also runs when ok is
    // false; createWorkerState then discards the whole state.
    env->setGlobal("OrvaUserFunctions", QVariant());
    env->setGlobal("OrvaPluginData", QVariant());
    env->setTop(0);
    return ok;
}
