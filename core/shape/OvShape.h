/*
 * Defines the interface through which a cell's geometry and interpolation are evaluated. A derived
 * class supplies shape values and natural derivatives; jacobianAndPartials combines the
 * derivatives with the node positions into a Jacobian, and shapeCartesianPartialsFromPJ turns that
 * pair into Cartesian derivatives and a scaled determinant. The reverse mapping,
 * cartesianToNatural, has two protected hooks: a geometry-based one that a class may offer and a
 * gradient-based one that concrete classes must supply. The class has no per-object data; its
 * settings are static and shared by all shapes.
 */
#ifndef OVSHAPE_H
#define OVSHAPE_H

#include <armadillo>

#include "geometry/OvCellType.h"

// Both types appear here as a pointer or reference, so forward declarations are enough; code that
// uses their members needs the full headers.
class OvIntegrationRule;
class OvSimulationData;

// Shape functions of one cell type. Node matrices X hold one column per node
// (one row per node when `transposed` is true); natural-derivative matrices
// one row per function and one column per natural coordinate. Outputs are
// resized by the callee, so callers that reuse them avoid reallocation.
class OvShape
{
public:
  // Declaring the copy operations suppresses the implicit default constructor, and the declared
  // destructor suppresses the implicit moves, so each is requested explicitly.
  OvShape() = default;
  OvShape(const OvShape&) = default;
  OvShape(OvShape&&) = default;
  OvShape& operator=(const OvShape&) = default;
  OvShape& operator=(OvShape&&) = default;

  virtual OvCellType elemType() const = 0;
  virtual int numFunctions() const = 0;
  virtual int numNaturalCoord() const = 0;
  virtual int numCartesianCoord() const = 0;
  virtual void naturalCoordLimits(int index, double* lower, double* upper) const = 0;
  virtual void nodeNaturalCoord(int node, arma::vec& out) const = 0;
  virtual void naturalCenter(arma::vec& out) const = 0;
  // Triangles and tetrahedra take edgePoint[0] in -1..1, running from the edge's first corner to
  // its second, and write a full set of natural coordinates.
  virtual bool translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const = 0;
  // Returns false where there is no such mapping. Triangles do so and leave out untouched, so test
  // the result before using out.
  virtual bool translateFacePoint(int face, const arma::vec& facePoint, arma::vec& out) const = 0;

  // This overload and the short one below share a name: a derived class that overrides one hides
  // the other for calls made through the derived type.
  virtual bool cartesianToNatural(const arma::vec& x, const arma::mat& X, bool preferGeometric,
                                  double tol, int maxIter, double outsideTol, arma::vec& nat,
                                  bool* inside) const;
  virtual bool cartesianToNatural(const arma::vec& x, const arma::mat& X, arma::vec& nat,
                                  bool* inside) const;
  virtual void naturalToCartesian(const arma::vec& nat, const arma::mat& X, arma::vec& out) const;

  virtual void shapeValues(const arma::vec& nat, arma::vec& out) const = 0;
  // Triangles and tetrahedra differentiate their coordinates as if independent, although these sum
  // to 1: the derivative of 4 L1 L2 with respect to L1 is simply 4 L2.
  virtual void shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed = false) const = 0;
  // Default arguments of virtual functions follow the static type of the call, so an override
  // should repeat the same default for transposed.
  virtual double shapeCartesianPartialsFromCoord(const arma::vec& nat, const arma::mat& X,
                                                 arma::mat& dNc, bool transposed = false) const;
  virtual double shapeCartesianPartialsFromJacobian(const arma::vec& nat, const arma::mat& J,
                                                    arma::mat& dNc, bool transposed = false) const;
  // dN and J must belong to the same point and the same layout. The return value is det(J) / 6 for
  // tetrahedra and det(J) / 2 for triangles, matching scaledJacobianDet.
  virtual double shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J,
                                              arma::mat& dNc, bool transposed = false) const = 0;
  virtual void jacobian(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                        bool transposed = false) const;
  virtual double scaledJacobianDet(const arma::mat& J) const = 0;
  virtual void jacobianAndPartials(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                   arma::mat& dN, bool transposed = false) const = 0;
  // A border is a face for tetrahedra and an edge for triangles; they forward to faceScalingFactor
  // and edgeScalingFactor respectively.
  virtual double borderScalingFactor(int border, const arma::vec& borderPoint, const arma::vec& nat,
                                     const arma::mat& X, bool transposed = false) const = 0;
  virtual double edgeScalingFactor(int edge, const arma::vec& borderPoint, const arma::vec& nat,
                                   const arma::mat& X, bool transposed = false) const = 0;
  virtual double faceScalingFactor(int face, const arma::vec& borderPoint, const arma::vec& nat,
                                   const arma::mat& X, bool transposed = false) const = 0;
  virtual const arma::mat& gaussExtrapolationMatrix(const OvIntegrationRule* rule) const;
  virtual bool pointExtrapolationMatrix(const arma::mat& P, arma::mat& E) const;

  void fillNaturalCoordinates(arma::mat& M, bool transposed = false) const;
  double interpolate(const arma::vec& nodeValues, const arma::vec& nat) const;

  // Registry. Fixed types are a lock-free array read; hierarchical orders are
  // created on first request. Null for types outside 0..37 and for orders the
  // polynomial tables do not cover.
  static const OvShape* shapeFromElementType(OvCellType type, int p, int q);
  static const OvShape* linearShapeFromElementType(OvCellType type, int p, int q);
  static bool initShapeFunctions();
  // Reads "defCtoNPreferGeometric", "defCtoNGradTol", "defCtoNMaxGradIter" and
  // "defCtoNOutsideNatTol", each defaulting to its current value. Built with
  // the simulation data (config/OvShapeConfigOptions.cpp).
  static void setConfigOptions(const OvSimulationData& simulationData);

