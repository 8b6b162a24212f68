// Cost of a message on a disabled level (one atomic load, no formatting;
// target below 5 ns) and the line rate of 8 threads logging to one file.

#include "log/OvLog.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

const OvLogCategory& benchLogger()
{
    static const OvLogCategory logger("orva.bench");
    return logger;
}

void BM_DisabledLevel(benchmark::State& state)
{
    OvLogInit();  // trace is off by default
    const OvLogCategory& logger = benchLogger();
    int i = 0;
    for (auto _ : state) {
        OV_LOG(logger, TraceLevel, QStringLiteral("value %1").arg(++i));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DisabledLevel);

void BM_FileLines(benchmark::State& state)
{
    static QTemporaryDir* dir = nullptr;
    if (state.thread_index() == 0) {
        OvLogInit();
        OvSetConsoleLogging(false);
        dir = new QTemporaryDir;
        OvSetLogFile(dir->filePath("bench.log"), false, benchLogger());
    }
    const QString text = QStringLiteral("a line of a typical length, with a number: %1");
    int i = 0;
    for (auto _ : state)
        benchLogger().log(InfoLevel, text.arg(++i));
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        OvCloseLogFile();
        delete dir;
        dir = nullptr;
        OvSetConsoleLogging(true);
    }
}
BENCHMARK(BM_FileLines)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
