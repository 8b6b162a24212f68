/*
 * Treats a plane interface cell as a curve in the plane with one natural coordinate. Function
 * values and partials come from the bar's line formulas, with numFunctions() of the concrete class
 * choosing two or three nodes. The Jacobian is thus a single tangent vector whose length stands in
 * for a determinant, and Cartesian partials become derivatives along the arc.
 */
#include "shape/OvInt2DShape.h"

#include "shape/OvBarShape.h"
#include "shape/OvInterfaceMidNodes.h"
#include "shape/OvShapeKernels.h"

#include <cmath>

void OvInt2DShape::naturalCoordLimits(int, double* lower, double* upper) const
{
  *lower = -1.0;
  *upper = 1.0;
}

void OvInt2DShape::nodeNaturalCoord(int node, arma::vec& out) const
{
  // End nodes come first and the middle node last, so node must lie in 0..2.
  static const double coord[3] = {-1.0, 1.0, 0.0};
  out.set_size(1);
  out[0] = coord[node];
}

void OvInt2DShape::naturalCenter(arma::vec& out) const { out.zeros(1); }

bool OvInt2DShape::translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const
{
  // Edges 0 and 2 are the two faces and share the mid-line's coordinate.
  out = edgePoint;
  // Edges 1 and 3 return false, although out has already been overwritten with the edge point.
  return edge % 2 == 0;
}

bool OvInt2DShape::translateFacePoint(int, const arma::vec&, arma::vec&) const { return false; }

void OvInt2DShape::naturalToCartesian(const arma::vec& nat, const arma::mat& X, arma::vec& out) const
{
  arma::mat M;
  if (!OvInterfaceMidNodes::midSurfaceNodes(elemType(), numFunctions(), X, M))
  {
    // X is used unchanged when no mid-line nodes could be formed from it. The explicit OvShape::
    // keeps the virtual call from coming back to this method.
    OvShape::naturalToCartesian(nat, X, out);
    return;
  }
  OvShape::naturalToCartesian(nat, M, out);
}

void OvInt2DShape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  OvBarShape::lineValues(numFunctions(), nat[0], out);
}

void OvInt2DShape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  OvBarShape::linePartials(numFunctions(), nat[0], dN, transposed);
}

double OvInt2DShape::shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J,
                                                  arma::mat& dNc, bool) const
{
  // Every function gets its derivative along the arc length, in dN's layout.
  const double det = scaledJacobianDet(J);
  // For a two-node line from (0, 0) to (6, 8), J is (3, 4) and det is 5, so the partials -0.5 and
  // 0.5 become -0.1 and 0.1, one over the length 10. The line must have nonzero length.
  dNc.set_size(dN.n_rows, dN.n_cols);
  for (arma::uword i = 0; i < dN.n_elem; ++i)
    dNc[i] = dN[i] / det;
  return det;
}

double OvInt2DShape::scaledJacobianDet(const arma::mat& J) const
{
  // A 2 x 1 column or a 1 x 2 row: the same two entries in storage order.
  return std::hypot(J[0], J[1]);
}

void OvInt2DShape::jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                       arma::mat& dN, bool transposed) const
{
  shapePartials(nat, dN, transposed);
  // X must have one node per line function here, unlike in naturalToCartesian, as no mid-line is
  // formed first.
  OvShapeKernels::nodeProduct(X, dN, J, transposed);
}

double OvInt2DShape::borderScalingFactor(int, const arma::vec&, const arma::vec&, const arma::mat&,
                                         bool) const
{
  return 0.0;
}

double OvInt2DShape::edgeScalingFactor(int, const arma::vec&, const arma::vec&, const arma::mat&,
                                       bool) const
{
  return 0.0;
}

double OvInt2DShape::faceScalingFactor(int, const arma::vec&, const arma::vec&, const arma::mat&,
                                       bool) const
{
  return 0.0;
}

bool OvInt2DShape::gradientBasedCartesianToNatural(const arma::vec&, const arma::mat&, double, int,
                                                   double, arma::vec&, bool*) const
{
  return false;
}

bool OvInt2DL4Shape::geometryBasedCartesianToNatural(const arma::vec& x, const arma::mat& X,
                                                     double outsideTol, arma::vec& nat,
                                                     bool* inside) const
{
  // Only the first two coordinate rows are passed on, so X needs at least two rows and further
  // ones are ignored.
  return OvBarShape::segmentCartesianToNatural(x, X.rows(0, 1), outsideTol, nat, inside);
}
