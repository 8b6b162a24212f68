/*
 * Implements a small in-memory mesh for the tests, with its cells, named borders and node sets, a
 * flat value accessor and a topology. The mesh keeps coordinates in one array and owns the cells
 * and named objects, which point back to it. The topology stores no tables: it answers each query
 * by walking over all cells and comparing node indexes, so cells added later are seen without a
 * rebuild. That is slow but easy to check, and fits meshes of a few cells.
 */
#include "OvTestMesh.h"

#include "log/OvLogCategory.h"
#include "shape/OvShape.h"

#include <QSet>
#include <QString>
#include <QVariant>

#include <algorithm>

// Created on the first call and kept until the program ends, so the reference handed to the mesh
// base class outlives each mesh made by a test.
const OvLogCategory& ovTestMeshLogger()
{
  static const OvLogCategory logger("orva.test.mesh");
  return logger;
}

// ------------------------------------------------------ OvTestArrayAccessor

bool OvTestArrayAccessor::setValue(int index, const double* v)
{
  // Entries lie one after another, size() numbers each: with two components, index 3 starts at
  // offset 6. The cast comes before the multiplication so that the product is not computed as int.
  // The index is not checked.
  std::copy(v, v + _info->size(), _data->data() + size_t(index) * _info->size());
  return true;
}

QString OvTestArrayAccessor::valueStr(int index, bool, bool, int fieldWidth, char format, int precision,
                                      const arma::Col<double>*)
{
  QStringList parts;
  const double* v = valueAt(index, nullptr);
  for (int j = 0; j < _info->size(); ++j) parts << QString("%1").arg(v[j], fieldWidth, format, precision);
  return parts.join(' ');
}

// A plain copy, because this accessor works in the unit the values are stored in.
void OvTestArrayAccessor::convertFromAccessorUnit(const double* v, double* out) const
{
  std::copy(v, v + _info->size(), out);
}

// --------------------------------------------------------- cells and sets

OvCellMesh* OvTestCell::mesh() const { return _mesh; }

void OvTestCell::nodes(int* out, bool withGhosts) const
{
  // Ghosts are appended behind the cell's own nodes, so leaving them out means copying a shorter
  // front part. The caller's array must hold the number chosen here.
  const int n = withGhosts ? totalNumNodes() : numNodes();
  std::copy(_nodes.cbegin(), _nodes.cbegin() + n, out);
}

bool OvTestCell::setProperties(const int* properties, int n)
{
  _properties = QVector<int>(properties, properties + n);
  return true;
}

// Takes the index with or without the ghost flag, since it is cleared for the check and set again
// for storing. The ghost must already exist in the mesh. Returns the position within the cell,
// which is 4 for the first ghost of a four-node quad, or -1 if refused.
int OvTestCell::addGhostNode(int ghostIndex)
{
  if (!_mesh->hasCapability("ghostNodes") || OvMesh::clearGhostFlag(ghostIndex) >= _mesh->numGhostNodes())
    return -1;
  _nodes.append(OvMesh::setGhostFlag(ghostIndex));
  return _nodes.size() - 1;
}

OvCellMesh* OvTestBoundary::mesh() const { return _mesh; }
OvCell* OvTestBoundary::cell(int i) const { return _mesh->cell(_borders[i].first); }
OvMesh* OvTestNodeSet::mesh() const { return _mesh; }

// ---------------------------------------------------------------- topology

namespace {

// Corner nodes of a border (faces of solids, edges of surfaces, end nodes of
// lines), sorted, so that both sides of a border give the same key.
QVector<int> borderKey(const OvCell* c, int border)
{
  // In a mesh with quads 0, 1, 4, 3 and 1, 2, 5, 4 the common edge reads 1, 4 from one cell and 4,
  // 1 from the other; sorting makes both keys 1, 4.
  const OvCellGeometry g = c->geometry();
  QVector<int> key;
  if (g.isSolid()) {
    // The linear form of the face supplies the corner count, so further nodes of a higher-order
    // face stay out of the key.
    const int n = OvCellGeometry(g.faceLinearElement(border)).numNodes();
    for (int j = 0; j < n; ++j) key << c->nodeIndex(g.faceElementNode(border, j));
  } else if (g.isSurface()) {
    key << c->nodeIndex(g.firstEdgeNode(border)) << c->nodeIndex(g.lastEdgeNode(border));
  } else {
    key << c->nodeIndex(border == 0 ? g.firstEdgeNode(0) : g.lastEdgeNode(0));
  }
  std::sort(key.begin(), key.end());
  return key;
}

// A line cell has two borders, its ends, matching the last branch of borderKey, where 0 is the
// first end and anything else the other.
int numBorders(const OvCell* c)
{
  const OvCellGeometry g = c->geometry();
  return g.isSolid() ? g.numFaces() : g.isSurface() ? g.numEdges() : 2;
}

bool hasNode(const OvCell* c, int node)
{
  for (int j = 0; j < c->numNodes(); ++j)
    if (c->nodeIndex(j) == node) return true;
  return false;
}

}  // namespace

