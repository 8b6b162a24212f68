/*
 * Carries out the small matrix steps between natural and Cartesian derivatives. nodeProduct forms
 * a Jacobian from node positions and derivatives; the cofactor routines and tangentPlanePartials
 * apply its inverse for square and surface Jacobians, and the remaining routines measure tangent
 * lengths and areas. The functions keep no state, and the transposed flag must describe dN, J and
 * the output alike. Outputs are resized before the inputs are fully read, so they must be separate
 * matrices.
 */
#include "shape/OvShapeKernels.h"

#include <stdexcept>

namespace OvShapeKernels
{
void nodeProduct(const arma::mat& X, const arma::mat& dN, arma::mat& J, bool transposed,
                 bool leadingFunctions)
{
  // The node count comes from X; dN holds one row (column) per function.
  const arma::uword nodes = transposed ? X.n_rows : X.n_cols;
  const arma::uword functions = transposed ? dN.n_cols : dN.n_rows;
  // The loops use at(), which does not check bounds, so the counts are compared first. With 8
  // nodes and 20 functions the call throws unless leadingFunctions is set, and then the last 12
  // functions are ignored.
  if (functions < nodes || (!leadingFunctions && functions != nodes))
    throw std::logic_error("OvShape: the node matrix does not match the shape's functions");
  const arma::uword dims = transposed ? X.n_cols : X.n_rows;
  const arma::uword nat = transposed ? dN.n_rows : dN.n_cols;
  if (transposed)
  {
    // J(k, c) = sum_i dN(k, i) X(i, c)
    J.zeros(nat, dims);
    // In both branches the innermost index runs down a column, matching Armadillo's column-major
    // storage.
    for (arma::uword c = 0; c < dims; ++c)
      for (arma::uword i = 0; i < nodes; ++i)
      {
        const double x = X.at(i, c);
        for (arma::uword k = 0; k < nat; ++k)
          J.at(k, c) += dN.at(k, i) * x;
      }
    return;
  }
  // J(c, k) = sum_i X(c, i) dN(i, k)
  J.zeros(dims, nat);
  for (arma::uword k = 0; k < nat; ++k)
    for (arma::uword i = 0; i < nodes; ++i)
    {
      const double d = dN.at(i, k);
      for (arma::uword c = 0; c < dims; ++c)
        J.at(c, k) += X.at(c, i) * d;
    }
}

namespace
{
void requireSquare(const arma::mat& J, arma::uword n)
{
  if (J.n_rows != n || J.n_cols != n)
    throw std::logic_error("OvShape: the Jacobian is not square of the shape's dimension");
}
} // namespace

double cofactorPartials2D(const arma::mat& dN, const arma::mat& J, arma::mat& out, bool transposed)
{
  requireSquare(J, 2);
  // A matrix and its transpose have the same determinant, so no layout switch is needed here. A
  // zero does not throw: the divisions below give infinity or NaN, and the caller sees the 0
  // returned.
  const double det = J.at(0, 0) * J.at(1, 1) - J.at(0, 1) * J.at(1, 0);
  const arma::uword n = transposed ? dN.n_cols : dN.n_rows;
  resizePartials(out, n, 2, transposed);
  // J(c, k) = dx_c/dxi_k; in the transposed layout the off-diagonal entries swap.
  const double j00 = J(0, 0), j11 = J(1, 1);
  const double j10 = transposed ? J(0, 1) : J(1, 0);
  const double j01 = transposed ? J(1, 0) : J(0, 1);
  for (arma::uword i = 0; i < n; ++i)
  {
    // Chain rule with the inverse written out. For J = diag(2, 4) det is 8, and a = 1, b = 0 gives
    // (1 * 4) / 8 = 0.5 along the first axis.
    const double a = partial(dN, transposed, i, 0);
    const double b = partial(dN, transposed, i, 1);
    setPartial(out, transposed, i, 0, (a * j11 - b * j10) / det);
    setPartial(out, transposed, i, 1, (b * j00 - a * j01) / det);
  }
  return det;
}

double cofactorPartials3D(const arma::mat& dN, const arma::mat& J, arma::mat& out, bool transposed)
{
  requireSquare(J, 3);
  const arma::uword n = transposed ? dN.n_cols : dN.n_rows;
  // j(r, k) = dx_r/dxi_k in either layout.
  auto j = [&](int r, int k) { return transposed ? J.at(k, r) : J.at(r, k); };
  // K[r][k] is the cofactor of dx_r/dxi_k, so K[r][k] / det is dxi_k/dx_r and the sum below can
  // run along a row of K.
  double K[3][3];
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k)
    {
      // For r = 0, k = 1 the indices are r1 = 1, r2 = 2, k1 = 2, k2 = 0. That gives j12 j20 - j10
      // j22, which already includes the minus sign.
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, k1 = (k + 1) % 3, k2 = (k + 2) % 3;
      // Cyclic indices give the signed minor directly.
      K[r][k] = j(r1, k1) * j(r2, k2) - j(r1, k2) * j(r2, k1);
    }
  const double det = j(0, 0) * K[0][0] + j(0, 1) * K[0][1] + j(0, 2) * K[0][2];
  resizePartials(out, n, 3, transposed);
  for (arma::uword i = 0; i < n; ++i)
  {
    const double g0 = partial(dN, transposed, i, 0);
    const double g1 = partial(dN, transposed, i, 1);
    const double g2 = partial(dN, transposed, i, 2);
    for (int r = 0; r < 3; ++r)
      setPartial(out, transposed, i, r, (K[r][0] * g0 + K[r][1] * g1 + K[r][2] * g2) / det);
  }
  return det;
}

