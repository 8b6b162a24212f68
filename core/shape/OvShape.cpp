#include "shape/OvShape.h"

#include "geometry/OvCellGeometry.h"
#include "geometry/OvCellGeometryInfo.h"
#include "geometry/OvIntegrationRule.h"
#include "shape/OvHShape.h"
#include "shape/OvShapeKernels.h"
#include "shape/OvSpinLock.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

bool OvShape::_preferGeometricConfig = false;
double OvShape::_gradTolConfig = 1e-6;
int OvShape::_maxGradIterConfig = 15;
double OvShape::_outsideNatTolConfig = 0.0;

namespace
{
constexpr int NumFixedTypes = 34;

// Shapes are kept for the life of the process, so the registry is never
// destroyed: threads still running at exit may hold its pointers.
struct ShapeRegistry
{
  std::atomic<const OvShape*> fixed[NumFixedTypes] = {};
  std::map<int, const OvShape*> hierarchical[OV_NUM_CELL_TYPES - NumFixedTypes];
  OvSpinLock hierarchicalLock;
  std::once_flag initFlag;

  // Key (cell type, P, Q, rule cache key): hierarchical shapes of different
  // orders have different node functions and must not share a matrix.
  std::map<std::tuple<int, int, int, int>, arma::mat> extrapolation;
  std::mutex extrapolationMutex;
};

ShapeRegistry& registry()
{
  static ShapeRegistry* r = new ShapeRegistry;
  return *r;
}

// Scratch storage of the base operations: outputs of more than 16 entries
// would otherwise hit the heap on every call.
struct Scratch
{
  arma::mat J, dN;
  arma::vec N;
};
Scratch& scratch()
{
  thread_local Scratch s;
  return s;
}
} // namespace

const OvShape* OvShape::shapeFromElementType(OvCellType type, int p, int q)
{
  ShapeRegistry& r = registry();
  if (type >= 0 && type < NumFixedTypes)
    return r.fixed[type].load(std::memory_order_acquire);
  if (type < NumFixedTypes || type >= OV_NUM_CELL_TYPES || !OvHShape::ordersSupported(type, p, q))
    return nullptr;
  const int key = p * 100 + q;
  std::map<int, const OvShape*>& shapes = r.hierarchical[type - NumFixedTypes];
  OvSpinLock::Guard guard(r.hierarchicalLock);
  auto it = shapes.find(key);
  if (it != shapes.end() && it->second)
    return it->second;
  const OvShape* shape = OvCellGeometry::geometryInfo(type)->shapeInstance(p, q);
  shapes[key] = shape;
  return shape;
}

const OvShape* OvShape::linearShapeFromElementType(OvCellType type, int p, int q)
{
  if (type < 0 || type >= OV_NUM_CELL_TYPES)
    return nullptr;
  return shapeFromElementType(OvCellGeometry::geometryInfo(type)->linearType, p, q);
}

bool OvShape::initShapeFunctions()
{
  ShapeRegistry& r = registry();
  std::call_once(r.initFlag, [&r] {
    for (int t = 0; t < NumFixedTypes; ++t)
    {
      const OvCellType type = static_cast<OvCellType>(t);
      r.fixed[t].store(OvCellGeometry::geometryInfo(type)->shapeInstance(0, 0),
                       std::memory_order_release);
    }
  });
  return true;
}

// --- Cartesian to natural ---------------------------------------------------

bool OvShape::cartesianToNatural(const arma::vec& x, const arma::mat& X, bool preferGeometric,
                                 double tol, int maxIter, double outsideTol, arma::vec& nat,
                                 bool* inside) const
{
  if (preferGeometric && hasGeometryBasedCartesianToNatural())
    return geometryBasedCartesianToNatural(x, X, outsideTol, nat, inside);
  return gradientBasedCartesianToNatural(x, X, tol, maxIter, outsideTol, nat, inside);
}

bool OvShape::cartesianToNatural(const arma::vec& x, const arma::mat& X, arma::vec& nat,
                                 bool* inside) const
{
  return cartesianToNatural(x, X, _preferGeometricConfig, _gradTolConfig, _maxGradIterConfig,
                            _outsideNatTolConfig, nat, inside);
}

bool OvShape::hasGeometryBasedCartesianToNatural() const { return false; }

