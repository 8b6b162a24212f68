/*
 * Declares the line elements: a common base holding the one-dimensional mapping, and concrete bars
 * that add node count, space dimension and cell type. Both the two-node and the three-node bars
 * draw their values and derivatives from the static line functions of the base. The spatial bars
 * derive from the planar ones and inherit their interpolation unchanged. They differ in how a
 * Cartesian point is inverted: the two-node bars offer a closed form, while the gradient-based
 * route works for planar bars and is switched off for spatial ones.
 */
#ifndef OVBARSHAPE_H
#define OVBARSHAPE_H

#include "shape/OvShape.h"

// Line cells: one natural coordinate in [-1, 1], the middle node of the
// three-node bars is node 2. J is the tangent dx/dxi.
class OvBarShape : public OvShape
{
public:
  int numNaturalCoord() const override { return 1; }
  void naturalCoordLimits(int index, double* lower, double* upper) const override;
  void naturalCenter(arma::vec& out) const override;
  bool translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const override;
  bool translateFacePoint(int face, const arma::vec& facePoint, arma::vec& out) const override;
  // Returns the tangent length by which dN was divided, so the caller also gets the factor from
  // dxi to arc length.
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

  // Values and derivatives of the two- and three-node line functions, shared
  // with the interface shapes.
  static void lineValues(int numNodes, double xi, arma::vec& out);
  // The derivatives sum to zero at every xi, because the line functions themselves sum to one.
  static void linePartials(int numNodes, double xi, arma::mat& out, bool transposed);
  // Closed-form inversion on the segment P0 = X(:, 0), P1 = X(:, 1): xi from
  // the dominant axis, inside only on the segment's line.
  static bool segmentCartesianToNatural(const arma::vec& x, const arma::mat& X, double outsideTol,
                                        arma::vec& nat, bool* inside);

protected:
  bool gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                       int maxIter, double outsideTol, arma::vec& nat,
                                       bool* inside) const override;
};

// Straight two-node bar in the plane. Its map from xi to space is linear, which is why the
// closed-form inversion can serve it.
class OvBar2Shape : public OvBarShape
{
public:
  OvCellType elemType() const override { return OV_BAR2; }
  int numFunctions() const override { return 2; }
  int numCartesianCoord() const override { return 2; }
  void nodeNaturalCoord(int node, arma::vec& out) const override;
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;

protected:
  bool hasGeometryBasedCartesianToNatural() const override { return true; }
  bool geometryBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double outsideTol,
                                       arma::vec& nat, bool* inside) const override;
};

// Three-node bar in the plane. An off-centre or off-line middle node makes the map quadratic in
// xi, so the segment formula, which reads only the two end nodes, is not used here.
class OvBar3Shape : public OvBarShape
{
public:
  OvCellType elemType() const override { return OV_BAR3; }
  int numFunctions() const override { return 3; }
  int numCartesianCoord() const override { return 2; }
  void nodeNaturalCoord(int node, arma::vec& out) const override;
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
};

// Two-node bar in space. It keeps the closed-form inversion of OvBar2Shape, which takes the
// dimension from the rows of X.
class OvBar3D2Shape : public OvBar2Shape
{
public:
  OvCellType elemType() const override { return OV_BAR3D2; }
  int numCartesianCoord() const override { return 3; }

protected:
  // Reports failure without writing nat or inside, so the return value must be checked before
  // either is read.
  bool gradientBasedCartesianToNatural(const arma::vec&, const arma::mat&, double, int, double,
                                       arma::vec&, bool*) const override
  {
    return false;
  }
};

// Three-node bar in space, with the line functions and node order of OvBar3Shape.
class OvBar3D3Shape : public OvBar3Shape
{
public:
  OvCellType elemType() const override { return OV_BAR3D3; }
  int numCartesianCoord() const override { return 3; }

protected:
  bool gradientBasedCartesianToNatural(const arma::vec&, const arma::mat&, double, int, double,
                                       arma::vec&, bool*) const override
  {
    return false;
  }
};

#endif
