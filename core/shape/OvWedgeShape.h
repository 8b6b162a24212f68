#ifndef OVWEDGESHAPE_H
#define OVWEDGESHAPE_H

#include "shape/OvShape.h"

// Wedges on (xi, eta, zeta): xi and eta are the second and third area
// coordinates of the triangle (the first is L = 1 - xi - eta), zeta in
// [-1, 1] runs from the bottom triangle to the top one. Edge e has middle
// node 6 + e (wedge15).
class OvWedgeShape : public OvShape
{
public:
  int numNaturalCoord() const override { return 3; }
  int numCartesianCoord() const override { return 3; }
  void naturalCoordLimits(int index, double* lower, double* upper) const override;
  void nodeNaturalCoord(int node, arma::vec& out) const override;
  void naturalCenter(arma::vec& out) const override;
  bool translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const override;
  bool translateFacePoint(int face, const arma::vec& facePoint, arma::vec& out) const override;
  double shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J, arma::mat& dNc,
                                      bool transposed = false) const override;
  // Half the determinant: the reference wedge has volume 1 for weights summing to 2.
  double scaledJacobianDet(const arma::mat& J) const override;
  void jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J, arma::mat& dN,
                           bool transposed = false) const override;
  double borderScalingFactor(int border, const arma::vec& borderPoint, const arma::vec& nat,
                             const arma::mat& X, bool transposed = false) const override;
  // |dx/ds| along the edge map of translateEdgePoint.
  double edgeScalingFactor(int edge, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;
  double faceScalingFactor(int face, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;

protected:
  bool gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                       int maxIter, double outsideTol, arma::vec& nat,
                                       bool* inside) const override;

  // Coordinate indices count L, xi, eta, zeta as 0..3.
  static const int* fixedEdgeCoord(int edge);
  static const double* fixedEdgeValue(int edge);
  // Indices 0 xi, 1 eta, 2 zeta; face 2 (xi + eta = 1) holds 0 and 0.
  static int fixedFaceCoord(int face);
  static double fixedFaceValue(int face);
};

class OvWedge6Shape : public OvWedgeShape
{
public:
  OvCellType elemType() const override { return OV_WEDGE6; }
  int numFunctions() const override { return 6; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
};

class OvWedge15Shape : public OvWedgeShape
{
public:
  OvCellType elemType() const override { return OV_WEDGE15; }
  int numFunctions() const override { return 15; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
};

#endif
