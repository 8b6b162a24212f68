/*
 * Lets interpolators run without a real index or solver plugin and exposes what they did. A test
 * fills an OvTestMesh, gets a Gauss attribute from addGaussValues(), writes its values, and passes
 * a TestNodeIndex and, for splines, a TestDenseSolver to the code under test; results land in a
 * TestNodeValues or another Gauss attribute. The index copies the integration points when it is
 * built but reads node coordinates at each query, so cells must be activated or deactivated before
 * it is constructed. It keeps plain pointers to the mesh and the coordinate accessor, which must
 * outlive it.
 */
#pragma once
// Fixtures for interpolation over real in-memory meshes: a brute-force
// spatial index that answers as the real one does (squared distances,
// ascending; equal distances in the reverse of the examined order; a count
// above the number of points leaves both lists unchanged), and a numeric
// solver over the Armadillo sparse matrix solved densely.

#include "OvTestMesh.h"

#include "geometry/OvIntegrationRule.h"
#include "model/OvGaussAccessor.h"
#include "model/OvMultiGaussCoordinates.h"
#include "model/OvNumSolver.h"
#include "model/OvSpatialIndex.h"
#include "solver/OvArmadilloSparseSolverMatrix.h"

#include <QList>
#include <QPair>

#include <algorithm>
#include <memory>
#include <vector>

// g = 1 + x + 2y + 3xy, bilinear: a 2 x 2 rule extrapolates it exactly.
inline double bilinearG(double x, double y) { return 1.0 + x + 2.0 * y + 3.0 * x * y; }

// Each query measures the distance to all points and sorts them, which is affordable only for the
// few points of a test mesh. Node and Gauss queries share sortedBy() and differ in the list they
// scan.
class TestNodeIndex : public OvSpatialIndex
{
public:
  // Indexes nodes only: _gauss stays empty, so hasCapability() denies "nearestGauss".
  TestNodeIndex(const OvMesh* mesh, const OvValueAccessor* coords)
      : OvSpatialIndex(nullptr, "index", "", ovTestMeshLogger()), _mesh(mesh), _coords(coords)
  {
  }
  // Also indexes the integration points of rule set 0 (of active cells
  // only when asked).
  TestNodeIndex(const OvElementMesh* mesh, const OvValueAccessor* coords, bool activeOnly)
      : TestNodeIndex(mesh, coords)
  {
    // Assigned in the body because a delegating constructor can't initialize members as well. The
    // flag filters integration points only; nodes of inactive cells are still found.
    _activeOnly = activeOnly;
    OvMultiGaussCoordinates gauss(mesh, 0, coords);
    arma::vec x;
    for (int c = 0; c < mesh->numCells(); ++c) {
      const OvCell* cell = mesh->cell(c);
      // Skipping cells means that a position in _gauss is not a mesh-wide point number. If cell 0
      // is inactive, entry 0 belongs to cell 1, which is why the pair (cell, point) is stored
      // along.
      if (activeOnly && !cell->isActive()) continue;
      gauss.setElement(static_cast<const OvElement*>(cell));
      for (int ip = 0; ip < gauss.numPoints(); ++ip) {
        gauss.coord(ip, x);
        _gauss.push_back({{c, ip}, x});
      }
    }
  }

