/*
 * Drives a simulation from start-up to clean-up: initLibrary runs the configuration script and
 * sets up logging, monitor server, plugins and units; initSimulation then loads a model, and run
 * executes it. Each step relies on what the one before left in the members. The model data, the
 * main Lua state and the worker states live and die together, and setData is the one place that
 * releases them as a set. A mutex guards the states and the loading flag, because cancel requests
 * from the monitor server arrive directly on the thread that emits them.
 */
#include "OvSimulation.h"

#include "OvLibVersion.h"
#include "OvSimulationInfoSource.h"
#include "OvSimulationLoader.h"
#include "OvSimulationRunner.h"

#include "OvCommLibVersion.h"
#include "OvCommServer.h"
#include "OvLuaCoreLibVersion.h"

#include "log/OvLog.h"
#include "log/OvLogIdenter.h"
#include "log/OvTimeMsg.h"
#include "model/OvSimulationData.h"
#include "plugin/OvCoreLibVersion.h"
#include "plugin/OvPluginLoader.h"
#include "shape/OvShape.h"
#include "thread/OvThreadManager.h"
#include "utils/OvPath.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuakitVersion.h"
#include "qtaux/QtauxVersion.h"
#include "unit/UnitLibVersion.h"
#include "unit/UnitManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QMutexLocker>

#include <cmath>
#include <memory>

namespace {

const QString dashLine(51, '-');

// A configuration flag is on only when the key holds the boolean true.
bool configFlag(LuaEnv& state, const char* key)
{
    const QVariant value = state.getGlobal(key);
    return value.type() == QVariant::Bool && value.toBool();
}

QString configText(LuaEnv& state, const char* key)
{
    const QVariant value = state.getGlobal(key);
    return value.type() == QVariant::String ? value.toString() : QString();
}

bool isTable(const QVariant& value)
{
    return value.userType() == qMetaTypeId<LuaTable>();
}

// The configured table as plain Qt values; empty when the key holds no table.
QVariantMap configMap(LuaEnv& state, const char* key)
{
    // The maps built here are kept in members and outlive the configuration state, so they must
    // hold no references into it.
    QVariant value = state.getGlobal(key);
    if (!isTable(value))
        return QVariantMap();
    return LuaEnv::clearReferences(value, true, true, false).toMap();
}

}  // namespace

OvSimulation::OvSimulation()
    : _data(nullptr),
      _loader(nullptr),
      _paths(new OvPath),
      _configIsResource(false),
      _logger(QStringLiteral("orva.sim")),
      _server(nullptr),
      _infoSource(nullptr),
      _mainEnv(nullptr),
      _externalState(false),
      _redirectPrint(true),
      _loadingFinished(false)
{
    // The loader keeps working with the same path object, which therefore has to exist before it
    // and be deleted after it.
    _loader = new OvSimulationLoader(_paths);
    connect(_loader, &OvSimulationLoader::sectionParsed, this, &OvSimulation::sectionParsed);
    OvLogInit();
    OvShape::initShapeFunctions();
}

OvSimulation::~OvSimulation()
{
    // Comes first: the data holds objects whose code lives in the plugins, and setData still talks
    // to the server. The log file closes last, so messages from the steps above it can still reach
    // it.
    setData(nullptr);
    delete _loader;  // its plugin loader unloads the plugins
    delete _server;  // stops the "Server" thread
    delete _paths;
    OvCloseLogFile();
}

OvPluginLoader* OvSimulation::pluginLoader() const
{
    return _loader->pluginLoader();
}

bool OvSimulation::initLibrary(const QString& configFile, const QString& resultFile, int logFlags,
                               const QString& logPath, const QString& inputPath, const QString& outputPath,
                               ServerMode serverMode, unsigned int port, const QString& connectionFile,
                               bool configIsResource)
{
    // Must be set before setConfigFile, which uses it to choose between a resource script and a
    // file; setSimulationFile later passes it on to the loader as well.
    _configIsResource = configIsResource;
    _paths->setUserGivenPaths(logPath, inputPath, outputPath);
    return setConfigFile(configFile, resultFile, logFlags, serverMode, port, connectionFile);
}

