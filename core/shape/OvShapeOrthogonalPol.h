#ifndef OVSHAPEORTHOGONALPOL_H
#define OVSHAPEORTHOGONALPOL_H

enum OvShapeOrthognalPolType
{
  LegendrePol = 0,
  LobattoPol = 1,
  LegendreDerivPol = 2,
  LobattoDerivPol = 3
};

// One-dimensional Legendre polynomials, Lobatto shape functions and their
// derivatives of degree 0 to 5 on [-1, 1], evaluated from a power-series table.
class OvShapeOrthogonalPol
{
public:
  static constexpr int MaxDegree = 5;

  explicit OvShapeOrthogonalPol(OvShapeOrthognalPolType type);

  // n must lie in 0..MaxDegree.
  double operator()(double x, int n) const;

  // Fills the coefficient table; the cell registry's one-time initialisation
  // calls it, so the table is complete before any shape exists.
  static void initCoefficients();

private:
  const double* _coefficients;
};

#endif
