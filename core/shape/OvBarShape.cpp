/*
 * Evaluates line elements with two or three nodes and maps points between natural and Cartesian
 * coordinates. The concrete bars pass their node count to lineValues and linePartials, and
 * jacobianAndPartials combines the resulting derivatives with the node coordinates X into the
 * tangent J. The norm of J is the length scale that turns natural derivatives into derivatives
 * along the arc. A point in space is mapped back to xi either in closed form on a straight segment
 * or by gradientBasedCartesianToNaturalBar.
 */
#include "shape/OvBarShape.h"

#include "shape/OvShapeKernels.h"

#include <cmath>

void OvBarShape::naturalCoordLimits(int, double* lower, double* upper) const
{
  *lower = -1.0;
  *upper = 1.0;
}

void OvBarShape::naturalCenter(arma::vec& out) const { out.zeros(1); }

bool OvBarShape::translateEdgePoint(int, const arma::vec&, arma::vec&) const { return false; }

bool OvBarShape::translateFacePoint(int, const arma::vec&, arma::vec&) const { return false; }

double OvBarShape::shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J,
                                                arma::mat& dNc, bool) const
{
  // Derivatives along the arc length, in the layout of dN.
  const double det = scaledJacobianDet(J);
  dNc.set_size(dN.n_rows, dN.n_cols);
  for (arma::uword i = 0; i < dN.n_elem; ++i)
    dNc[i] = dN[i] / det;
  return det;
}

// Flattening gives the Euclidean tangent length whether J is stored as a row or as a column.
double OvBarShape::scaledJacobianDet(const arma::mat& J) const { return arma::norm(arma::vectorise(J)); }

void OvBarShape::jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                     arma::mat& dN, bool transposed) const
{
  // dN has to be filled first, because J is built from it.
  shapePartials(nat, dN, transposed);
  OvShapeKernels::nodeProduct(X, dN, J, transposed);
}

double OvBarShape::borderScalingFactor(int, const arma::vec&, const arma::vec&, const arma::mat&,
                                       bool) const
{
  return 0.0;
}

double OvBarShape::edgeScalingFactor(int, const arma::vec&, const arma::vec&, const arma::mat&,
                                     bool) const
{
  return 0.0;
}

double OvBarShape::faceScalingFactor(int, const arma::vec&, const arma::vec&, const arma::mat&,
                                     bool) const
{
  return 0.0;
}

bool OvBarShape::gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                                 int maxIter, double outsideTol, arma::vec& nat,
                                                 bool* inside) const
{
  return gradientBasedCartesianToNaturalBar(x, X, tol, maxIter, outsideTol, nat, inside);
}

void OvBarShape::lineValues(int numNodes, double xi, arma::vec& out)
{
  out.set_size(numNodes);
  if (numNodes == 2)
  {
    out[0] = 0.5 * (1.0 - xi);
    out[1] = 0.5 * (1.0 + xi);
    return;
  }
  // The end nodes come first and the middle node last. At xi = 0.5 the values are -0.125, 0.375
  // and 0.75, which sum to one.
  out[0] = -0.5 * xi * (1.0 - xi);
  out[1] = 0.5 * xi * (1.0 + xi);
  out[2] = 1.0 - xi * xi;
}

void OvBarShape::linePartials(int numNodes, double xi, arma::mat& out, bool transposed)
{
  OvShapeKernels::resizePartials(out, numNodes, 1, transposed);
  // A single column or row has the same linear storage in both layouts.
  if (numNodes == 2)
  {
    out[0] = -0.5;
    out[1] = 0.5;
    return;
  }
  out[0] = xi - 0.5;
  out[1] = xi + 0.5;
  out[2] = -2.0 * xi;
}

bool OvBarShape::segmentCartesianToNatural(const arma::vec& x, const arma::mat& X,
                                           double outsideTol, arma::vec& nat, bool* inside)
{
  const arma::uword dim = X.n_rows;
  const arma::vec d = X.col(1) - X.col(0);
  // Dividing by the largest component of d keeps axis-parallel segments away from a zero divisor.
  // For P0 = (0, 0), P1 = (4, 1) and x = (3, 0.75), k is 0 and xi is 2 * 3 / 4 - 1 = 0.5.
  arma::uword k = 0;
  for (arma::uword c = 1; c < dim; ++c)
    if (std::abs(d[c]) > std::abs(d[k]))
      k = c;
  const double xi = 2.0 * (x[k] - X(k, 0)) / d[k] - 1.0;
  // Coincident end points make d[k] zero and xi infinite or NaN; nat and inside are then left
  // unwritten.
  if (!std::isfinite(xi))
    return false;
  nat.set_size(1);
  nat[0] = xi;
  bool in = checkAndClampNaturalCoordinate(nat[0], -1.0, 1.0, outsideTol);
  if (in)
  {
    // Off the line by more than 1e-6 of the segment's length.
    const arma::vec r = x.head(dim) - X.col(0);
    // The cross product equals the distance from the line times the length of d, so the limit
    // needs the squared length. A segment of length 4 accepts distances below 4e-6.
    const double limit = 1e-6 * arma::dot(d, d);
    if (dim == 2)
      in = std::abs(r[1] * d[0] - d[1] * r[0]) < limit;
    else
      in = arma::norm(arma::cross(d, r)) < limit;
  }
  if (inside)
    *inside = in;
  // True means that xi was computed, even for a point outside the segment; only inside tells the
  // two apart.
  return true;
}

void OvBar2Shape::nodeNaturalCoord(int node, arma::vec& out) const
{
  out.set_size(1);
  out[0] = node == 0 ? -1.0 : 1.0;
}

void OvBar2Shape::shapeValues(const arma::vec& nat, arma::vec& out) const { lineValues(2, nat[0], out); }

void OvBar2Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  linePartials(2, nat[0], dN, transposed);
}

bool OvBar2Shape::geometryBasedCartesianToNatural(const arma::vec& x, const arma::mat& X,
                                                  double outsideTol, arma::vec& nat,
                                                  bool* inside) const
{
  return segmentCartesianToNatural(x, X, outsideTol, nat, inside);
}

void OvBar3Shape::nodeNaturalCoord(int node, arma::vec& out) const
{
  static const double coord[3] = {-1.0, 1.0, 0.0};
  out.set_size(1);
  out[0] = coord[node];
}

void OvBar3Shape::shapeValues(const arma::vec& nat, arma::vec& out) const { lineValues(3, nat[0], out); }

void OvBar3Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  linePartials(3, nat[0], dN, transposed);
}
