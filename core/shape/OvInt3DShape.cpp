/*
 * Evaluates quadrilateral-faced interface cells as a surface in space, with the four- and
 * eight-node functions delegated to OvQuadShape. The derived classes supply values and partials.
 * The base class turns those partials into the Jacobian, and OvShapeKernels derives the area scale
 * and the tangent-plane derivatives from it.
 */
#include "shape/OvInt3DShape.h"

#include "shape/OvInterfaceMidNodes.h"
#include "shape/OvQuadShape.h"
#include "shape/OvShapeKernels.h"

void OvInt3DShape::naturalCoordLimits(int, double* lower, double* upper) const
{
  *lower = -1.0;
  *upper = 1.0;
}

void OvInt3DShape::nodeNaturalCoord(int node, arma::vec& out) const
{
  // One eight-node table serves both cell sizes, so a four-function cell relies on the corners
  // being its first four entries.
  static const OvQuad8Shape quad8;
  quad8.nodeNaturalCoord(node, out);
}

void OvInt3DShape::naturalCenter(arma::vec& out) const { out.zeros(2); }

bool OvInt3DShape::translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const
{
  // Edges 0..3 and 4..7 lie on the two faces, which share the mid-surface;
  // the edges joining the faces have no mid-surface image.
  if (edge < 0 || edge >= 8)
    return false;
  // Edge 5 becomes 5 % 4 = 1, so facing edges give the same mid-surface point.
  OvQuadShape::edgePointOnSquare(edge % 4, edgePoint[0], out);
  return true;
}

bool OvInt3DShape::translateFacePoint(int face, const arma::vec& facePoint, arma::vec& out) const
{
  // The copy is made for every face, so out changes even when the result is false.
  out = facePoint;
  return face == 0 || face == 5;
}

void OvInt3DShape::naturalToCartesian(const arma::vec& nat, const arma::mat& X, arma::vec& out) const
{
  arma::mat M;
  // The column count tells the two layouts apart. OvInt3DL8Shape has 4 functions, so 8 columns are
  // averaged in pairs (0 with 4, 1 with 5), while 4 columns are used directly. Too few columns for
  // the pairs also fall back to X.
  if (int(X.n_cols) != numFunctions() &&
      OvInterfaceMidNodes::midSurfaceNodes(elemType(), numFunctions(), X, M))
    OvShape::naturalToCartesian(nat, M, out);
  else
    OvShape::naturalToCartesian(nat, X, out);
}

double OvInt3DShape::shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J,
                                                  arma::mat& dNc, bool transposed) const
{
  return OvShapeKernels::tangentPlanePartials(dN, J, dNc, transposed);
}

double OvInt3DShape::scaledJacobianDet(const arma::mat& J) const
{
  return OvShapeKernels::tangentCrossLength(J);
}

void OvInt3DShape::jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                       arma::mat& dN, bool transposed) const
{
  // The partials must be filled first, since nodeProduct forms J from dN in the same transposed
  // layout.
  shapePartials(nat, dN, transposed);
  OvShapeKernels::nodeProduct(X, dN, J, transposed);
}

double OvInt3DShape::borderScalingFactor(int, const arma::vec&, const arma::vec&, const arma::mat&,
                                         bool) const
{
  return 0.0;
}

double OvInt3DShape::edgeScalingFactor(int, const arma::vec&, const arma::vec&, const arma::mat&,
                                       bool) const
{
  return 0.0;
}

double OvInt3DShape::faceScalingFactor(int, const arma::vec&, const arma::vec&, const arma::mat&,
                                       bool) const
{
  return 0.0;
}

bool OvInt3DShape::gradientBasedCartesianToNatural(const arma::vec&, const arma::mat&, double, int,
                                                   double, arma::vec&, bool*) const
{
  // Reports failure and leaves nat and inside untouched.
  return false;
}

void OvInt3DL8Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  OvQuadShape::quad4Values(nat, out);
}

void OvInt3DL8Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  OvQuadShape::quad4Partials(nat, dN, transposed);
}

bool OvInt3DL8Shape::geometryBasedCartesianToNatural(const arma::vec& x, const arma::mat& X,
                                                     double outsideTol, arma::vec& nat,
                                                     bool* inside) const
{
  return OvQuadShape::bilinearCartesianToNatural(x, X, outsideTol, nat, inside);
}

void OvInt3DQ16Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  OvQuadShape::quad8Values(nat, out);
}

void OvInt3DQ16Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  OvQuadShape::quad8Partials(nat, dN, transposed);
}
