#pragma once
// The command-line options of a local simulator run, their argument list
// and the combinations the simulator refuses.

#include <QString>
#include <QStringList>

struct OvcOptions
{
    QString configFile;
    QString userParams;
    QString logFile;
    QString logPath;
    QString inputPath;
    QString outputPath;
    bool autoMonitor = false;
    bool monitor = false;
    bool noMonitor = false;
    bool local = false;
    int localPort = -1;
    QString connectionFile;
    int wait = -1;
    bool quiet = false;
    bool verbose = false;
    bool memory = false;
    bool noMemory = false;
    bool time = false;
    bool noTime = false;
    bool server = false;
    bool noServer = false;
    bool noConsole = false;
    bool regression = false;

    // separate: each option and each value its own item.
    QStringList toParamList(bool separate) const;
    bool check(QString& err) const;
    // Local server on port 6174, 2000 ms wait for the monitor, no log through the server.
    void enableAutoMonitorOptions();

private:
    void addBool(QStringList& list, const char* name, bool value) const;
    void addString(QStringList& list, const char* name, const QString& value, bool separate) const;
    void addUnsigned(QStringList& list, const char* name, int value, bool separate) const;
};
