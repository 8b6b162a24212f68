// Hot paths of the shapes: Cartesian derivatives at every integration point,
// point location, and the cache hits of extrapolation matrices and
// hierarchical shapes. Each benchmark reports the heap allocations per call.
#include "geometry/OvCellGeometry.h"
#include "geometry/OvIntegrationRule.h"
#include "shape/OvShape.h"

#include "testsupport/OvAllocationCounter.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <memory>
#include <vector>

namespace
{
// Registers the shapes during static initialisation, so the lookups below find them and their
// set-up stays out of the timings.
struct Setup
{
  Setup() { OvShape::initShapeFunctions(); }
};
const Setup setup;

// Node matrices of `count` mildly distorted copies of the reference cell.
std::vector<arma::mat> cells(OvCellType type, int count)
{
  const OvShape* s = OvShape::shapeFromElementType(type, 0, 0);
  // Simplices have one natural coordinate more than Cartesian ones. Dropping the first barycentric
  // coordinate leaves the position in the unit cell, so the tetrahedron node (0, 1, 0, 0) lands at
  // (1, 0, 0).
  const bool simplex = s->numNaturalCoord() > s->numCartesianCoord();
  arma::mat X(s->numCartesianCoord(), s->numFunctions());
  arma::vec c;
  for (int i = 0; i < s->numFunctions(); ++i)
  {
    s->nodeNaturalCoord(i, c);
    X.col(i) = simplex ? arma::vec(c.tail(c.n_elem - 1)) : c;
  }
  std::vector<arma::mat> out(count);
  // The fixed seed gives repeated runs the same cells, and the shifts below 0.02 are small against
  // the reference edges of length 1 or more.
  arma::arma_rng::set_seed(1);
  for (arma::mat& m : out)
    m = X + 0.02 * arma::randu(X.n_rows, X.n_cols);
  return out;
}

// Fetches the points once, outside the timed loops; the weights are read because the call delivers
// them, then dropped.
std::vector<arma::vec> rulePoints(OvCellType type)
{
  std::unique_ptr<OvIntegrationRule> rule(OvIntegrationRule::instance(type, 0, 0, AutoRule, -1, -1, -1));
  std::vector<arma::vec> points(rule->numPoints());
  double w = 0.0;
  for (int i = 0; i < rule->numPoints(); ++i)
    rule->integrationPoint(i, points[i], &w);
  return points;
}

// range(0) is the number of cells and range(1) the number of OpenMP threads.
void cartesianDerivatives(benchmark::State& state, OvCellType type)
{
  const OvShape* s = OvShape::shapeFromElementType(type, 0, 0);
  const std::vector<arma::mat> X = cells(type, int(state.range(0)));
  const std::vector<arma::vec> points = rulePoints(type);
  const int threads = int(state.range(1));
  for (auto _ : state)
  {
    const long before = OvAllocationCount();
    double sum = 0.0;
#pragma omp parallel num_threads(threads) reduction(+ : sum)
    {
      // Declared inside the parallel region so that a thread owns its matrix and reuses its memory
      // from cell to cell; sharing it would be a data race.
      arma::mat dNc;
#pragma omp for
      for (long e = 0; e < long(X.size()); ++e)
        for (const arma::vec& p : points)
          sum += s->shapeCartesianPartialsFromCoord(p, X[e], dNc);
    }
    benchmark::DoNotOptimize(sum);
    // Set anew in each iteration, so the reported figure is that of the last one. It includes the
    // threads' first sizing of dNc, spread over the cells.
    state.counters["allocsPerElement"] = double(OvAllocationCount() - before) / double(X.size());
  }
  // An item is one integration point of one cell, the same unit as in handWrittenHex8, which makes
  // the two rates comparable.
  state.SetItemsProcessed(state.iterations() * state.range(0) * long(points.size()));
}

// The same arithmetic as hex8 written for fixed sizes, as the reference speed.
void handWrittenHex8(benchmark::State& state)
{
  const std::vector<arma::mat> X = cells(OV_HEX8, int(state.range(0)));
  const std::vector<arma::vec> points = rulePoints(OV_HEX8);
  // Row i must describe the same corner as column i of the OV_HEX8 node matrix, since the Jacobian
  // sum pairs them.
  static const double node[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  for (auto _ : state)
  {
    double sum = 0.0;
    for (const arma::mat& x : X)
      for (const arma::vec& p : points)
      {
        double dN[8][3], J[3][3] = {}, out[8][3];
        for (int i = 0; i < 8; ++i)
        {
          const double a = 1 + node[i][0] * p[0], b = 1 + node[i][1] * p[1], c = 1 + node[i][2] * p[2];
          // The derivative along a direction leaves out that direction's own factor and keeps its
          // sign node[i][0].
          dN[i][0] = 0.125 * node[i][0] * b * c;
          dN[i][1] = 0.125 * node[i][1] * a * c;
          dN[i][2] = 0.125 * node[i][2] * a * b;
          for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
              J[r][k] += x(r, i) * dN[i][k];
        }
        double K[3][3];
        // Cyclic indices carry the cofactor signs by themselves: K[0][1] becomes J[1][2] J[2][0] -
        // J[1][0] J[2][2], with no separate minus.
        for (int r = 0; r < 3; ++r)
          for (int k = 0; k < 3; ++k)
            K[r][k] = J[(r + 1) % 3][(k + 1) % 3] * J[(r + 2) % 3][(k + 2) % 3] -
                      J[(r + 1) % 3][(k + 2) % 3] * J[(r + 2) % 3][(k + 1) % 3];
        const double det = J[0][0] * K[0][0] + J[0][1] * K[0][1] + J[0][2] * K[0][2];
        // The cofactor matrix over the determinant is the inverse transpose of J, which turns
        // natural derivatives into Cartesian ones.
        for (int i = 0; i < 8; ++i)
          for (int r = 0; r < 3; ++r)
            out[i][r] = (K[r][0] * dN[i][0] + K[r][1] * dN[i][1] + K[r][2] * dN[i][2]) / det;
        sum += det + out[7][2];
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * long(points.size()));
}

void cartesianToNatural(benchmark::State& state, OvCellType type)
{
  const OvShape* s = OvShape::shapeFromElementType(type, 0, 0);
  const std::vector<arma::mat> X = cells(type, 1000);
  arma::vec x, nat;
  arma::vec centre;
  s->naturalCenter(centre);
  centre += 0.05;
  for (auto _ : state)
  {
    const long before = OvAllocationCount();
    for (const arma::mat& m : X)
    {
      // The forward map lies inside the timed loop, so the reported time covers both directions.
      s->naturalToCartesian(centre, m, x);
      bool inside = false;
      benchmark::DoNotOptimize(s->cartesianToNatural(x, m, false, 1e-10, 15, 0.0, nat, &inside));
    }
    state.counters["allocsPerCall"] = double(OvAllocationCount() - before) / double(X.size());
  }
  state.SetItemsProcessed(state.iterations() * long(X.size()));
}

void extrapolationCacheHits(benchmark::State& state)
{
  const OvShape* s = OvShape::shapeFromElementType(OV_HEX20, 0, 0);
  // Static, so all benchmark threads query with one rule object; the language guarantees that
  // concurrent first calls construct it once.
  static std::unique_ptr<OvIntegrationRule> rule(
      OvIntegrationRule::instance(OV_HEX20, 0, 0, GaussRule, 2, 2, 2));
  for (auto _ : state)
    benchmark::DoNotOptimize(&s->gaussExtrapolationMatrix(rule.get()));
}

void hierarchicalLookups(benchmark::State& state)
{
  int k = 0;
  for (auto _ : state)
  {
    // Periods 5 and 3 share no factor, so the loop visits 15 different argument pairs before
    // repeating.
    benchmark::DoNotOptimize(OvShape::shapeFromElementType(OV_HHEXP, 1 + k % 5, k % 3));
    ++k;
  }
}
} // namespace

BENCHMARK_CAPTURE(cartesianDerivatives, hex8, OV_HEX8)->Args({100000, 1})->Args({100000, 8})->Args({1000000, 8});
BENCHMARK_CAPTURE(cartesianDerivatives, hex20, OV_HEX20)->Args({100000, 1})->Args({100000, 8})->Args({1000000, 8});
BENCHMARK_CAPTURE(cartesianDerivatives, tet10, OV_TET10)->Args({100000, 1})->Args({100000, 8})->Args({1000000, 8});
BENCHMARK(handWrittenHex8)->Arg(100000);
BENCHMARK_CAPTURE(cartesianToNatural, quad4, OV_QUAD4);
BENCHMARK_CAPTURE(cartesianToNatural, hex8, OV_HEX8);
BENCHMARK_CAPTURE(cartesianToNatural, tet4, OV_TET4);
// Threads runs the whole function concurrently on library threads, unlike the second Args value
// above, which sets the OpenMP count inside one call.
BENCHMARK(extrapolationCacheHits)->Threads(1)->Threads(8);
BENCHMARK(hierarchicalLookups)->Threads(1)->Threads(8);
