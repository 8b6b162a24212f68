/*
 * Evaluates 5- and 13-node pyramids on the cube [-1, 1]^3, whose top face zeta = 1 collapses into
 * the apex. Constant tables give the nodes and the coordinates held fixed on each edge and face;
 * the border mappings, scaling factors and shape functions all read them. The derived classes
 * supply values and partials, from which the Jacobian-based operations work. Side faces arrive in
 * area coordinates and need special handling at the apex.
 */
#include "shape/OvPyraShape.h"

#include "shape/OvShapeKernels.h"

#include <cmath>

using OvShapeKernels::resizePartials;
using OvShapeKernels::setPartial;

namespace
{
// Rows 0..3 are the base corners, 4 the apex, 5..8 the base middles and 9..12 the middles of the
// rising edges. pyra13Function picks its formula by these ranges, so the order must not change.
const double pyraNodes[13][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {0, 0, 1},
                                 {0, -1, -1},  {1, 0, -1},  {0, 1, -1}, {-1, 0, -1}, {-1, -1, 0},
                                 {1, -1, 0},   {1, 1, 0},   {-1, 1, 0}};
// For each edge, the two coordinate indices held constant, with their values in the same positions
// of edgeValues. Edge 0 has eta = -1 and zeta = -1, so it runs along xi.
const int edgeFixed[8][2] = {{1, 2}, {0, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 1}, {0, 1}, {0, 1}};
const double edgeValues[8][2] = {{-1, -1}, {1, -1}, {1, -1}, {-1, -1},
                                 {-1, -1}, {1, -1}, {1, 1},  {-1, 1}};
// Face 0 is the base; faces 1..4 fix eta or xi, never zeta.
const int faceFixed[5] = {2, 1, 0, 1, 0};
const double faceValues[5] = {-1, -1, 1, 1, -1};
} // namespace

void OvPyraShape::naturalCoordLimits(int, double* lower, double* upper) const
{
  *lower = -1.0;
  *upper = 1.0;
}

void OvPyraShape::nodeNaturalCoord(int node, arma::vec& out) const
{
  out = {pyraNodes[node][0], pyraNodes[node][1], pyraNodes[node][2]};
}

void OvPyraShape::naturalCenter(arma::vec& out) const { out.zeros(3); }

const int* OvPyraShape::fixedEdgeCoord(int edge) { return edgeFixed[edge]; }
const double* OvPyraShape::fixedEdgeValue(int edge) { return edgeValues[edge]; }
int OvPyraShape::fixedFaceCoord(int face) { return faceFixed[face]; }
double OvPyraShape::fixedFaceValue(int face) { return faceValues[face]; }

bool OvPyraShape::translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const
{
  const int* c = edgeFixed[edge];
  const double s = edgePoint[0];
  // As on the hexahedron, the base edges 2 and 3 run against their free
  // coordinate, so s = -1 lies at every edge's first node.
  const bool reversed = (edge == 2 || edge == 3) && s != 0.0;
  out.set_size(3);
  out[c[0]] = edgeValues[edge][0];
  out[c[1]] = edgeValues[edge][1];
  // The indices 0, 1 and 2 sum to 3, so the subtraction yields the free one. Edge 2 fixes 1 and 2,
  // so s = 0.25 is stored as out[0] = -0.25. Zero is not negated, which avoids -0.0.
  out[3 - c[0] - c[1]] = reversed ? -s : s;
  return true;
}

bool OvPyraShape::translateFacePoint(int face, const arma::vec& p, arma::vec& out) const
{
  out.set_size(3);
  if (face == 0)
  {
    out = {p[0], p[1], -1.0};
    return true;
  }
  const double L0 = p[0], L1 = p[1], L2 = p[2];
  // At the apex the in-face coordinate is undefined and 1 - L2 would be a zero divisor, so the
  // point is set directly.
  if (OvShapeKernels::nearlyEqual(L2, 1.0))
  {
    out = {0.0, 0.0, 1.0};
    return true;
  }
  // With area coordinates summing to 1, this reduces to (L1 - L0) / (1 - L2) on faces 1 and 2 and
  // to its negative on 3 and 4, where the base edge runs backwards. For (0.2, 0.6, 0.2), h is 0.5
  // on face 1 and -0.5 on face 3.
  const double h = face <= 2 ? (L1 - L0 - L2 + 1.0) / (1.0 - L2) - 1.0
                             : 1.0 - (L0 - L1 + L2 - 1.0) / (L2 - 1.0);
  const int c = faceFixed[face];
  out[c] = faceValues[face];
  // c is 0 or 1 here, so this is the other horizontal coordinate.
  out[(c + 1) % 2] = h;
  // Equals 2 * L2 - 1: -1 on the base edge and 1 at the apex.
  out[2] = L2 - (L0 + L1);
  return true;
}

