#include "shape/OvQuadShape.h"

#include "geometry/OvGeometryUtils.h"
#include "shape/OvShapeKernels.h"

#include <cmath>

using OvShapeKernels::lagrange2;
using OvShapeKernels::lagrange2Deriv;
using OvShapeKernels::resizePartials;
using OvShapeKernels::setPartial;

namespace
{
const double quadNodes[9][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1},
                                {1, 0},   {0, 1},  {-1, 0}, {0, 0}};
const int edgeCoord[4] = {1, 0, 1, 0};
const double edgeValue[4] = {-1.0, 1.0, 1.0, -1.0};
} // namespace

void OvQuadShape::naturalCoordLimits(int, double* lower, double* upper) const
{
  *lower = -1.0;
  *upper = 1.0;
}

void OvQuadShape::nodeNaturalCoord(int node, arma::vec& out) const
{
  out = {quadNodes[node][0], quadNodes[node][1]};
}

void OvQuadShape::naturalCenter(arma::vec& out) const { out.zeros(2); }

int OvQuadShape::fixedEdgeCoord(int edge) { return edgeCoord[edge]; }

double OvQuadShape::fixedEdgeValue(int edge) { return edgeValue[edge]; }

void OvQuadShape::edgePointOnSquare(int edge, double s, arma::vec& out)
{
  out.set_size(2);
  const int c = edgeCoord[edge];
  out[c] = edgeValue[edge];
  // Edges 2 and 3 run against the free coordinate; a zero stays +0.
  out[(c + 1) % 2] = (edge >= 2 && s != 0.0) ? -s : s;
}

bool OvQuadShape::translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const
{
  edgePointOnSquare(edge, edgePoint[0], out);
  return true;
}

bool OvQuadShape::translateFacePoint(int, const arma::vec&, arma::vec&) const { return false; }

double OvQuadShape::shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J,
                                                 arma::mat& dNc, bool transposed) const
{
  return OvShapeKernels::cofactorPartials2D(dN, J, dNc, transposed);
}

double OvQuadShape::scaledJacobianDet(const arma::mat& J) const { return arma::det(J); }

void OvQuadShape::jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                      arma::mat& dN, bool transposed) const
{
  jacIndependentNatCoord(nat, X, J, dN, transposed);
}

double OvQuadShape::borderScalingFactor(int border, const arma::vec& borderPoint,
                                        const arma::vec& nat, const arma::mat& X,
                                        bool transposed) const
{
  return edgeScalingFactor(border, borderPoint, nat, X, transposed);
}

double OvQuadShape::edgeScalingFactor(int edge, const arma::vec&, const arma::vec& nat,
                                      const arma::mat& X, bool transposed) const
{
  arma::mat J;
  jacobian(nat, X, J, transposed);
  return OvShapeKernels::tangentNorm(J, (edgeCoord[edge] + 1) % 2, transposed);
}

double OvQuadShape::faceScalingFactor(int, const arma::vec&, const arma::vec&, const arma::mat&,
                                      bool) const
{
  return 0.0;
}

bool OvQuadShape::gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X,
                                                  double tol, int maxIter, double outsideTol,
                                                  arma::vec& nat, bool* inside) const
{
  return gradientBasedCartesianToNaturalQuadHex(x, X, tol, maxIter, outsideTol, nat, inside);
}

void OvQuadShape::projectedJacIndependentNatCoord(const arma::vec& nat, const arma::mat& X,
                                                  arma::mat& J, arma::mat& dN,
                                                  bool transposed) const
{
  shapePartials(nat, dN, transposed);
  if (transposed)
    J = dN * OvGeometryUtils::get2DProjectionMatRow(X);
  else
    J = OvGeometryUtils::get2DProjectionMatCol(X) * dN;
}

void OvQuadShape::quad4Values(const arma::vec& nat, arma::vec& out)
{
  const double xi = nat[0], eta = nat[1];
  out.set_size(4);
  for (int i = 0; i < 4; ++i)
    out[i] = 0.25 * (1.0 + quadNodes[i][0] * xi) * (1.0 + quadNodes[i][1] * eta);
}

void OvQuadShape::quad4Partials(const arma::vec& nat, arma::mat& dN, bool transposed)
{
  const double xi = nat[0], eta = nat[1];
  resizePartials(dN, 4, 2, transposed);
  for (int i = 0; i < 4; ++i)
  {
    const double a = quadNodes[i][0], b = quadNodes[i][1];
    setPartial(dN, transposed, i, 0, 0.25 * a * (1.0 + b * eta));
    setPartial(dN, transposed, i, 1, 0.25 * b * (1.0 + a * xi));
  }
}

