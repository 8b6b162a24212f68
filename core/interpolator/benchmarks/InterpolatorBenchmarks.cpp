// Whole-mesh interpolation at scale: cloud transfer of Gauss points to
// nodes against the bare spatial queries, spline transfers with the 20
// closest sources, and element-based Gauss-to-node averaging against one
// plain read-and-write pass through the same accessors.

#include "../../mesh/tests/OvTestMesh.h"

#include "interpolator/OvMeshGaussToElementNodeInterpolator.h"
#include "interpolator/OvMeshPointCloudInterpolator.h"

#include "mesh/OvCellGroupSet.h"
#include "model/OvGaussAccessor.h"
#include "model/OvMultiGaussCoordinates.h"
#include "model/OvNumSolver.h"
#include "model/OvSpatialIndex.h"
#include "solver/OvArmadilloSparseSolverMatrix.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// n x n unit quad4 cells over [0, n]^2.
std::unique_ptr<OvTestMesh> quadMesh(int n)
{
  std::unique_ptr<OvTestMesh> mesh(new OvTestMesh(2));
  // The cell loop below relies on nodes being numbered in this insertion order: row by row, n + 1
  // to a row, so node (i, j) has index j * (n + 1) + i.
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) mesh->addNode(i, j);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Lower left corner of cell (i, j); the four corners then run counter-clockwise. For n =
      // 158, cell (1, 2) has a = 319 and nodes 319, 320, 479, 478.
      const int a = j * (n + 1) + i;
      mesh->addCell(OV_QUAD4, {a, a + 1, a + n + 2, a + n + 1});
    }
  return mesh;
}

// m x m nodes spread over [0, extent]^2, no cells.
std::unique_ptr<OvTestMesh> nodeMesh(int m, double extent)
{
  std::unique_ptr<OvTestMesh> mesh(new OvTestMesh(2));
  // Needs m >= 2, or the division is by zero. With m = 316 and extent 158, h is about 0.5016, so
  // the y offset of 0.37 h is about 0.186 and the top row lies near y = 158.186.
  const double h = extent / (m - 1);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) mesh->addNode(i * h, j * h + 0.37 * h);
  return mesh;
}

// A bucket grid over the nodes or the integration points (rule set 0) of a
// two-dimensional mesh; answers in squared distances, ascending.
class GridIndex : public OvSpatialIndex
{
public:
  // Collects all points first, then sizes the grid, then fills the buckets. The mesh and the
  // coordinate accessor are kept as plain pointers and must outlive the index.
  GridIndex(const OvTestMesh* mesh, const OvValueAccessor* coords, bool gauss, double cell)
      : OvSpatialIndex(nullptr, "grid", "", ovTestMeshLogger()), _mesh(mesh), _coords(coords), _h(cell)
  {
    if (gauss) {
      OvMultiGaussCoordinates g(mesh, 0, coords);
      arma::vec x;
      for (int c = 0; c < mesh->numCells(); ++c) {
        // The cast is valid because this mesh is expected to hold finite elements alone. The
        // element has to be set before numPoints() and coord() are asked about it.
        g.setElement(static_cast<const OvElement*>(mesh->cell(c)));
        for (int ip = 0; ip < g.numPoints(); ++ip) {
          g.coord(ip, x);
          _points.push_back({x[0], x[1], c, ip});
        }
      }
    } else {
      for (int n = 0; n < mesh->numNodes(); ++n) {
        const double* x = coords->valueAt(n, nullptr);
        _points.push_back({x[0], x[1], n, 0});
      }
    }
    // The grid starts at the origin and grows to hold the largest coordinates: a point at x =
    // 157.8 with side 1 asks for 158 columns. This must finish before bucket() is called, which
    // clamps against _nx and _ny.
    for (const Point& p : _points) {
      _nx = std::max(_nx, int(p.x / _h) + 1);
      _ny = std::max(_ny, int(p.y / _h) + 1);
    }
    // Widening before the multiplication keeps a large grid from overflowing int.
    _buckets.resize(size_t(_nx) * _ny);
    for (int k = 0; k < int(_points.size()); ++k) _buckets[bucket(_points[k].x, _points[k].y)].push_back(k);
  }

