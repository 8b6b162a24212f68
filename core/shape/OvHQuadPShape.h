#ifndef OVHQUADPSHAPE_H
#define OVHQUADPSHAPE_H

#include "shape/OvHShape.h"

// Hierarchical quadrilateral of orders (P, Q) on [-1, 1]^2. P functions:
// 4 vertex, 4 (P - 1) edge, (P - 1)^2 face; Q functions: 4 (Q + 1) edge and
// 2 Q (Q + 1) face.
class OvHQuadPShape : public OvHShape
{
public:
  OvHQuadPShape(int p, int q);

  OvCellType elemType() const override { return OV_HQUADP; }
  int numNaturalCoord() const override { return 2; }
  int numCartesianCoord() const override { return 2; }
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
  // Borders outside 0..3 leave out unchanged.
  void shapeValuesVecBorder(int border, const arma::vec& borderPoint, arma::mat& out,
                            bool transposed = false) const override;
  void shapePartialsVec(const arma::vec& nat, arma::mat& out) const override;

private:
  // Calls f(index, degree in xi, degree in eta) for the P functions in order.
  template <class F> void forEachPFunction(F f) const;
  // Calls f(index, component, degrees, lobatto flags) for the Q functions in order.
  template <class F> void forEachQFunction(F f) const;
};

// Discontinuous-Galerkin quadrilateral of order P: the P functions of the
// hierarchical quadrilateral, the interior ones counted as bubbles; no Q functions.
class OvDGQuadShape : public OvHQuadPShape
{
public:
  explicit OvDGQuadShape(int p);
  OvCellType elemType() const override { return OV_DGQUAD; }
};

#endif