double OvPyraShape::shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J,
                                                 arma::mat& dNc, bool transposed) const
{
  return OvShapeKernels::cofactorPartials3D(dN, J, dNc, transposed);
}

double OvPyraShape::scaledJacobianDet(const arma::mat& J) const { return arma::det(J); }

void OvPyraShape::jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                      arma::mat& dN, bool transposed) const
{
  jacIndependentNatCoord(nat, X, J, dN, transposed);
}

double OvPyraShape::borderScalingFactor(int border, const arma::vec& borderPoint,
                                        const arma::vec& nat, const arma::mat& X,
                                        bool transposed) const
{
  return faceScalingFactor(border, borderPoint, nat, X, transposed);
}

double OvPyraShape::edgeScalingFactor(int edge, const arma::vec&, const arma::vec& nat,
                                      const arma::mat& X, bool transposed) const
{
  arma::mat J;
  jacobian(nat, X, J, transposed);
  // The length scale is the norm of the tangent along the edge's free coordinate. nat must already
  // be the translated point, since the edge point itself is not used.
  return OvShapeKernels::tangentNorm(J, 3 - edgeFixed[edge][0] - edgeFixed[edge][1], transposed);
}

double OvPyraShape::faceScalingFactor(int face, const arma::vec& borderPoint, const arma::vec& nat,
                                      const arma::mat& X, bool transposed) const
{
  arma::mat J;
  jacobian(nat, X, J, transposed);
  if (face == 0)
    return OvShapeKernels::tangentCrossNorm(J, 0, 1, transposed);
  // The map from the face's area coordinates (L0, L1) to the cube
  // coordinates (h, zeta) has the determinant 4 / (L0 + L1) in magnitude;
  // with the triangle rules' weights summing to 1 the factor must carry it
  // halved, so a flat side gets its area.
  const double base = borderPoint[0] + borderPoint[1];
  // Both base coordinates are zero at the apex, where the division below would fail. The negated
  // test also catches NaN.
  if (!(base > 0.0))
    return 0.0;
  const int h = (faceFixed[face] + 1) % 2;
  // On a flat side of the 5-node pyramid with base edge 2 and slant height 3, the cross norm is
  // 1.5 * base, so the factor is 3 everywhere, the side's area.
  return 2.0 * OvShapeKernels::tangentCrossNorm(J, h, 2, transposed) / base;
}

bool OvPyraShape::gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X,
                                                  double tol, int maxIter, double outsideTol,
                                                  arma::vec& nat, bool* inside) const
{
  return gradientBasedCartesianToNaturalQuadHex(x, X, tol, maxIter, outsideTol, nat, inside);
}

void OvPyra5Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  const double xi = nat[0], eta = nat[1], zeta = nat[2];
  out.set_size(5);
  // The factor 1 - zeta makes the base functions vanish at the apex. At the base centre (0, 0, -1)
  // each is 0.125 * 2 = 0.25, and the apex function is 0.
  for (int i = 0; i < 4; ++i)
    out[i] = 0.125 * (1.0 + pyraNodes[i][0] * xi) * (1.0 + pyraNodes[i][1] * eta) * (1.0 - zeta);
  out[4] = 0.5 * (1.0 + zeta);
}

void OvPyra5Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  const double xi = nat[0], eta = nat[1], zeta = nat[2];
  resizePartials(dN, 5, 3, transposed);
  for (int i = 0; i < 4; ++i)
  {
    const double a = pyraNodes[i][0], b = pyraNodes[i][1];
    // At zeta = 1, fc is zero, so every xi and eta derivative vanishes and the Jacobian is
    // singular at the apex.
    const double fa = 1.0 + a * xi, fb = 1.0 + b * eta, fc = 1.0 - zeta;
    setPartial(dN, transposed, i, 0, 0.125 * a * fb * fc);
    setPartial(dN, transposed, i, 1, 0.125 * b * fa * fc);
    setPartial(dN, transposed, i, 2, -0.125 * fa * fb);
  }
  setPartial(dN, transposed, 4, 0, 0.0);
  setPartial(dN, transposed, 4, 1, 0.0);
  setPartial(dN, transposed, 4, 2, 0.5);
}

