#ifndef OVHHEXPSHAPE_H
#define OVHHEXPSHAPE_H

#include "shape/OvHShape.h"

// Hierarchical hexahedron of orders (P, Q) on [-1, 1]^3 with the vertices and
// edges of hex8. Its faces are numbered xi = -1, xi = 1, eta = -1, eta = 1,
// zeta = -1, zeta = 1. Q functions: 6 (Q + 1)^2 face and 3 Q (Q + 1)^2 interior.
class OvHHexPShape : public OvHShape
{
public:
  OvHHexPShape(int p, int q);

  OvCellType elemType() const override { return OV_HHEXP; }
  int numNaturalCoord() const override { return 3; }
  int numCartesianCoord() const override { return 3; }
  void naturalCoordLimits(int index, double* lower, double* upper) const override;
  void nodeNaturalCoord(int vertex, arma::vec& out) const override;
  void naturalCenter(arma::vec& out) const override;
  bool translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const override;
  bool translateFacePoint(int face, const arma::vec& facePoint, arma::vec& out) const override;
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
  double shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J, arma::mat& dNc,
                                      bool transposed = false) const override;
  double borderScalingFactor(int border, const arma::vec& borderPoint, const arma::vec& nat,
                             const arma::mat& X, bool transposed = false) const override;
  double edgeScalingFactor(int edge, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;
  double faceScalingFactor(int face, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;
  void shapeValuesVec(const arma::vec& nat, arma::mat& out, bool transposed = false) const override;
  // No border form for hexahedra: out is left as it is.
  void shapeValuesVecBorder(int border, const arma::vec& borderPoint, arma::mat& out,
                            bool transposed = false) const override;
  void shapePartialsVec(const arma::vec& nat, arma::mat& out) const override;

protected:
  static int fixedFaceCoord(int face) { return face / 2; }
  static double fixedFaceValue(int face) { return face % 2 ? 1.0 : -1.0; }

private:
  // Calls f(index, degrees) for the P functions in order (all factors Lobatto).
  template <class F> void forEachPFunction(F f) const;
  // Calls f(index, component, degrees): the component's own coordinate carries
  // a Lobatto factor, the others Legendre factors.
  template <class F> void forEachQFunction(F f) const;
};

// Discontinuous-Galerkin hexahedron of order P: the P functions of the
// hierarchical hexahedron, no Q functions.
class OvDGHexShape : public OvHHexPShape
{
public:
  explicit OvDGHexShape(int p);
  OvCellType elemType() const override { return OV_DGHEX; }
};

#endif
