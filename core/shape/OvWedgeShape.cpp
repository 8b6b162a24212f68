/*
 * Evaluates six- and fifteen-node wedges as products of triangle functions in (L, xi, eta) and
 * polynomials in zeta. A border point is first turned into natural coordinates by
 * translateEdgePoint or translateFacePoint; the caller then passes these to the scaling factors,
 * which build the Jacobian there and measure its tangents. The scaling factors ignore the border
 * point itself, so the natural point must already lie on that edge or face. The node, edge and
 * face numbering of the tables, the maps and the shape functions has to stay in step.
 */
#include "shape/OvWedgeShape.h"

#include "shape/OvShapeKernels.h"
#include "shape/OvTriShape.h"

using OvShapeKernels::resizePartials;
using OvShapeKernels::setPartial;

namespace
{
// Rows run bottom corners, top corners, bottom edge middles, top edge middles, vertical middles.
// The six-node wedge uses the first six rows, and both shapeValues methods fill their output in
// this order.
const double wedgeNodes[15][3] = {{0, 0, -1},     {1, 0, -1},   {0, 1, -1},   {0, 0, 1},
                                  {1, 0, 1},      {0, 1, 1},    {0.5, 0, -1}, {0.5, 0.5, -1},
                                  {0, 0.5, -1},   {0.5, 0, 1},  {0.5, 0.5, 1}, {0, 0.5, 1},
                                  {0, 0, 0},      {1, 0, 0},    {0, 1, 0}};
// Pairs with edgeValues entry by entry: edge 0 holds eta (2) at 0 and zeta (3) at -1, while
// vertical edge 6 holds xi and eta at 0.
const int edgeFixed[9][2] = {{2, 3}, {0, 3}, {1, 3}, {2, 3}, {0, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 1}};
const double edgeValues[9][2] = {{0, -1}, {0, -1}, {0, -1}, {0, 1}, {0, 1},
                                 {0, 1},  {0, 0},  {0, 0},  {0, 0}};
const int faceFixed[5] = {2, 1, 0, 0, 2};
const double faceValues[5] = {-1, 0, 0, 0, 1};

// The triangle's area coordinates (L, xi, eta) and their derivatives along xi and eta.
struct TriangleFactors
{
  // The three values sum to 1, so L falls as either xi or eta grows; this is where the -1 entries
  // below come from.
  double T[3];
  static constexpr double dXi[3] = {-1.0, 1.0, 0.0};
  static constexpr double dEta[3] = {-1.0, 0.0, 1.0};
  explicit TriangleFactors(const arma::vec& nat) : T{1.0 - nat[0] - nat[1], nat[0], nat[1]} {}
};
// Before C++17 these definitions are required, since indexing the arrays at run time needs them to
// have storage.
constexpr double TriangleFactors::dXi[3];
constexpr double TriangleFactors::dEta[3];
} // namespace

// The limits are per coordinate; xi and eta are further bound by xi + eta <= 1, which they do not
// express.
void OvWedgeShape::naturalCoordLimits(int index, double* lower, double* upper) const
{
  *lower = index == 2 ? -1.0 : 0.0;
  *upper = 1.0;
}

void OvWedgeShape::nodeNaturalCoord(int node, arma::vec& out) const
{
  out = {wedgeNodes[node][0], wedgeNodes[node][1], wedgeNodes[node][2]};
}

void OvWedgeShape::naturalCenter(arma::vec& out) const { out = {1.0 / 3.0, 1.0 / 3.0, 0.0}; }

const int* OvWedgeShape::fixedEdgeCoord(int edge) { return edgeFixed[edge]; }
const double* OvWedgeShape::fixedEdgeValue(int edge) { return edgeValues[edge]; }
int OvWedgeShape::fixedFaceCoord(int face) { return faceFixed[face]; }
double OvWedgeShape::fixedFaceValue(int face) { return faceValues[face]; }

bool OvWedgeShape::translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const
{
  const double s = edgePoint[0];
  double lambda[3] = {0.0, 0.0, 0.0};
  double zeta = s;
  if (edge < 6)
  {
    // c is the area coordinate that vanishes on the edge, and the next two in cyclic order belong
    // to its first and second node. Edge 5 with s = -0.5 has c = 1 and t = 0.25, so eta = 0.75, L
    // = 0.25 and the point is (0, 0.75, 1).
    const int c = OvTriShape::fixedEdgeCoord(edge % 3);
    const double t = 0.5 * (s + 1.0);
    lambda[(c + 1) % 3] = 1.0 - t;
    lambda[(c + 2) % 3] = t;
    zeta = edge < 3 ? -1.0 : 1.0;
  }
  else
    lambda[edge - 6] = 1.0;
  // lambda[0] is left out because it follows as 1 - xi - eta.
  out = {lambda[1], lambda[2], zeta};
  return true;
}

