#pragma once
// Path macros of one run ($APP, $SIMULATIONDIR, $yy, ...) and their expansion.

#include "log/OvLogCategory.h"

#include <QDateTime>
#include <QString>

class OvPath
{
public:
    // Takes the start time, the executable's folder (a last folder "debug" or
    // "release" becomes the build mode) and the current folder.
    OvPath();

    void setConfigPath(const QString& path) { _configDir = path; }
    void setScriptsPath(const QString& path) { _scriptsDir = path; }
    QString scriptsPath() const { return _scriptsDir; }
    void setSimulationPath(const QString& dir, const QString& name)
    {
        _simulationDir = dir;
        _simulationName = name;
    }
    void setUserGivenPaths(const QString& logDir, const QString& inputDir, const QString& outputDir)
    {
        _logDir = logDir;
        _inputDir = inputDir;
        _outputDir = outputDir;
    }

    // Every macro expanded (case-sensitive, in a fixed order), then QDir::cleanPath.
    QString translatePath(const QString& path) const;
    static QString toNativeSeparators(const QString& path);
    void printPathMacros(const OvLogCategory& logger, OvLogLevel level, bool withSimulation) const;

private:
    QString _appDir;
    QString _currentDir;
    QString _buildMode;
    QString _configDir;
    QString _scriptsDir;
    QString _simulationDir;
    QString _simulationName;
    QString _logDir;
    QString _inputDir;
    QString _outputDir;
    QDateTime _startTime;
};
