/*
 * Turns a set of run options into command-line arguments and finds combinations that exclude each
 * other. The add helpers leave out options that are not set, so the list holds only what differs
 * from "not given". Building the list does not call check, so a caller that needs a consistent set
 * must call check itself.
 */
#include "OvcOptions.h"

#include <QObject>

void OvcOptions::addBool(QStringList& list, const char* name, bool value) const
{
    if (value)
        list << QLatin1String(name);
}

// Text that is empty or only blanks counts as not set. With separate, "-c" and "a.lua" are two
// items; without it they form the one item "-c a.lua".
void OvcOptions::addString(QStringList& list, const char* name, const QString& value, bool separate) const
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return;
    if (separate)
        list << QLatin1String(name) << trimmed;
    else
        list << QStringLiteral("%1 %2").arg(QLatin1String(name), trimmed);
}

void OvcOptions::addUnsigned(QStringList& list, const char* name, int value, bool separate) const
{
    // Only -1 means not set; 0 is a real value, so a wait of 0 still yields "-wait 0".
    if (value == -1)
        return;
    const QString number = QString::number(quint32(value));
    if (separate)
        list << QLatin1String(name) << number;
    else
        list << QStringLiteral("%1 %2").arg(QLatin1String(name), number);
}

QStringList OvcOptions::toParamList(bool separate) const
{
    QStringList list;
    addString(list, "-c", configFile, separate);
    addString(list, "-u", userParams, separate);
    addString(list, "-r", logFile, separate);
    addString(list, "-l", logPath, separate);
    addString(list, "-i", inputPath, separate);
    addString(list, "-o", outputPath, separate);
    addBool(list, "-monitor", monitor);
    addBool(list, "-nomonitor", noMonitor);
    // The port matters only when local is set; without a port the option stands alone as "-local".
    // The autoMonitor flag itself adds no argument.
    if (local) {
        if (localPort == -1)
            list << QStringLiteral("-local");
        else
            addUnsigned(list, "-local", localPort, separate);
    }
    addString(list, "-s", connectionFile, separate);
    addUnsigned(list, "-wait", wait, separate);
    addBool(list, "-quiet", quiet);
    addBool(list, "-verbose", verbose);
    addBool(list, "-memory", memory);
    addBool(list, "-nomemory", noMemory);
    addBool(list, "-time", time);
    addBool(list, "-notime", noTime);
    addBool(list, "-server", server);
    addBool(list, "-noserver", noServer);
    addBool(list, "-noconsole", noConsole);
    addBool(list, "-regression", regression);
    return list;
}

bool OvcOptions::check(QString& err) const
{
    // The first conflict found is the one reported, and err is left untouched when there is none.
    // The last test adds the three flags as 0 or 1, so one of them passes and two are refused.
    const char* message = nullptr;
    if (quiet && verbose)
        message = "-quiet and -verbose options can not be used together.";
    else if (memory && noMemory)
        message = "-memory and -nomemory options can not be used together.";
    else if (time && noTime)
        message = "-time and -notime options can not be used together.";
    else if ((quiet || verbose) && (memory || noMemory || time || noTime))
        message = "-memory, -noMemory, -time and -notime options can not be used together with -verbose or -quiet.";
    else if (server && noServer)
        message = "-server and -noserver options can not be used together.";
    else if (int(monitor) + int(noMonitor) + int(local) >= 2)
        message = "-monitor, -nomonitor and -local options can not be used together.\n\n";
    if (!message)
        return true;
    err = QObject::tr(message);
    return false;
}

// Overwrites only the options tied to monitoring; paths, parameters and output options keep their
// values.
void OvcOptions::enableAutoMonitorOptions()
{
    autoMonitor = true;
    monitor = false;
    noMonitor = false;
    local = true;
    localPort = 6174;
    connectionFile.clear();
    wait = 2000;
    server = false;
    noServer = true;
    noConsole = false;
}
