// Costs of the results views, offscreen: chart records arriving in bursts,
// many one-line log messages, and highlighting a long model file.

#include "LuaSyntaxHighlighter.h"
#include "OvcActionManager.h"
#include "OvcResultsData.h"
#include "OvcResultsWidget.h"
#include "StandInServer.h"

#include <QAction>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

#include <benchmark/benchmark.h>

namespace {

// A run with one rule of `columns` global series and a time series, shown in a results widget.
struct ShownRun {
    QAction run;
    OvcActionManager manager{&run, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    GreetedClient link;
    QSharedPointer<OvcResultsData> data{new OvcResultsData};
    std::unique_ptr<OvcResultsWidget> widget;

    explicit ShownRun(int columns)
    {
        data->setSimulationData(link.client.clientData());
        link.send(OvCommSimInfoMessage("bench", "", {}, QDateTime::currentDateTime(), QDateTime(), 1, 2));
        link.send(OvCommRuleInfoMessage(0, "r", "", "", 2));
        link.send(OvCommRuleDataInfoMessage(0, 0, "time", "", 0, "s", 1, 1, ""));
        link.send(OvCommRuleDataInfoMessage(1, 0, "v", "", 0, "", 1, columns, ""));
        widget.reset(new OvcResultsWidget(&manager, OvcActionManager::ExecRunning, data, nullptr));
        widget->resize(961, 746);
        widget->show();
        link.sync();
    }
};

void BM_ChartRecordsAtOnce(benchmark::State& state)
{
    const int records = int(state.range(0));
    const int columns = int(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        ShownRun shown(columns);
        QVector<double> row(columns);
        state.ResumeTiming();
        for (int i = 1; i <= records; ++i) {
            for (int c = 0; c < columns; ++c)
                row[c] = std::sin(0.01 * i + c);
            OvCommTrackedValuesMessage batch(0, OvResultTrackedData(0.01 * i), 10 * i);
            batch.addValue(1, OvResultTrackedData(row));
            shown.link.send(batch);
        }
        shown.link.sync();
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_ChartRecordsAtOnce)->Args({4000, 10})->Args({10000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OneLineLogMessages(benchmark::State& state)
{
    QAction run;
    OvcActionManager manager(&run, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    QSharedPointer<OvcResultsData> none;
    OvcResultsWidget widget(&manager, OvcActionManager::ExecRunning, none, nullptr);
    int i = 0;
    for (auto _ : state)
        emit manager.logDataReceived(i++ % 5, QStringLiteral("Step %1 converged after 4 iterations\n").arg(i));
    state.SetItemsProcessed(state.iterations());
}
// Cost per message at 10^4 and at 10^5 messages already shown: flat when the two agree.
BENCHMARK(BM_OneLineLogMessages)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneLineLogMessages)->Iterations(100000)->Unit(benchmark::kMicrosecond);

void BM_HighlightModelFile(benchmark::State& state)
{
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("if x%1 then Mesh{ id = 'm%1', v = \"s\" } end -- line %1\n").arg(i);
    for (auto _ : state) {
        QTextEdit edit;
        new LuaSyntaxHighlighter({"Mesh", "Simulation"}, false, &edit);
        edit.setPlainText(text);
    }
}
BENCHMARK(BM_HighlightModelFile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