// Returns the first other cell, by index, that has a border with the same key. If more than two
// cells meet at an edge, the rest are not reported. Without a neighbour the result is null and
// adjBorder keeps its old value.
OvCell* OvTestTopology::adjacentCell(const OvCell* cell, int border, int* adjBorder) const
{
  const QVector<int> key = borderKey(cell, border);
  OvTestMesh* mesh = const_cast<OvTestMesh*>(_mesh);
  for (int i = 0; i < mesh->numCells(); ++i) {
    OvCell* other = mesh->cell(i);
    // The cell would otherwise match itself through the very border asked about.
    if (other == cell) continue;
    for (int b = 0; b < numBorders(other); ++b) {
      if (borderKey(other, b) != key) continue;
      if (adjBorder) *adjBorder = b;
      return other;
    }
  }
  return nullptr;
}

void OvTestTopology::nodeAdjacentNodes(int node, QueryOptions option, QVector<int>& nodes) const
{
  // star: nodes joined to node by a cell edge; qstar: every node of its cells
  QSet<int> found;
  for (int i = 0; i < _mesh->numCells(); ++i) {
    const OvCell* c = _mesh->cell(i);
    if (!hasNode(c, node)) continue;
    const OvCellGeometry g = c->geometry();
    // For node 1 of the quads 0, 1, 4, 3 and 1, 2, 5, 4 the star is 0, 2, 4, while the qstar also
    // takes in 3 and 5, which share a cell with it but no edge.
    if (option == QSTAR) {
      for (int j = 0; j < c->numNodes(); ++j) found.insert(c->nodeIndex(j));
      continue;
    }
    for (int e = 0; e < g.numEdges(); ++e) {
      const int a = c->nodeIndex(g.firstEdgeNode(e)), b = c->nodeIndex(g.lastEdgeNode(e));
      if (a == node) found.insert(b);
      if (b == node) found.insert(a);
    }
  }
  // The qstar branch collects the node itself as well. The sort that follows is needed because a
  // QSet has no defined order.
  found.remove(node);
  nodes = QVector<int>(found.cbegin(), found.cend());
  std::sort(nodes.begin(), nodes.end());
}

void OvTestTopology::nodeAdjacentCells(int node, QVector<const OvCell*>& cells) const
{
  cells.clear();
  for (int i = 0; i < _mesh->numCells(); ++i)
    if (hasNode(_mesh->cell(i), node)) cells << _mesh->cell(i);
}

void OvTestTopology::nodeAdjacentCells(int node, QVector<OvCell*>& cells) const
{
  // The const element type selects the other overload; with the caller's vector this function
  // would call itself.
  QVector<const OvCell*> found;
  nodeAdjacentCells(node, found);
  cells.clear();
  for (const OvCell* c : found) cells << const_cast<OvCell*>(c);
}

// Unlike adjacentCell, this includes the cell asked about. Neighbouring cells may run along the
// edge in opposite directions, so both orders of the end nodes count as a match.
void OvTestTopology::edgeAdjacentCells(const OvCell* cell, int localEdge, QVector<const OvCell*>& cells) const
{
  const OvCellGeometry g = cell->geometry();
  const int a = cell->nodeIndex(g.firstEdgeNode(localEdge)), b = cell->nodeIndex(g.lastEdgeNode(localEdge));
  cells.clear();
  for (int i = 0; i < _mesh->numCells(); ++i) {
    const OvCell* c = _mesh->cell(i);
    const OvCellGeometry cg = c->geometry();
    for (int e = 0; e < cg.numEdges(); ++e) {
      const int x = c->nodeIndex(cg.firstEdgeNode(e)), y = c->nodeIndex(cg.lastEdgeNode(e));
      if ((x == a && y == b) || (x == b && y == a)) {
        cells << c;
        // One match is enough, and stopping here keeps a cell from being listed twice.
        break;
      }
    }
  }
}

