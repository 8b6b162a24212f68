// The triangulation of 10^5 and 10^6 uniform random points in the unit
// square (the 10^6 run near 10 times the 10^5 run: a hull walk or a flip
// cascade that turns quadratic shows at once), and the convex hull of 10^6
// points. One thread. Run by hand.

#include "OvpGeomDelaunay.h"
#include "OvpGeomRun.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<double> uniformPoints(std::int64_t n)
{
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> c(2 * std::size_t(n));
    for (double& v : c)
        v = u(rng);
    return c;
}

void delaunay(benchmark::State& state)
{
    const std::vector<double> coords = uniformPoints(state.range(0));
    for (auto _ : state) {
        OvpGeomDelaunay triangulation(coords);
        benchmark::DoNotOptimize(triangulation.triangleNodes().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void convexHull(benchmark::State& state)
{
    const std::vector<double> coords = uniformPoints(state.range(0));
    QVector<int> hull;
    for (auto _ : state) {
        OvpGeomRun::convexHull(coords, hull, false);
        benchmark::DoNotOptimize(hull.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(delaunay)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(convexHull)->Arg(1000000)->Unit(benchmark::kMillisecond);
