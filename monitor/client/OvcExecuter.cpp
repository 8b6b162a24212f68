/*
 * Runs the Orva executable as a child process, either to probe its version or to simulate a model,
 * and reports each outcome through asyncOpFinished. startProcess creates the process, procFinished
 * handles its end, and finishOp is the common exit that releases it. asyncInit has to succeed
 * before asyncRun, since it supplies _exePath and sets _initialized, by which procFinished tells a
 * probe from a run.
 */
#include "OvcExecuter.h"

#include <QDir>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextDecoder>
#include <QVector>

#include <csignal>

namespace {

// The monitor may exit while the simulator runs; the simulator's output
// pipe then closes, and a write to it must not kill the simulator.
class SimulatorProcess : public QProcess
{
protected:
    // Runs in the child between fork and exec; an ignored signal stays ignored across exec, so the
    // monitor's own handling is unaffected.
    void setupChildProcess() override { ::signal(SIGPIPE, SIG_IGN); }
};

// Processes let go while running: kept, never deleted, for the life of the monitor.
QVector<QProcess*>& runningOrphans()
{
    static auto* orphans = new QVector<QProcess*>;
    return *orphans;
}

}  // namespace

OvcExecuter::OvcExecuter() = default;

OvcExecuter::~OvcExecuter()
{
    if (!_process)
        return;
    if (_process->state() == QProcess::NotRunning) {
        delete _process;
        return;
    }
    // Deleting a QProcess kills its process: this one is let go instead.
    disconnect(_process, nullptr, this, nullptr);
    // Nobody reads this output any more; closed channels keep it from piling up in the monitor's
    // memory.
    _process->closeReadChannel(QProcess::StandardOutput);
    _process->closeReadChannel(QProcess::StandardError);
    runningOrphans().append(_process);
    _process = nullptr;
}

bool OvcExecuter::startProcess(const QStringList& arguments, bool captureOutput)
{
    _process = new SimulatorProcess;
    // A new decoder for each process, so half a character left by one run cannot spoil the next.
    _decoder.reset(QTextCodec::codecForName("UTF-8")->makeDecoder());
    // Error output joins standard output, the one channel that logMsgAvailable reads.
    _process->setProcessChannelMode(QProcess::MergedChannels);
    connect(_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &OvcExecuter::procFinished);
    if (captureOutput)
        connect(_process, &QProcess::readyReadStandardOutput, this, &OvcExecuter::logMsgAvailable);
    _process->start(_exePath, arguments, QIODevice::ReadOnly);
    // A failed exec is only reported later by the event loop, without finished(): wait for the outcome here.
    _process->waitForStarted(10000);
    if (_process->state() != QProcess::NotRunning)
        return true;
    finishOp(false, tr("The Orva executable [%1] failed to start: %2")
                        .arg(QDir::toNativeSeparators(_exePath), _process->errorString()));
    return false;
}

bool OvcExecuter::asyncInit(QString exePath)
{
    // Set first, because finishOp passes it on even when the file check fails.
    _currentOp = InitOp;
    if (!QFileInfo::exists(exePath)) {
        finishOp(false, tr("The Orva executable [%1] could not be found.").arg(QDir::toNativeSeparators(exePath)));
        return false;
    }
    _exePath = exePath;
    // Without capture the output stays buffered in the process until parseVersionOutput reads it
    // in one piece.
    return startProcess({QStringLiteral("-pversion")}, false);
}

bool OvcExecuter::asyncRun(bool captureOutput)
{
    _currentOp = RunOp;
    const QStringList arguments = _options.toParamList(true) << _modelFile;
    if (!startProcess(arguments, captureOutput))
        return false;
    if (!captureOutput)
        closeOutput();
    _startTime = QDateTime::currentDateTime();
    return true;
}