bool OvShape::geometryBasedCartesianToNatural(const arma::vec&, const arma::mat&, double,
                                              arma::vec&, bool*) const
{
  return false;
}

bool OvShape::checkAndClampNaturalCoordinate(double& c, double lo, double hi, double tol)
{
  using OvShapeKernels::nearlyEqual;
  if (tol == 0.0)
  {
    if (c <= lo && !nearlyEqual(c, lo))
      return false;
    return c < hi || nearlyEqual(c, hi);
  }
  if (c >= lo)
  {
    if (c <= hi)
      return true;
    if (c > hi + tol)
      return false;
    c = hi;
    return true;
  }
  if (c < lo - tol)
    return false;
  c = lo;
  return true;
}

bool OvShape::checkAndClampBarycentricNaturalCoordinates(arma::vec& L, double tol)
{
  const arma::uword n = L.n_elem;
  if (tol == 0.0)
  {
    for (arma::uword i = 0; i < n; ++i)
      if (L[i] < 0.0 && !OvShapeKernels::nearlyEqual(L[i] + 1.0, 1.0))
        return false;
    return true;
  }
  bool clamped[4] = {false, false, false, false};
  bool small[4] = {false, false, false, false};
  double deficit = 0.0;
  arma::uword numClamped = 0;
  for (arma::uword i = 0; i < n && i < 4; ++i)
  {
    if (L[i] < -tol)
      return false;
    if (L[i] < 0.0)
    {
      clamped[i] = true;
      ++numClamped;
      deficit += L[i];
      L[i] = 0.0;
    }
    else if (L[i] <= tol)
      small[i] = true;
  }
  if (numClamped == 0)
    return true;
  for (arma::uword i = 0; i < n && i < 4; ++i)
    if (small[i])
    {
      clamped[i] = true;
      ++numClamped;
      deficit += L[i];
      L[i] = 0.0;
    }
  // Every coordinate within the tolerance of zero: no point of the cell.
  if (numClamped >= n)
    return false;
  const double share = deficit / double(n - numClamped);
  for (arma::uword i = 0; i < n && i < 4; ++i)
    if (!clamped[i])
      L[i] = numClamped == n - 1 ? 1.0 : L[i] + share;
  return true;
}

bool OvShape::newtonCartesianToNatural(NewtonKind kind, const arma::vec& x, const arma::mat& X,
                                       double tol, int maxIter, double outsideTol, arma::vec& nat,
                                       bool* inside) const
{
  // Small systems: the fast solver inverts them directly, no LAPACK call;
  // like the refined one it reports a singular matrix instead of guessing.
  const auto opts = arma::solve_opts::no_approx + arma::solve_opts::fast;
  const arma::uword n = numNaturalCoord();
  arma::vec& N = scratch().N;
  arma::vec xi, delta, r, b;
  arma::mat J, M;
  naturalCenter(xi);
  shapeValues(xi, N);
  r = x - X * N;
  double err = arma::norm(r);
  for (int iter = 0; !(err <= tol); ++iter)
  {
    if (iter >= maxIter || !std::isfinite(err))
      return false;
    jacobian(xi, X, J, false);
    bool solved = false;
    switch (kind)
    {
    case NewtonKind::QuadHex:
    case NewtonKind::Wedge:
      solved = arma::solve(delta, J, r, opts);
      break;
    case NewtonKind::TriTet:
      // The leading zero keeps the sum of the coordinate changes at zero.
      b.zeros(n);
      b.tail(n - 1) = r;
      solved = arma::solve(delta, J, b, opts);
      break;
    case NewtonKind::Bar:
    {
      // Complete the tangent to a square system with a direction c that is
      // not parallel to it; the share of the residual along c is dropped.
      const double j1 = J(0, 0), j2 = J(1, 0);
      const double dj = std::abs(j1 - j2);
      double c1 = 1.0, c2 = 1.0;
      if (dj < 1e-12 || dj < 0.1 * std::max(std::abs(j1), std::abs(j2)))
      {
        c1 = std::abs(j2) < std::abs(j1) ? 1.0 : 0.0;
        c2 = 1.0 - c1;
      }
      M = {{c1, j1}, {c2, j2}};
      arma::vec ad;
      solved = arma::solve(ad, M, r, opts);
      if (solved)
        delta = ad.tail(1);
      break;
    }
    }
    if (!solved || !delta.is_finite())
      return false;
    xi += delta;
    shapeValues(xi, N);
    r = x - X * N;
    err = arma::norm(r);
  }

  nat = xi;
  bool in = false;
  switch (kind)
  {
  case NewtonKind::QuadHex:
    in = true;
    for (arma::uword i = 0; i < n && in; ++i)
      in = checkAndClampNaturalCoordinate(nat[i], -1.0, 1.0, outsideTol);
    break;
  case NewtonKind::TriTet:
    in = checkAndClampBarycentricNaturalCoordinates(nat, outsideTol);
    break;
  case NewtonKind::Wedge:
  {
    arma::vec L = {nat[0], nat[1], 1.0 - nat[0] - nat[1]};
    if (checkAndClampBarycentricNaturalCoordinates(L, outsideTol))
    {
      nat[0] = L[0];
      nat[1] = L[1];
      in = checkAndClampNaturalCoordinate(nat[2], -1.0, 1.0, outsideTol);
    }
    break;
  }
  case NewtonKind::Bar:
    in = checkAndClampNaturalCoordinate(nat[0], -1.0, 1.0, outsideTol);
    break;
  }
  if (inside)
    *inside = in;
  return true;
}

