// orva: runs one simulation from the command line. Exit code 0 only for a
// completed run.

#include "CommandLineOptions.h"
#include "OrvaVersion.h"

#include "OvSimulation.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdio>
#include <exception>
#include <memory>

#include <omp.h>
#ifdef ORVA_WITH_MIMALLOC
#include <mimalloc.h>
#endif

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("orva", text);
}

// Runs one phase; any exception ends it as a failure, reported through the
// log message handler (Qt's default output before the driver installs it).
template <class Phase>
bool guarded(const char* message, Phase&& phase)
{
    try {
        return phase();
    } catch (const std::exception& e) {
        qDebug("%s", qUtf8Printable(tr(message).arg(QString::fromLocal8Bit(e.what()))));
    } catch (...) {
        // Lua built as C++ raises its own exception type.
        qDebug("%s", qUtf8Printable(tr(message).arg(QStringLiteral("unknown exception"))));
    }
    return false;
}

int runSimulation(const CommandLineOptions& o)
{
    std::unique_ptr<OvSimulation> simulation;
    const QMap<QString, QString> globals = userGlobals(o);
    if (!guarded("Exception captured while initializing the Orva library: %1\n", [&]() {
            simulation.reset(new OvSimulation);
            return simulation->initLibrary(o.configFile, o.resultFile, logFlags(o), o.logPath, o.inputPath,
                                           o.outputPath, serverMode(o), o.localPort, o.connectionFile, false);
        }))
        return -1;
    if (!guarded("Exception captured while loading the model: %1\n",
                 [&]() { return simulation->initSimulation(o.modelFile, globals, o.waitTimeout, nullptr); }))
        return -1;
    bool completed = false;
    guarded("Exception captured while running the simulation: %1\n", [&]() {
        simulation->printInfo();
        completed = simulation->run() == OvSimulationCompleted;
        return completed;
    });
    return completed ? 0 : -1;
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef ORVA_WITH_MIMALLOC
    mi_version();  // makes sure mimalloc's allocator is in place from the start
#endif
    try {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Orva"));
        QCoreApplication::setApplicationVersion(OrvaVersionInfo().value(0));
        omp_get_num_procs();  // starts the OpenMP runtime on the main thread

        CommandLineOptions options;
        QString errorOutput;
        const bool run = processCommandLine(QCoreApplication::arguments(), options, errorOutput);
        if (!errorOutput.isEmpty()) {
            std::fputs(errorOutput.toLocal8Bit().constData(), stderr);
            std::fflush(stderr);
        }
        if (!run)
            return -1;
        if (!options.pversion && !createUserFolders(options, errorOutput)) {
            std::fputs(errorOutput.toLocal8Bit().constData(), stderr);
            return -1;
        }
        if (options.configFile.isEmpty())
            options.configFile = defaultConfigFile(QCoreApplication::applicationDirPath());
        return runSimulation(options);
    } catch (const std::exception& e) {
        qDebug("%s", qUtf8Printable(tr("Exception captured on main: %1\n").arg(QString::fromLocal8Bit(e.what()))));
    } catch (...) {
        qDebug("%s", qUtf8Printable(tr("Exception captured on main: %1\n").arg(QStringLiteral("unknown exception"))));
    }
    return -1;
}
