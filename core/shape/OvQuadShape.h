#ifndef OVQUADSHAPE_H
#define OVQUADSHAPE_H

#include "shape/OvShape.h"

// Quadrilaterals on (xi, eta) in [-1, 1]^2; corners counter-clockwise, edge e
// from corner e to corner (e + 1) mod 4.
class OvQuadShape : public OvShape
{
public:
  int numNaturalCoord() const override { return 2; }
  int numCartesianCoord() const override { return 2; }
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

  // The natural coordinate that is constant on edge 0..3, and its value.
  static int fixedEdgeCoord(int edge);
  static double fixedEdgeValue(int edge);
  // The edge point s of edge 0..3 in the square's coordinates; s = -1 at the
  // edge's first corner.
  static void edgePointOnSquare(int edge, double s, arma::vec& out);

  // Values and derivatives of the bilinear and serendipity families, shared
  // with the quadrilateral-faced interfaces.
  static void quad4Values(const arma::vec& nat, arma::vec& out);
  static void quad4Partials(const arma::vec& nat, arma::mat& dN, bool transposed);
  static void quad8Values(const arma::vec& nat, arma::vec& out);
  static void quad8Partials(const arma::vec& nat, arma::mat& dN, bool transposed);
  // Exact inverse of the bilinear map of the first four columns of X (rows 0, 1).
  static bool bilinearCartesianToNatural(const arma::vec& x, const arma::mat& X,
                                         double outsideTol, arma::vec& nat, bool* inside);

protected:
  bool gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                       int maxIter, double outsideTol, arma::vec& nat,
                                       bool* inside) const override;
  void projectedJacIndependentNatCoord(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                       arma::mat& dN, bool transposed) const;
};

class OvQuad4Shape : public OvQuadShape
{
public:
  OvCellType elemType() const override { return OV_QUAD4; }
  int numFunctions() const override { return 4; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override { quad4Values(nat, out); }
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override
  {
    quad4Partials(nat, dN, transposed);
  }

protected:
  bool hasGeometryBasedCartesianToNatural() const override { return true; }
  bool geometryBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double outsideTol,
                                       arma::vec& nat, bool* inside) const override
  {
    return bilinearCartesianToNatural(x, X, outsideTol, nat, inside);
  }
};

class OvQuad8Shape : public OvQuadShape
{
public:
  OvCellType elemType() const override { return OV_QUAD8; }
  int numFunctions() const override { return 8; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override { quad8Values(nat, out); }
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override
  {
    quad8Partials(nat, dN, transposed);
  }
};

class OvQuad9Shape : public OvQuadShape
{
public:
  OvCellType elemType() const override { return OV_QUAD9; }
  int numFunctions() const override { return 9; }
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
};

// Quadrilaterals in space work in a frame of their plane.
class OvQuad3D4Shape : public OvQuad4Shape
{
public:
  OvCellType elemType() const override { return OV_QUAD3D4; }
  int numCartesianCoord() const override { return 3; }

protected:
  void jacIndependentNatCoord(const arma::vec& nat, const arma::mat& X, arma::mat& J, arma::mat& dN,
                              bool transposed) const override
  {
    projectedJacIndependentNatCoord(nat, X, J, dN, transposed);
  }
  bool gradientBasedCartesianToNatural(const arma::vec&, const arma::mat&, double, int, double,
                                       arma::vec&, bool*) const override
  {
    return false;
  }
  bool hasGeometryBasedCartesianToNatural() const override { return false; }
};

class OvQuad3D8Shape : public OvQuad8Shape
{
public:
  OvCellType elemType() const override { return OV_QUAD3D8; }
  int numCartesianCoord() const override { return 3; }

protected:
  void jacIndependentNatCoord(const arma::vec& nat, const arma::mat& X, arma::mat& J, arma::mat& dN,
                              bool transposed) const override
  {
    projectedJacIndependentNatCoord(nat, X, J, dN, transposed);
  }
  bool gradientBasedCartesianToNatural(const arma::vec&, const arma::mat&, double, int, double,
                                       arma::vec&, bool*) const override
  {
    return false;
  }
};

#endif
