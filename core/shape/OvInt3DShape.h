#ifndef OVINT3DSHAPE_H
#define OVINT3DSHAPE_H

#include "shape/OvShape.h"

// Quadrilateral-faced interface cells: the bilinear or serendipity shape of
// the mid-surface, (xi, eta) in [-1, 1]^2, three Cartesian coordinates. Node
// matrices of the Jacobian operations hold the mid-surface nodes;
// naturalToCartesian also takes the element's own node matrix.
class OvInt3DShape : public OvShape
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
  // Derivatives along two orthonormal axes of the tangent plane.
  double shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J, arma::mat& dNc,
                                      bool transposed = false) const override;
  // |t1 x t2|, the area scale of the mid-surface.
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

class OvInt3DL8Shape : public OvInt3DShape
{
public:
  OvCellType elemType() const override { return OV_INT3DL8; }
  int numFunctions() const override { return 4; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;

protected:
  bool hasGeometryBasedCartesianToNatural() const override { return true; }
  // The bilinear inversion of the first four nodes' x and y.
  bool geometryBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double outsideTol,
                                       arma::vec& nat, bool* inside) const override;
};

class OvInt3DL12Shape : public OvInt3DL8Shape
{
public:
  OvCellType elemType() const override { return OV_INT3DL12; }
};

class OvInt3DQ16Shape : public OvInt3DShape
{
public:
  OvCellType elemType() const override { return OV_INT3DQ16; }
  int numFunctions() const override { return 8; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
};

class OvInt3DQ20Shape : public OvInt3DQ16Shape
{
public:
  OvCellType elemType() const override { return OV_INT3DQ20; }
};

#endif
