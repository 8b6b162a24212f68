#ifndef OVHSHAPE_H
#define OVHSHAPE_H

#include "shape/OvShape.h"

// Shapes of selectable order: P functions (scalar hierarchical functions:
// vertex, edge, face, interior) and Q functions (vector functions of the
// Raviart-Thomas space of index Q). shapeValues and shapePartials give the P
// functions only. The geometry is the multilinear map of the vertices, so
// node matrices hold one column (row) per vertex.
class OvHShape : public OvShape
{
public:
  // Throws std::invalid_argument for orders outside ordersSupported.
  OvHShape(int p, int q);

  // Orders the polynomial tables cover: P in 1..5, and Q in 0..4 for the
  // hierarchical types (the discontinuous-Galerkin types ignore Q).
  static bool ordersSupported(OvCellType type, int p, int q);

  virtual int numPFunctions() const { return _numPFunctions; }
  virtual int numQFunctions() const { return _numQFunctions; }
  virtual int numPVertexFunctions() const { return _numPVertexFunctions; }
  virtual int numPEdgeFunctions() const { return _numPEdgeFunctions; }
  virtual int numPFaceFunctions() const { return _numPFaceFunctions; }
  virtual int numPBubbleFunctions() const { return _numPBubbleFunctions; }
  virtual int numQEdgeFunctions() const { return _numQEdgeFunctions; }
  virtual int numQFaceFunctions() const { return _numQFaceFunctions; }
  virtual int numQBubbleFunctions() const { return _numQBubbleFunctions; }
  virtual int numPEdgeFunctionsEdge() const { return _numPEdgeFunctionsEdge; }
  virtual int numPFaceFunctionsFace() const { return _numPFaceFunctionsFace; }
  virtual int numQEdgeFunctionsEdge() const { return _numQEdgeFunctionsEdge; }
  virtual int numQFaceFunctionsFace() const { return _numQFaceFunctionsFace; }
  // Q functions: d x numQFunctions (column j is function j), or its transpose.
  virtual void shapeValuesVec(const arma::vec& nat, arma::mat& out, bool transposed = false) const = 0;
  virtual void shapeValuesVecBorder(int border, const arma::vec& borderPoint, arma::mat& out,
                                    bool transposed = false) const = 0;
  // Natural divergence of each Q function, a column.
  virtual void shapePartialsVec(const arma::vec& nat, arma::mat& out) const = 0;

  int POrder() const { return _p; }
  int QOrder() const { return _q; }
  // One row (column) per vertex.
  void fillNaturalCoordinates(arma::mat& M, bool transposed = false) const;

  int numFunctions() const override { return _numPFunctions + _numQFunctions; }
  void naturalToCartesian(const arma::vec& nat, const arma::mat& X, arma::vec& out) const override;
  double scaledJacobianDet(const arma::mat& J) const override;
  void jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J, arma::mat& dN,
                           bool transposed = false) const override;

protected:
  bool gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                       int maxIter, double outsideTol, arma::vec& nat,
                                       bool* inside) const override;

  // Per-coordinate values l_k and l'_k (k = 0..5) and L_k (k = 0..5) at a point,
  // evaluated once and multiplied by the functions.
  struct Factors
  {
    double lob[3][6], dlob[3][6], leg[3][6];
    Factors(const arma::vec& nat, int dim, int maxLobatto, int maxLegendre, bool derivatives);
  };

  int _p;
  int _q;
  int _numPVertexFunctions = 0;
  int _numPEdgeFunctions = 0;
  int _numPFaceFunctions = 0;
  int _numPBubbleFunctions = 0;
  int _numPEdgeFunctionsEdge = 0;
  int _numPFaceFunctionsFace = 0;
  int _numPFunctions = 0;
  int _numQEdgeFunctions = 0;
  int _numQFaceFunctions = 0;
  int _numQBubbleFunctions = 0;
  int _numQEdgeFunctionsEdge = 0;
  int _numQFaceFunctionsFace = 0;
  int _numQFunctions = 0;
};

#endif
