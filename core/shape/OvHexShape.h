#ifndef OVHEXSHAPE_H
#define OVHEXSHAPE_H

#include "shape/OvShape.h"

// Hexahedra on the cube [-1, 1]^3. Edge e has middle node 8 + e and face f
// centre node 20 + f (hex27).
class OvHexShape : public OvShape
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
  double faceScalingFactor(int face, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;

  // Shared with the hierarchical hexahedra, which have the same vertices and edges.
  // The edge point s of edge 0..11 in the cube's coordinates; s = -1 at the
  // edge's first node.
  static void edgePointOnCube(int edge, double s, arma::vec& out);
  // The natural coordinate that varies along edge 0..11.
  static int freeEdgeCoord(int edge);
  // Natural coordinates of node i (hex27 numbering, which extends the others).
  static const double* node(int i);

protected:
  bool gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                       int maxIter, double outsideTol, arma::vec& nat,
                                       bool* inside) const override;

  static const int* fixedEdgeCoord(int edge);
  static const double* fixedEdgeValue(int edge);
  static int fixedFaceCoord(int face);
  static double fixedFaceValue(int face);
};

class OvHex8Shape : public OvHexShape
{
public:
  OvCellType elemType() const override { return OV_HEX8; }
  int numFunctions() const override { return 8; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
};

class OvHex20Shape : public OvHexShape
{
public:
  OvCellType elemType() const override { return OV_HEX20; }
  int numFunctions() const override { return 20; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
};

class OvHex27Shape : public OvHexShape
{
public:
  OvCellType elemType() const override { return OV_HEX27; }
  int numFunctions() const override { return 27; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
};

#endif
