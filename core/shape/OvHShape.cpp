/*
 * Holds what the selectable-order shapes share: the order checks, the vertex-based geometry and
 * the table of one-dimensional polynomial values. Derived classes set the function counts after
 * this constructor has accepted the orders, and their functions must be numbered with the vertices
 * first, because the geometry code picks the vertex functions by position.
 */
#include "shape/OvHShape.h"

#include "shape/OvShapeKernels.h"
#include "shape/OvShapeOrthogonalPol.h"

#include <stdexcept>

OvHShape::OvHShape(int p, int q) : _p(p), _q(q)
{
  // Orders past the polynomial table would read beyond it.
  if (p < 1 || p > OvShapeOrthogonalPol::MaxDegree)
    throw std::invalid_argument("OvHShape: the order P must lie in 1..5");
  if (q < 0 || q + 1 > OvShapeOrthogonalPol::MaxDegree)
    throw std::invalid_argument("OvHShape: the order Q must lie in 0..4");
}

// Applies the constructor's limits without throwing; q is ignored for the discontinuous types, and
// types not named here are refused.
bool OvHShape::ordersSupported(OvCellType type, int p, int q)
{
  if (p < 1 || p > OvShapeOrthogonalPol::MaxDegree)
    return false;
  if (type == OV_HQUADP || type == OV_HHEXP)
    return q >= 0 && q + 1 <= OvShapeOrthogonalPol::MaxDegree;
  return type == OV_DGQUAD || type == OV_DGHEX;
}

void OvHShape::fillNaturalCoordinates(arma::mat& M, bool transposed) const
{
  const arma::uword n = numNaturalCoord(), m = _numPVertexFunctions;
  OvShapeKernels::resizePartials(M, m, n, transposed);
  arma::vec c;
  for (arma::uword i = 0; i < m; ++i)
  {
    nodeNaturalCoord(int(i), c);
    for (arma::uword k = 0; k < n; ++k)
      OvShapeKernels::setPartial(M, transposed, i, k, c[k]);
  }
}

void OvHShape::naturalToCartesian(const arma::vec& nat, const arma::mat& X, arma::vec& out) const
{
  arma::vec N;
  shapeValues(nat, N);
  // X has one column per vertex while N holds all P functions, so N is cut to its leading entries:
  // a quadrilateral with p = 3 uses 4 of 16.
  out = X * N.head(_numPVertexFunctions);
}

double OvHShape::scaledJacobianDet(const arma::mat& J) const { return arma::det(J); }

void OvHShape::jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                   arma::mat& dN, bool transposed) const
{
  shapePartials(nat, dN, transposed);
  // Only the vertex functions move the geometry.
  OvShapeKernels::nodeProduct(X, dN, J, transposed, true);
}

bool OvHShape::gradientBasedCartesianToNatural(const arma::vec&, const arma::mat&, double, int,
                                               double, arma::vec&, bool*) const
{
  // No iterative inversion is offered here; nat and inside are left as they were.
  return false;
}

OvHShape::Factors::Factors(const arma::vec& nat, int dim, int maxLobatto, int maxLegendre,
                           bool derivatives)
{
  const OvShapeOrthogonalPol lobatto(LobattoPol), legendre(LegendrePol), dLobatto(LobattoDerivPol);
  for (int d = 0; d < dim; ++d)
  {
    // Entries above the requested degrees stay unset, so callers must request the highest degree
    // they read.
    for (int k = 0; k <= maxLobatto; ++k)
    {
      lob[d][k] = lobatto(nat[d], k);
      dlob[d][k] = derivatives ? dLobatto(nat[d], k) : 0.0;
    }
    for (int k = 0; k <= maxLegendre; ++k)
      leg[d][k] = legendre(nat[d], k);
  }
}
