#ifndef OVINT3DTRISHAPE_H
#define OVINT3DTRISHAPE_H

#include "shape/OvShape.h"

// Triangle-faced interface cells: the linear or quadratic triangle of the
// mid-surface on (r, s), the second and third area coordinates (the first is
// L = 1 - r - s), three Cartesian coordinates. Node matrices of the Jacobian
// operations hold the mid-surface nodes; naturalToCartesian also takes the
// element's own node matrix.
class OvInt3DTriShape : public OvShape
{
public:
  int numNaturalCoord() const override { return 2; }
  int numCartesianCoord() const override { return 3; }
  void naturalCoordLimits(int index, double* lower, double* upper) const override;
  void nodeNaturalCoord(int node, arma::vec& out) const override;
  void naturalCenter(arma::vec& out) const override;
  bool translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const override;
  bool translateFacePoint(int face, const arma::vec& facePoint, arma::vec& out) const override;
  void naturalToCartesian(const arma::vec& nat, const arma::mat& X, arma::vec& out) const override;
  // Derivatives along two orthonormal axes of the tangent plane; returns the area scale.
  double shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J, arma::mat& dNc,
                                      bool transposed = false) const override;
  // |t1 x t2| / 2: the reference triangle has area 1/2.
  double scaledJacobianDet(const arma::mat& J) const override;
  void jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J, arma::mat& dN,
                           bool transposed = false) const override;
  double borderScalingFactor(int border, const arma::vec& borderPoint, const arma::vec& nat,
                             const arma::mat& X, bool transposed = false) const override;
  double edgeScalingFactor(int edge, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;
  double faceScalingFactor(int face, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;

protected:
  bool gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                       int maxIter, double outsideTol, arma::vec& nat,
                                       bool* inside) const override;
};

class OvInt3DL6Shape : public OvInt3DTriShape
{
public:
  OvCellType elemType() const override { return OV_INT3DL6; }
  int numFunctions() const override { return 3; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
};

class OvInt3DL9Shape : public OvInt3DL6Shape
{
public:
  OvCellType elemType() const override { return OV_INT3DL9; }
};

class OvInt3DQ12Shape : public OvInt3DTriShape
{
public:
  OvCellType elemType() const override { return OV_INT3DQ12; }
  int numFunctions() const override { return 6; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
};

class OvInt3DQ15Shape : public OvInt3DQ12Shape
{
public:
  OvCellType elemType() const override { return OV_INT3DQ15; }
};

#endif
