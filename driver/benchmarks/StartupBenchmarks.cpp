// Start-up cost paid by every run and every monitor probe: initLibrary with
// a configuration like the shipped one (console off, one plugin folder, the
// unit database), then loading and running a minimal model. Target: well
// under 0.5 s.

#include "OvSimulation.h"

#include "log/OvLog.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include "OrvaTestPaths.h"

namespace {

int argc = 1;
char arg0[] = "driver_benchmarks";
char* argv[] = {arg0, nullptr};

QString writeFile(const QTemporaryDir& dir, const char* name, const char* text)
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return file.fileName();
}

bool initLibrary(OvSimulation& simulation, const QString& config)
{
    return simulation.initLibrary(config, QString(), 0, QString(), QString(), QString(),
                                  OvSimulation::ConfiguredServer, 0, QString(), false);
}

const char* const configText = "logToConsole = false; logToFile = false; enableMonitorServer = false\n"
                               "pluginDir = '" ORVA_PROBE_PLUGIN_DIR ";" ORVA_MESH_PLUGIN_DIR "'\nunitsDir = '" ORVA_UNITS_DIR "'\n"
                               "modelConstants = {g = 9.81}; modelOptions = {}\n";

void BM_InitLibrary(benchmark::State& state)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString config = writeFile(dir, "config.lua", configText);
    for (auto _ : state) {
        OvSimulation simulation;
        if (!initLibrary(simulation, config))
            state.SkipWithError("initLibrary failed");
    }
}
BENCHMARK(BM_InitLibrary)->Unit(benchmark::kMillisecond);

// initSimulation and run of a model with one state variable, a one-node
// mesh, two worker states and an empty ProcessScript (start-up itself not timed).
void BM_LoadAndRun(benchmark::State& state)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString config = writeFile(dir, "config.lua", configText);
    const QString model = writeFile(dir, "model.lua",
                                    "Simulation{ name = 'bench', options = { maxThreads = 2 } }\n"
                                    "StateVar{ id = 'T', unit = 'degC' }\n"
                                    "Mesh{ id = 'mesh', typeName = 'OrvaMesh.nodes', coordinateDim = 1, "
                                    "nodeData = { { 0 } } }\n"
                                    "function ProcessScript() end\n");
    for (auto _ : state) {
        state.PauseTiming();
        OvSimulation simulation;
        const bool started = initLibrary(simulation, config);
        state.ResumeTiming();
        if (!started || !simulation.initSimulation(model, {}, -1, nullptr) ||
            simulation.run() != OvSimulationCompleted)
            state.SkipWithError("loading or running failed");
    }
}
BENCHMARK(BM_LoadAndRun)->Unit(benchmark::kMillisecond);

}  // namespace
