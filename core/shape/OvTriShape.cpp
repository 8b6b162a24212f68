/*
 * Evaluates three-node and six-node triangles in barycentric coordinates that sum to 1. The base
 * class converts derivatives through a 3 x 3 Jacobian bordered by ones, and the concrete classes
 * supply node positions, shape values, derivatives and edge scaling. Edge numbering rests on
 * fixedEdgeCoord: an edge is where that coordinate is zero, and its ends are the next two corners
 * in cyclic order. projectedJacDependentNatCoord builds the same form of Jacobian from nodes first
 * reduced to two coordinates.
 */
#include "shape/OvTriShape.h"

#include "geometry/OvGeometryUtils.h"
#include "shape/OvShapeKernels.h"

#include <cmath>

using OvShapeKernels::partial;
using OvShapeKernels::resizePartials;
using OvShapeKernels::setPartial;

void OvTriShape::naturalCoordLimits(int, double* lower, double* upper) const
{
  *lower = 0.0;
  *upper = 1.0;
}

void OvTriShape::naturalCenter(arma::vec& out) const
{
  out.set_size(3);
  out.fill(1.0 / 3.0);
}

// Edge 0 joins corners 0 and 1, so coordinate 2 vanishes on it; edge 1 joins 1 and 2, and edge 2
// joins 2 and 0.
int OvTriShape::fixedEdgeCoord(int edge)
{
  static const int coord[3] = {2, 0, 1};
  return coord[edge];
}

bool OvTriShape::translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const
{
  const int k = fixedEdgeCoord(edge);
  // On edge 2, k is 1, so edgePoint[0] = 0.5 gives t = 0.75 and out = (0.75, 0, 0.25), nearer to
  // the end corner 0.
  const double t = 0.5 * (edgePoint[0] + 1.0);
  out.set_size(3);
  out[k] = 0.0;
  out[(k + 1) % 3] = 1.0 - t;
  out[(k + 2) % 3] = t;
  return true;
}

// The false result tells the caller that out was not written.
bool OvTriShape::translateFacePoint(int, const arma::vec&, arma::vec&) const { return false; }

double OvTriShape::shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J,
                                                arma::mat& dNc, bool transposed) const
{
  // For straight sides D is twice the signed area. Corners (0,0), (1,0), (0,1) give D = 1, gx =
  // (-1, 1, 0), gy = (-1, 0, 1) and a return value of 0.5; clockwise corners make D negative.
  const double D = arma::det(J);
  // x_k = dx/dL_k, y_k = dy/dL_k from the rows (columns) after the border.
  auto x = [&](int k) { return transposed ? J(k, 1) : J(1, k); };
  auto y = [&](int k) { return transposed ? J(k, 2) : J(2, k); };
  // The entries of gx sum to zero, as do those of gy. Adding one amount to all three natural
  // derivatives of a function therefore leaves its Cartesian derivatives unchanged, which is why
  // the coordinates may be differentiated as if independent.
  const double gx[3] = {(y(1) - y(2)) / D, (y(2) - y(0)) / D, (y(0) - y(1)) / D};
  const double gy[3] = {(x(2) - x(1)) / D, (x(0) - x(2)) / D, (x(1) - x(0)) / D};
  const arma::uword n = transposed ? dN.n_cols : dN.n_rows;
  resizePartials(dNc, n, 2, transposed);
  for (arma::uword i = 0; i < n; ++i)
  {
    double dx = 0.0, dy = 0.0;
    for (int k = 0; k < 3; ++k)
    {
      const double g = partial(dN, transposed, i, k);
      dx += g * gx[k];
      dy += g * gy[k];
    }
    setPartial(dNc, transposed, i, 0, dx);
    setPartial(dNc, transposed, i, 1, dy);
  }
  return 0.5 * D;
}

double OvTriShape::scaledJacobianDet(const arma::mat& J) const { return 0.5 * arma::det(J); }

void OvTriShape::jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                     arma::mat& dN, bool transposed) const
{
  jacDependentNatCoord(nat, X, J, dN, transposed);
}

