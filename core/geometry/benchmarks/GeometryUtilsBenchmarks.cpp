// Validity and containment of 10^6 cells, as at mesh load and point location.
// Heap allocations inside the timed loops are counted and reported per call;
// the target is none.

#include "geometry/OvCellGeometry.h"
#include "geometry/OvGeometryUtils.h"

#include "testsupport/OvAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Calls in one timed iteration; cycling through the pool visits each of its 1000 cells 1000 times.
constexpr int numCells = 1000000;
constexpr int poolSize = 1000;

// A pool of distorted reference cells of a type, and points near each.
struct Pool {
    std::vector<arma::mat> cells;
    std::vector<arma::vec> points;
};

Pool makePool(const arma::mat& reference)
{
    // The fixed seed gives each run the same cells and points, which keeps timings comparable.
    arma::arma_rng::set_seed(7);
    Pool pool;
    for (int i = 0; i < poolSize; ++i) {
        // randu lies between 0 and 1, so a node moves by at most 0.05 along each axis of a cell of
        // unit size.
        arma::mat X = reference + 0.05 * arma::randu<arma::mat>(reference.n_rows, reference.n_cols);
        // Spreads the pool away from the origin: cell 10 is shifted by (10, 5, 2).
        X.each_col() += arma::vec{double(i), 0.5 * i, 2.0};
        pool.cells.push_back(X);
        // The points scatter around the mean of the nodes with a standard deviation of 0.3, so
        // both inside and outside answers occur.
        pool.points.push_back(arma::mean(X, 1) + 0.3 * arma::randn<arma::vec>(3));
    }
    return pool;
}

// One column per node, with x, y and z as the rows.
const arma::mat hex8 = {{0, 1, 1, 0, 0, 1, 1, 0}, {0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}};
const arma::mat tet4 = {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
const arma::mat wedge6 = {{0, 1, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1}, {0, 0, 0, 1, 1, 1}};

template <class Test>
void run(benchmark::State& state, const arma::mat& reference, Test test)
{
    // Built before the allocation count is read, so the pool's own allocations are not charged to
    // the calls.
    const Pool pool = makePool(reference);
    long valid = 0, calls = 0;
    const long before = OvAllocationCount();
    for (auto _ : state) {
        for (int i = 0; i < numCells; ++i) {
            const int k = i % poolSize;
            valid += test(pool.cells[k], pool.points[k]);
        }
        calls += numCells;
    }
    // Using the sum keeps the compiler from dropping the test calls as dead code.
    benchmark::DoNotOptimize(valid);
    state.counters["allocations/call"] = double(OvAllocationCount() - before) / double(calls);
    state.SetItemsProcessed(calls);
}

void Hex8Validity(benchmark::State& s)
{
    // Created ahead of the timed loop, so the timing covers isValid and not the set-up; the pool's
    // point is ignored.
    const OvCellGeometry g(OV_HEX8);
    run(s, hex8, [&g](const arma::mat& X, const arma::vec&) { return g.isValid(X, 1e-3); });
}
void Tet4Validity(benchmark::State& s)
{
    const OvCellGeometry g(OV_TET4);
    run(s, tet4, [&g](const arma::mat& X, const arma::vec&) { return g.isValid(X, 1e-3); });
}
void Wedge6Validity(benchmark::State& s)
{
    const OvCellGeometry g(OV_WEDGE6);
    run(s, wedge6, [&g](const arma::mat& X, const arma::vec&) { return g.isValid(X, 1e-3); });
}
void Hex8Containment(benchmark::State& s)
{
    // Containment calls the static helper directly and needs no OvCellGeometry.
    run(s, hex8, [](const arma::mat& X, const arma::vec& p) { return OvGeometryUtils::pointInHexahedron(X, p); });
}
void Tet4Containment(benchmark::State& s)
{
    run(s, tet4, [](const arma::mat& X, const arma::vec& p) { return OvGeometryUtils::pointInTetrahedron(X, p); });
}
void Wedge6Containment(benchmark::State& s)
{
    run(s, wedge6, [](const arma::mat& X, const arma::vec& p) { return OvGeometryUtils::pointInWedge(X, p); });
}

} // namespace

BENCHMARK(Hex8Validity)->Unit(benchmark::kMillisecond);
BENCHMARK(Tet4Validity)->Unit(benchmark::kMillisecond);
BENCHMARK(Wedge6Validity)->Unit(benchmark::kMillisecond);
BENCHMARK(Hex8Containment)->Unit(benchmark::kMillisecond);
BENCHMARK(Tet4Containment)->Unit(benchmark::kMillisecond);
BENCHMARK(Wedge6Containment)->Unit(benchmark::kMillisecond);
