/*
 * Holds the process-wide table of cell type descriptions and answers geometry questions by
 * forwarding them to the description of one type. initRegistry runs the registrations and fills
 * the integration tables and shape coefficients once, after which a flag lets readers go straight
 * to the table. Measures are sorted by the dimension of the cell, where an interface element
 * counts one dimension lower than its shape suggests.
 */
#include "geometry/OvCellGeometry.h"

#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvCellGeometryRegistration.h"
#include "geometry/OvGaussIntegrationTables.h"
#include "geometry/OvLobattoIntegrationTables.h"
#include "geometry/OvNewtonIntegrationTables.h"
#include "shape/OvShapeOrthogonalPol.h"

#include <array>
#include <cmath>
#include <mutex>

const OvCellGeometryInfo* OvCellGeometry::_infoRegistry[OV_NUM_CELL_TYPES] = {};
int32_t OvCellGeometry::_maxNumNodes = 0;
std::atomic<bool> OvCellGeometry::_registryReady{false};

namespace {

std::once_flag registryOnce;
// Set while initRegistry runs on this thread, so that a registration reading
// the registry does not wait for itself.
thread_local bool fillingRegistry = false;

// The position of a name is its family value minus OV_BAR_FAMILY, so the order must follow the
// enumeration: "hex" at 3 is OV_BAR_FAMILY + 3.
const char* const familyNames[] = {"bar",  "quad",  "tri",    "hex",    "tet",   "wedge",
                                   "pyra", "int2d", "int3dq", "int3dt", "hquad", "hhex"};
// Indexed directly by the face type value.
const char* const faceNames[] = {"quad", "tri"};

// Three-node line elements list both ends before the middle node.
const int bar3NodeTranslation[] = {0, 2, 1};

// A local static is built on first use, so the table exists even when a registration runs during
// static initialisation.
std::array<OvCellXdmfTopology, OV_NUM_CELL_TYPES>& xdmfTable() {
  static std::array<OvCellXdmfTopology, OV_NUM_CELL_TYPES> table;
  return table;
}

// Only the input is turned to lower case, so the names in the tables must be lower case
// themselves. Returns the position, or -1 for an unknown name.
int lookUpName(const QString& name, const char* const* names, int count) {
  const QString lower = name.toLower();
  for (int i = 0; i < count; ++i) {
    if (lower == QLatin1String(names[i]))
      return i;
  }
  return -1;
}

} // namespace

void OvCellGeometry::initRegistry() {
  // The acquire load pairs with the release store below: a thread that reads true also sees the
  // filled tables. Other threads that arrive during the fill wait in call_once.
  if (_registryReady.load(std::memory_order_acquire) || fillingRegistry)
    return;
  std::call_once(registryOnce, [] {
    fillingRegistry = true;
    OvCellGeometryRegistration::registerCellFamilies();
    OvGaussIntegrationTables::initTables();
    OvLobattoIntegrationTables::initTables();
    OvNewtonIntegrationTables::initTables();
    OvShapeOrthogonalPol::initCoefficients();
    fillingRegistry = false;
    // Stored last, so no other thread takes the short way to a half-filled table.
    _registryReady.store(true, std::memory_order_release);
  });
}

// The core library's one static initialiser of the registry: it is full
// before any plugin is loaded.
[[maybe_unused]] static const bool registryInitialised = (OvCellGeometry::initRegistry(), true);

// Keeps the pointer, not a copy, so the description must live as long as the registry is read. A
// second registration of a type replaces the first, while the largest node count never goes down.
void OvCellGeometry::registerCellType(const OvCellGeometryInfo* info) {
  Q_ASSERT(info && info->type >= 0 && info->type < OV_NUM_CELL_TYPES);
  // Repeats the assertion because release builds drop it, and a bad type would write outside the
  // table.
  if (!info || info->type < 0 || info->type >= OV_NUM_CELL_TYPES)
    return;
  _infoRegistry[info->type] = info;
  _maxNumNodes = std::max(_maxNumNodes, info->numNodes);
}

const char* OvCellGeometry::familyTypeToStr(OvCellFamilyType family) {
  const int i = family - OV_BAR_FAMILY;
  // Values outside the table give an empty string, never null.
  return i >= 0 && i < int(std::size(familyNames)) ? familyNames[i] : "";
}

const char* OvCellGeometry::faceTypeToStr(OvCellFaceType faceType) {
  return faceType >= 0 && faceType < int(std::size(faceNames)) ? faceNames[faceType] : "";
}

int OvCellGeometry::strToFamilyType(const QString& name) {
  const int i = lookUpName(name, familyNames, int(std::size(familyNames)));
  return i < 0 ? -1 : OV_BAR_FAMILY + i;
}

int OvCellGeometry::strToFaceType(const QString& name) {
  return lookUpName(name, faceNames, int(std::size(faceNames)));
}

// Reads the registry directly, so the type must be registered before its topology if the node
// order is to be filled in; otherwise an empty order stays empty.
void OvCellGeometry::registerXdmfTopology(OvCellType type, OvCellXdmfTopology&& topology) {
  Q_ASSERT(type >= 0 && type < OV_NUM_CELL_TYPES);
  if (type < 0 || type >= OV_NUM_CELL_TYPES)
    return;
  OvCellXdmfTopology& entry = xdmfTable()[type];
  entry = std::move(topology);
  // A move assignment may swap, which would leave the entry's former order in the argument.
  topology.nodeOrder.clear();
  const OvCellGeometryInfo* info = _infoRegistry[type];
  if (entry.nodeOrder.isEmpty() && info) {
    // For a type with four nodes this gives 0, 1, 2, 3.
    entry.nodeOrder.resize(info->numNodes);
    for (int i = 0; i < info->numNodes; ++i)
      entry.nodeOrder[i] = i;
  }
}

