/*
 * Implements the 8, 20 and 27 node hexahedra on [-1, 1]^3 around one node table, of which each
 * element uses a leading part. The base class maps edge and face points into the cube and turns
 * Jacobians into length and area factors, using tables of which coordinates an edge or face holds
 * fixed and at what value. The derived classes supply only function values and natural partials,
 * built per node from the signs and zeros of its table row. Node order, edge tables and face
 * tables therefore have to be changed together.
 */
#include "shape/OvHexShape.h"

#include "shape/OvShapeKernels.h"

using OvShapeKernels::lagrange2;
using OvShapeKernels::lagrange2Deriv;
using OvShapeKernels::resizePartials;
using OvShapeKernels::setPartial;

namespace
{
// Corners come first (0..7), then edge middles (8..19), face centres (20..25) and the cube centre
// (26). The loops below depend on these ranges.
const double hexNodes[27][3] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1},
    {-1, 1, 1},   {0, -1, -1}, {1, 0, -1}, {0, 1, -1},  {-1, 0, -1}, {-1, -1, 0}, {1, -1, 0},
    {1, 1, 0},    {-1, 1, 0},  {0, -1, 1}, {1, 0, 1},   {0, 1, 1},   {-1, 0, 1},  {0, 0, -1},
    {0, -1, 0},   {1, 0, 0},   {0, 1, 0},  {-1, 0, 0},  {0, 0, 1},   {0, 0, 0}};
// The two coordinates held constant on each edge, in ascending order, with their values at the
// same positions in edgeValues. Edge 1 has {0, 2} and {1, -1}, so x = 1 and z = -1, which agrees
// with its middle node 9 at (1, 0, -1).
const int edgeFixed[12][2] = {{1, 2}, {0, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 1},
                              {0, 1}, {0, 1}, {1, 2}, {0, 2}, {1, 2}, {0, 2}};
const double edgeValues[12][2] = {{-1, -1}, {1, -1}, {1, -1}, {-1, -1}, {-1, -1}, {1, -1},
                                  {1, 1},   {-1, 1}, {-1, 1}, {1, 1},   {1, 1},   {-1, 1}};
// The one coordinate held constant on each face, with its value in faceValues: face 2 is x = 1, as
// its centre node 22 shows.
const int faceFixed[6] = {2, 1, 0, 1, 0, 2};
const double faceValues[6] = {-1, -1, 1, 1, -1, 1};
} // namespace

void OvHexShape::naturalCoordLimits(int, double* lower, double* upper) const
{
  *lower = -1.0;
  *upper = 1.0;
}

const double* OvHexShape::node(int i) { return hexNodes[i]; }

void OvHexShape::nodeNaturalCoord(int i, arma::vec& out) const
{
  out = {hexNodes[i][0], hexNodes[i][1], hexNodes[i][2]};
}

void OvHexShape::naturalCenter(arma::vec& out) const { out.zeros(3); }

const int* OvHexShape::fixedEdgeCoord(int edge) { return edgeFixed[edge]; }
const double* OvHexShape::fixedEdgeValue(int edge) { return edgeValues[edge]; }
int OvHexShape::fixedFaceCoord(int face) { return faceFixed[face]; }
double OvHexShape::fixedFaceValue(int face) { return faceValues[face]; }

// The coordinate indices 0, 1 and 2 add up to 3, so subtracting the two fixed ones leaves the free
// one: edge 0 gives 3 - 1 - 2 = 0.
int OvHexShape::freeEdgeCoord(int edge) { return 3 - edgeFixed[edge][0] - edgeFixed[edge][1]; }

bool OvHexShape::translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const
{
  edgePointOnCube(edge, edgePoint[0], out);
  return true;
}

