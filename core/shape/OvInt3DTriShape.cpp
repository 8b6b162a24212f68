/*
 * Evaluates triangle-faced interface cells as a surface in space, using linear or quadratic
 * functions of the area coordinates. The derived classes write values and partials, from which
 * jacobianAndPartials builds J for the area and tangent-plane operations. Edge and face points of
 * either facing side are mapped onto the same triangle.
 */
#include "shape/OvInt3DTriShape.h"

#include "shape/OvInterfaceMidNodes.h"
#include "shape/OvShapeKernels.h"
#include "shape/OvTriShape.h"

using OvShapeKernels::resizePartials;
using OvShapeKernels::setPartial;

void OvInt3DTriShape::naturalCoordLimits(int, double* lower, double* upper) const
{
  *lower = 0.0;
  *upper = 1.0;
}

void OvInt3DTriShape::nodeNaturalCoord(int node, arma::vec& out) const
{
  // Corners come first, then the middles of 0-1, 1-2 and 2-0, matching the function order below.
  // The three-function cells use only the first three rows; node is not range-checked.
  static const double coord[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}};
  out = {coord[node][0], coord[node][1]};
}

void OvInt3DTriShape::naturalCenter(arma::vec& out) const { out = {1.0 / 3.0, 1.0 / 3.0}; }

bool OvInt3DTriShape::translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const
{
  if (edge < 0 || edge >= 6)
    return false;
  // Edges 0..2 and 3..5 lie on the two faces, so edge % 3 maps facing edges to one triangle edge.
  // The area coordinate c is zero along it.
  const int c = OvTriShape::fixedEdgeCoord(edge % 3);
  // Moves the edge coordinate from [-1, 1] to [0, 1]. With c = 2, an edge point of -0.5 gives t =
  // 0.25, lambda = (0.75, 0.25, 0) and out = (0.25, 0).
  const double t = 0.5 * (edgePoint[0] + 1.0);
  double lambda[3];
  lambda[c] = 0.0;
  lambda[(c + 1) % 3] = 1.0 - t;
  lambda[(c + 2) % 3] = t;
  out = {lambda[1], lambda[2]};
  return true;
}

bool OvInt3DTriShape::translateFacePoint(int face, const arma::vec& facePoint, arma::vec& out) const
{
  if (face != 0 && face != 4)
    return false;
  // The face point holds three area coordinates; the first is dropped because it follows from the
  // other two. For any other face out is left as it was.
  out = {facePoint[1], facePoint[2]};
  return true;
}

void OvInt3DTriShape::naturalToCartesian(const arma::vec& nat, const arma::mat& X,
                                         arma::vec& out) const
{
  arma::mat M;
  if (int(X.n_cols) != numFunctions() &&
      OvInterfaceMidNodes::midSurfaceNodes(elemType(), numFunctions(), X, M))
    OvShape::naturalToCartesian(nat, M, out);
  else
    OvShape::naturalToCartesian(nat, X, out);
}

double OvInt3DTriShape::shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J,
                                                     arma::mat& dNc, bool transposed) const
{
  // The half applies to the returned area scale only, keeping it consistent with
  // scaledJacobianDet; dNc is not scaled.
  return 0.5 * OvShapeKernels::tangentPlanePartials(dN, J, dNc, transposed);
}

double OvInt3DTriShape::scaledJacobianDet(const arma::mat& J) const
{
  // For corners (0,0,0), (2,0,0) and (0,2,0) the tangents have the cross length 4, and half of it
  // is the triangle's area, 2.
  return 0.5 * OvShapeKernels::tangentCrossLength(J);
}

void OvInt3DTriShape::jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                          arma::mat& dN, bool transposed) const
{
  shapePartials(nat, dN, transposed);
  OvShapeKernels::nodeProduct(X, dN, J, transposed);
}

double OvInt3DTriShape::borderScalingFactor(int, const arma::vec&, const arma::vec&,
                                            const arma::mat&, bool) const
{
  return 0.0;
}

double OvInt3DTriShape::edgeScalingFactor(int, const arma::vec&, const arma::vec&, const arma::mat&,
                                          bool) const
{
  return 0.0;
}

double OvInt3DTriShape::faceScalingFactor(int, const arma::vec&, const arma::vec&, const arma::mat&,
                                          bool) const
{
  return 0.0;
}

bool OvInt3DTriShape::gradientBasedCartesianToNatural(const arma::vec&, const arma::mat&, double,
                                                      int, double, arma::vec&, bool*) const
{
  return false;
}

void OvInt3DL6Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  out = {1.0 - nat[0] - nat[1], nat[0], nat[1]};
}

void OvInt3DL6Shape::shapePartials(const arma::vec&, arma::mat& dN, bool transposed) const
{
  resizePartials(dN, 3, 2, transposed);
  // The functions are linear, so the gradients are constant and the point is ignored. Each column
  // sums to zero because the values sum to 1.
  static const double g[3][2] = {{-1, -1}, {1, 0}, {0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int d = 0; d < 2; ++d)
      setPartial(dN, transposed, i, d, g[i][d]);
}

void OvInt3DQ12Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  const double r = nat[0], s = nat[1], L = 1.0 - r - s;
  out.set_size(6);
  // Each corner function vanishes at the other nodes: at (0.5, 0), L = 0.5 makes out[0] and out[1]
  // zero while out[3] is 1.
  out[0] = L * (2.0 * L - 1.0);
  out[1] = r * (2.0 * r - 1.0);
  out[2] = s * (2.0 * s - 1.0);
  out[3] = 4.0 * r * L;
  out[4] = 4.0 * r * s;
  out[5] = 4.0 * s * L;
}

void OvInt3DQ12Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  const double r = nat[0], s = nat[1], L = 1.0 - r - s;
  resizePartials(dN, 6, 2, transposed);
  // L falls by 1 for a unit step in r or s, which gives the first row its equal entries and the
  // middle functions their differences. Changes here must stay in step with shapeValues.
  const double g[6][2] = {{1.0 - 4.0 * L, 1.0 - 4.0 * L},
                          {4.0 * r - 1.0, 0.0},
                          {0.0, 4.0 * s - 1.0},
                          {4.0 * (L - r), -4.0 * r},
                          {4.0 * s, 4.0 * r},
                          {-4.0 * s, 4.0 * (L - s)}};
  for (int i = 0; i < 6; ++i)
    for (int d = 0; d < 2; ++d)
      setPartial(dN, transposed, i, d, g[i][d]);
}