bool OvSimulation::setConfigFile(const QString& configFile, QString resultFile, int logFlags, ServerMode serverMode,
                                 unsigned int port, const QString& connectionFile)
{
    const bool printVersions = logFlags & LogPrintVersions;
    // Printing versions replaces the caller's flags outright, starts no server and writes no log
    // file. The file name is dropped here, and logToFile is overridden once the script has run.
    if (printVersions) {
        logFlags = LogQuiet | LogPrintVersions;
        serverMode = NoServer;
        resultFile.clear();
    }
    // Done before the first message, since the configuration that could turn the console off has
    // not been read yet.
    if (logFlags & LogNoConsole)
        OvSetConsoleLogging(false);
    if (!printVersions) {
        OV_LOG(_logger, InfoLevel, tr("Loading configuration file: %1").arg(OvPath::toNativeSeparators(configFile)));
        OV_LOG(_logger, InfoLevel, dashLine);
    }
    _paths->setConfigPath(QFileInfo(configFile).absolutePath());

    AutoLuaEnv state(255);
    _loader->setupDofile(state, false);
    QString error;
    bool loaded = _configIsResource ? state.runRsrcScript(configFile, QString(), error)
                                          : state.runScript(configFile, QString(), error);
    state.setTop(0);
    if (loaded && printVersions)
        state.setGlobal("logToFile", false);

    // Two results are kept apart: loaded is false when the script or the reading of its globals
    // raised an error, which is logged below, while ok is false when a set-up step gave up. A
    // version print also leaves ok false, so the caller gets false and does not go on to a
    // simulation.
    bool ok = false;
    // The script's globals are read under protection: a raising metamethod
    // must fail start-up, not end the process.
    if (loaded) {
        loaded = state.protectedCall(
            [&]() {
                // Logging is set up first so that the messages of the later steps obey the
                // configured levels and reach the log file.
                setupLogging(state, resultFile, logFlags);
                OvLogCategory versionLogger(QStringLiteral("orva.version"));
                if (!printVersions) {
                    const QString stars(80, '*');
                    const QString blank = QStringLiteral("*") + QString(78, ' ') + QStringLiteral("*");
                    // The banner lines are all 80 characters wide. The text before the version
                    // takes 58, the version is padded on the right to 21, and the closing star is
                    // the last one: 58 + 21 + 1 = 80.
                    for (const QString& line :
                         {QString(), stars, blank,
                          tr("* This log was generated with the Orva framework, version %1*")
                              .arg(OvCoreLibVersionInfo().value(0), -21),
                          blank, stars, QString()})
                        OV_LOG(versionLogger, InfoLevel, line);
                    OV_LOG(_logger, InfoLevel,
                           tr("Configuration options read from: %1").arg(OvPath::toNativeSeparators(configFile)));
                    OV_LOG(_logger, InfoLevel, dashLine);
                    OV_LOG(_logger, InfoLevel, QString());
                }
                // A command flag beats the configuration, and LogServerOn wins if both flags are
                // given.
                const bool logToServer = (logFlags & LogServerOn) ||
                                         (configFlag(state, "logToServer") && !(logFlags & LogServerOff));
                setupMonitorServer(state, serverMode, port, logToServer, connectionFile);
                // Needed before the version print as well, because that lists the versions of the
                // loaded plugins.
                if (!_loader->setupPluginLoader(_paths->translatePath(configText(state, "pluginDir"))))
                    return;
                if (printVersions) {
                    printPluginVersions(versionLogger);
                    return;
                }
                if (!setupUnitManager(state) || !loadConfigValueTables(state))
                    return;
                _paths->setScriptsPath(_paths->translatePath(configText(state, "scriptsDir")));
                OV_LOG(_logger, InfoLevel, QString());
                ok = true;
            },
            error);
    }
    if (!loaded) {
        OV_LOG(_logger, ErrorLevel, error);
        OV_LOG(_logger, FatalLevel, tr("Could not load configuration file. Bailing out."));
        return false;
    }
    return ok;
}