double OvTriShape::borderScalingFactor(int border, const arma::vec& borderPoint,
                                       const arma::vec& nat, const arma::mat& X,
                                       bool transposed) const
{
  return edgeScalingFactor(border, borderPoint, nat, X, transposed);
}

// Returns 0 whatever the input; the area factor of a triangle comes from scaledJacobianDet
// instead.
double OvTriShape::faceScalingFactor(int, const arma::vec&, const arma::vec&, const arma::mat&,
                                     bool) const
{
  return 0.0;
}

bool OvTriShape::gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                                 int maxIter, double outsideTol, arma::vec& nat,
                                                 bool* inside) const
{
  return gradientBasedCartesianToNaturalTriTet(x, X, tol, maxIter, outsideTol, nat, inside);
}

void OvTriShape::projectedJacDependentNatCoord(const arma::vec& nat, const arma::mat& X,
                                               arma::mat& J, arma::mat& dN, bool transposed) const
{
  // dN has to be filled first, since both branches multiply by it. The projected node matrix must
  // hold two coordinates for each function, n x 2 when transposed and 2 x n otherwise, for the
  // sizes to match.
  shapePartials(nat, dN, transposed);
  J.set_size(3, 3);
  if (transposed)
  {
    // With the border of ones J has the form that shapeCartesianPartialsFromPJ and
    // scaledJacobianDet expect, with the two projected coordinates in place of x and y.
    J.col(0).ones();
    J.cols(1, 2) = dN * OvGeometryUtils::get2DProjectionMatRow(X);
  }
  else
  {
    J.row(0).ones();
    J.rows(1, 2) = OvGeometryUtils::get2DProjectionMatCol(X) * dN;
  }
}

namespace
{
// Node coordinate c of node `node`: column of X, or row when transposed.
inline double nodeCoord(const arma::mat& X, bool transposed, arma::uword node, arma::uword c)
{
  return transposed ? X(node, c) : X(c, node);
}
inline arma::uword numCoord(const arma::mat& X, bool transposed)
{
  return transposed ? X.n_cols : X.n_rows;
}

// Corners come first, then the middles of edges 0-1, 1-2 and 2-0. The three-node triangle uses the
// first three rows.
const double triNodes[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, 0.5, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}};
} // namespace

void OvTri3Shape::nodeNaturalCoord(int node, arma::vec& out) const
{
  out = {triNodes[node][0], triNodes[node][1], triNodes[node][2]};
}

void OvTri3Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  out.set_size(3);
  out[0] = nat[0];
  out[1] = nat[1];
  out[2] = nat[2];
}

// The functions are the coordinates themselves, so the identity serves both layouts.
void OvTri3Shape::shapePartials(const arma::vec&, arma::mat& dN, bool) const { dN.eye(3, 3); }

double OvTri3Shape::edgeScalingFactor(int edge, const arma::vec&, const arma::vec&,
                                      const arma::mat& X, bool transposed) const
{
  const int k = fixedEdgeCoord(edge);
  const arma::uword a = (k + 1) % 3, b = (k + 2) % 3;
  double s = 0.0;
  // The loop covers as many components as X has, so plane and spatial nodes both work. Ends (0,0)
  // and (6,8) give halves 3 and 4, hence a factor of 5.
  for (arma::uword c = 0; c < numCoord(X, transposed); ++c)
  {
    const double d = 0.5 * (nodeCoord(X, transposed, b, c) - nodeCoord(X, transposed, a, c));
    s += d * d;
  }
  return std::sqrt(s);
}

