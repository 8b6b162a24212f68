// The parse of a large generated model on the load worker, with the lateness
// of a 100 ms timer of the GUI thread meanwhile, and the model tree built from it.

#include "ModelLoadDlg.h"
#include "ProjectModelDock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// Writes one Simulation line and then one StateVar line per section: 10000 sections give the ids
// v0 to v9999. The QFile closes when it leaves scope, so the caller can parse the returned path at
// once.
QString generatedModel(const QString& dir, int sections)
{
    QByteArray text = "Simulation{ name = 'large' }\n";
    for (int i = 0; i < sections; ++i)
        text += QByteArray("StateVar{ id = 'v") + QByteArray::number(i) + "', unit = 'm', dim = 3 }\n";
    const QString path = dir + "/large.lua";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

void BM_ParseOffTheGuiThread(benchmark::State& state)
{
    QTemporaryDir dir;
    Project project(generatedModel(dir.path(), int(state.range(0))));
    // Kept across the iterations, so the counter reports the single worst tick, not an average.
    qint64 worstLateness = 0;
    for (auto _ : state) {
        ModelLoadDlgThread worker(&project, QString(), project.macros());
        QElapsedTimer clock;
        // Ticks are measured against a fixed schedule of 100, 200, 300 ms, not against the
        // previous tick. A first tick at 130 ms is 30 late; a second at 205 ms is only 5 late.
        qint64 due = 100;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            worstLateness = std::max(worstLateness, clock.elapsed() - due);
            due += 100;
        });
        clock.start();
        timer.start(100);
        worker.start();
        // Events must keep running in this thread, or the timer could not fire; a blocking wait
        // for the worker would measure nothing.
        while (!worker.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        timer.stop();
        if (!worker.ok())
            state.SkipWithError(worker.errorMessage().toUtf8().constData());
    }
    state.counters["timer_late_ms"] = double(worstLateness);
}
BENCHMARK(BM_ParseOffTheGuiThread)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ModelTree(benchmark::State& state)
{
    QTemporaryDir dir;
    Project project(generatedModel(dir.path(), int(state.range(0))));
    QString error;
    project.parseModel(QString(), project.macros(), error);
    ProjectModelDock dock;
    for (auto _ : state) {
        // Both calls are timed. Setting null makes the next round a change of project again.
        dock.setProject(&project);
        dock.setProject(nullptr);
    }
}
BENCHMARK(BM_ModelTree)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must happen before QApplication is constructed, which selects the platform plugin. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
