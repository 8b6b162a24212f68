// Slicing 10^6 tet4 (a 40 x 50 x 100 block of unit cubes, five tetrahedra
// each) by 10 inclined polygons, on one thread and on four; the counter
// "ratio" is the four-thread time over the one-thread time of the same run
// (target: at most 1/2.5). Run by hand, on an otherwise quiet machine.

#include "imesh/FractureVolumeIntersection.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Built on the first call and kept for the whole run, so the pointer handed to the slicer stays
// valid.
const iMesh::VolumeMesh& block()
{
    static const iMesh::VolumeMesh mesh = [] {
        const int nx = 40, ny = 50, nz = 100;
        iMesh::VolumeMesh m;
        for (int k = 0; k <= nz; ++k)
            for (int j = 0; j <= ny; ++j)
                for (int i = 0; i <= nx; ++i)
                    m.nodes.emplace_back(float(i), float(j), float(k));
        // Numbers nodes in the order the loops above append them, x fastest: one step in y adds
        // 41, one in z adds 51 * 41 = 2091.
        auto id = [&](int i, int j, int k) { return (k * (ny + 1) + j) * (nx + 1) + i; };
        // Four tetrahedra cut off corners 0, 2, 5 and 7 of the cube; the last one fills the
        // middle.
        const int tets[5][4] = {{0, 1, 3, 4}, {1, 2, 3, 6}, {1, 4, 5, 6}, {3, 4, 6, 7}, {1, 3, 4, 6}};
        m.elements.reserve(std::size_t(nx) * ny * nz * 5);
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    // Corners 0 to 3 run round the lower face, 4 to 7 lie above them; the table of
                    // tetrahedra relies on this order.
                    const int c[8] = {id(i, j, k),         id(i + 1, j, k),         id(i + 1, j + 1, k),
                                      id(i, j + 1, k),     id(i, j, k + 1),         id(i + 1, j, k + 1),
                                      id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
                    for (const auto& t : tets)
                        m.elements.push_back({c[t[0]], c[t[1]], c[t[2]], c[t[3]]});
                }
        return m;
    }();
    return mesh;
}

std::vector<iMesh::FracturePolygon> polygons()
{
    std::vector<iMesh::FracturePolygon> list;
    for (unsigned int f = 0; f < 10; ++f) {
        // Heights are multiples of 0.05 plus 0.37 at whole x and y, so no plane meets a mesh node.
        // Polygon 0 spans z 4.62 to 12.62, polygon 9 85.62 to 93.62, all inside the block's
        // height.
        auto z = [f](float x, float y) { return 5.0f + 9.0f * float(f) + 0.1f * x + 0.05f * y + 0.37f; };
        // Reaches 5 beyond the block on each side, so the polygon's edges stay outside the mesh.
        list.push_back({f, {{-5, -5, z(-5, -5)}, {45, -5, z(45, -5)}, {45, 55, z(45, 55)}, {-5, 55, z(-5, 55)}}});
    }
    return list;
}

double seconds(iMesh::FractureVolumeIntersection& x, int threads)
{
    // Set before the clock starts, so only the slicing is timed.
    x.setThreads(threads);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(x.computeSlices(threads == 1));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SliceFourThreadsAgainstOne(benchmark::State& state)
{
    iMesh::FractureVolumeIntersection x(&block(), polygons());
    double one = 0, four = 0;
    for (auto _ : state) {
        one += seconds(x, 1);
        four += seconds(x, 4);
    }
    state.counters["one_thread_ms"] = 1e3 * one / double(state.iterations());
    state.counters["four_threads_ms"] = 1e3 * four / double(state.iterations());
    // Both sums cover the same iterations, so the count cancels.
    state.counters["ratio"] = four / one;
    // An extra call after the timed loop, used only for its return value.
    state.counters["slices"] = double(x.computeSlices(false));
}
BENCHMARK(BM_SliceFourThreadsAgainstOne)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