namespace
{
void tangents(const arma::mat& J, bool transposed, double t1[3], double t2[3])
{
  for (int c = 0; c < 3; ++c)
  {
    t1[c] = transposed ? J(0, c) : J(c, 0);
    t2[c] = transposed ? J(1, c) : J(c, 1);
  }
}

// out must not be the same array as a or b, because its entries are written while the inputs are
// still being read.
void cross(const double a[3], const double b[3], double out[3])
{
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

double norm3(const double a[3]) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
} // namespace

double tangentCrossLength(const arma::mat& J)
{
  double t1[3], t2[3], c[3];
  tangents(J, J.n_rows != 3, t1, t2);
  cross(t1, t2, c);
  return norm3(c);
}

// Builds a frame in the surface, e1 along t1 and e2 = normal x e1, and inverts the 2 x 2 matrix of
// tangent components in it. With t1 = (2,0,0) and t2 = (1,3,0), d = 6, a1 = 2, a2 = 1, b1 = 0 and
// b2 = 3, so p = 1, q = 0 gives 0.5 and -1/6.
double tangentPlanePartials(const arma::mat& dN, const arma::mat& J, arma::mat& out, bool transposed)
{
  double t1[3], t2[3], nrm[3], e1[3], e2[3];
  tangents(J, transposed, t1, t2);
  cross(t1, t2, nrm);
  const double d = norm3(nrm);
  const double l1 = norm3(t1);
  for (int c = 0; c < 3; ++c)
  {
    e1[c] = t1[c] / l1;
    nrm[c] /= d;
  }
  cross(nrm, e1, e2);
  // The determinant a1 b2 - a2 b1 of these components equals d. As d is the length of the normal,
  // it is not negative for either node order.
  const double a1 = dot3(t1, e1), a2 = dot3(t2, e1), b1 = dot3(t1, e2), b2 = dot3(t2, e2);
  const arma::uword n = transposed ? dN.n_cols : dN.n_rows;
  resizePartials(out, n, 2, transposed);
  for (arma::uword i = 0; i < n; ++i)
  {
    const double p = partial(dN, transposed, i, 0);
    const double q = partial(dN, transposed, i, 1);
    setPartial(out, transposed, i, 0, (b2 * p - b1 * q) / d);
    setPartial(out, transposed, i, 1, (a1 * q - a2 * p) / d);
  }
  return d;
}

double tangentNorm(const arma::mat& J, arma::uword k, bool transposed)
{
  if (J.is_empty())
    return 0.0;
  return transposed ? arma::norm(J.row(k)) : arma::norm(J.col(k));
}

// Swapping a and b reverses the cross product but leaves the returned norm unchanged.
double tangentCrossNorm(const arma::mat& J, arma::uword a, arma::uword b, bool transposed)
{
  double ta[3], tb[3], c[3];
  for (int i = 0; i < 3; ++i)
  {
    ta[i] = transposed ? J(a, i) : J(i, a);
    tb[i] = transposed ? J(b, i) : J(i, b);
  }
  cross(ta, tb, c);
  return norm3(c);
}
} // namespace OvShapeKernels
