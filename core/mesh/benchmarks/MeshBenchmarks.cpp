// Cell geometry over a structured hex8 mesh, mesh statistics and quality,
// the cached rule lookup from several threads, and loading a large node
// b.c. with and without merging (merging must stay linear).

#include "../tests/OvTestMesh.h"

#include "geometry/OvIntegrationRule.h"
#include "mesh/OvBoundaryCondition.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// n^3 unit hexes.
OvTestMesh& hexMesh(int n)
{
  // Keeps a single mesh between calls. A call with another n destroys the previous mesh, so a
  // reference from an earlier call must not be used afterwards. Benchmarks asking for the same n
  // share one build.
  static std::unique_ptr<OvTestMesh> mesh;
  static int built = 0;
  if (built == n) return *mesh;
  mesh.reset(new OvTestMesh(3));
  // Numbers nodes with i fastest and k slowest, matching the insertion order below; changing one
  // without the other would connect cells to the wrong nodes. With n = 100, id(1, 2, 3) is (3 *
  // 101 + 2) * 101 + 1 = 30806.
  auto id = [n](int i, int j, int k) { return (k * (n + 1) + j) * (n + 1) + i; };
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) mesh->addNode(i, j, k);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        mesh->addCell(OV_HEX8, {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                                id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)});
  built = n;
  return *mesh;
}

void BM_FillNodeMatrixAndVolume(benchmark::State& state)
{
  OvTestMesh& mesh = hexMesh(int(state.range(0)));
  std::unique_ptr<OvValueAccessor> coord(mesh.coordAccessor());
  arma::Mat<double> X;
  for (auto _ : state) {
    double total = 0.0;
    for (int c = 0; c < mesh.numCells(); ++c) {
      mesh.cell(c)->fillNodeMatrix(coord.get(), X, true, FILL_NODES);
      total += mesh.cell(c)->volume(X, GEOMETRY_ELEMENT);
    }
    // Uses the sum, so the compiler cannot drop the volume computation.
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * mesh.numCells());
}
BENCHMARK(BM_FillNodeMatrixAndVolume)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ValidityAndHistogram(benchmark::State& state)
{
  OvTestMesh& mesh = hexMesh(int(state.range(0)));
  QVector<int> hist;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mesh.isValid(nullptr, 1e-8));
    mesh.qualityHistogram(hist, 10);
  }
  state.SetItemsProcessed(state.iterations() * mesh.numCells());
}
BENCHMARK(BM_ValidityAndHistogram)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_EdgeStatistics(benchmark::State& state)
{
  OvTestMesh& mesh = hexMesh(int(state.range(0)));
  for (auto _ : state) {
    // Cleared inside the timed loop so that each iteration has to gather the statistics again
    // instead of reading a kept result.
    mesh.clearCellStatistics();
    benchmark::DoNotOptimize(mesh.edgeMaxLength());
  }
  state.SetItemsProcessed(state.iterations() * mesh.numCells());
}
BENCHMARK(BM_EdgeStatistics)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_CachedRuleLookup(benchmark::State& state)
{
  // One mesh shared by all benchmark threads; initialization of a local static is thread-safe. The
  // lookup needs no nodes or cells.
  static OvTestMesh mesh(3);
  const OvIntegrationRule* sink = nullptr;
  for (auto _ : state) {
    // A thousand lookups per iteration keep the loop overhead small; the item count below uses the
    // same factor.
    for (int i = 0; i < 1000; ++i) sink = mesh.elementIntegrationRule(OV_HEX8, 0);
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CachedRuleLookup)->ThreadRange(1, 8);

}  // namespace

// 10^6 node entries with 10 distinct values, loaded with the merge limit
// given by the argument (0: one line per entry).
void BM_LoadNodeBc(benchmark::State& state)
{
  const int n = 1000000;
  // Static because the function is entered several times: the mesh of a million nodes is built on
  // the first entry and reused for both merge limits.
  static QVariantMap constants, options;
  static OvSimulationData sim(nullptr, nullptr, constants, options);
  if (sim.modelData()->meshes().isEmpty()) {
    auto* mesh = new OvTestMesh(2);
    for (int i = 0; i < n; ++i) mesh->addNode(i, 0);
    sim.modelData()->addMesh(mesh);
  }
  AutoLuaEnv lua;
  QString error;
  // The values i % 10 run from 0 to 9, so a limit of 10 just admits every combination and gives
  // ten lines of 100000 nodes each.
  lua.runScriptStr(QString("t = { id = 'bc', description = '', type = 'fix', mesh = 'testMesh', merge = %1, "
                           "properties = { { id = 'p', description = 'P' } }, nodeValues = {} } "
                           "for i = 1, %2 do t.nodeValues[i] = { i, i % 10 } end")
                       .arg(state.range(0))
                       .arg(n),
                   QString(), error);
  // After this call the timed loop does not run its body.
  if (!error.isEmpty()) state.SkipWithError(qPrintable(error));
  LuaTable table = lua.getGlobal("t").value<LuaTable>();
  OvLogCategory logger("orva.bench.bc");
  // The table is ready before timing starts, so an iteration covers the load and the destruction
  // of the loaded condition.
  for (auto _ : state) {
    std::unique_ptr<OvBoundaryCondition> bc(OvBoundaryCondition::loadFromTable(table, &sim, logger));
    benchmark::DoNotOptimize(bc.get());
  }
}
BENCHMARK(BM_LoadNodeBc)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