  const char* pluginName() const override { return "bench"; }
  const char* pluginType() const override { return "grid"; }
  bool loadPrivateData(LuaTable&) override { return true; }
  bool hasCapability(const QString&) const override { return true; }
  const OvMesh* mesh() const override { return _mesh; }
  const OvValueAccessor* coordAccessor() const override { return _coords; }
  bool activeOnly() const override { return false; }
  int ruleSet() const override { return 0; }
  bool isOutsideOfDomain(const arma::Col<double>&) const override { return false; }
  // The reference, single-nearest and containing-cell queries give fixed answers whatever the
  // target. The list queries by radius or by count are the ones that consult the grid.
  int numReferences() const override { return 0; }
  int getClosestNode(const arma::Col<double>&, double&) const override { return -1; }
  // Appends to both lists without clearing them, so a caller that reuses its lists must empty them
  // first. The ids are node numbers when the index was built with gauss set to false.
  void getClosestNodes(const arma::Col<double>& p, double r, QList<int>& nodes, QList<double>& d) const override
  {
    for (const auto& e : within(p, r)) {
      nodes.append(_points[e.second].a);
      d.append(e.first);
    }
  }
  void getClosestNodes(const arma::Col<double>& p, int n, QList<int>& nodes, QList<double>& d) const override
  {
    for (const auto& e : closest(p, n)) {
      nodes.append(_points[e.second].a);
      d.append(e.first);
    }
  }
  const OvCell* getContainingCell(const arma::Col<double>&) const override { return nullptr; }
  QPair<int, int> getClosestGaussPoint(const arma::Col<double>&, double&) const override { return {-1, -1}; }
  // Needs an index built with gauss set to true, since the pairs are then cell number and
  // integration point within that cell.
  void getClosestGaussPoints(const arma::Col<double>& p, double r, QList<QPair<int, int>>& pts,
                             QList<double>& d) const override
  {
    for (const auto& e : within(p, r)) {
      pts.append({_points[e.second].a, _points[e.second].b});
      d.append(e.first);
    }
  }
  void getClosestGaussPoints(const arma::Col<double>& p, int n, QList<QPair<int, int>>& pts,
                             QList<double>& d) const override
  {
    for (const auto& e : closest(p, n)) {
      pts.append({_points[e.second].a, _points[e.second].b});
      d.append(e.first);
    }
  }

private:
  // Here a is the node number, or the cell number for integration points; b is the integration
  // point, or 0 for nodes.
  struct Point {
    double x, y;
    int a, b;
  };
  using Hits = std::vector<std::pair<double, int>>;

