/*
 * Builds one table of power-series coefficients for four polynomial families and evaluates them
 * from it. The table is a function-local static, created on first use, and each evaluator just
 * points at the block of its type.
 */
#include "shape/OvShapeOrthogonalPol.h"

#include <cassert>
#include <cmath>

namespace
{
constexpr int NumCoef = OvShapeOrthogonalPol::MaxDegree + 1;

// [type][degree][power]: the polynomials expanded in powers of x.
struct CoefficientTable
{
  double c[4][NumCoef][NumCoef] = {};

  CoefficientTable()
  {
    // Legendre comes first because the other families are built from its rows. Reading entry k - 1
    // multiplies by x: n = 1 gives (3x^2 - 1) / 2, stored as -0.5, 0, 1.5.
    double(&leg)[NumCoef][NumCoef] = c[LegendrePol];
    leg[0][0] = 1.0;
    leg[1][1] = 1.0;
    // (n + 1) L_{n+1} = (2n + 1) x L_n - n L_{n-1}
    for (int n = 1; n + 1 < NumCoef; ++n)
      for (int k = 0; k < NumCoef; ++k)
        leg[n + 1][k] = ((k > 0 ? (2 * n + 1) * leg[n][k - 1] : 0.0) - n * leg[n - 1][k]) / (n + 1);

    double(&lob)[NumCoef][NumCoef] = c[LobattoPol];
    lob[0][0] = 0.5;
    lob[0][1] = -0.5;
    lob[1][0] = 0.5;
    lob[1][1] = 0.5;
    for (int n = 2; n < NumCoef; ++n)
      for (int k = 0; k < NumCoef; ++k)
        lob[n][k] = (leg[n][k] - leg[n - 2][k]) / std::sqrt(2.0 * (2 * n - 1));

    for (int n = 0; n < NumCoef; ++n)
      for (int k = 1; k < NumCoef; ++k)
        c[LegendreDerivPol][n][k - 1] = k * leg[n][k];

    // From degree 2 on this uses L_n' - L_{n-2}' = (2n - 1) L_{n-1}, combined with the Lobatto
    // scaling above.
    double(&dlob)[NumCoef][NumCoef] = c[LobattoDerivPol];
    dlob[0][0] = -0.5;
    dlob[1][0] = 0.5;
    for (int n = 2; n < NumCoef; ++n)
      for (int k = 0; k < NumCoef; ++k)
        dlob[n][k] = std::sqrt((2 * n - 1) / 2.0) * leg[n - 1][k];
  }
};

const CoefficientTable& orthogonalPolCoefficients()
{
  static const CoefficientTable table;
  return table;
}
} // namespace

OvShapeOrthogonalPol::OvShapeOrthogonalPol(OvShapeOrthognalPolType type)
    : _coefficients(&orthogonalPolCoefficients().c[type][0][0])
{
}

double OvShapeOrthogonalPol::operator()(double x, int n) const
{
  assert(n >= 0 && n <= MaxDegree);
  const double* c = _coefficients + n * NumCoef;
  // Horner form written out for degree 5; lower degrees have zeros in the upper entries. A larger
  // MaxDegree needs more terms here.
  return c[0] + x * (c[1] + x * (c[2] + x * (c[3] + x * (c[4] + x * c[5]))));
}

void OvShapeOrthogonalPol::initCoefficients() { orthogonalPolCoefficients(); }