protected:
  virtual void jacIndependentNatCoord(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                      arma::mat& dN, bool transposed) const;
  // Triangles and tetrahedra use this variant because their coordinates sum to 1. Their Jacobian
  // carries a border of ones, which makes it square.
  virtual void jacDependentNatCoord(const arma::vec& nat, const arma::mat& X, arma::mat& J,
                                    arma::mat& dN, bool transposed) const;
  // An implementation can forward to one of the non-virtual helpers below; triangles and
  // tetrahedra use the TriTet one.
  virtual bool gradientBasedCartesianToNatural(const arma::vec& x, const arma::mat& X, double tol,
                                               int maxIter, double outsideTol, arma::vec& nat,
                                               bool* inside) const = 0;
  // Override this together with geometryBasedCartesianToNatural, as OvTet4Shape does, so that the
  // answer agrees with what the class implements.
  virtual bool hasGeometryBasedCartesianToNatural() const;
  // In the linear triangle and tetrahedron the return value tells whether coordinates exist, while
  // inside, which may be null, tells whether the point lies in the cell. A degenerate cell returns
  // false with nat and inside unwritten.
  virtual bool geometryBasedCartesianToNatural(const arma::vec& x, const arma::mat& X,
                                               double outsideTol, arma::vec& nat,
                                               bool* inside) const;

  static bool checkAndClampNaturalCoordinate(double& c, double lo, double hi, double tol);
  // L is taken by reference so that it can be adjusted in place; the linear shapes report the
  // returned flag as inside.
  static bool checkAndClampBarycentricNaturalCoordinates(arma::vec& L, double tol);

  bool gradientBasedCartesianToNaturalBar(const arma::vec& x, const arma::mat& X, double tol,
                                          int maxIter, double outsideTol, arma::vec& nat,
                                          bool* inside) const;
  bool gradientBasedCartesianToNaturalQuadHex(const arma::vec& x, const arma::mat& X, double tol,
                                              int maxIter, double outsideTol, arma::vec& nat,
                                              bool* inside) const;
  bool gradientBasedCartesianToNaturalTriTet(const arma::vec& x, const arma::mat& X, double tol,
                                             int maxIter, double outsideTol, arma::vec& nat,
                                             bool* inside) const;
  bool gradientBasedCartesianToNaturalWedge(const arma::vec& x, const arma::mat& X, double tol,
                                            int maxIter, double outsideTol, arma::vec& nat,
                                            bool* inside) const;

  static bool ginv(const arma::mat& A, arma::mat& out);

public:
  // Declared after the thirty operations so that they keep their slots.
  // Shapes are owned by the registry, but shapeInstance hands new ones to its
  // callers, who may delete them through this interface.
  virtual ~OvShape() = default;

private:
  enum class NewtonKind { QuadHex, TriTet, Wedge, Bar };
  bool newtonCartesianToNatural(NewtonKind kind, const arma::vec& x, const arma::mat& X,
                                double tol, int maxIter, double outsideTol, arma::vec& nat,
                                bool* inside) const;

  // These are plain statics without a lock. Set them before other threads read them, because a
  // concurrent write and read is a data race.
  static bool _preferGeometricConfig;
  static double _gradTolConfig;
  static int _maxGradIterConfig;
  static double _outsideNatTolConfig;
};

#endif
