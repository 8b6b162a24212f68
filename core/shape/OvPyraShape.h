#ifndef OVPYRASHAPE_H
#define OVPYRASHAPE_H

#include "shape/OvShape.h"

// Pyramids as collapsed hexahedra: the cube [-1, 1]^3 with its top face
// collapsed into the apex, node 4. The base is face 0 (zeta = -1), faces
// 1..4 are the triangles (a, b, apex). Edge e has middle node 5 + e.
class OvPyraShape : public OvShape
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
  double scaledJacobianDet(const arma::mat& J) const override;
  void jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J, arma::mat& dN,
                           bool transposed = false) const override;
  double borderScalingFactor(int border, const arma::vec& borderPoint, const arma::vec& nat,
                             const arma::mat& X, bool transposed = false) const override;
  double edgeScalingFactor(int edge, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;
  // On the triangles the factor is per unit of the face's area coordinates
  // (the border point), which the triangle rules weight.
  double faceScalingFactor(int face, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;

protected:
  bool gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                       int maxIter, double outsideTol, arma::vec& nat,
                                       bool* inside) const override;

  static const int* fixedEdgeCoord(int edge);
  static const double* fixedEdgeValue(int edge);
  static int fixedFaceCoord(int face);
  static double fixedFaceValue(int face);
};

class OvPyra5Shape : public OvPyraShape
{
public:
  OvCellType elemType() const override { return OV_PYRA5; }
  int numFunctions() const override { return 5; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
};

class OvPyra13Shape : public OvPyraShape
{
public:
  OvCellType elemType() const override { return OV_PYRA13; }
  int numFunctions() const override { return 13; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
};

#endif