  // Position of a point's bucket in the row-by-row array. Clamping puts a coordinate outside the
  // grid into the nearest border bucket, so the result is a valid position in _buckets.
  int bucket(double x, double y) const
  {
    const int i = std::min(std::max(int(x / _h), 0), _nx - 1), j = std::min(std::max(int(y / _h), 0), _ny - 1);
    return j * _nx + i;
  }
  // Appends the points of the buckets exactly r steps from (i0, j0), counting diagonal steps as
  // one: r = 0 is the bucket itself, r = 1 the eight around it. Growing r from 0 therefore visits
  // no bucket twice.
  void ring(const arma::Col<double>& p, int i0, int j0, int r, Hits& hits) const
  {
    for (int j = j0 - r; j <= j0 + r; ++j)
      for (int i = i0 - r; i <= i0 + r; ++i) {
        // Skips buckets off the grid, which also allows a target outside it, and the interior of
        // the square, which smaller rings have covered.
        if (i < 0 || j < 0 || i >= _nx || j >= _ny || (std::abs(i - i0) != r && std::abs(j - j0) != r)) continue;
        for (int k : _buckets[size_t(j) * _nx + i]) {
          const double dx = _points[k].x - p[0], dy = _points[k].y - p[1];
          hits.emplace_back(dx * dx + dy * dy, k);
        }
      }
  }
  // Gathers whole buckets that can reach the circle, then keeps the points whose squared distance
  // is at most r * r.
  Hits within(const arma::Col<double>& p, double r) const
  {
    Hits hits, all;
    const int i0 = int(p[0] / _h), j0 = int(p[1] / _h);
    // For r = 0.8 and side 1 this visits rings 0 and 1, a block of 3 x 3 buckets; anything outside
    // that block is at least one side away.
    for (int k = 0; k <= int(r / _h) + 1; ++k) ring(p, i0, j0, k, all);
    for (const auto& e : all)
      if (e.first <= r * r) hits.push_back(e);
    // Pairs compare by squared distance and then by point number, so ties come out in a repeatable
    // order.
    std::sort(hits.begin(), hits.end());
    return hits;
  }
  // Widens the search ring by ring until the n nearest are certain. Needs n >= 1, because the nth
  // hit is read as all[n - 1].
  Hits closest(const arma::Col<double>& p, int n) const
  {
    Hits all;
    // Asking for more points than exist gives an empty result. Without this exit the loop below
    // would not end, as it waits for n hits.
    if (n > int(_points.size())) return all;
    const int i0 = int(p[0] / _h), j0 = int(p[1] / _h);
    for (int r = 0;; ++r) {
      ring(p, i0, j0, r, all);
      // Every point not yet seen lies farther than r cells.
      if (int(all.size()) >= n) {
        // Moves the nth smallest distance into place without a full sort. It is accepted once
        // unseen points cannot beat it: with side 2, ring 1 settles squared distances up to 4 and
        // ring 2 up to 16.
        std::nth_element(all.begin(), all.begin() + (n - 1), all.end());
        if (all[n - 1].first <= (r * _h) * (r * _h) || r > _nx + _ny) break;
      }
    }
    // The partial ordering above leaves the first n unsorted, so a sort is still needed before the
    // rest is cut off.
    std::sort(all.begin(), all.end());
    all.resize(n);
    return all;
  }

  const OvTestMesh* _mesh;
  const OvValueAccessor* _coords;
  double _h;
  // Starting at 1 leaves one bucket even for an empty point set, so the clamping in bucket() has a
  // valid range.
  int _nx = 1, _ny = 1;
  std::vector<Point> _points;
  // Positions in _points, one list per bucket, stored row by row as j * _nx + i.
  std::vector<std::vector<int>> _buckets;
};

// Sparse direct solves through SuperLU.
class SparseSolver : public OvNumSolver
{
public:
  SparseSolver() : OvNumSolver(nullptr, "solver", "", ovTestMeshLogger()) {}
  const char* pluginName() const override { return "bench"; }
  const char* pluginType() const override { return "superlu"; }
  bool loadPrivateData(LuaTable&) override { return true; }
  // The last two arguments are ignored, so each call starts from a new matrix of the given size.
  OvSolverMatrix* newMatrix(int nlin, int ncol, const OvSolverMatrix*, int) override
  {
    return new OvArmadilloSparseSolverMatrix(nlin, ncol, OvSparseMatrixOptions(armadilloMatrix));
  }
  bool solve(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x) override
  {
    // The cast requires a matrix made by newMatrix() above. The result is false when the solve
    // fails, and Armadillo must be built with SuperLU support.
    return arma::spsolve(x, static_cast<OvArmadilloSparseSolverMatrix*>(A)->armadilloMatrix(), rhs, "superlu");
  }
};