bool OvSimulation::setupLogging(LuaEnv& state, const QString& resultFile, int logFlags)
{
    // A file name from the caller wins over the configuration and is used even when logToFile is
    // off.
    if (!resultFile.isEmpty())
        OvSetLogFile(_paths->translatePath(resultFile), configFlag(state, "logToFileFlush"), _logger);
    else if (configFlag(state, "logToFile"))
        OvSetLogFile(_paths->translatePath(configText(state, "logFile")), configFlag(state, "logToFileFlush"),
                     _logger);

    // The console stays on only if logToConsole is the boolean true; a missing key turns it off.
    // With LogNoConsole it was already turned off before the script ran.
    if (!(logFlags & LogNoConsole) && !configFlag(state, "logToConsole"))
        OvSetConsoleLogging(false);
    if (configFlag(state, "logShowLoggerName"))
        OvSetShowLoggerName(true);
    if (configFlag(state, "logShowThreadId"))
        OvSetShowThreadId(true);
    if (configFlag(state, "logHideRepeatedWarnings"))
        OvSetHideRepeatedWarnings(true);
    if ((logFlags & LogTimeStatistics) || configFlag(state, "logTimeStatistics"))
        OvSetCollectTimeStatistics(true);

    // Quiet comes before verbose, and either of them makes the configured logLevels and the memory
    // and time flags irrelevant.
    if (logFlags & LogQuiet) {
        OvSetLogLevels(OvLogRuleList{{QStringLiteral("*"), false},
                                     {QStringLiteral("*.warning"), true},
                                     {QStringLiteral("*.error"), true},
                                     {QStringLiteral("*.fatal"), true}});
    } else if (logFlags & LogVerbose) {
        OvSetLogLevels(OvLogRuleList{{QStringLiteral("*"), true}});
    } else {
        OvLogRuleList overrides;
        // If both the on and the off flag are given, the on flag decides, since the value is taken
        // from it alone.
        if (logFlags & (LogMemoryOn | LogMemoryOff))
            overrides << qMakePair(QStringLiteral("*.memory"), bool(logFlags & LogMemoryOn));
        if (logFlags & (LogTimeOn | LogTimeOff))
            overrides << qMakePair(QStringLiteral("*.time"), bool(logFlags & LogTimeOn));
        const QVariant levels = state.getGlobal("logLevels", LuaEnv::KeepOnStack);
        if (isTable(levels)) {
            LuaTable table = levels.value<LuaTable>();
            OvSetLogLevels(table, overrides, _logger);
        } else if (!overrides.isEmpty()) {
            // Without a logLevels table the overrides still have to be applied, so an empty table
            // stands in for it.
            LuaTable empty(&state);
            OvSetLogLevels(empty, overrides, _logger);
        }
    }
    if (logFlags & LogRegression)
        OvSetLoggerDecorations(true);
    // Remembered for later: createLuaState and loadSharedBlocks receive it for the model's main
    // state and the worker states.
    _redirectPrint = configFlag(state, "redirectPrintToLogger");
    OV_LOG(_logger, TimeLevel,
           tr("Logging started at %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
    return true;
}

bool OvSimulation::setupMonitorServer(LuaEnv& state, ServerMode serverMode, unsigned int port, bool logToServer,
                                      const QString& connectionFile)
{
    // The server is optional, so every path here returns true: a bad port or a failed start leaves
    // _server null, and the simulation runs without monitoring.
    if (serverMode == NoServer || (serverMode == ConfiguredServer && !configFlag(state, "enableMonitorServer")))
        return true;
    // A port outside the 16-bit range would be truncated into another one.
    QString address = QStringLiteral("localhost");
    if (serverMode == LocalServer) {
        if (port > 65535) {
            OV_LOG(_logger, ErrorLevel, tr("Invalid monitor server port %1.").arg(port));
            return true;
        }
    } else {
        address = configText(state, "monitorServerAddress");
        const QVariant configured = state.getGlobal("monitorServerPort");
        const double value = configured.toDouble();
        // A missing port counts as 0. Otherwise it must be a whole number held as a number: 8080
        // passes, while 8080.5 and the string "8080" are refused.
        if (configured.isValid() &&
            (configured.type() != QVariant::Double || value < 0 || value > 65535 || value != std::floor(value))) {
            OV_LOG(_logger, ErrorLevel, tr("Invalid monitor server port %1.").arg(configured.toString()));
            return true;
        }
        port = unsigned(value);
    }
    const QString file = connectionFile.isEmpty()
                             ? _paths->translatePath(configText(state, "monitorServerAddressFile"))
                             : connectionFile;
    // Packs three switches into bits: 1 for logging to the server, 2 for cancel, 4 for terminate.
    // Logging plus cancel gives 3, and bit 2 is tested again below.
    const int options = (logToServer ? 1 : 0) | (configFlag(state, "monitorServerCanCancel") ? 2 : 0) |
                        (configFlag(state, "monitorServerCanTerminate") ? 4 : 0);
    _server = new OvCommServer;
    if (!_server->initServerThread(options, address, quint16(port), file, true)) {
        delete _server;
        _server = nullptr;
    } else if (options & 2) {
        // A direct connection runs the slot at once on the emitting thread. A queued one would
        // wait for this object's event loop, which does not turn while a load or a run is busy.
        connect(_server, &OvCommServer::cancelRequested, this, &OvSimulation::cancelRequested, Qt::DirectConnection);
    }
    return true;
}

bool OvSimulation::setupUnitManager(LuaEnv& state)
{
    QString error;
    const QString directory = _paths->translatePath(configText(state, "unitsDir"));
    if (!UnitManager::instance().init(directory, QStringLiteral("udunits2.xml"), QString(), false, error)) {
        OV_LOG(_logger, FatalLevel, tr("Error loading unit conversion Database. Bailing out."));
        OV_LOG(_logger, FatalLevel, error);
        return false;
    }
    return true;
}

bool OvSimulation::loadConfigValueTables(LuaEnv& state)
{
    _configConstants = configMap(state, "modelConstants");
    _configOptions = configMap(state, "modelOptions");
    return true;
}

bool OvSimulation::printPluginVersions(OvLogCategory& versionLogger)
{
    // Shown although -pversion makes the log quiet.
    versionLogger.setEnabled(InfoLevel, true);
    const struct {
        const char* name;
        const QStringList& info;
    } libraries[] = {{"OrvaLib", OvLibVersionInfo()},
                     {"OrvaCoreLib", OvCoreLibVersionInfo()},
                     {"OrvaLuaCoreLib", OvLuaCoreLibVersionInfo()},
                     {"OrvaCommLib", OvCommLibVersionInfo()},
                     {"Luakit", LuakitVersionInfo()},
                     {"Qtaux", QtauxVersionInfo()},
                     {"Unit", UnitLibVersionInfo()}};
    for (const auto& library : libraries)
        OvPluginLoader::printLibVersionInfo(versionLogger, QString::fromLatin1(library.name), library.info);
    pluginLoader()->printPluginVersionInfo(versionLogger, false);
    return true;
}

bool OvSimulation::initSimulation(const QString& modelFile, const QMap<QString, QString>& userGlobals,
                                  int waitTimeout, LuaEnv* externalEnv)
{
    // -1 means no waiting. A missing server or a timeout only costs a warning, and the model is
    // loaded all the same.
    if (waitTimeout != -1) {
        if (!_server)
            OV_LOG(_logger, WarningLevel,
                   tr("Unable to wait for client connections since the monitor server is NOT running."));
        else if (!_server->waitForFirstConnection(waitTimeout))
            OV_LOG(_logger, WarningLevel, tr("Waiting for client connections timed out."));
    }
    return setSimulationFile(modelFile, userGlobals, externalEnv);
}

bool OvSimulation::setSimulationFile(const QString& file, const QMap<QString, QString>& userGlobals,
                                     LuaEnv* externalEnv)
{
    const OvLogCategory& loaderLogger = _loader->logger();
    OV_LOG(_logger, InfoLevel, tr("Loading simulation file: %1").arg(OvPath::toNativeSeparators(file)));
    const QString userParams = userGlobals.value(QStringLiteral("userParams"));
    if (!userParams.isEmpty())
        OV_LOG(_logger, InfoLevel, tr("User supplied parameters: %1").arg(userParams));
    QStringList others;
    for (auto it = userGlobals.cbegin(); it != userGlobals.cend(); ++it) {
        // userParams has its own line above, and userParamsStr is left out of the list.
        if (it.key() != QLatin1String("userParams") && it.key() != QLatin1String("userParamsStr"))
            others << QStringLiteral("  %1 = %2").arg(it.key(), it.value());
    }
    if (!others.isEmpty()) {
        OV_LOG(_logger, InfoLevel, tr("Other user supplied global variables:"));
        for (const QString& line : others)
            OV_LOG(_logger, InfoLevel, line);
    }
    OV_LOG(_logger, TimeLevel,
           tr("Loading started at %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
    OV_LOG(_logger, InfoLevel, dashLine);
    setServerStatus(SimLoading);

    const QFileInfo info(file);
    // Only the last suffix is removed from the name: "beam.v2.lua" gives "beam.v2".
    _paths->setSimulationPath(info.absolutePath(), info.completeBaseName());
    OV_LOG(_logger, ExtInfoLevel, tr("Path configuration macros:"));
    {
        OvLogIdenter indent;
        _paths->printPathMacros(_logger, ExtInfoLevel, true);
    }

    // The new data is built before setData releases the previous model, so for a moment both
    // exist. The configured constants and options are handed in here, which is why the
    // configuration has to be loaded first.
    setData(new OvSimulationData(_loader->pluginLoader(), _paths, _configConstants, _configOptions));
    LuaEnv* env = _loader->createLuaState(_data, file, userGlobals, externalEnv ? externalEnv->state() : nullptr,
                                          _redirectPrint, 0);
    if (!env) {
        setServerStatus(SimAborted);
        setData(nullptr);
        return false;
    }
    {
        // From here on a cancel request reaches the model's state.
        QMutexLocker lock(&_mutex);
        _mainEnv = env;
        _externalState = externalEnv != nullptr;
    }

    if (!_loader->load(_data, file, _configIsResource, env)) {
        clearDataOnError();
        return false;
    }
    QList<LuaEnv*> workers;
    if (!_loader->loadSharedBlocks(_data, userGlobals, _redirectPrint, workers)) {
        // The workers are not in _workerEnvs yet, so setData would miss them. They are closed and
        // deleted here while the data still exists, in keeping with the order setData uses.
        for (LuaEnv* worker : workers) {
            worker->closeState();
            delete worker;
        }
        setServerStatus(SimAborted);
        setData(nullptr);
        return false;
    }
    _data->threadManager()->setWorkerThreadLuaEnv(env, workers);

    bool canceled;
    {
        QMutexLocker lock(&_mutex);
        // Publishing the workers, setting the flag and testing for a cancel happen under one lock.
        // A request that came earlier marked only the main state and is seen here; one that comes
        // later finds the workers and the thread manager and marks them too.
        _workerEnvs = workers;
        _loadingFinished = true;
        canceled = env->cancelRequested();
    }
    // Released before cleaning up: releasing the data takes the mutex again.
    if (canceled) {
        clearDataOnError();
        return false;
    }

    if (_server) {
        _infoSource = new OvSimulationInfoSource(_data);
        _server->setSimulationInfo(_infoSource);
    }
    OV_LOG(loaderLogger, InfoLevel, QString());
    return true;
}

void OvSimulation::clearDataOnError()
{
    // The cancel flag lives in the main state, so it has to be read before setData deletes that
    // state.
    if (_mainEnv && _mainEnv->cancelRequested()) {
        OV_LOG(_logger, ErrorLevel, tr("The simulation loading was canceled by the user."));
        setServerStatus(SimCanceled);
    } else {
        setServerStatus(SimAborted);
    }
    setData(nullptr);
}

void OvSimulation::setServerStatus(int status)
{
    if (_server)
        _server->setSimulationStatus(OvCommSimulationStatus(status));
}

void OvSimulation::setData(OvSimulationData* newData)
{
    // The server must let go of the info source before it is deleted, because the source refers to
    // the data released below.
    if (_server && _infoSource)
        _server->setSimulationInfo(nullptr);
    delete _infoSource;
    _infoSource = nullptr;

    QMutexLocker lock(&_mutex);
    if (_mainEnv && _mainEnv->state()) {
        // Two passes, because Lua only runs the finalizer of a collected object in the first one
        // and frees its memory in a later one.
        lua_gc(_mainEnv->state(), LUA_GCCOLLECT, 0);
        lua_gc(_mainEnv->state(), LUA_GCCOLLECT, 0);
    }
    // The states close before the data goes, so the finalizers of wrappers
    // still find their objects; the wrappers themselves outlive the data,
    // whose references check them for a closed state.
    for (LuaEnv* worker : qAsConst(_workerEnvs))
        worker->closeState();
    // A state supplied by the caller stays open; only the wrapper around it is deleted below.
    if (_mainEnv && !_externalState)
        _mainEnv->closeState();
    // Fetched while the data still exists, because the manager is deleted only after the data and
    // the states.
    OvThreadManager* threads = _data ? _data->threadManager() : nullptr;
    delete _data;
    qDeleteAll(_workerEnvs);
    delete _mainEnv;
    delete threads;

    _data = newData;
    _mainEnv = nullptr;
    _externalState = false;
    _loadingFinished = false;
    _workerEnvs.clear();
}

void OvSimulation::clear()
{
    setData(nullptr);
}

void OvSimulation::cancelRequested()
{
    QMutexLocker lock(&_mutex);
    // Before the main state is published, and after a clean-up, there is nothing to cancel and the
    // request is dropped.
    if (!_mainEnv)
        return;
    _mainEnv->setCancelFlag(true);
    for (LuaEnv* worker : qAsConst(_workerEnvs))
        worker->setCancelFlag(true);
    // The thread manager gets its worker states near the end of loading, so it is addressed only
    // once loading has finished. The flag also implies that _data is set.
    if (_loadingFinished)
        _data->threadManager()->setCancelFlag(true);
}

void OvSimulation::printInfo()
{
    if (!_data)
        return;
    _data->printInfo();
    OV_LOG(_logger, InfoLevel, QString());
}

OvSimulationResult OvSimulation::run()
{
    // _loadingFinished is set only after a complete load, so neither a failed load nor a cleared
    // simulation can be run.
    if (!_data || !_loadingFinished) {
        OV_LOG(_logger, ErrorLevel, tr("No simulation was loaded: the run was not started."));
        return OvSimulationAborted;
    }
    OvSimulationResult result;
    // Starts as aborted, so the aborted case below sets no status and only logs.
    int status = SimAborted;
    {
        OvTimeMsg time(_logger, QStringLiteral("*** Simulation Run"));
        OV_LOG(_logger, InfoLevel, tr("Running the simulation..."));
        OV_LOG(_logger, TimeLevel,
               tr("Running started at %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
        OV_LOG(_logger, InfoLevel, dashLine);
        std::unique_ptr<OvSimulationRunner> runner(
            new OvSimulationRunner(_data, _loader->pluginLoader(), _server, _mainEnv, _workerEnvs));
        setServerStatus(SimRunning);
        result = OvSimulationResult(runner->run());

        OV_LOG(_logger, InfoLevel, QString());
        OV_LOG(_logger, InfoLevel, dashLine);
        switch (result) {
        case OvSimulationCompleted:
            OV_LOG(_logger, InfoLevel, tr("The simulation was completed successfully."));
            status = SimDone;
            break;
        case OvSimulationCanceled:
            OV_LOG(_logger, InfoLevel, tr("The simulation was canceled by the user."));
            status = SimCanceled;
            break;
        case OvSimulationAborted:
            OV_LOG(_logger, InfoLevel, tr("The simulation was aborted due to a run time error."));
            break;
        }
        OV_LOG(_logger, TimeLevel,
               tr("Running finished at %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
        OvLogTimeStatistics(_logger);
        runner.reset();  // and with it the process objects
    }
    // Sent after the block has closed: clients see the final status only when the runner is gone
    // and the statistics are logged.
    setServerStatus(status);
    return result;
}