void OvHexShape::edgePointOnCube(int edge, double s, arma::vec& out)
{
  const int* c = edgeFixed[edge];
  // Edges 2, 3, 10 and 11 run against their free coordinate; a zero stays +0.
  const bool reversed = (edge == 2 || edge == 3 || edge == 10 || edge == 11) && s != 0.0;
  out.set_size(3);
  out[c[0]] = edgeValues[edge][0];
  out[c[1]] = edgeValues[edge][1];
  // On edge 2, s = -1 gives (1, 1, -1), which is node 2, and s = 0.5 gives (-0.5, 1, -1).
  out[3 - c[0] - c[1]] = reversed ? -s : s;
}

bool OvHexShape::translateFacePoint(int face, const arma::vec& facePoint, arma::vec& out) const
{
  const int c = faceFixed[face];
  out.set_size(3);
  out[c] = faceValues[face];
  // s goes to the lower-numbered free coordinate, t to the higher one.
  out[(c + 1) % 3] = c == 1 ? facePoint[1] : facePoint[0];
  out[(c + 2) % 3] = c == 1 ? facePoint[0] : facePoint[1];
  return true;
}

double OvHexShape::shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J,
                                                arma::mat& dNc, bool transposed) const
{
  return OvShapeKernels::cofactorPartials3D(dN, J, dNc, transposed);
}

double OvHexShape::scaledJacobianDet(const arma::mat& J) const { return arma::det(J); }

void OvHexShape::jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                     arma::mat& dN, bool transposed) const
{
  jacIndependentNatCoord(nat, X, J, dN, transposed);
}

double OvHexShape::borderScalingFactor(int border, const arma::vec& borderPoint,
                                       const arma::vec& nat, const arma::mat& X,
                                       bool transposed) const
{
  return faceScalingFactor(border, borderPoint, nat, X, transposed);
}

double OvHexShape::edgeScalingFactor(int edge, const arma::vec&, const arma::vec& nat,
                                     const arma::mat& X, bool transposed) const
{
  arma::mat J;
  jacobian(nat, X, J, transposed);
  return OvShapeKernels::tangentNorm(J, freeEdgeCoord(edge), transposed);
}

double OvHexShape::faceScalingFactor(int face, const arma::vec&, const arma::vec& nat,
                                     const arma::mat& X, bool transposed) const
{
  arma::mat J;
  jacobian(nat, X, J, transposed);
  const int c = faceFixed[face];
  // The two tangents that span the face are those of the coordinates other than c. Their order
  // affects only the sign of the cross product, not its norm.
  return OvShapeKernels::tangentCrossNorm(J, (c + 1) % 3, (c + 2) % 3, transposed);
}

bool OvHexShape::gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                                 int maxIter, double outsideTol, arma::vec& nat,
                                                 bool* inside) const
{
  return gradientBasedCartesianToNaturalQuadHex(x, X, tol, maxIter, outsideTol, nat, inside);
}

void OvHex8Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  out.set_size(8);
  // At its own node each bracket is 2, so the value is 0.125 * 8 = 1; at another corner at least
  // one bracket is 0.
  for (int i = 0; i < 8; ++i)
    out[i] = 0.125 * (1.0 + hexNodes[i][0] * nat[0]) * (1.0 + hexNodes[i][1] * nat[1]) *
             (1.0 + hexNodes[i][2] * nat[2]);
}

void OvHex8Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  resizePartials(dN, 8, 3, transposed);
  for (int i = 0; i < 8; ++i)
  {
    const double* c = hexNodes[i];
    const double a = 1.0 + c[0] * nat[0], b = 1.0 + c[1] * nat[1], d = 1.0 + c[2] * nat[2];
    setPartial(dN, transposed, i, 0, 0.125 * c[0] * b * d);
    setPartial(dN, transposed, i, 1, 0.125 * c[1] * a * d);
    setPartial(dN, transposed, i, 2, 0.125 * c[2] * a * b);
  }
}