void OvcExecuter::closeOutput()
{
    _process->closeReadChannel(QProcess::StandardOutput);
    _process->closeReadChannel(QProcess::StandardError);
    // Bytes received before the close remain readable and are passed on here, so none are lost.
    if (_process->bytesAvailable() > 0)
        logMsgAvailable();
}

void OvcExecuter::stopOutputCapture()
{
    if (!_process)
        return;
    disconnect(_process, &QProcess::readyReadStandardOutput, this, &OvcExecuter::logMsgAvailable);
    closeOutput();
}

void OvcExecuter::kill()
{
    if (_process)
        _process->kill();
}

void OvcExecuter::procFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    _exitCode = exitCode;
    if (exitStatus == QProcess::CrashExit) {
        // The run's last output is still worth showing.
        if (_currentOp == RunOp && _process->bytesAvailable() > 0)
            logMsgAvailable();
        finishOp(false, tr("The Orva process finished unexpectedly: %1").arg(_process->errorString()));
        return;
    }
    if (!_initialized) {
        parseVersionOutput();
        return;
    }
    // Output may still be unread at the end; it has to be fetched before finishOp releases the
    // process.
    if (_process->bytesAvailable() > 0)
        logMsgAvailable();
    finishOp(true, QString());
}

void OvcExecuter::logMsgAvailable()
{
    if (!_process)
        return;
    const QByteArray bytes = _process->readAllStandardOutput();
    // The decoder keeps state between reads: if a read ends after the first byte of a two-byte
    // character, that byte is held back until the next read completes it. The text can therefore
    // be empty although bytes came in.
    const QString text = _decoder->toUnicode(bytes);
    if (!text.isEmpty())
        emit logMessage(-1, text);
}

void OvcExecuter::finishOp(bool ok, QString err)
{
    if (_process) {
        // Deletion is deferred because this may run inside the process's own finished signal. The
        // pointer is cleared before the emit, so handlers find the operation over.
        _process->deleteLater();
        _process = nullptr;
    }
    emit asyncOpFinished(_currentOp, ok, err);
    _currentOp = NoOp;
}

void OvcExecuter::parseVersionOutput()
{
    _infoLines = QString::fromUtf8(_process->readAllStandardOutput()).split(QLatin1Char('\n'));
    // value(0) copes with missing output: it gives an empty string, which fails the check below.
    const QString first = _infoLines.value(0);
    if (!first.startsWith(QLatin1String("Orva"))) {
        finishOp(false, tr("Unexpected return string while initializing Orva environment."));
        return;
    }
    const int v = first.indexOf(QLatin1String("Version:"));
    const int r = first.indexOf(QLatin1String("Revision:"));
    if (v < 0 || r < 0) {
        finishOp(false, tr("Unexpected version string while initializing Orva environment."));
        return;
    }
    // The 8 and 9 are the lengths of the two labels, and chop drops the one character after each
    // value. "Orva Version: 1.2, Revision: 34)" has v = 5 and r = 19; mid(13, 6) trims to "1.2,"
    // and becomes "1.2", and the revision becomes "34".
    _version = first.mid(v + 8, r - v - 8).trimmed();
    _version.chop(1);
    _revision = first.mid(r + 9).trimmed();
    _revision.chop(1);

    QString dir = QFileInfo(_exePath).path();
    // A build subdirectory is cut off, 6 characters for "/debug" and 8 for "/release", told apart
    // by the final g: /opt/orva/release leads to /opt/orva/config/defaultConfig.lua.
    if (dir.endsWith(QLatin1String("/debug")) || dir.endsWith(QLatin1String("/release")))
        dir.chop(dir.endsWith('g') ? 6 : 8);
    _defConfigFile = dir + QStringLiteral("/config/defaultConfig.lua");
    if (QFileInfo::exists(_defConfigFile)) {
        // Set before finishOp, whose handlers already ask isInitialized.
        _initialized = true;
        finishOp(true, QString());
    } else {
        finishOp(false, tr("Error locating the default configuration file for the Orva executable."));
    }
}