  const char* pluginName() const override { return "test"; }
  const char* pluginType() const override { return "bruteForce"; }
  bool loadPrivateData(LuaTable&) override { return true; }
  bool hasCapability(const QString& c) const override
  {
    return c == "nearestNode" || (c == "nearestGauss" && !_gauss.empty());
  }
  const OvMesh* mesh() const override { return _mesh; }
  const OvValueAccessor* coordAccessor() const override { return _coords; }
  bool activeOnly() const override { return _activeOnly; }
  // Has to agree with the rule set 0 passed to OvMultiGaussCoordinates in the constructor.
  int ruleSet() const override { return 0; }
  bool isOutsideOfDomain(const arma::Col<double>&) const override { return false; }
  int numReferences() const override { return 0; }
  int getClosestNode(const arma::Col<double>& p, double& sqDist) const override
  {
    QList<int> nodes;
    QList<double> d;
    // The int argument selects the overload by count; 1.0 would search within a radius. On a mesh
    // without nodes both lists stay empty, and the defaults below give -1 and distance 0.
    getClosestNodes(p, 1, nodes, d);
    sqDist = d.value(0);
    return nodes.value(0, -1);
  }
  void getClosestNodes(const arma::Col<double>& p, double radius, QList<int>& nodes,
                       QList<double>& sqDist) const override
  {
    // Compares squares, so no root is taken and a point exactly on the radius is included. Hits
    // are appended; the lists are not cleared first.
    for (const auto& e : sorted(p))
      if (e.first <= radius * radius) {
        nodes.append(e.second);
        sqDist.append(e.first);
      }
  }
  void getClosestNodes(const arma::Col<double>& p, int count, QList<int>& nodes,
                       QList<double>& sqDist) const override
  {
    // All or nothing: asking for 7 of 6 nodes returns none rather than 6, so callers have to limit
    // the count themselves.
    if (count > _mesh->numNodes()) return;
    const auto all = sorted(p);
    for (int k = 0; k < count; ++k) {
      nodes.append(all[k].second);
      sqDist.append(all[k].first);
    }
  }
  // No containing cell and no single closest Gauss point is ever found; code that needs either
  // can't be tested with this index.
  const OvCell* getContainingCell(const arma::Col<double>&) const override { return nullptr; }
  QPair<int, int> getClosestGaussPoint(const arma::Col<double>&, double&) const override { return {-1, -1}; }
  void getClosestGaussPoints(const arma::Col<double>& p, double radius, QList<QPair<int, int>>& points,
                             QList<double>& sqDist) const override
  {
    for (const auto& e : sortedGauss(p))
      if (e.first <= radius * radius) {
        // The second value of a sorted entry is a position in _gauss and is translated here into
        // the pair (cell, point) that callers expect.
        points.append(_gauss[e.second].first);
        sqDist.append(e.first);
      }
  }
  void getClosestGaussPoints(const arma::Col<double>& p, int count, QList<QPair<int, int>>& points,
                             QList<double>& sqDist) const override
  {
    if (count > int(_gauss.size())) return;
    const auto all = sortedGauss(p);
    for (int k = 0; k < count; ++k) {
      points.append(_gauss[all[k].second].first);
      sqDist.append(all[k].first);
    }
  }

private:
  // (squared distance, position), ascending; ties: later positions first.
  template <class Coord>
  static std::vector<std::pair<double, int>> sortedBy(const arma::Col<double>& p, int n, int dim, Coord coord)
  {
    std::vector<std::pair<double, int>> all;
    for (int k = 0; k < n; ++k) {
      const double* x = coord(k);
      double d = 0.0;
      for (int j = 0; j < dim; ++j) d += (x[j] - p[j]) * (x[j] - p[j]);
      all.emplace_back(d, k);
    }
    // Squared distances 4, 1, 1 at positions 0, 1, 2 come out in the order 2, 1, 0. As positions
    // are distinct, no two entries compare equal and the order is fully determined. Ties need
    // exactly equal doubles; a rounding difference decides otherwise.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
      return a.first < b.first || (a.first == b.first && a.second > b.second);
    });
    return all;
  }
  std::vector<std::pair<double, int>> sorted(const arma::Col<double>& p) const
  {
    return sortedBy(p, _mesh->numNodes(), _coords->valueSize(), [this](int n) { return _coords->valueAt(n, nullptr); });
  }
  std::vector<std::pair<double, int>> sortedGauss(const arma::Col<double>& p) const
  {
    // The pointer into the stored vector stays valid because _gauss is not changed after
    // construction.
    return sortedBy(p, int(_gauss.size()), _coords->valueSize(), [this](int k) { return _gauss[k].second.memptr(); });
  }

  bool _activeOnly = false;
  std::vector<std::pair<QPair<int, int>, arma::vec>> _gauss;

  const OvMesh* _mesh;
  const OvValueAccessor* _coords;
};

// Solves densely; failAfter > 0 makes every solve after that many fail.
class TestDenseSolver : public OvNumSolver
{
public:
  explicit TestDenseSolver(int failAfter = 0)
      : OvNumSolver(nullptr, "solver", "", ovTestMeshLogger()), _failAfter(failAfter)
  {
  }
  const char* pluginName() const override { return "test"; }
  const char* pluginType() const override { return "dense"; }
  bool loadPrivateData(LuaTable&) override { return true; }
  // Ignores the template matrix and the type asked for: the solver needs nothing but at() on the
  // result.
  OvSolverMatrix* newMatrix(int nlin, int ncol, const OvSolverMatrix*, int) override
  {
    return new OvArmadilloSparseSolverMatrix(nlin, ncol, OvSparseMatrixOptions(armadilloMatrix));
  }
  bool solve(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x) override
  {
    // The counter advances only when a limit is set. With failAfter 2 the first two calls see 0
    // and 1 and go on, the third sees 2 and fails, leaving x and last as they were.
    if (_failAfter > 0 && solves++ >= _failAfter) return false;
    arma::mat dense(A->nlin(), A->ncol());
    for (int i = 0; i < A->nlin(); ++i)
      for (int j = 0; j < A->ncol(); ++j) dense(i, j) = A->at(i, j);
    // Stored before solving, so the matrix can be inspected even when the solve fails.
    last = dense;
    return arma::solve(x, dense, rhs);
  }

  arma::mat last;  // the last matrix solved
  int solves = 0;

private:
  int _failAfter;
};

// A node attribute of a test mesh: values held in a plain array.
struct TestNodeValues {
  TestNodeValues(const QString& id, int nlin, int numNodes, double init = 0.0)
      : info(id, "", Unit(), OV_VK_NODE_ATTRIBUTE, nlin == 1 ? OV_DIM_SCALAR : OV_DIM_VECTOR, nlin, 1),
        data(size_t(nlin) * numNodes, init), acc(&info, &data)
  {
  }
  // Components of a node lie next to each other: with 3 components, component 1 of node 2 is entry
  // 2 * 3 + 1 = 7.
  double at(int node, int c = 0) const { return data[size_t(node) * info.size() + c]; }

  // The order matters: acc is built from the addresses of info and data and so must come after
  // them.
  OvValueInfo info;
  std::vector<double> data;
  OvTestArrayAccessor acc;
};

// A Gauss attribute of rows x 1 doubles on rule set 0 of a test mesh.
inline std::unique_ptr<OvGaussAccessor> addGaussValues(OvTestMesh& mesh, const QString& id, int nlin)
{
  auto* info = new OvValueInfo(id, id, Unit(), OV_VK_GAUSS_ATTRIBUTE, nlin == 1 ? OV_DIM_SCALAR : OV_DIM_VECTOR,
                               nlin, 1);
  // Returns null if the mesh refuses the attribute. Otherwise the caller owns the accessor and
  // should release it before the mesh.
  if (!mesh.addGaussAttributeSet(info)) return nullptr;
  return std::unique_ptr<OvGaussAccessor>(mesh.gaussAttributeAccessor(id, Unit(), mesh.logger()));
}