namespace
{
// Values and derivatives of the 13-node pyramid, one function at a time.
void pyra13Function(int i, double xi, double eta, double zeta, double& v, double g[3])
{
  const double* n = pyraNodes[i];
  const double c = 1.0 - zeta;
  if (i < 4)
  {
    const double a = 1.0 + n[0] * xi, b = 1.0 + n[1] * eta, s = n[0] * xi + n[1] * eta;
    const double pq = n[0] * n[1];
    // B cancels the corner function at the neighbouring middles. For node 0, B is 0 at nodes 5 and
    // 9 and -2 at the corner itself, where v = -2 * 2 * 2 * (-2) / 16 = 1.
    const double B = 4.0 + 2.0 * zeta - (3.0 + zeta) * s + 2.0 * (1.0 + zeta) * pq * xi * eta;
    const double dBx = -(3.0 + zeta) * n[0] + 2.0 * (1.0 + zeta) * pq * eta;
    const double dBy = -(3.0 + zeta) * n[1] + 2.0 * (1.0 + zeta) * pq * xi;
    const double dBz = 2.0 - s + 2.0 * pq * xi * eta;
    v = -a * b * c * B / 16.0;
    g[0] = -(n[0] * b * c * B + a * b * c * dBx) / 16.0;
    g[1] = -(a * n[1] * c * B + a * b * c * dBy) / 16.0;
    // The first term carries the minus sign from dc/dzeta = -1.
    g[2] = -(-a * b * B + a * b * c * dBz) / 16.0;
  }
  else if (i == 4)
  {
    // Zero at zeta = -1 and zeta = 0, the levels of all other nodes, and 1 at the apex.
    v = 0.5 * zeta * (1.0 + zeta);
    g[0] = g[1] = 0.0;
    g[2] = zeta + 0.5;
  }
  else if (i < 9)
  {
    // Base middles: t runs along the edge, u across it (node value nu).
    const bool alongXi = n[0] == 0.0;
    const double t = alongXi ? xi : eta, u = alongXi ? eta : xi, nu = alongXi ? n[1] : n[0];
    const double w = 1.0 - t * t, b = 1.0 + nu * u, e = 2.0 - nu * u * (1.0 + zeta);
    // Derivatives are taken along and across the edge, then assigned to xi and eta below, so one
    // formula covers both edge directions.
    const double dt = -2.0 * t * b * c * e / 8.0;
    const double du = w * (nu * c * e - b * c * nu * (1.0 + zeta)) / 8.0;
    v = w * b * c * e / 8.0;
    g[0] = alongXi ? dt : du;
    g[1] = alongXi ? du : dt;
    g[2] = w * b * (-e - c * nu * u) / 8.0;
  }
  else
  {
    // q vanishes on the base and at the apex, leaving only the level zeta = 0, where a * b is 4 at
    // the node itself.
    const double a = 1.0 + n[0] * xi, b = 1.0 + n[1] * eta, q = 1.0 - zeta * zeta;
    v = 0.25 * a * b * q;
    g[0] = 0.25 * n[0] * b * q;
    g[1] = 0.25 * a * n[1] * q;
    g[2] = -0.5 * a * b * zeta;
  }
}
} // namespace

void OvPyra13Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  // The values sum to 1 even where some are negative: at (0, 0, 0) the corners give 4 * -0.25, the
  // apex 0, and both groups of middles 4 * 0.25. The gradients in g are discarded.
  out.set_size(13);
  double g[3];
  for (int i = 0; i < 13; ++i)
    pyra13Function(i, nat[0], nat[1], nat[2], out[i], g);
}

void OvPyra13Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  resizePartials(dN, 13, 3, transposed);
  double v, g[3];
  for (int i = 0; i < 13; ++i)
  {
    pyra13Function(i, nat[0], nat[1], nat[2], v, g);
    for (int d = 0; d < 3; ++d)
      setPartial(dN, transposed, i, d, g[d]);
  }
}