// Triangular faces 0 and 4 read three area coordinates from p, the quadrilateral faces read two
// values in [-1, 1], so the length of p has to match the face.
bool OvWedgeShape::translateFacePoint(int face, const arma::vec& p, arma::vec& out) const
{
  out.set_size(3);
  switch (face)
  {
  case 0:
  case 4: out = {p[1], p[2], face == 0 ? -1.0 : 1.0}; break;
  case 1: out = {0.5 * (p[0] + 1.0), 0.0, p[1]}; break;
  // Keeps xi + eta = 1: p = (0.5, 0.2) gives eta = 0.75, xi = 0.25 and zeta = 0.2.
  case 2: out = {1.0 - 0.5 * (p[0] + 1.0), 0.5 * (p[0] + 1.0), p[1]}; break;
  case 3: out = {0.0, 0.5 * (p[0] + 1.0), p[1]}; break;
  default: break;
  }
  return true;
}

double OvWedgeShape::shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J,
                                                  arma::mat& dNc, bool transposed) const
{
  return OvShapeKernels::cofactorPartials3D(dN, J, dNc, transposed);
}

double OvWedgeShape::scaledJacobianDet(const arma::mat& J) const { return 0.5 * arma::det(J); }

// The three natural coordinates are independent, so J is square without the border of ones that
// the triangles need.
void OvWedgeShape::jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                       arma::mat& dN, bool transposed) const
{
  jacIndependentNatCoord(nat, X, J, dN, transposed);
}

double OvWedgeShape::borderScalingFactor(int border, const arma::vec& borderPoint,
                                         const arma::vec& nat, const arma::mat& X,
                                         bool transposed) const
{
  return faceScalingFactor(border, borderPoint, nat, X, transposed);
}

namespace
{
// Tangent k of J (column, or row when transposed), scaled and added to t.
void addTangent(const arma::mat& J, bool transposed, int k, double scale, double t[3])
{
  for (int c = 0; c < 3; ++c)
    t[c] += scale * (transposed ? J(k, c) : J(c, k));
}
double norm3(const double t[3]) { return std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]); }
} // namespace

double OvWedgeShape::edgeScalingFactor(int edge, const arma::vec&, const arma::vec& nat,
                                       const arma::mat& X, bool transposed) const
{
  arma::mat J;
  jacobian(nat, X, J, transposed);
  // dxi/ds and deta/ds of the edge map: t = (s + 1)/2 moves from the first
  // node to the second.
  double t[3] = {0.0, 0.0, 0.0};
  // Top edges 3 to 5 share the cases of the bottom edges below them, and vertical edges map to 3
  // to 5 and reach the default: edge 4 selects case 1, edge 7 selects 4.
  switch (edge % 3 + (edge >= 6 ? 3 : 0))
  {
  case 0: addTangent(J, transposed, 0, 0.5, t); break;
  // The hypotenuse trades xi for eta at equal rates, so its tangent is half of dx/deta - dx/dxi.
  // On the reference wedge that is (-0.5, 0.5, 0), of length sqrt(2)/2.
  case 1:
    addTangent(J, transposed, 1, 0.5, t);
    addTangent(J, transposed, 0, -0.5, t);
    break;
  case 2: addTangent(J, transposed, 1, -0.5, t); break;
  // Here s is zeta itself, so no factor of one half arises.
  default: addTangent(J, transposed, 2, 1.0, t); break;
  }
  return norm3(t);
}

double OvWedgeShape::faceScalingFactor(int face, const arma::vec&, const arma::vec& nat,
                                       const arma::mat& X, bool transposed) const
{
  arma::mat J;
  jacobian(nat, X, J, transposed);
  // Neither xi nor eta is constant on the slanted face, so its table entry cannot pick the
  // tangents and this case has to come before the lookup.
  if (face == 2)
  {
    double a[3] = {0.0, 0.0, 0.0}, b[3] = {0.0, 0.0, 0.0};
    addTangent(J, transposed, 1, 1.0, a);
    addTangent(J, transposed, 0, -1.0, a);
    addTangent(J, transposed, 2, 1.0, b);
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                         a[0] * b[1] - a[1] * b[0]};
    // The half is deta/ds, as p[0] spans 2 while eta spans 1. On the reference wedge the cross
    // product is (1, 1, 0), giving sqrt(2)/2.
    return 0.5 * norm3(c);
  }
  const int c = faceFixed[face];
  // Crosses the two tangents other than the fixed coordinate's: face 0 fixes zeta (2) and uses 0
  // and 1. The half covers the [-1, 1] to [0, 1] change on quadrilateral faces, and the reference
  // triangle's area of 1/2 on triangular ones.
  return 0.5 * OvShapeKernels::tangentCrossNorm(J, (c + 1) % 3, (c + 2) % 3, transposed);
}

bool OvWedgeShape::gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X,
                                                   double tol, int maxIter, double outsideTol,
                                                   arma::vec& nat, bool* inside) const
{
  return gradientBasedCartesianToNaturalWedge(x, X, tol, maxIter, outsideTol, nat, inside);
}

