#pragma once

#include "geometry/OvCellGeometryInfo.h"
#include "geometry/OvCellType.h"
#include "geometry/OvCellXdmfTopology.h"

#include <QString>
#include <QtGlobal>

#include <atomic>

class OvShape;
class OvBorderIntegrationRule;

// The geometry of a cell type as a small value: a pointer to the registered
// description and the hierarchical orders (0 for ordinary cells). Every
// answer reads the description; indices are asserted in debug builds only.
class OvCellGeometry {
public:
  OvCellGeometry(OvCellType type, int pOrder = 0, int qOrder = 0)
      : info(geometryInfo(type)), hPOrder(pOrder), hQOrder(qOrder) {}

  const OvCellGeometryInfo* info;
  int32_t hPOrder;
  int32_t hQOrder;

  OvCellType type() const { return d().type; }
  const char* typeName() const { return d().name; }
  OvCellFamilyType family() const { return d().family; }
  bool isInterface() const { return d().interfaceElement; }
  bool isHierarchical() const { return d().hierarchical; }
  bool isLine() const { return d().numFaces == 0; }
  bool isSurface() const { return d().numFaces == 1; }
  bool isSolid() const { return d().numFaces > 1; }
  int order() const { return d().order; }
  OvCellType linearElement() const { return d().linearType; }
  int numNodes() const { return d().numNodes; }
  int numVertices() const { return d().numVertices; }
  int numExtraDofNodes() const { return d().numExtraDofNodes; }
  int numCoord() const { return d().numCoord; }
  int numEdges() const { return d().numEdges; }
  int numFaces() const { return d().numFaces; }
  int numFaceTypes() const { return d().numFaceTypes; }
  bool hasCapability(OvCellGeometryCapabilities c) const {
    Q_ASSERT(c >= 0 && c < OV_NUM_CAPABILITIES);
    return d().capabilities[c];
  }

  int numEdgeNodes(int i) const { return edge(i).nodes.size(); }
  int edgeNode(int i, int j) const { return at(edge(i).nodes, j); }
  int firstEdgeNode(int i) const { return edge(i).nodes.first(); }
  int lastEdgeNode(int i) const { return edge(i).nodes.last(); }
  OvCellType edgeElement(int i) const { return edge(i).elementType; }
  OvCellType edgeLinearElement(int i) const;
  // Node j of edge i in the node order of its line element: ends first.
  int edgeElementNode(int i, int j) const;
  int edgeFromNodes(int a, int b) const;
  bool nodeOnEdge(int n, int i) const { return edge(i).nodes.contains(n); }
  int numEdgeFaces(int i) const { return at(d().edgeFaces, i).size(); }
  int edgeFace(int i, int j) const { return at(at(d().edgeFaces, i), j); }

  int numFaceEdges(int i) const { return at(d().faceEdges, i).size(); }
  int faceEdge(int i, int j) const { return at(at(d().faceEdges, i), j); }
  OvCellFaceType faceType(int i) const { return numFaceEdges(i) == 3 ? OV_TRI_FACE : OV_QUAD_FACE; }
  int numFaceNodes(int i) const { return face(i).nodes.size(); }
  int faceNode(int i, int j) const { return at(face(i).nodes, j); }
  int numFaceBoundaryNodes(int i) const { return face(i).numBoundaryNodes; }
  OvCellType faceElement(int i) const { return face(i).elementType; }
  OvCellType faceLinearElement(int i) const;
  int faceElementNode(int i, int j) const { return at(face(i).elementNodes, j); }

  int numIncidenceNodes(int n) const { return at(d().incidence, n).size(); }
  int incidenceNode(int n, int j) const { return at(at(d().incidence, n), j); }
  int numVolumeInternalNodes() const { return d().volumeInternalNodes.size(); }
  int volumeInternalNode(int i) const { return at(d().volumeInternalNodes, i); }

  // Measures of a cell whose node coordinates are the columns of X.
  double length(const arma::Mat<double>& X) const;
  double area(const arma::Mat<double>& X) const;
  double volume(const arma::Mat<double>& X) const;
  double characteristicDimension(const arma::Mat<double>& X) const;
  double characteristicLength(const arma::Mat<double>& X) const;
  void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const;
  bool isValid(const arma::Mat<double>& X, double tolerance) const;
  double quality(const arma::Mat<double>& J, double tolerance) const;
  bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const;

  // Factories of the shape and rule registries; the caller owns the result.
  OvShape* shapeInstance() const;
  OvIntegrationRule* integrationRule(OvIntegrationRuleType ruleType, int par1, int par2,
                                     int par3) const;
  OvBorderIntegrationRule* edgeIntegrationRule(OvIntegrationRuleType ruleType, int par) const;
  OvBorderIntegrationRule* faceIntegrationRule(int faceType, OvIntegrationRuleType ruleType,
                                               int par1, int par2) const;
  // The edge rule of a surface cell, the face rule of a solid, null for a line.
  OvBorderIntegrationRule* borderIntegrationRule(int faceType, OvIntegrationRuleType ruleType,
                                                 int par1, int par2) const;

  // Registry. initRegistry fills it, and the integration tables, once; every
  // reader below reaches it, so no caller sees an empty registry.
  static void initRegistry();
  static void registerCellType(const OvCellGeometryInfo* info);
  // Null for a type outside 0..37.
  static const OvCellGeometryInfo* geometryInfo(OvCellType type) {
    ensureRegistry();
    return type >= 0 && type < OV_NUM_CELL_TYPES ? _infoRegistry[type] : nullptr;
  }
  static int maxNumNodes() {
    ensureRegistry();
    return _maxNumNodes;
  }
  static const char* familyTypeToStr(OvCellFamilyType family);
  static const char* faceTypeToStr(OvCellFaceType faceType);
  static int strToFamilyType(const QString& name);
  static int strToFaceType(const QString& name);

  // XDMF topology table: an empty node order becomes the identity of the
  // registered type; the record is moved in.
  static void registerXdmfTopology(OvCellType type, OvCellXdmfTopology&& topology);
  // The never-set record for a type outside 0..37.
  static const OvCellXdmfTopology& xdmfTopology(OvCellType type);

  // Filled by initRegistry before any plugin loads; read-only afterwards.
  static const OvCellGeometryInfo* _infoRegistry[OV_NUM_CELL_TYPES];
  static int32_t _maxNumNodes;

private:
  static std::atomic<bool> _registryReady;
  static void ensureRegistry() {
    if (!_registryReady.load(std::memory_order_acquire))
      initRegistry();
  }

  const OvCellGeometryInfo& d() const {
    Q_ASSERT(info);
    return *info;
  }
  template <class V>
  static const typename V::value_type& at(const V& v, int i) {
    Q_ASSERT(i >= 0 && i < v.size());
    return v.constData()[i];
  }
  const OvCellGeometryEdge& edge(int i) const { return at(d().edges, i); }
  const OvCellGeometryFace& face(int i) const { return at(d().faces, i); }
};
