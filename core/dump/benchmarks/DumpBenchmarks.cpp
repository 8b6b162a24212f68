// A large state of vector items saved and loaded in file mode, with and
// without compression, against one fwrite of the same bytes. Target: an
// uncompressed save within 1.5x the fwrite. Argument: total megabytes
// (the 1024 case is the 1 GB state).

#include "dump/OvMemoryDump.h"
#include "dump/OvStateDumpVectorDataItem.h"
#include "log/OvLogCategory.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int NumItems = 16;

const OvLogCategory& benchLogger()
{
    static const OvLogCategory logger("orva.bench");
    return logger;
}

std::vector<arma::vec> makeState(qint64 megabytes)
{
    const arma::uword n = arma::uword(megabytes * 1024 * 1024 / 8 / NumItems);
    std::vector<arma::vec> state(NumItems);
    for (int i = 0; i < NumItems; ++i)
        state[i] = arma::linspace(i, i + 1, n);
    return state;
}

void runDump(benchmark::State& bench, int level, bool load)
{
    QTemporaryDir dir;
    std::vector<arma::vec> state = makeState(bench.range(0));
    OvMemoryDump dump(OvDumpFile, benchLogger(), level, 4096, 1.0, 0);
    for (int i = 0; i < NumItems; ++i)
        dump.addDumpItem(new OvStateDumpVectorDataItem(i + 1, state[i], benchLogger(), true), 0);
    dump.init(dir.filePath("bench.dmp"), true, false);
    dump.save();
    for (auto _ : bench) {
        const bool ok = load ? dump.load() : dump.save();
        dump.flush();
        benchmark::DoNotOptimize(ok);
    }
    bench.SetBytesProcessed(bench.iterations() * bench.range(0) * 1024 * 1024);
}

void BM_SaveUncompressed(benchmark::State& s) { runDump(s, 0, false); }
void BM_LoadUncompressed(benchmark::State& s) { runDump(s, 0, true); }
void BM_SaveCompressed(benchmark::State& s) { runDump(s, 6, false); }
void BM_LoadCompressed(benchmark::State& s) { runDump(s, 6, true); }

void BM_PlainFwrite(benchmark::State& bench)
{
    QTemporaryDir dir;
    std::vector<arma::vec> state = makeState(bench.range(0));
    const QByteArray name = QFile::encodeName(dir.filePath("plain.bin"));
    for (auto _ : bench) {
        FILE* f = std::fopen(name.constData(), "wb");
        for (const arma::vec& v : state)
            std::fwrite(v.memptr(), 8, v.n_elem, f);
        std::fflush(f);
        std::fclose(f);
    }
    bench.SetBytesProcessed(bench.iterations() * bench.range(0) * 1024 * 1024);
}

}  // namespace

BENCHMARK(BM_PlainFwrite)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveUncompressed)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUncompressed)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCompressed)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCompressed)->Arg(64)->Unit(benchmark::kMillisecond);
