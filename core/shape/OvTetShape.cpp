/*
 * Evaluates linear and quadratic tetrahedra in four barycentric coordinates that sum to 1. The
 * shared base handles edges, faces, scaling factors and the conversion of derivatives through the
 * bordered 4 x 4 Jacobian, while the two concrete classes supply shape values and natural
 * derivatives. The edge table ties these together: its order places the middle nodes, maps edge
 * points and selects the quadratic edge functions, so it must agree with the node numbering of the
 * cells.
 */
#include "shape/OvTetShape.h"

#include "shape/OvShapeKernels.h"

#include <cmath>
#include <stdexcept>

using OvShapeKernels::partial;
using OvShapeKernels::resizePartials;
using OvShapeKernels::setPartial;

namespace
{
// Corner pairs of the six edges; edge e has middle node 4 + e.
const int edgeNodes[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
// Row e lists the two corners that edge e does not touch, whose coordinates are zero along it.
// Keep it in step with edgeNodes.
const int edgeFixed[6][2] = {{2, 3}, {0, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 1}};
const double edgeFixedValues[2] = {0.0, 0.0};
// Face corners in face order: the face opposite corner f.
const int faceNodes[4][3] = {{1, 2, 3}, {2, 0, 3}, {3, 0, 1}, {0, 2, 1}};

inline double nodeCoord(const arma::mat& X, bool transposed, arma::uword node, arma::uword c)
{
  return transposed ? X(node, c) : X(c, node);
}
} // namespace

void OvTetShape::naturalCoordLimits(int, double* lower, double* upper) const
{
  *lower = 0.0;
  *upper = 1.0;
}

// Valid nodes are 0 to 9. Node 6 belongs to edge 2, between corners 2 and 0, so out becomes (0.5,
// 0, 0.5, 0).
void OvTetShape::nodeNaturalCoord(int node, arma::vec& out) const
{
  out.zeros(4);
  if (node < 4)
    out[node] = 1.0;
  else
  {
    out[edgeNodes[node - 4][0]] = 0.5;
    out[edgeNodes[node - 4][1]] = 0.5;
  }
}

void OvTetShape::naturalCenter(arma::vec& out) const
{
  out.set_size(4);
  out.fill(0.25);
}

const int* OvTetShape::fixedEdgeCoord(int edge) { return edgeFixed[edge]; }

const double* OvTetShape::fixedEdgeValue(int) { return edgeFixedValues; }

bool OvTetShape::translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const
{
  // Maps -1..1 to 0..1: edgePoint[0] = 0.5 gives t = 0.75, so the edge's second corner gets 0.75
  // and its first 0.25.
  const double t = 0.5 * (edgePoint[0] + 1.0);
  out.zeros(4);
  out[edgeNodes[edge][0]] = 1.0 - t;
  out[edgeNodes[edge][1]] = t;
  return true;
}

bool OvTetShape::translateFacePoint(int face, const arma::vec& facePoint, arma::vec& out) const
{
  out.set_size(4);
  // facePoint holds three barycentric coordinates in faceNodes order. On face 1, (0.2, 0.3, 0.5)
  // goes to corners 2, 0 and 3, giving (0.3, 0, 0.2, 0.5).
  out[fixedFaceCoord(face)] = 0.0;
  for (int k = 0; k < 3; ++k)
    out[faceNodes[face][k]] = facePoint[k];
  return true;
}

// Inverts the bordered Jacobian by cofactors. A step dx gives three equations for the four dL, and
// the border row adds the fourth: the dL sum to 0. The inverse's column for the border is not
// needed, since that right-hand side is zero.
double OvTetShape::shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J,
                                                arma::mat& dNc, bool transposed) const
{
  // j(r, c): row r of the bordered Jacobian in the untransposed layout.
  auto j = [&](int r, int c) { return transposed ? J(c, r) : J(r, c); };
  if (J.n_rows != 4 || J.n_cols != 4)
    throw std::logic_error("OvTetShape: the bordered Jacobian must be 4 x 4");
  // cof(r, c) for r = 1..3 with the border row taken as exactly ones, and
  // for r = 0 from the full matrix, which gives the determinant.
  auto minor3 = [&](int skipRow, int skipCol, bool borderOnes) {
    // Collects the rows and columns left after dropping one of each; skipping row 1 leaves 0, 2
    // and 3.
    int rows[3], cols[3];
    for (int i = 0, k = 0; i < 4; ++i)
      if (i != skipRow)
        rows[k++] = i;
    for (int i = 0, k = 0; i < 4; ++i)
      if (i != skipCol)
        cols[k++] = i;
    double m[3][3];
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        m[a][b] = (borderOnes && rows[a] == 0) ? 1.0 : j(rows[a], cols[b]);
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  double d = 0.0;
  // Expansion along the border row. Corners (0,0,0), (1,0,0), (0,1,0), (0,0,1) give d = 1, so the
  // method returns the volume 1/6; swapping two corners makes it negative.
  for (int c = 0; c < 4; ++c)
    d += ((c % 2) ? -1.0 : 1.0) * j(0, c) * minor3(0, c, false);
  // A(c, k) = dL_c/dx_k = cof(k + 1, c) / d.
  double A[4][3];
  // The indices of A are swapped against those of the cofactor because the inverse is the
  // transposed cofactor matrix over d.
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 3; ++k)
      A[c][k] = (((k + 1 + c) % 2) ? -1.0 : 1.0) * minor3(k + 1, c, true) / d;
  const arma::uword n = transposed ? dN.n_cols : dN.n_rows;
  resizePartials(dNc, n, 3, transposed);
  for (arma::uword i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k)
    {
      double s = 0.0;
      for (int c = 0; c < 4; ++c)
        s += partial(dN, transposed, i, c) * A[c][k];
      setPartial(dNc, transposed, i, k, s);
    }
  return d / 6.0;
}