void OvTestTopology::edgeAdjacentCells(const OvCell* cell, int localEdge, QVector<OvCell*>& cells) const
{
  QVector<const OvCell*> found;
  edgeAdjacentCells(cell, localEdge, found);
  cells.clear();
  for (const OvCell* c : found) cells << const_cast<OvCell*>(c);
}

// A node is on the border if some cell side holding it has no neighbour. In a 2 x 2 grid of quads
// this is true for all nodes but the centre one. The key is tested first, as adjacentCell walks
// the whole mesh. Keys hold corner nodes only, so other nodes of higher-order cells give false.
bool OvTestTopology::isBorderNode(int node) const
{
  for (int i = 0; i < _mesh->numCells(); ++i) {
    const OvCell* c = _mesh->cell(i);
    for (int b = 0; b < numBorders(c); ++b)
      if (borderKey(c, b).contains(node) && !adjacentCell(c, b, nullptr)) return true;
  }
  return false;
}

// -------------------------------------------------------------------- mesh

OvTestMesh::OvTestMesh(int dim, bool withTopology, bool ghostNodes)
    : OvElementMesh(nullptr, "testMesh", "Test mesh", ovTestMeshLogger()),
      _dim(dim),
      _withTopology(withTopology),
      _ghostNodes(ghostNodes),
      _coordInfo(new OvValueInfo("coord", "Node coordinates", Unit(), OV_VK_NODE_COORDINATE,
                                 dim == 1 ? OV_DIM_SCALAR : OV_DIM_VECTOR, dim, 1))
{
  // what the simulation data does at init
  OvShape::initShapeFunctions();
}

OvTestMesh::~OvTestMesh()
{
  // Done here because this class's members and overrides are already gone when the base class
  // destructor runs.
  clearCellGroupSetsData(false);
  qDeleteAll(_boundaries);
  qDeleteAll(_nodeSets);
}

int OvTestMesh::addNode(double x, double y, double z)
{
  const double v[3] = {x, y, z};
  // Only the first _dim coordinates are stored; a 2D mesh ignores z.
  for (int j = 0; j < _dim; ++j) _coord.push_back(v[j]);
  return numNodes() - 1;
}

int OvTestMesh::addCell(OvCellType type, const QVector<int>& nodes)
{
  const int id = numCells();
  // The id equals the position in _cells, and the cell must be stored before gaussCellsAdded is
  // told the id.
  _cells.emplace_back(new OvTestCell(this, id, type, nodes));
  ++_typeCounts[type];
  _maxCellNodes = std::max(_maxCellNodes, OvCell::typeToNumNodes(type));
  // Lengths and qualities computed so far do not cover the new cell.
  clearCellStatistics();
  gaussCellsAdded(id);
  return id;
}

int OvTestMesh::addGroup(const QString& name, const QVector<int>& cells)
{
  // Names and cell lists are parallel: the returned index is valid for both.
  _groupNames << name;
  _groups << cells;
  return _groups.size() - 1;
}

void OvTestMesh::addBoundary(const QString& name, OvCellBoundaryType type, const QVector<QPair<int, int>>& borders)
{
  _boundaries.insert(name, new OvTestBoundary(this, name, type, borders));
}

void OvTestMesh::addNodeSet(const QString& name, const QVector<int>& nodes)
{
  _nodeSets.insert(name, new OvTestNodeSet(this, name, nodes));
}

bool OvTestMesh::hasCapability(const QString& name) const
{
  return (name == "topology" && _withTopology) || (name == "ghostNodes" && _ghostNodes) ||
         (name == "stateDump" && _stateDump);
}

OvValueAccessor* OvTestMesh::nodeCoordAccessor(const Unit&, const OvLogCategory&) const
{
  // Points straight at the mesh's coordinate array, so writing through the accessor moves nodes.
  // The requested unit is ignored.
  return new OvTestArrayAccessor(_coordInfo.get(), &_coord);
}

int OvTestMesh::numActiveCells() const
{
  return int(std::count_if(_cells.cbegin(), _cells.cend(), [](const auto& c) { return c->isActive(); }));
}

const OvCellMeshTopology* OvTestMesh::topology(bool build) const
{
  // Built on the first call that asks for it and then kept. The result is null if the mesh was
  // made without topology, or if nothing has been built yet and build is false.
  if (!_topology && build && _withTopology) _topology.reset(new OvTestTopology(this));
  return _topology.get();
}