// Adds a scalar attribute set to the mesh and fills it, so the mesh must outlive the accessor. The
// set has to exist before an accessor is requested by name.
std::unique_ptr<OvGaussAccessor> gaussValues(OvTestMesh& mesh)
{
  auto* info = new OvValueInfo("s", "s", Unit(), OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
  mesh.addGaussAttributeSet(info);
  std::unique_ptr<OvGaussAccessor> acc(mesh.gaussAttributeAccessor("s", Unit(), mesh.logger()));
  // Assumes four integration points per cell. The values differ from point to point: cell 2, point
  // 3 holds 2.75.
  for (int c = 0; c < mesh.numCells(); ++c)
    for (int ip = 0; ip < 4; ++ip) acc->setScalarValue(mesh.cell(c), ip, c + 0.25 * ip);
  return acc;
}

// 158^2 quad4 cells: about 10^5 integration points, onto about 10^5 nodes.
struct CloudCase {
  // Four points in each of 158 * 158 cells give 99,856 sources, and 316 * 316 gives the same
  // number of destinations. A bucket side of 1 matches the cells, so a bucket holds four sources.
  CloudCase()
      : src(quadMesh(158)), dst(nodeMesh(316, 158.0)), srcCoords(src->coordAccessor()),
        dstCoords(dst->coordAccessor()), index(src.get(), srcCoords.get(), true, 1.0), values(gaussValues(*src)),
        nodeInfo("n", "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1),
        nodeData(size_t(dst->numNodes())), nodes(&nodeInfo, &nodeData)
  {
  }
  // Members are initialised in declaration order, and later ones use earlier ones: the accessors
  // need the meshes, the index needs both, and nodes takes the addresses of nodeInfo and nodeData.
  std::unique_ptr<OvTestMesh> src, dst;
  std::unique_ptr<OvValueAccessor> srcCoords, dstCoords;
  GridIndex index;
  std::unique_ptr<OvGaussAccessor> values;
  OvValueInfo nodeInfo;
  std::vector<double> nodeData;
  OvTestArrayAccessor nodes;
};

// Built on the first call and shared by both cloud benchmarks. They call it ahead of their timing
// loops, which keeps mesh and index construction out of the measurement.
CloudCase& cloudCase()
{
  static CloudCase c;
  return c;
}

// A plain distance, while the index reports squared ones: accepted sources have squared distances
// up to 0.64.
const double cloudRadius = 0.8;

void BM_CloudTransferGaussToNodes(benchmark::State& state)
{
  CloudCase& c = cloudCase();
  for (auto _ : state) {
    const bool ok = OvMeshPointCloudInterpolator::gaussToNodeInterpolation(
        OV_INTERP_IDW, QVariant(), cloudRadius, OV_SEARCH_RADIUS, &c.index, c.values.get(), c.dst.get(), &c.nodes,
        ovTestMeshLogger());
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations() * c.dst->numNodes());
}
BENCHMARK(BM_CloudTransferGaussToNodes)->Unit(benchmark::kMillisecond);

// The same destination queries without any interpolation.
void BM_CloudTransferQueriesOnly(benchmark::State& state)
{
  CloudCase& c = cloudCase();
  QList<QPair<int, int>> points;
  QList<double> d;
  for (auto _ : state) {
    size_t found = 0;
    for (int n = 0; n < c.dst->numNodes(); ++n) {
      const arma::vec x(c.dstCoords->valueAt(n, nullptr), 2);
      // The index appends, so leftovers from the previous node would otherwise pile up and distort
      // the count.
      points.clear();
      d.clear();
      c.index.getClosestGaussPoints(x, cloudRadius, points, d);
      // Summing the hits gives the loop a result that DoNotOptimize can hold on to, so the queries
      // are not removed as dead code.
      found += size_t(points.size());
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * c.dst->numNodes());
}
BENCHMARK(BM_CloudTransferQueriesOnly)->Unit(benchmark::kMillisecond);

// m^2 sources onto as many destinations, the 20 closest of each source.
void BM_SplineTransferClosest20(benchmark::State& state)
{
  const int m = int(state.range(0));
  // An extent of m - 1 makes the spacing 1. Both meshes get the same coordinates, so each
  // destination lies on a source.
  auto src = nodeMesh(m, m - 1.0);
  auto dst = nodeMesh(m, m - 1.0);
  std::unique_ptr<OvValueAccessor> coords(src->coordAccessor());
  // Side 2 at spacing 1 puts about four nodes in a bucket.
  const GridIndex index(src.get(), coords.get(), false, 2.0);
  OvValueInfo info("v", "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
  std::vector<double> in(size_t(src->numNodes())), out(in.size());
  for (size_t k = 0; k < in.size(); ++k) in[k] = std::sin(0.01 * k);
  // The accessors are given the addresses of the vectors, which therefore must stay alive and keep
  // their size during the loop.
  OvTestArrayAccessor srcValues(&info, &in), dstValues(&info, &out);
  SparseSolver solver;
  for (auto _ : state) {
    const bool ok = OvMeshPointCloudInterpolator::nodeToNodeSplineInterpolation(
        20.0, OV_SEARCH_CLOSEST, &index, &srcValues, dst.get(), &dstValues, &solver, ovTestMeshLogger());
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations() * src->numNodes());
}
// The arguments give 10,000 and 99,856 sources, showing how the cost grows with the size of the
// system.
BENCHMARK(BM_SplineTransferClosest20)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);

// 1000^2 quad4 elements.
struct AveragingCase {
  // One million cells with four million Gauss values and 1,002,001 nodes. As in CloudCase, the
  // order of the members matters because later ones are built from earlier ones.
  AveragingCase()
      : mesh(quadMesh(1000)), coords(mesh->coordAccessor()), values(gaussValues(*mesh)), cells(mesh.get()),
        nodeInfo("n", "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1),
        nodeData(size_t(mesh->numNodes())), nodes(&nodeInfo, &nodeData)
  {
  }
  std::unique_ptr<OvTestMesh> mesh;
  std::unique_ptr<OvValueAccessor> coords;
  std::unique_ptr<OvGaussAccessor> values;
  OvCellMeshGroupSet cells;
  OvValueInfo nodeInfo;
  std::vector<double> nodeData;
  OvTestArrayAccessor nodes;
};

AveragingCase& averagingCase()
{
  static AveragingCase c;
  return c;
}

void BM_ElementBasedAveraging(benchmark::State& state)
{
  AveragingCase& c = averagingCase();
  for (auto _ : state) {
    const bool ok = OvMeshGaussToElementNodeInterpolator::elementBasedInterpolation(
        OV_INTERP_SHAPE, QVariant(), OV_AVERAGING_MEAN, c.values.get(), &c.nodes, c.coords.get(), &c.cells);
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations() * c.mesh->numCells());
}
BENCHMARK(BM_ElementBasedAveraging)->Unit(benchmark::kMillisecond);

// Every Gauss value read and every node value written once, through the
// same accessors.
void BM_AveragingReadWritePass(benchmark::State& state)
{
  // Uses the same data as the averaging benchmark and also counts cells as items, so the two rates
  // compare directly.
  AveragingCase& c = averagingCase();
  for (auto _ : state) {
    double sum = 0.0;
    for (int i = 0; i < c.cells.numCells(); ++i) {
      const OvCell* cell = c.cells.cell(i);
      for (int ip = 0; ip < 4; ++ip) sum += c.values->scalarValueAt(cell, ip, nullptr);
    }
    // Writes the same total to each node; the pass measures access cost, and the values have no
    // meaning.
    for (int n = 0; n < c.mesh->numNodes(); ++n) c.nodes.setValue(n, &sum);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * c.mesh->numCells());
}
BENCHMARK(BM_AveragingReadWritePass)->Unit(benchmark::kMillisecond);

}  // namespace