double OvTetShape::scaledJacobianDet(const arma::mat& J) const { return arma::det(J) / 6.0; }

void OvTetShape::jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                     arma::mat& dN, bool transposed) const
{
  jacDependentNatCoord(nat, X, J, dN, transposed);
}

double OvTetShape::borderScalingFactor(int border, const arma::vec& borderPoint,
                                       const arma::vec& nat, const arma::mat& X,
                                       bool transposed) const
{
  return faceScalingFactor(border, borderPoint, nat, X, transposed);
}

double OvTetShape::edgeScalingFactor(int edge, const arma::vec&, const arma::vec&,
                                     const arma::mat& X, bool transposed) const
{
  const arma::uword dim = transposed ? X.n_cols : X.n_rows;
  double s = 0.0;
  for (arma::uword c = 0; c < dim; ++c)
  {
    // The edge coordinate spans 2 units, hence the factor 0.5: corners 4 apart give 2. Middle
    // nodes do not take part.
    const double d = 0.5 * (nodeCoord(X, transposed, edgeNodes[edge][1], c) -
                            nodeCoord(X, transposed, edgeNodes[edge][0], c));
    s += d * d;
  }
  return std::sqrt(s);
}

double OvTetShape::faceScalingFactor(int face, const arma::vec&, const arma::vec&,
                                     const arma::mat& X, bool transposed) const
{
  // Picks the three corners other than face; for face 2 they are 3, 0 and 1. Their order affects
  // just the direction of the normal, which the norm below drops.
  const int p = (face + 1) % 4, q = (face + 2) % 4, r = (face + 3) % 4;
  double u[3], v[3];
  for (int c = 0; c < 3; ++c)
  {
    u[c] = nodeCoord(X, transposed, q, c) - nodeCoord(X, transposed, p, c);
    v[c] = nodeCoord(X, transposed, r, c) - nodeCoord(X, transposed, p, c);
  }
  const double n0 = u[1] * v[2] - u[2] * v[1], n1 = u[2] * v[0] - u[0] * v[2],
               n2 = u[0] * v[1] - u[1] * v[0];
  return 0.5 * std::sqrt(n0 * n0 + n1 * n1 + n2 * n2);
}

bool OvTetShape::gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                                 int maxIter, double outsideTol, arma::vec& nat,
                                                 bool* inside) const
{
  return gradientBasedCartesianToNaturalTriTet(x, X, tol, maxIter, outsideTol, nat, inside);
}

void OvTet4Shape::shapeValues(const arma::vec& nat, arma::vec& out) const { out = nat.head(4); }

// Each function equals its own coordinate, so dN is the identity in both layouts and the flag can
// be ignored.
void OvTet4Shape::shapePartials(const arma::vec&, arma::mat& dN, bool) const { dN.eye(4, 4); }

bool OvTet4Shape::geometryBasedCartesianToNatural(const arma::vec& x, const arma::mat& X,
                                                  double outsideTol, arma::vec& nat,
                                                  bool* inside) const
{
  // Replacing the last coordinate by 1 minus the others leaves a 3 x 3 system whose columns are
  // the edge vectors from corner 3. X must hold one column per node here.
  arma::mat::fixed<3, 3> M;
  M.col(0) = X.col(0) - X.col(3);
  M.col(1) = X.col(1) - X.col(3);
  M.col(2) = X.col(2) - X.col(3);
  arma::vec L;
  // A flat tetrahedron has no barycentric coordinates.
  if (!arma::solve(L, M, x - X.col(3), arma::solve_opts::no_approx + arma::solve_opts::fast) || !L.is_finite())
    return false;
  // nat is assigned after the solve has succeeded, so a false return leaves the caller's vector as
  // it was.
  nat = {L[0], L[1], L[2], 1.0 - L[0] - L[1] - L[2]};
  // A point outside the cell still makes the method return true; the verdict goes to inside.
  const bool in = checkAndClampBarycentricNaturalCoordinates(nat, outsideTol);
  if (inside)
    *inside = in;
  return true;
}

void OvTet10Shape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  // At the centre each corner function is 0.25 * (-0.5) = -0.125 and each edge function 0.25,
  // which sums to 4 * (-0.125) + 6 * 0.25 = 1.
  out.set_size(10);
  for (int i = 0; i < 4; ++i)
    out[i] = (2.0 * nat[i] - 1.0) * nat[i];
  for (int e = 0; e < 6; ++e)
    out[4 + e] = 4.0 * nat[edgeNodes[e][0]] * nat[edgeNodes[e][1]];
}

void OvTet10Shape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  resizePartials(dN, 10, 4, transposed);
  // set_size leaves elements unset and the loops below write 16 of the 40 entries, so the rest
  // must be cleared first.
  dN.zeros();
  for (int i = 0; i < 4; ++i)
    setPartial(dN, transposed, i, i, 4.0 * nat[i] - 1.0);
  for (int e = 0; e < 6; ++e)
  {
    const int a = edgeNodes[e][0], b = edgeNodes[e][1];
    setPartial(dN, transposed, 4 + e, a, 4.0 * nat[b]);
    setPartial(dN, transposed, 4 + e, b, 4.0 * nat[a]);
  }
}
