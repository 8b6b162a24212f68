#pragma once
// The command line of orva: the options record, the scan, the consistency
// checks and what they turn into for the driver (log flags, server mode,
// user globals).

#include "OvSimulation.h"

#include <QMap>
#include <QString>
#include <QStringList>

struct CommandLineOptions
{
    QString configFile;
    QString modelFile;
    QString userParams;
    QString logPath;
    QString inputPath;
    QString outputPath;
    QString resultFile;
    bool monitor = false;
    bool noMonitor = false;
    bool local = false;
    quint32 localPort = 0;
    QString connectionFile;
    qint32 waitTimeout = -1;
    bool version = false;
    bool pversion = false;
    bool quiet = false;
    bool verbose = false;
    bool noConsole = false;
    bool regression = false;
    bool memory = false;
    bool noMemory = false;
    bool time = false;
    bool noTime = false;
    bool timeStats = false;
    bool server = false;
    bool noServer = false;
    bool restoreRequested = false;
    qint32 restoreState = 0;
    QString restoreTag;
    bool restoreList = false;
    QString restoreFile;
    bool noParRestore = false;
    QString dumpAbort;
    bool noDump = false;
    bool userParamsGiven = false;
    bool dumpAbortGiven = false;
};

// arguments[0] is the program name. False on a failure; message is then the
// reason (empty for help, which shows the usage only).
bool parseCommandLine(const QStringList& arguments, CommandLineOptions& options, QString& message);
bool checkOptions(const CommandLineOptions& options, QString& message);
// Scan, checks and the text for the standard error stream (errors, version
// line, usage). True when the program goes on to run.
bool processCommandLine(const QStringList& arguments, CommandLineOptions& options, QString& errorOutput);

QString versionLine();
QString usageText();
// "config/defaultConfig.lua" beside the executable, a last "/debug" or "/release" folder dropped.
QString defaultConfigFile(const QString& applicationDir);

int logFlags(const CommandLineOptions& options);
OvSimulation::ServerMode serverMode(const CommandLineOptions& options);
// Lua global name -> text of a Lua expression, for the model's Lua states.
QMap<QString, QString> userGlobals(const CommandLineOptions& options);
// Makes the folders of -l and -o, so that a run does not lose its results at
// the first save. False, with a message naming the path, when one cannot be
// made or written to.
bool createUserFolders(const CommandLineOptions& options, QString& message);
