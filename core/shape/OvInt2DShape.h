/*
 * Declares a family of interface shapes in which one base class does the evaluation and the
 * concrete classes mainly choose a cell type and a function count. The base reads both through the
 * virtual elemType() and numFunctions(), so a new variant must keep them consistent with its node
 * layout.
 */
#ifndef OVINT2DSHAPE_H
#define OVINT2DSHAPE_H

#include "shape/OvShape.h"

// Plane interface cells: the line shape of the mid-line between the two
// faces, one natural coordinate in [-1, 1]. Node matrices of the Jacobian
// operations hold the mid-line nodes; naturalToCartesian also takes the
// element's own node matrix.
class OvInt2DShape : public OvShape
{
public:
  // One natural against two Cartesian coordinates makes the Jacobian a 2 x 1 column, or a 1 x 2
  // row when transposed.
  int numNaturalCoord() const override { return 1; }
  int numCartesianCoord() const override { return 2; }
  void naturalCoordLimits(int index, double* lower, double* upper) const override;
  void nodeNaturalCoord(int node, arma::vec& out) const override;
  void naturalCenter(arma::vec& out) const override;
  bool translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const override;
  // Returns false and leaves out untouched.
  bool translateFacePoint(int face, const arma::vec& facePoint, arma::vec& out) const override;
  void naturalToCartesian(const arma::vec& nat, const arma::mat& X, arma::vec& out) const override;
  void shapeValues(const arma::vec& nat, arma::vec& out) const override;
  void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const override;
  // The transposed flag has no effect, since dNc takes over the layout of dN; the returned value
  // is the tangent length.
  double shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J, arma::mat& dNc,
                                      bool transposed = false) const override;
  double scaledJacobianDet(const arma::mat& J) const override;
  void jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J, arma::mat& dN,
                           bool transposed = false) const override;
  // This and the next two scaling factors are 0 for any argument.
  double borderScalingFactor(int border, const arma::vec& borderPoint, const arma::vec& nat,
                             const arma::mat& X, bool transposed = false) const override;
  double edgeScalingFactor(int edge, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;
  double faceScalingFactor(int face, const arma::vec& borderPoint, const arma::vec& nat,
                           const arma::mat& X, bool transposed = false) const override;

protected:
  // Returns false without touching nat or inside, so a variant can be inverted only through the
  // geometry-based pair of methods.
  bool gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                       int maxIter, double outsideTol, arma::vec& nat,
                                       bool* inside) const override;
};

class OvInt2DL4Shape : public OvInt2DShape
{
public:
  OvCellType elemType() const override { return OV_INT2DL4; }
  int numFunctions() const override { return 2; }

protected:
  // Has to be true for the override below to be announced; both are inherited by the six-node
  // variant.
  bool hasGeometryBasedCartesianToNatural() const override { return true; }
  // The two-node bar's inversion on the first face.
  bool geometryBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double outsideTol,
                                       arma::vec& nat, bool* inside) const override;
};

// Differs from its base only in the cell type, which naturalToCartesian passes on when it forms
// the mid-line nodes. It keeps two line functions.
class OvInt2DL6Shape : public OvInt2DL4Shape
{
public:
  OvCellType elemType() const override { return OV_INT2DL6; }
};

// Uses the three-node line and does not override the geometry-based inversion.
class OvInt2DQ6Shape : public OvInt2DShape
{
public:
  OvCellType elemType() const override { return OV_INT2DQ6; }
  int numFunctions() const override { return 3; }
};

// Keeps the three line functions of its base; again only the cell type changes.
class OvInt2DQ8Shape : public OvInt2DQ6Shape
{
public:
  OvCellType elemType() const override { return OV_INT2DQ8; }
};

#endif
