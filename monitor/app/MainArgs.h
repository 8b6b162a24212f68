#pragma once
// The monitor's command line, its default configuration files and its version list.

#include <QString>
#include <QStringList>

struct MainArgs
{
    QString orvaConfigFile;
    QString monitorConfigFile;
    bool clearSettings = false;
    QString inputModelFile;
    bool noAutoLoad = false;
};

// Parses, applies the defaults and shows the messages; false ends start-up.
bool parseCommandLine(MainArgs& args, const QStringList& arguments);
// False with an empty error asks for help, false with an error refuses the line.
bool parseArguments(MainArgs& args, const QStringList& arguments, QString& error);
bool applyDefaultConfigFiles(MainArgs& args);
// The folder whose config/ holds the default files: a last /debug or /release is cut off.
QString defaultConfigDir(QString applicationDir);
void showMonitorMessage(const QString& text);
QString monitorUsageText();
const QStringList& MonitorVersionInfo();