void OvHex20Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  out.set_size(20);
  for (int i = 0; i < 8; ++i)
  {
    const double* c = hexNodes[i];
    const double a = c[0] * nat[0], b = c[1] * nat[1], d = c[2] * nat[2];
    // The last factor is 3 - 2 = 1 at the node itself and 0 at the middles of the three edges
    // meeting there, where one of a, b, d is 0 and the others are 1.
    out[i] = 0.125 * (1.0 + a) * (1.0 + b) * (1.0 + d) * (a + b + d - 2.0);
  }
  for (int i = 8; i < 20; ++i)
  {
    // The coordinate z on which the middle node sits at 0 carries 1 - t^2.
    const double* c = hexNodes[i];
    double v = 0.25;
    // Nodes 8..19 have exactly one zero coordinate. At the node itself the product is 0.25 * 1 * 2
    // * 2 = 1.
    for (int k = 0; k < 3; ++k)
      v *= c[k] == 0.0 ? 1.0 - nat[k] * nat[k] : 1.0 + c[k] * nat[k];
    out[i] = v;
  }
}

void OvHex20Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  resizePartials(dN, 20, 3, transposed);
  for (int i = 0; i < 8; ++i)
  {
    const double* c = hexNodes[i];
    const double a = c[0] * nat[0], b = c[1] * nat[1], d = c[2] * nat[2];
    const double fa = 1.0 + a, fb = 1.0 + b, fd = 1.0 + d;
    // Product rule on (1 + a)(a + b + d - 2): the derivative in a is (a + b + d - 2) + (1 + a) =
    // 2a + b + d - 1, and c[0] comes from a = c[0] * nat[0].
    setPartial(dN, transposed, i, 0, 0.125 * c[0] * fb * fd * (2.0 * a + b + d - 1.0));
    setPartial(dN, transposed, i, 1, 0.125 * c[1] * fa * fd * (a + 2.0 * b + d - 1.0));
    setPartial(dN, transposed, i, 2, 0.125 * c[2] * fa * fb * (a + b + 2.0 * d - 1.0));
  }
  for (int i = 8; i < 20; ++i)
  {
    const double* c = hexNodes[i];
    double f[3], df[3];
    for (int k = 0; k < 3; ++k)
    {
      // The exact comparison with zero works because the table holds literal -1, 0 and 1. f and df
      // must take the same branch for a coordinate.
      f[k] = c[k] == 0.0 ? 1.0 - nat[k] * nat[k] : 1.0 + c[k] * nat[k];
      df[k] = c[k] == 0.0 ? -2.0 * nat[k] : c[k];
    }
    setPartial(dN, transposed, i, 0, 0.25 * df[0] * f[1] * f[2]);
    setPartial(dN, transposed, i, 1, 0.25 * f[0] * df[1] * f[2]);
    setPartial(dN, transposed, i, 2, 0.25 * f[0] * f[1] * df[2]);
  }
}

void OvHex27Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  out.set_size(27);
  for (int i = 0; i < 27; ++i)
  {
    const double* c = hexNodes[i];
    // The node's coordinate in each direction selects the one-dimensional quadratic, so one
    // product covers corners, edges, faces and the centre.
    out[i] = lagrange2(nat[0], c[0]) * lagrange2(nat[1], c[1]) * lagrange2(nat[2], c[2]);
  }
}

void OvHex27Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  resizePartials(dN, 27, 3, transposed);
  for (int i = 0; i < 27; ++i)
  {
    const double* c = hexNodes[i];
    const double f0 = lagrange2(nat[0], c[0]), f1 = lagrange2(nat[1], c[1]),
                 f2 = lagrange2(nat[2], c[2]);
    setPartial(dN, transposed, i, 0, lagrange2Deriv(nat[0], c[0]) * f1 * f2);
    setPartial(dN, transposed, i, 1, f0 * lagrange2Deriv(nat[1], c[1]) * f2);
    setPartial(dN, transposed, i, 2, f0 * f1 * lagrange2Deriv(nat[2], c[2]));
  }
}
