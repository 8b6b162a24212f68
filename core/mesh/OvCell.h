#pragma once

#include "geometry/OvCellGeometry.h"

#include <armadillo>

class OvCellMesh;
class OvLogCategory;
class OvShape;
class OvValueAccessor;
class QString;
struct lua_State;

// Which nodes a node matrix holds.
enum OvCellFillMode {
  FILL_NODES = 0,     // the ordinary nodes (all nodes of an edge or face)
  FILL_VERTICES = 1,  // vertices then extra-dof nodes (corners of an edge or face)
  FILL_GHOSTS = 2,    // ghost nodes only (corners of an edge or face)
  FILL_ALL = 3        // ordinary then ghost nodes (corners of an edge or face)
};

// Which geometry a measure uses.
enum OvCellGeometryMode {
  GEOMETRY_DEFAULT = 0,  // same as GEOMETRY_ELEMENT
  GEOMETRY_ELEMENT = 1,
  GEOMETRY_LINEAR = 2    // the linear counterpart over the vertex nodes
};

// One cell of a cell mesh. The mesh plugin implements the storage operations
// and owns the object; everything else is derived here from them. Every const
// operation is stateless and may run on several worker threads at once.
class OvCell
{
public:
  OvCell() = default;
  OvCell(const OvCell&) = default;
  OvCell(OvCell&&) = default;
  OvCell& operator=(const OvCell&) = default;
  OvCell& operator=(OvCell&&) = default;
  virtual ~OvCell() {}

  virtual int id() const = 0;
  virtual OvCellMesh* mesh() const = 0;
  virtual bool isActive() const = 0;
  virtual void pushProxy(lua_State* L, const OvLogCategory& logger) = 0;
  virtual OvCellType type() const = 0;
  virtual OvCellGeometry geometry() const;
  virtual int numNodes() const = 0;
  virtual int numGhostNodes() const;
  virtual int totalNumNodes() const;
  virtual int nodeIndex(int i) const = 0;
  // Copies numNodes() entries, followed by the ghost nodes when withGhosts.
  virtual void nodes(int* out, bool withGhosts) const = 0;
  virtual int propertyIndex(int i) const = 0;
  virtual void setActive(bool active) = 0;
  virtual bool setNodes(const int* nodes);
  virtual int addGhostNode(int ghostIndex);
  virtual void removeGhostNode(int position);
  virtual bool setProperties(const int* properties, int n);
  virtual bool isValid(const OvValueAccessor* coordAcc, double tol) const;
  virtual double quality(const OvValueAccessor* coordAcc, double tol) const;
  virtual bool contains(const OvValueAccessor* coordAcc, const arma::Col<double>& p) const;
  virtual int meshIndex() const = 0;
  virtual void replaceCellId(int newId, bool keepActive);
  virtual void replaceGhostNodes(const int* ghostNodes, int n);

  static const char* typeToStr(OvCellType type);
  static int typeToNumNodes(OvCellType type);
  // Case-insensitive; -1 when no type has that name.
  static int strToType(const QString& name);
  const char* typeStr() const { return typeToStr(type()); }

  // Node value matrices; transposed gives one column per node.
  void fillNodeMatrix(const OvValueAccessor* acc, arma::Mat<double>& X, bool transposed,
                      OvCellFillMode mode) const;
  void fillEdgeNodeMatrix(const OvValueAccessor* acc, arma::Mat<double>& X, int edge, bool transposed,
                          OvCellFillMode mode) const;
  void fillFaceNodeMatrix(const OvValueAccessor* acc, arma::Mat<double>& X, int face, bool transposed,
                          OvCellFillMode mode) const;
  void fillDeformedNodeMatrix(const OvValueAccessor* coordAcc, const OvValueAccessor* dispAcc,
                              arma::Mat<double>& X, arma::Col<double>& u, bool transposed,
                              OvCellFillMode mode) const;
  void fillDeformedEdgeNodeMatrix(const OvValueAccessor* coordAcc, const OvValueAccessor* dispAcc,
                                  arma::Mat<double>& X, arma::Col<double>& u, int edge, bool transposed,
                                  OvCellFillMode mode) const;
  void fillDeformedFaceNodeMatrix(const OvValueAccessor* coordAcc, const OvValueAccessor* dispAcc,
                                  arma::Mat<double>& X, arma::Col<double>& u, int face, bool transposed,
                                  OvCellFillMode mode) const;

  // Measures on a coordinate matrix (one node per column) or an accessor.
  double length(const arma::Mat<double>& X, int edge, OvCellGeometryMode mode) const;
  double length(const OvValueAccessor* coordAcc, int edge, OvCellGeometryMode mode) const;
  double area(const arma::Mat<double>& X, int face, OvCellGeometryMode mode) const;
  double area(const OvValueAccessor* coordAcc, int face, OvCellGeometryMode mode) const;
  double volume(const arma::Mat<double>& X, OvCellGeometryMode mode) const;
  double volume(const OvValueAccessor* coordAcc, OvCellGeometryMode mode) const;
  void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c, OvCellGeometryMode mode) const;
  void centroidCartesian(const OvValueAccessor* coordAcc, arma::Col<double>& c, OvCellGeometryMode mode) const;
  double characteristicDimension(const arma::Mat<double>& X, OvCellGeometryMode mode) const;
  double characteristicDimension(const OvValueAccessor* coordAcc, OvCellGeometryMode mode) const;
  double characteristicLength(const arma::Mat<double>& X, OvCellGeometryMode mode) const;
  double characteristicLength(const OvValueAccessor* coordAcc, OvCellGeometryMode mode) const;

  // The neighbour across a border from the mesh topology (built when missing);
  // null at the mesh border or when the mesh has no topology.
  OvCell* adjacentCell(int border, int* adjBorder) const;

protected:
  bool linearRoute(OvCellGeometryMode mode) const;
  // Geometry of a measure and the coordinate matrix the accessor forms need.
  OvCellGeometry measureGeometry(OvCellGeometryMode mode) const;
  void fillMeasureMatrix(const OvValueAccessor* coordAcc, arma::Mat<double>& X, OvCellGeometryMode mode) const;
};

// A cell that is also a finite element.
class OvElement : public OvCell
{
public:
  OvElement() = default;

  virtual const OvShape* shape() const;
  virtual const OvShape* linearShape() const;
  virtual void naturalCenter(arma::Col<double>& c) const;
  // Outward unit normal of a border; the natural point may be null.
  virtual void borderNormal(const OvValueAccessor* coordAcc, int border, const arma::Col<double>* natural,
                            arma::Col<double>& n) const;
  virtual bool borderNormalIsConstant(int border) const;
  virtual void borderTangent(const OvValueAccessor* coordAcc, int border, arma::Col<double>& t) const;
};

// A hierarchical element with P and Q orders.
class OvHElement : public OvElement
{
public:
  OvHElement() = default;

  virtual int hPOrder() const = 0;
  virtual int hQOrder() const = 0;
  OvCellGeometry geometry() const override;
  const OvShape* shape() const override;
  const OvShape* linearShape() const override;
};
