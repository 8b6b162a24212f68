// A Lua linear-elastic user material over 10^5 integration points on 1 and
// 8 threads, against the same formula in C++. Reported: time per point.

#include "OvpFemLuaMaterialRig.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace OvpFemLuaMaterialRig;

const int kCells = 25000;  // 10^5 points

Rig& rig()
{
    static int argc = 1;
    static char arg0[] = "femRun_benchmarks";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication app(argc, argv);
    static Rig instance(8, kCells);
    return instance;
}

void BM_LuaMaterial(benchmark::State& state)
{
    Rig& r = rig();
    if (!r.loaded) {
        state.SkipWithError("the material did not load");
        return;
    }
    for (auto _ : state)
        if (!r.run(int(state.range(0))))
            state.SkipWithError("a call failed");
    state.counters["time/point"] = benchmark::Counter(4.0 * kCells * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same formula read through the same accessors, in C++.
void BM_CppMaterial(benchmark::State& state)
{
    Rig& r = rig();
    if (!r.loaded) {
        state.SkipWithError("the material did not load");
        return;
    }
    OvCellAccessor* E = r.material->propertyAc(0);
    OvCellAccessor* nu = r.material->propertyAc(1);
    OvGaussAccessor* s = r.material->gaussAttrAc(0);
    for (auto _ : state) {
        for (int c = 0; c < kCells; ++c) {
            const OvCell* cell = r.mesh->cell(c);
            for (int ip = 0; ip < 4; ++ip)
                s->setScalarValue(cell, ip,
                                  expected(E->scalarValueAt(cell, nullptr, ip), nu->scalarValueAt(cell, nullptr, ip), ip));
        }
    }
    state.counters["time/point"] = benchmark::Counter(4.0 * kCells * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_LuaMaterial)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CppMaterial)->Unit(benchmark::kMillisecond);