bool OvShape::gradientBasedCartesianToNaturalBar(const arma::vec& x, const arma::mat& X, double tol,
                                                 int maxIter, double outsideTol, arma::vec& nat,
                                                 bool* inside) const
{
  return newtonCartesianToNatural(NewtonKind::Bar, x, X, tol, maxIter, outsideTol, nat, inside);
}

bool OvShape::gradientBasedCartesianToNaturalQuadHex(const arma::vec& x, const arma::mat& X,
                                                     double tol, int maxIter, double outsideTol,
                                                     arma::vec& nat, bool* inside) const
{
  return newtonCartesianToNatural(NewtonKind::QuadHex, x, X, tol, maxIter, outsideTol, nat, inside);
}

bool OvShape::gradientBasedCartesianToNaturalTriTet(const arma::vec& x, const arma::mat& X,
                                                    double tol, int maxIter, double outsideTol,
                                                    arma::vec& nat, bool* inside) const
{
  return newtonCartesianToNatural(NewtonKind::TriTet, x, X, tol, maxIter, outsideTol, nat, inside);
}

bool OvShape::gradientBasedCartesianToNaturalWedge(const arma::vec& x, const arma::mat& X,
                                                   double tol, int maxIter, double outsideTol,
                                                   arma::vec& nat, bool* inside) const
{
  return newtonCartesianToNatural(NewtonKind::Wedge, x, X, tol, maxIter, outsideTol, nat, inside);
}

// --- Jacobians and derivatives ----------------------------------------------

void OvShape::jacobian(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                       bool transposed) const
{
  jacobianAndPartials(nat, X, J, scratch().dN, transposed);
}

void OvShape::jacIndependentNatCoord(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                     arma::mat& dN, bool transposed) const
{
  shapePartials(nat, dN, transposed);
  OvShapeKernels::nodeProduct(X, dN, J, transposed);
}

void OvShape::jacDependentNatCoord(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                   arma::mat& dN, bool transposed) const
{
  const arma::uword n = numNaturalCoord();
  shapePartials(nat, dN, transposed);
  arma::mat P; // at most 3 x 4: no heap
  OvShapeKernels::nodeProduct(X, dN, P, transposed);
  J.set_size(n, n);
  if (transposed)
  {
    J.col(0).ones();
    J.cols(1, n - 1) = P;
  }
  else
  {
    J.row(0).ones();
    J.rows(1, n - 1) = P;
  }
}

double OvShape::shapeCartesianPartialsFromCoord(const arma::vec& nat, const arma::mat& X,
                                                arma::mat& dNc, bool transposed) const
{
  Scratch& s = scratch();
  jacobianAndPartials(nat, X, s.J, s.dN, transposed);
  return shapeCartesianPartialsFromPJ(s.dN, s.J, dNc, transposed);
}

double OvShape::shapeCartesianPartialsFromJacobian(const arma::vec& nat, const arma::mat& J,
                                                   arma::mat& dNc, bool transposed) const
{
  arma::mat& dN = scratch().dN;
  shapePartials(nat, dN, transposed);
  return shapeCartesianPartialsFromPJ(dN, J, dNc, transposed);
}