const OvCellXdmfTopology& OvCellGeometry::xdmfTopology(OvCellType type) {
  static const OvCellXdmfTopology neverSet;
  ensureRegistry();
  return type >= 0 && type < OV_NUM_CELL_TYPES ? xdmfTable()[type] : neverSet;
}

// Takes edge i from the linear relative of the type, which relies on both types numbering their
// edges alike. The linear type must be registered too.
OvCellType OvCellGeometry::edgeLinearElement(int i) const {
  const OvCellGeometryInfo* linear = _infoRegistry[d().linearType];
  Q_ASSERT(linear);
  return at(linear->edges, i).elementType;
}

OvCellType OvCellGeometry::faceLinearElement(int i) const {
  const OvCellGeometryInfo* linear = _infoRegistry[d().linearType];
  Q_ASSERT(linear);
  return at(linear->faces, i).elementType;
}

int OvCellGeometry::edgeElementNode(int i, int j) const {
  const QVector<int>& nodes = edge(i).nodes;
  if (nodes.size() == 2)
    return at(nodes, j);
  Q_ASSERT(j >= 0 && j < 3);
  // The edge stores its middle node between the ends. With nodes {0, 4, 1}, j = 0, 1, 2 gives 0,
  // 1, 4.
  return at(nodes, bar3NodeTranslation[j]);
}

// Compares the end nodes only, in either direction, so a middle node never matches. Returns -1 if
// no edge joins a and b.
int OvCellGeometry::edgeFromNodes(int a, int b) const {
  const QVector<OvCellGeometryEdge>& edges = d().edges;
  for (int i = 0; i < edges.size(); ++i) {
    const int first = edges[i].nodes.first();
    const int last = edges[i].nodes.last();
    if ((first == a && last == b) || (first == b && last == a))
      return i;
  }
  return -1;
}

double OvCellGeometry::length(const arma::Mat<double>& X) const {
  // The size of a surface interface element is a length. Other cells that are not lines give 0.
  return isLine() || (isSurface() && isInterface()) ? info->dimension(X) : 0.0;
}

double OvCellGeometry::area(const arma::Mat<double>& X) const {
  // A solid interface element is measured by its area, and so has no volume below.
  return (isSurface() && !isInterface()) || (isSolid() && isInterface()) ? info->dimension(X)
                                                                          : 0.0;
}

double OvCellGeometry::volume(const arma::Mat<double>& X) const {
  return isSolid() && !isInterface() ? info->dimension(X) : 0.0;
}

double OvCellGeometry::characteristicDimension(const arma::Mat<double>& X) const {
  return d().dimension(X);
}

// Brings the size of the cell to a length: a length stays as it is, an area of 9 gives 3 and a
// volume of 27 gives 3.
double OvCellGeometry::characteristicLength(const arma::Mat<double>& X) const {
  const double dim = d().dimension(X);
  if (isLine() || (isSurface() && isInterface()))
    return dim;
  // Surface interfaces have already returned, so isInterface here picks out the solid ones, whose
  // size is an area.
  if (isSurface() || isInterface())
    return std::sqrt(dim);
  return std::cbrt(dim);
}

void OvCellGeometry::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const {
  d().centroidCartesian(X, c);
}

bool OvCellGeometry::isValid(const arma::Mat<double>& X, double tolerance) const {
  return d().isValid(X, tolerance);
}

double OvCellGeometry::quality(const arma::Mat<double>& J, double tolerance) const {
  return d().quality(J, tolerance);
}

bool OvCellGeometry::contains(const arma::Mat<double>& X, const arma::Col<double>& point) const {
  return d().contains(X, point);
}

OvShape* OvCellGeometry::shapeInstance() const {
  // The hierarchical orders of this object go along, as the description is shared by all cells of
  // the type.
  return d().shapeInstance(hPOrder, hQOrder);
}

OvIntegrationRule* OvCellGeometry::integrationRule(OvIntegrationRuleType ruleType, int par1,
                                                   int par2, int par3) const {
  return d().integrationRule(ruleType, par1, par2, par3, hPOrder, hQOrder);
}

OvBorderIntegrationRule* OvCellGeometry::edgeIntegrationRule(OvIntegrationRuleType ruleType,
                                                             int par) const {
  return d().edgeIntegrationRule(ruleType, par, hPOrder, hQOrder);
}

OvBorderIntegrationRule* OvCellGeometry::faceIntegrationRule(int faceType,
                                                             OvIntegrationRuleType ruleType,
                                                             int par1, int par2) const {
  return d().faceIntegrationRule(faceType, ruleType, par1, par2, hPOrder, hQOrder);
}

OvBorderIntegrationRule* OvCellGeometry::borderIntegrationRule(int faceType,
                                                               OvIntegrationRuleType ruleType,
                                                               int par1, int par2) const {
  // A surface has edges as its border, so faceType and par2 are ignored here.
  if (isSurface())
    return edgeIntegrationRule(ruleType, par1);
  if (isSolid())
    return faceIntegrationRule(faceType, ruleType, par1, par2);
  return nullptr;
}
