#ifndef OVTETSHAPE_H
#define OVTETSHAPE_H

#include "shape/OvShape.h"

// Tetrahedra on four barycentric coordinates (L1..L4); the Jacobian is the
// 4 x 4 matrix bordered by a row of ones (a column when transposed). Edge e
// has middle node 4 + e; face f lies opposite corner f.
class OvTetShape : public OvShape
{
public:
  int numNaturalCoord() const override { return 4; }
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
  // Half the straight edge between the edge's corners.
  double edgeScalingFactor(int edge, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;
  // Area of the flat triangle of the face's corners.
  double faceScalingFactor(int face, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;

protected:
  bool gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                       int maxIter, double outsideTol, arma::vec& nat,
                                       bool* inside) const override;

  // The two coordinates that are zero on an edge, and their (zero) values.
  static const int* fixedEdgeCoord(int edge);
  static const double* fixedEdgeValue(int edge);
  static int fixedFaceCoord(int face) { return face; }
};

class OvTet4Shape : public OvTetShape
{
public:
  OvCellType elemType() const override { return OV_TET4; }
  int numFunctions() const override { return 4; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;

protected:
  bool hasGeometryBasedCartesianToNatural() const override { return true; }
  bool geometryBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double outsideTol,
                                       arma::vec& nat, bool* inside) const override;
};

class OvTet10Shape : public OvTetShape
{
public:
  OvCellType elemType() const override { return OV_TET10; }
  int numFunctions() const override { return 10; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
};

#endif