void OvShape::naturalToCartesian(const arma::vec& nat, const arma::mat& X, arma::vec& out) const
{
  arma::vec& N = scratch().N;
  shapeValues(nat, N);
  out = X * N;
}

double OvShape::interpolate(const arma::vec& nodeValues, const arma::vec& nat) const
{
  arma::vec& N = scratch().N;
  shapeValues(nat, N);
  return arma::dot(N, nodeValues);
}

void OvShape::fillNaturalCoordinates(arma::mat& M, bool transposed) const
{
  const arma::uword n = numNaturalCoord(), m = numFunctions();
  OvShapeKernels::resizePartials(M, m, n, transposed);
  arma::vec c;
  for (arma::uword i = 0; i < m; ++i)
  {
    nodeNaturalCoord(int(i), c);
    for (arma::uword k = 0; k < n; ++k)
      OvShapeKernels::setPartial(M, transposed, i, k, c[k]);
  }
}

bool OvShape::ginv(const arma::mat& A, arma::mat& out)
{
  // The no-approximation solve and the bool inverses report a singular
  // matrix by their result instead of printing and returning a least-squares
  // guess.
  try
  {
    if (A.n_rows == A.n_cols)
      return arma::inv(out, A);
    if (A.n_rows > A.n_cols)
      return arma::solve(out, A.t() * A, A.t(), arma::solve_opts::no_approx);
    arma::mat inner;
    if (!arma::inv_sympd(inner, A * A.t()))
      return false;
    out = A.t() * inner;
    return true;
  }
  catch (const std::exception&)
  {
    return false;
  }
}

// --- Extrapolation ----------------------------------------------------------

bool OvShape::pointExtrapolationMatrix(const arma::mat& P, arma::mat& E) const
{
  // Hierarchical shapes extrapolate to their vertices with the vertex
  // functions; their higher functions have no nodes.
  const auto* h = dynamic_cast<const OvHShape*>(this);
  const arma::uword n = h ? h->numPVertexFunctions() : numFunctions();
  const arma::uword m = P.n_cols, d = numNaturalCoord();
  arma::mat A(m, n);
  arma::vec N;
  for (arma::uword i = 0; i < m; ++i)
  {
    shapeValues(P.col(i), N);
    A.row(i) = N.head(n).t();
  }
  if (arma::rank(A) < std::min(m, n))
    return false;
  arma::mat result;
  if (m >= n)
  {
    if (!ginv(A, result))
      return false;
    E = std::move(result);
    return true;
  }
  arma::mat Ap, Qp;
  if (!ginv(A, Ap))
    return false;
  arma::mat B(n, d + 1), Q(m, d + 1);
  arma::vec c;
  for (arma::uword j = 0; j < n; ++j)
  {
    nodeNaturalCoord(int(j), c);
    B(j, arma::span(0, d - 1)) = c.head(d).t();
    B(j, d) = 1.0;
  }
  for (arma::uword i = 0; i < m; ++i)
  {
    Q(i, arma::span(0, d - 1)) = P(arma::span(0, d - 1), i).t();
    Q(i, d) = 1.0;
  }
  // Barycentric coordinates make the column of ones dependent on the others;
  // the pseudo-inverse then still gives the linear least-squares fit.
  if (!ginv(Q, Qp) && !arma::pinv(Qp, Q))
    return false;
  E = B * Qp + Ap * (arma::eye(m, m) - Q * Qp);
  return true;
}

const arma::mat& OvShape::gaussExtrapolationMatrix(const OvIntegrationRule* rule) const
{
  const auto* h = dynamic_cast<const OvHShape*>(this);
  const auto key = std::make_tuple(int(elemType()), h ? h->POrder() : 0, h ? h->QOrder() : 0,
                                   rule->cacheKey());
  ShapeRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.extrapolationMutex);
  auto it = r.extrapolation.find(key);
  if (it != r.extrapolation.end())
    return it->second;
  arma::mat& E = r.extrapolation[key];
  const int m = rule->numPoints();
  arma::mat P(numNaturalCoord(), m);
  arma::vec coord;
  double w = 0.0;
  for (int i = 0; i < m; ++i)
  {
    rule->integrationPoint(i, coord, &w);
    P.col(i) = coord;
  }
  if (!pointExtrapolationMatrix(P, E))
    E.reset();
  return E;
}
