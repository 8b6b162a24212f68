// cellParallelCall visiting 10^6 cells (one cell object each) on 1 and 8
// workers. Without the allocation counter: its shared count would serialise
// the workers' allocations.

#include "OvLuaParallelBenchSetup.h"

static void CellParallelCallMillionCells(benchmark::State& state)
{
    static Setup* s = new Setup(true);  // workers keep running until the process ends
    const QByteArray code = QByteArrayLiteral("assert(cellParallelCall(m, false, 'visit', {nworkers = ") +
                            QByteArray::number(int(state.range(0))) + QByteArrayLiteral("}))");
    for (auto _ : state)
        if (!s->run(state, code.constData()))
            break;
    state.SetItemsProcessed(state.iterations() * gridSide * gridSide);
}
BENCHMARK(CellParallelCallMillionCells)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
