#pragma once
// The driver of one simulation: a host creates it, calls initLibrary once
// (configuration file, logging, plugins, units), then initSimulation,
// printInfo and run. Used from the main thread.

#include "log/OvLogCategory.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

class LuaEnv;
class LuaTable;
class OvCommServer;
class OvSimulationData;
class OvSimulationInfoSource;
class OvPath;
class OvPluginLoader;
class OvSimulationLoader;

enum OvSimulationResult { OvSimulationCompleted = 0, OvSimulationCanceled = 1, OvSimulationAborted = 2 };

class OvSimulation : public QObject
{
    Q_OBJECT

public:
    enum ServerMode { ConfiguredServer = 0, StartServer = 1, NoServer = 2, LocalServer = 3 };

    // Bits of the logFlags word of initLibrary.
    enum LogFlag {
        LogQuiet = 0x1,
        LogVerbose = 0x2,
        LogNoConsole = 0x4,
        LogRegression = 0x8,
        LogMemoryOn = 0x10,
        LogMemoryOff = 0x20,
        LogTimeOn = 0x40,
        LogTimeOff = 0x80,
        LogServerOn = 0x100,
        LogServerOff = 0x200,
        LogPrintVersions = 0x400,
        LogTimeStatistics = 0x800
    };

    OvSimulation();
    ~OvSimulation() override;

    // False when start-up failed (the reason is logged) and always after
    // printing the versions (LogPrintVersions).
    bool initLibrary(const QString& configFile, const QString& resultFile, int logFlags, const QString& logPath,
                     const QString& inputPath, const QString& outputPath, ServerMode serverMode, unsigned int port,
                     const QString& connectionFile, bool configIsResource);
    // userGlobals maps a Lua global name to the text of a Lua expression.
    // waitTimeout -1: no wait for a monitor client, 0: without limit, else
    // milliseconds. externalEnv, when given, is the main Lua state; the
    // driver never closes it. Once, after a successful initLibrary.
    bool initSimulation(const QString& modelFile, const QMap<QString, QString>& userGlobals, int waitTimeout,
                        LuaEnv* externalEnv);
    void printInfo();
    // Runs the loaded model's ProcessScript; only after initSimulation succeeded.
    OvSimulationResult run();
    // Releases the loaded simulation: its data, Lua states and threads.
    void clear();

    OvSimulationData* data() const { return _data; }
    LuaEnv* env() const { return _mainEnv; }

    const OvLogCategory& logger() const { return _logger; }
    OvPath* paths() const { return _paths; }
    OvPluginLoader* pluginLoader() const;
    const QVariantMap& configConstants() const { return _configConstants; }
    const QVariantMap& configOptions() const { return _configOptions; }
    bool redirectPrint() const { return _redirectPrint; }

signals:
    void sectionParsed(QString section, LuaTable& table);

private slots:
    // Safe on any thread (the monitor server's): only sets cancel flags.
    void cancelRequested();

private:
    bool setSimulationFile(const QString& file, const QMap<QString, QString>& userGlobals, LuaEnv* externalEnv);
    void clearDataOnError();
    // Releases the current data with its Lua states and thread manager, then
    // keeps newData.
    void setData(OvSimulationData* newData);
    void setServerStatus(int status);
    bool setConfigFile(const QString& configFile, QString resultFile, int logFlags, ServerMode serverMode,
                       unsigned int port, const QString& connectionFile);
    bool setupLogging(LuaEnv& state, const QString& resultFile, int logFlags);
    // Starts the monitor server when asked for; a bad port or a server that
    // cannot listen leaves the run without one.
    bool setupMonitorServer(LuaEnv& state, ServerMode serverMode, unsigned int port, bool logToServer,
                            const QString& connectionFile);
    bool setupUnitManager(LuaEnv& state);
    bool loadConfigValueTables(LuaEnv& state);
    bool printPluginVersions(OvLogCategory& versionLogger);

    OvSimulationData* _data;
    OvSimulationLoader* _loader;
    OvPath* _paths;
    QVariantMap _configConstants;
    QVariantMap _configOptions;
    bool _configIsResource;
    OvLogCategory _logger;
    OvCommServer* _server;
    OvSimulationInfoSource* _infoSource;
    // Guards the main and worker states and loadingFinished against the cancel slot.
    QMutex _mutex;
    LuaEnv* _mainEnv;
    bool _externalState;
    bool _redirectPrint;
    bool _loadingFinished;
    QList<LuaEnv*> _workerEnvs;
};
