#ifndef OVSHAPEKERNELS_H
#define OVSHAPEKERNELS_H

#include <armadillo>

// Arithmetic shared by several shape families. The `transposed` flag has the
// meaning of OvShape: it flips dN, J and the output together.
namespace OvShapeKernels
{
// Sizes a derivative-like output: n functions by d directions (d by n when transposed).
inline void resizePartials(arma::mat& out, arma::uword n, arma::uword d, bool transposed)
{
  if (transposed)
    out.set_size(d, n);
  else
    out.set_size(n, d);
}

// Writes the derivative of function i along direction d in the layout the flag selects.
inline void setPartial(arma::mat& out, bool transposed, arma::uword i, arma::uword d, double v)
{
  if (transposed)
    out.at(d, i) = v;
  else
    out.at(i, d) = v;
}

inline double partial(const arma::mat& dN, bool transposed, arma::uword i, arma::uword d)
{
  return transposed ? dN.at(d, i) : dN.at(i, d);
}

// J = X * dN, or dN * X when transposed, without a BLAS call: the operands
// are a few rows by at most a few dozen columns. With leadingFunctions only
// the first functions, one per node of X, take part (the vertex functions of
// hierarchical shapes). Mismatched sizes throw std::logic_error.
void nodeProduct(const arma::mat& X, const arma::mat& dN, arma::mat& J, bool transposed,
                 bool leadingFunctions = false);

// Cartesian derivatives for a square 2 x 2 Jacobian by the closed-form inverse; returns det(J).
double cofactorPartials2D(const arma::mat& dN, const arma::mat& J, arma::mat& out, bool transposed);

// Cartesian derivatives for a square 3 x 3 Jacobian by its cofactor matrix; returns det(J).
double cofactorPartials3D(const arma::mat& dN, const arma::mat& J, arma::mat& out, bool transposed);

// Derivatives along two orthonormal axes of the plane spanned by the two tangents
// of a 3 x 2 Jacobian (2 x 3 when transposed); returns |t1 x t2|.
double tangentPlanePartials(const arma::mat& dN, const arma::mat& J, arma::mat& out, bool transposed);

// Length of |t1 x t2| for the two tangents of a surface Jacobian: its columns
// when J has three rows, otherwise its first two rows.
double tangentCrossLength(const arma::mat& J);

// Euclidean norm of column k of J (row k when transposed); 0 for an empty J.
double tangentNorm(const arma::mat& J, arma::uword k, bool transposed);

// Euclidean norm of the cross product of columns a and b of J (rows when transposed).
double tangentCrossNorm(const arma::mat& J, arma::uword a, arma::uword b, bool transposed);

// The equality of coordinates used by the inside tests: absolute 1e-12 or relative 1e-8.
inline bool nearlyEqual(double a, double b)
{
  const double d = std::abs(a - b);
  return d < 1e-12 || d <= 1e-8 * std::max(std::abs(a), std::abs(b));
}

// One-dimensional quadratic Lagrange factor through -1, 0, 1 for a node at c,
// with its derivative.
inline double lagrange2(double t, double c)
{
  return c < -0.5 ? 0.5 * t * (t - 1.0) : (c > 0.5 ? 0.5 * t * (t + 1.0) : 1.0 - t * t);
}
inline double lagrange2Deriv(double t, double c)
{
  return c < -0.5 ? t - 0.5 : (c > 0.5 ? t + 0.5 : -2.0 * t);
}
} // namespace OvShapeKernels

#endif