void OvQuadShape::quad8Values(const arma::vec& nat, arma::vec& out)
{
  const double xi = nat[0], eta = nat[1];
  out.set_size(8);
  for (int i = 0; i < 4; ++i)
  {
    const double a = quadNodes[i][0] * xi, b = quadNodes[i][1] * eta;
    out[i] = 0.25 * (1.0 + a) * (1.0 + b) * (a + b - 1.0);
  }
  out[4] = 0.5 * (1.0 - xi * xi) * (1.0 - eta);
  out[5] = 0.5 * (1.0 + xi) * (1.0 - eta * eta);
  out[6] = 0.5 * (1.0 - xi * xi) * (1.0 + eta);
  out[7] = 0.5 * (1.0 - xi) * (1.0 - eta * eta);
}

void OvQuadShape::quad8Partials(const arma::vec& nat, arma::mat& dN, bool transposed)
{
  const double xi = nat[0], eta = nat[1];
  resizePartials(dN, 8, 2, transposed);
  for (int i = 0; i < 4; ++i)
  {
    const double xn = quadNodes[i][0], en = quadNodes[i][1];
    const double a = xn * xi, b = en * eta;
    setPartial(dN, transposed, i, 0, 0.25 * xn * (1.0 + b) * (2.0 * a + b));
    setPartial(dN, transposed, i, 1, 0.25 * en * (1.0 + a) * (a + 2.0 * b));
  }
  setPartial(dN, transposed, 4, 0, -xi * (1.0 - eta));
  setPartial(dN, transposed, 4, 1, -0.5 * (1.0 - xi * xi));
  setPartial(dN, transposed, 5, 0, 0.5 * (1.0 - eta * eta));
  setPartial(dN, transposed, 5, 1, -eta * (1.0 + xi));
  setPartial(dN, transposed, 6, 0, -xi * (1.0 + eta));
  setPartial(dN, transposed, 6, 1, 0.5 * (1.0 - xi * xi));
  setPartial(dN, transposed, 7, 0, -0.5 * (1.0 - eta * eta));
  setPartial(dN, transposed, 7, 1, -eta * (1.0 - xi));
}

bool OvQuadShape::bilinearCartesianToNatural(const arma::vec& p, const arma::mat& X,
                                             double outsideTol, arma::vec& nat, bool* inside)
{
  const double x0 = X(0, 0), x1 = X(0, 1), x2 = X(0, 2), x3 = X(0, 3);
  const double y0 = X(1, 0), y1 = X(1, 1), y2 = X(1, 2), y3 = X(1, 3);
  const double dx = p[0] - 0.25 * (x0 + x1 + x2 + x3);
  const double dy = p[1] - 0.25 * (y0 + y1 + y2 + y3);
  const double A = 0.5 * ((y3 - y1) * (x2 - x0) - (y2 - y0) * (x3 - x1));
  const double ax = x0 - x1 + x2 - x3, ay = y0 - y1 + y2 - y3;
  const double b = (y0 + y1 - y2 - y3) * dx - (x0 + x1 - x2 - x3) * dy;
  const double c = (y0 - y1 - y2 + y3) * dx - (x0 - x1 - x2 + x3) * dy;
  const double e = (x2 - x3) * (y0 - y1) - (y2 - y3) * (x0 - x1);
  const double f = (y0 - y3) * (x1 - x2) - (y1 - y2) * (x0 - x3);
  const double u = A - ay * dx + ax * dy, w = ax * dy - ay * dx - A;
  const double xi = 2.0 * b / (-std::sqrt(u * u - 2.0 * e * b) - u);
  const double eta = 2.0 * c / (std::sqrt(w * w + 2.0 * f * c) - w);
  // Clockwise or degenerate corners give no real root.
  if (!std::isfinite(xi) || !std::isfinite(eta))
    return false;
  nat = {xi, eta};
  bool in = checkAndClampNaturalCoordinate(nat[0], -1.0, 1.0, outsideTol);
  if (in)
    in = checkAndClampNaturalCoordinate(nat[1], -1.0, 1.0, outsideTol);
  if (inside)
    *inside = in;
  return true;
}

void OvQuad9Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  const double xi = nat[0], eta = nat[1];
  out.set_size(9);
  for (int i = 0; i < 9; ++i)
    out[i] = lagrange2(xi, quadNodes[i][0]) * lagrange2(eta, quadNodes[i][1]);
}

void OvQuad9Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  const double xi = nat[0], eta = nat[1];
  resizePartials(dN, 9, 2, transposed);
  for (int i = 0; i < 9; ++i)
  {
    const double a = quadNodes[i][0], b = quadNodes[i][1];
    setPartial(dN, transposed, i, 0, lagrange2Deriv(xi, a) * lagrange2(eta, b));
    setPartial(dN, transposed, i, 1, lagrange2(xi, a) * lagrange2Deriv(eta, b));
  }
}
