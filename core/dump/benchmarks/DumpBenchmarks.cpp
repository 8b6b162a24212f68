// A large state of vector items, and of value-set items through a state
// dump, saved and loaded in file mode, with and without compression,
// against one fwrite of the same bytes. Target: an uncompressed save within
// 1.5x the fwrite. Argument: total megabytes (the 1024 case is the 1 GB
// state).

#include "dump/OvMemoryDump.h"
#include "dump/OvStateDump.h"
#include "dump/OvStateDumpVectorDataItem.h"
#include "log/OvLogCategory.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSet.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Both state builders divide the requested total by this, so changing it changes the size of each
// item and not the amount of data.
constexpr int NumItems = 16;

const OvLogCategory& benchLogger()
{
    // Built on the first call and kept until the program exits, so the reference passed to the
    // dumps and items stays valid.
    static const OvLogCategory logger("orva.bench");
    return logger;
}

std::vector<arma::vec> makeState(qint64 megabytes)
{
    // A double takes 8 bytes: 64 megabytes give 67108864 / 8 / 16 = 524288 elements per vector.
    const arma::uword n = arma::uword(megabytes * 1024 * 1024 / 8 / NumItems);
    std::vector<arma::vec> state(NumItems);
    // Vector i ramps from i to i + 1, so the items differ in content and the compressor does not
    // see constant data.
    for (int i = 0; i < NumItems; ++i)
        state[i] = arma::linspace(i, i + 1, n);
    return state;
}

void runDump(benchmark::State& bench, int level, bool load)
{
    // Destruction runs in reverse order: the dump goes first, then the vectors its items refer to,
    // then the directory that holds its file.
    QTemporaryDir dir;
    std::vector<arma::vec> state = makeState(bench.range(0));
    OvMemoryDump dump(OvDumpFile, benchLogger(), level, 4096, 1.0, 0);
    for (int i = 0; i < NumItems; ++i)
        dump.addDumpItem(new OvStateDumpVectorDataItem(i + 1, state[i], benchLogger(), true), 0);
    dump.init(dir.filePath("bench.dmp"), true, false);
    // This untimed save gives the load runs something to read and lets the timed saves rewrite a
    // file that already has its full length.
    dump.save();
    for (auto _ : bench) {
        const bool ok = load ? dump.load() : dump.save();
        // The flush is timed too, matching the fflush and fclose in the fwrite baseline.
        dump.flush();
        benchmark::DoNotOptimize(ok);
    }
    // Throughput counts the raw state size, so compressed runs report megabytes of state and not
    // of file.
    bench.SetBytesProcessed(bench.iterations() * bench.range(0) * 1024 * 1024);
}

void runValueSetDump(benchmark::State& bench, int level, bool load)
{
    QTemporaryDir dir;
    const int n = int(bench.range(0) * 1024 * 1024 / 8 / NumItems);
    // Declared before the dump so that the value sets outlive it, as the dump is given accessors
    // obtained from them.
    std::vector<std::unique_ptr<OvValueSet>> sets;
    OvStateDump dump(nullptr);
    dump.setMode(OvDumpFile);
    dump.setSaveAndRestoreSupport(true);
    dump.setCompression(level, 4096);
    dump.setDumpFile(dir.filePath("values.dmp"));
    for (int i = 0; i < NumItems; ++i) {
        auto* info = new OvValueInfo(QString("v%1").arg(i), "", Unit(), OV_VK_NODE_STATE_VARIABLE, OV_DIM_SCALAR, 1, 1);
        info->setAllocMode(OV_ALLOC_FULL);
        sets.emplace_back(new OvValueSet(info, nullptr, nullptr));
        sets.back()->init(n, false);
        OvValueAccessor* a = sets.back()->accessor(Unit(), benchLogger(), nullptr);
        // Fills the same kind of ramp as makeState: in set 3, the element halfway through holds
        // 3.5.
        for (int k = 0; k < n; ++k)
            a->setScalarValue(k, i + double(k) / n);
        dump.addStateItem(a, nullptr, true, true, 0);
    }
    // All items are added before init, and the save that follows is again left out of the timing.
    dump.init();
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
void BM_ValueSetSaveUncompressed(benchmark::State& s) { runValueSetDump(s, 0, false); }
void BM_ValueSetLoadUncompressed(benchmark::State& s) { runValueSetDump(s, 0, true); }
void BM_ValueSetSaveCompressed(benchmark::State& s) { runValueSetDump(s, 6, false); }
void BM_ValueSetLoadCompressed(benchmark::State& s) { runValueSetDump(s, 6, true); }

// The baseline opens, writes and closes the file in every iteration; "wb" empties it each time, so
// the file never grows beyond one state.
void BM_PlainFwrite(benchmark::State& bench)
{
    QTemporaryDir dir;
    std::vector<arma::vec> state = makeState(bench.range(0));
    // fopen takes a byte string, so the Qt path is first converted to the file system's encoding.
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

// Arg reaches the function as range(0), in megabytes. The compressed variants below are registered
// for 64 alone.
BENCHMARK(BM_PlainFwrite)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveUncompressed)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUncompressed)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCompressed)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCompressed)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueSetSaveUncompressed)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueSetLoadUncompressed)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueSetSaveCompressed)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueSetLoadCompressed)->Arg(64)->Unit(benchmark::kMillisecond);