bool OvTri3Shape::geometryBasedCartesianToNatural(const arma::vec& x, const arma::mat& X,
                                                  double outsideTol, arma::vec& nat,
                                                  bool* inside) const
{
  // Nodes are read from columns, and just their first two coordinates count, so the triangle is
  // taken as lying in the x-y plane.
  const double x0 = X(0, 0), y0 = X(1, 0), x1 = X(0, 1), y1 = X(1, 1), x2 = X(0, 2), y2 = X(1, 2);
  // Twice the signed area. Its sign cancels in the quotients, so either node order works. For
  // corners (0,0), (1,0), (0,1) the point (0.25, 0.5) gives D = 1, L1 = 0.25 and L2 = 0.25, which
  // leaves 0.5 for the third.
  const double D = (y0 - y2) * (x2 - x1) + (x0 - x2) * (y1 - y2);
  const double px = x[0] - x2, py = x[1] - y2;
  // A zero D needs no test of its own: the division gives infinity or NaN, which is caught below
  // before nat is written.
  const double L1 = ((y1 - y2) * px + (x2 - x1) * py) / D;
  const double L2 = ((y2 - y0) * px + (x0 - x2) * py) / D;
  // A degenerate triangle has no coordinates.
  if (!std::isfinite(L1) || !std::isfinite(L2))
    return false;
  nat = {L1, L2, 1.0 - L1 - L2};
  // The result goes to inside, not to the return value: a point outside a valid triangle still
  // returns true.
  const bool in = checkAndClampBarycentricNaturalCoordinates(nat, outsideTol);
  if (inside)
    *inside = in;
  return true;
}

void OvTri6Shape::nodeNaturalCoord(int node, arma::vec& out) const
{
  out = {triNodes[node][0], triNodes[node][1], triNodes[node][2]};
}

void OvTri6Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  const double L1 = nat[0], L2 = nat[1], L3 = nat[2];
  out.set_size(6);
  // At (0.5, 0.25, 0.25) the corner functions are 0, -0.125 and -0.125 and the edge functions 0.5,
  // 0.25 and 0.5, which sum to 1.
  out[0] = L1 * (2.0 * L1 - 1.0);
  out[1] = L2 * (2.0 * L2 - 1.0);
  out[2] = L3 * (2.0 * L3 - 1.0);
  out[3] = 4.0 * L1 * L2;
  out[4] = 4.0 * L2 * L3;
  out[5] = 4.0 * L3 * L1;
}

void OvTri6Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  const double L1 = nat[0], L2 = nat[1], L3 = nat[2];
  resizePartials(dN, 6, 3, transposed);
  // A corner function depends on one coordinate and an edge function on two, so 9 of the 18
  // entries are written below and the others rely on this clearing.
  dN.zeros();
  setPartial(dN, transposed, 0, 0, 4.0 * L1 - 1.0);
  setPartial(dN, transposed, 1, 1, 4.0 * L2 - 1.0);
  setPartial(dN, transposed, 2, 2, 4.0 * L3 - 1.0);
  setPartial(dN, transposed, 3, 0, 4.0 * L2);
  setPartial(dN, transposed, 3, 1, 4.0 * L1);
  setPartial(dN, transposed, 4, 1, 4.0 * L3);
  setPartial(dN, transposed, 4, 2, 4.0 * L2);
  setPartial(dN, transposed, 5, 2, 4.0 * L1);
  setPartial(dN, transposed, 5, 0, 4.0 * L3);
}

double OvTri6Shape::edgeScalingFactor(int edge, const arma::vec& borderPoint, const arma::vec&,
                                      const arma::mat& X, bool transposed) const
{
  // Start corner, end corner and middle node of each edge, in the direction translateEdgePoint
  // follows.
  static const int triple[3][3] = {{0, 1, 3}, {1, 2, 4}, {2, 0, 5}};
  const int* t = triple[edge];
  const double s = borderPoint[0];
  double sum = 0.0;
  for (arma::uword c = 0; c < numCoord(X, transposed); ++c)
  {
    // Tangent component of the quadratic curve through the three nodes, with s in -1..1. Ends at 0
    // and 4 with the middle at 2 give 4 (s + 0.5) - 4 s = 2 for any s; a middle node off centre
    // makes the factor vary along the edge.
    const double d = (s - 0.5) * nodeCoord(X, transposed, t[0], c) +
                     (s + 0.5) * nodeCoord(X, transposed, t[1], c) -
                     2.0 * s * nodeCoord(X, transposed, t[2], c);
    sum += d * d;
  }
  return std::sqrt(sum);
}
