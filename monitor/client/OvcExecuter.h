#pragma once
// Runs the command-line simulator as a child process: the version probe
// (-pversion) and simulation runs whose output becomes log messages. Each
// operation ends with one asyncOpFinished.

#include "OvcOptions.h"

#include <QDateTime>
#include <QObject>
#include <QProcess>
#include <QStringList>

#include <memory>

class QTextDecoder;

class OvcExecuter : public QObject
{
    Q_OBJECT
public:
    enum AsyncOpType { NoOp = 0, InitOp = 1, RunOp = 2 };
    Q_ENUM(AsyncOpType)

    OvcExecuter();
    // A simulator still running is left running, with its output no longer read.
    ~OvcExecuter() override;

    bool asyncInit(QString exePath);
    bool asyncRun(bool captureOutput);
    void stopOutputCapture();
    void kill();

    bool isInitialized() const { return _initialized; }
    QString exePath() const { return _exePath; }
    QString version() const { return _version; }
    QString revision() const { return _revision; }
    QStringList infoLines() const { return _infoLines; }
    QString defConfigFile() const { return _defConfigFile; }
    bool hasProcess() const { return _process != nullptr; }
    QDateTime startTime() const { return _startTime; }
    int exitCode() const { return _exitCode; }
    void setModelFile(const QString& file) { _modelFile = file; }
    void setOptions(const OvcOptions& options) { _options = options; }

signals:
    void asyncOpFinished(OvcExecuter::AsyncOpType op, bool ok, QString err);
    void logMessage(int level, const QString& msg);

private slots:
    void procFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void logMsgAvailable();

private:
    void finishOp(bool ok, QString err);
    void parseVersionOutput();
    bool startProcess(const QStringList& arguments, bool captureOutput);
    void closeOutput();

    bool _initialized = false;
    QString _exePath;
    QString _version;
    QString _revision;
    QStringList _infoLines;
    QString _defConfigFile;
    QString _modelFile;
    OvcOptions _options;
    QProcess* _process = nullptr;
    // A character split between two reads must arrive whole.
    std::unique_ptr<QTextDecoder> _decoder;
    AsyncOpType _currentOp = NoOp;
    QDateTime _startTime;
    int _exitCode = 0;
};