void OvWedge6Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  const TriangleFactors f(nat);
  // lo and hi sum to 1 and so do the area coordinates, hence the six functions do too.
  const double lo = 0.5 * (1.0 - nat[2]), hi = 0.5 * (1.0 + nat[2]);
  out.set_size(6);
  for (int k = 0; k < 3; ++k)
  {
    out[k] = f.T[k] * lo;
    out[k + 3] = f.T[k] * hi;
  }
}

void OvWedge6Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  const TriangleFactors f(nat);
  const double lo = 0.5 * (1.0 - nat[2]), hi = 0.5 * (1.0 + nat[2]);
  resizePartials(dN, 6, 3, transposed);
  for (int k = 0; k < 3; ++k)
  {
    setPartial(dN, transposed, k, 0, f.dXi[k] * lo);
    setPartial(dN, transposed, k, 1, f.dEta[k] * lo);
    setPartial(dN, transposed, k, 2, -0.5 * f.T[k]);
    setPartial(dN, transposed, k + 3, 0, f.dXi[k] * hi);
    setPartial(dN, transposed, k + 3, 1, f.dEta[k] * hi);
    setPartial(dN, transposed, k + 3, 2, 0.5 * f.T[k]);
  }
}

namespace
{
// The area-coordinate pairs of the triangle edges: middles 6 + e and 9 + e.
const int triEdgePairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
} // namespace

void OvWedge15Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  const TriangleFactors f(nat);
  const double z = nat[2], a = 1.0 - z, b = 1.0 + z, c = 1.0 - z * z;
  out.set_size(15);
  for (int k = 0; k < 3; ++k)
  {
    // q alone would not vanish at the vertical middle; subtracting T c fixes that. With T = 1,
    // zeta = 0 gives (1 - 1)/2 = 0 and zeta = -1 gives (2 - 0)/2 = 1.
    const double T = f.T[k], q = T * (2.0 * T - 1.0);
    out[k] = 0.5 * (q * a - T * c);
    out[k + 3] = 0.5 * (q * b - T * c);
    // At an edge middle both factors are 0.5, so p = 0.5 and multiplying by a = 2 at zeta = -1
    // gives 1.
    const double p = 2.0 * f.T[triEdgePairs[k][0]] * f.T[triEdgePairs[k][1]];
    out[k + 6] = p * a;
    out[k + 9] = p * b;
    out[k + 12] = T * c;
  }
}

void OvWedge15Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  const TriangleFactors f(nat);
  const double z = nat[2], a = 1.0 - z, b = 1.0 + z, c = 1.0 - z * z;
  resizePartials(dN, 15, 3, transposed);
  for (int k = 0; k < 3; ++k)
  {
    const double T = f.T[k], q = T * (2.0 * T - 1.0);
    // Corners: d/dT and d/dzeta of (T(2T - 1)(1 -+ zeta) - T(1 - zeta^2))/2.
    const double dLo = 0.5 * ((4.0 * T - 1.0) * a - c), dHi = 0.5 * ((4.0 * T - 1.0) * b - c);
    setPartial(dN, transposed, k, 0, dLo * f.dXi[k]);
    setPartial(dN, transposed, k, 1, dLo * f.dEta[k]);
    // The zeta derivative of -T(1 - zeta^2)/2 is +T zeta for bottom and top corners alike; the
    // sign of the q term alone differs.
    setPartial(dN, transposed, k, 2, -0.5 * q + T * z);
    setPartial(dN, transposed, k + 3, 0, dHi * f.dXi[k]);
    setPartial(dN, transposed, k + 3, 1, dHi * f.dEta[k]);
    setPartial(dN, transposed, k + 3, 2, 0.5 * q + T * z);
    // Triangle-edge middles: 2 Tp Tq (1 -+ zeta).
    const int p = triEdgePairs[k][0], r = triEdgePairs[k][1];
    const double Tp = f.T[p], Tr = f.T[r];
    // Product rule on 2 Tp Tr; the same gradients serve the bottom and top middles, which differ
    // in their zeta factor.
    const double gXi = 2.0 * (f.dXi[p] * Tr + Tp * f.dXi[r]);
    const double gEta = 2.0 * (f.dEta[p] * Tr + Tp * f.dEta[r]);
    setPartial(dN, transposed, k + 6, 0, gXi * a);
    setPartial(dN, transposed, k + 6, 1, gEta * a);
    setPartial(dN, transposed, k + 6, 2, -2.0 * Tp * Tr);
    setPartial(dN, transposed, k + 9, 0, gXi * b);
    setPartial(dN, transposed, k + 9, 1, gEta * b);
    setPartial(dN, transposed, k + 9, 2, 2.0 * Tp * Tr);
    // Vertical middles: T (1 - zeta^2).
    setPartial(dN, transposed, k + 12, 0, f.dXi[k] * c);
    setPartial(dN, transposed, k + 12, 1, f.dEta[k] * c);
    setPartial(dN, transposed, k + 12, 2, -2.0 * T * z);
  }
}
