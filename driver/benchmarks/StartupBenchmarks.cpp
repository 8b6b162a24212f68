// Start-up cost paid by every run and every monitor probe: initLibrary with
// a configuration like the shipped one (console off, one plugin folder, the
// unit database). Target: well under 0.5 s.

#include "OvSimulation.h"

#include "log/OvLog.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

int argc = 1;
char arg0[] = "driver_benchmarks";
char* argv[] = {arg0, nullptr};

void BM_InitLibrary(benchmark::State& state)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QFile config(dir.filePath("config.lua"));
    config.open(QIODevice::WriteOnly);
    config.write("logToConsole = false; logToFile = false; enableMonitorServer = false\n"
                 "pluginDir = '" ORVA_PROBE_PLUGIN_DIR "'\nunitsDir = '" ORVA_UNITS_DIR "'\n"
                 "modelConstants = {g = 9.81}; modelOptions = {}\n");
    config.close();
    for (auto _ : state) {
        OvSimulation simulation;
        if (!simulation.initLibrary(config.fileName(), QString(), 0, QString(), QString(), QString(),
                                    OvSimulation::ConfiguredServer, 0, QString(), false))
            state.SkipWithError("initLibrary failed");
    }
}
BENCHMARK(BM_InitLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
