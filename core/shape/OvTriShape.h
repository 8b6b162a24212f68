/*
 * Declares the triangle cells, linear and quadratic, in the plane and in space. OvTriShape holds
 * what does not depend on the number of nodes: coordinate limits, border point maps, the bordered
 * Jacobian and the scaling factors taken from it. The node-specific classes add the functions,
 * their partials and the edge factors. The 3-D variants reuse those functions unchanged, raise the
 * Cartesian count to three and send the Jacobian through the projected routine, and they refuse
 * the Cartesian-to-natural conversion.
 */
#ifndef OVTRISHAPE_H
#define OVTRISHAPE_H

#include "shape/OvShape.h"

// Triangles on three barycentric coordinates (L1, L2, L3); the Jacobian is
// the 3 x 3 matrix bordered by a row of ones (a column when transposed).
class OvTriShape : public OvShape
{
public:
  // One more than the two Cartesian coordinates, because L1 + L2 + L3 = 1 ties them together. The
  // row of ones states that sum and makes the Jacobian square.
  int numNaturalCoord() const override { return 3; }
  int numCartesianCoord() const override { return 2; }
  void naturalCoordLimits(int index, double* lower, double* upper) const override;
  void naturalCenter(arma::vec& out) const override;
  // edgePoint holds one value s in [-1, 1], running from the edge's first node to its second. On
  // edge 2 (node 2 to node 0) s = 0.5 gives t = 0.75 and the point (0.75, 0, 0.25).
  bool translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const override;
  bool translateFacePoint(int face, const arma::vec& facePoint, arma::vec& out) const override;
  double shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J, arma::mat& dNc,
                                      bool transposed = false) const override;
  // Signed: nodes (0,0), (1,0), (0,1) give 0.5, and swapping the last two gives -0.5.
  double scaledJacobianDet(const arma::mat& J) const override;
  void jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J, arma::mat& dN,
                           bool transposed = false) const override;
  double borderScalingFactor(int border, const arma::vec& borderPoint, const arma::vec& nat,
                             const arma::mat& X, bool transposed = false) const override;
  double faceScalingFactor(int face, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;

  // Index of the barycentric coordinate that is zero on edge 0..2.
  static int fixedEdgeCoord(int edge);

protected:
  bool gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                       int maxIter, double outsideTol, arma::vec& nat,
                                       bool* inside) const override;
  // The 3-D variants express X in a frame of the cell's plane first.
  void projectedJacDependentNatCoord(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                     arma::mat& dN, bool transposed) const;
};

class OvTri3Shape : public OvTriShape
{
public:
  OvCellType elemType() const override { return OV_TRI3; }
  int numFunctions() const override { return 3; }
  void nodeNaturalCoord(int node, arma::vec& out) const override;
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
  // Half the straight edge.
  double edgeScalingFactor(int edge, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;

protected:
  bool hasGeometryBasedCartesianToNatural() const override { return true; }
  bool geometryBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double outsideTol,
                                       arma::vec& nat, bool* inside) const override;
};

class OvTri6Shape : public OvTriShape
{
public:
  OvCellType elemType() const override { return OV_TRI6; }
  // Corners first, then the middles of edges 0-1, 1-2 and 2-0. Node matrices must keep this column
  // order.
  int numFunctions() const override { return 6; }
  void nodeNaturalCoord(int node, arma::vec& out) const override;
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
  // The derivative of the quadratic edge map at the edge point.
  double edgeScalingFactor(int edge, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;
};

// Node coordinates have three rows here, so the planar Jacobian of the base does not fit and is
// replaced below.
class OvTri3D3Shape : public OvTri3Shape
{
public:
  OvCellType elemType() const override { return OV_TRI3D3; }
  int numCartesianCoord() const override { return 3; }

protected:
  void jacDependentNatCoord(const arma::vec& nat, const arma::mat& X, arma::mat& J, arma::mat& dN,
                            bool transposed) const override
  {
    projectedJacDependentNatCoord(nat, X, J, dN, transposed);
  }
  // Reports failure without writing the natural coordinates or the inside flag, so a caller has to
  // test the result before reading either.
  bool gradientBasedCartesianToNatural(const arma::vec&, const arma::mat&, double, int, double,
                                       arma::vec&, bool*) const override
  {
    return false;
  }
  // OvTri3Shape answers true, and its planar geometric method is inherited too, so the answer has
  // to be turned back here.
  bool hasGeometryBasedCartesianToNatural() const override { return false; }
};

// Follows OvTri3D3Shape, but needs no override of the geometric query because OvTri6Shape does not
// change it.
class OvTri3D6Shape : public OvTri6Shape
{
public:
  OvCellType elemType() const override { return OV_TRI3D6; }
  int numCartesianCoord() const override { return 3; }

protected:
  void jacDependentNatCoord(const arma::vec& nat, const arma::mat& X, arma::mat& J, arma::mat& dN,
                            bool transposed) const override
  {
    projectedJacDependentNatCoord(nat, X, J, dN, transposed);
  }
  bool gradientBasedCartesianToNatural(const arma::vec&, const arma::mat&, double, int, double,
                                       arma::vec&, bool*) const override
  {
    return false;
  }
};

#endif
