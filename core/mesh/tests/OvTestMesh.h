/*
 * Builds a small cell mesh by hand and serves it through the regular mesh interfaces. OvTestMesh
 * owns the coordinates, the cells and the topology; cells, boundaries, node sets and the topology
 * hold a plain back pointer to it, which is valid only while the mesh lives. Coordinates lie in
 * consecutive blocks, one block per node, and groups refer to cells by index, so a cell must exist
 * before a group that names it is read. OvTestArrayAccessor presents such a flat array of doubles
 * as indexed values.
 */
#pragma once
// A small in-memory cell mesh for tests: cells of any registered type over
// explicit coordinates, ghost nodes, cell groups, boundaries, node sets and
// an optional brute-force topology.

#include "mesh/OvCell.h"
#include "mesh/OvCellBoundary.h"
#include "mesh/OvElementMesh.h"
#include "mesh/OvCellMeshTopology.h"
#include "mesh/OvNodeSet.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include <QPair>
#include <QVector>

#include <memory>
#include <vector>

class OvLogCategory;

// Read-write accessor over a flat array of values (size() entries of
// info->size() doubles each), in the info's unit, without conversion.
class OvTestArrayAccessor : public OvValueAccessor
{
public:
  // Neither pointer is owned, so both objects must outlive the accessor. Holding the vector and
  // not its data pointer keeps the accessor usable when the vector grows, but a pointer obtained
  // earlier from valueAt may dangle after that.
  OvTestArrayAccessor(OvValueInfo* info, std::vector<double>* data) : _info(info), _data(data) {}

  // Six doubles with an info of size 3 give 2 entries. The division drops an incomplete last
  // entry, and info->size() must not be zero.
  int size() const override { return int(_data->size()) / _info->size(); }
  OvValueInfo* info() const override { return _info; }
  bool isDefValue(int) const override { return false; }
  Unit unit() override { return _info->unit(); }
  bool hasUnitConversion() const override { return false; }
  const double* valueAt(int index, const arma::Col<double>*) const override
  {
    // Entry 2 of a three-component info starts at double 6. The index is not checked here; the
    // cast makes the product a size_t and not an int.
    return _data->data() + size_t(index) * _info->size();
  }
  // Reads the first component of the entry, whatever the size of the info.
  double scalarValueAt(int index, const arma::Col<double>* c) const override { return *valueAt(index, c); }
  bool setValue(int index, const double* v) override;
  // The pointer handed on covers a single double, so this fits an info of size 1.
  bool setScalarValue(int index, double v) override { return setValue(index, &v); }
  bool setValueAsDef(int) override { return false; }
  bool setFunctionValue(int, OvUserFunctionEvaluator*) override { return false; }
  bool setFunctionValue(int, OvUserFunction*) override { return false; }
  QString valueStr(int index, bool, bool, int fieldWidth, char format, int precision,
                   const arma::Col<double>*) override;
  bool setFunctionFromName(int, const QString&, QString&) override { return false; }
  bool setValueFromVariant(int, const QVariant&, bool, QString&) override { return false; }
  bool isFunction(int) const override { return false; }
  QString functionId(int) override { return QString(); }
  void setEvalContext(OvValueSetEvalContext*, bool) override {}
  // Without a context, OvCellAccessorProxy::saveCellInContext has nothing to record into and reads
  // go straight to the array.
  OvValueSetEvalContext* evalContext() const override { return nullptr; }

protected:
  const double* convertToAccessorUnit(const double* v) const override { return v; }
  double convertToAccessorUnit(double v) const override { return v; }
  void convertFromAccessorUnit(const double* v, double* out) const override;
  void convertFromAccessorUnit(double v, double* out) const override { *out = v; }

private:
  OvValueInfo* _info;
  std::vector<double>* _data;
};

class OvTestMesh;

// A cell stores node numbers, not coordinates. The split between ordinary and ghost nodes is not
// stored either: it follows from the cell type.
class OvTestCell : public OvElement
{
public:
  // The list must hold at least as many nodes as the type has, ordinary ones first, because
  // numNodes() ignores the length of the list.
  OvTestCell(OvTestMesh* mesh, int id, OvCellType type, const QVector<int>& nodes)
      : _mesh(mesh), _id(id), _type(type), _nodes(nodes)
  {
  }

  int id() const override { return _id; }
  OvCellMesh* mesh() const override;
  bool isActive() const override { return _active; }
  void pushProxy(lua_State*, const OvLogCategory&) override {}
  OvCellType type() const override { return _type; }
  int numNodes() const override { return typeToNumNodes(_type); }
  // Whatever lies beyond the type's own nodes is a ghost: 6 stored entries for a type with 4 nodes
  // give 2.
  int numGhostNodes() const override { return _nodes.size() - numNodes(); }
  int nodeIndex(int i) const override { return _nodes[i]; }
  void nodes(int* out, bool withGhosts) const override;
  // QVector::value falls back to -1 for an index outside the list, so a cell without properties
  // answers -1 and needs no check by the caller.
  int propertyIndex(int i) const override { return _properties.value(i, -1); }
  void setActive(bool active) override { _active = active; }
  bool setProperties(const int* properties, int n) override;
  int addGhostNode(int ghostIndex) override;
  int meshIndex() const override { return 0; }

private:
  OvTestMesh* _mesh;
  int _id;
  OvCellType _type;
  QVector<int> _nodes;  // ordinary, then flagged ghost nodes
  QVector<int> _properties;
  bool _active = true;
};

// The unit of a boundary is a cell side, not a cell. With the borders (3, 0) and (3, 2),
// numCells() is 2 although both entries name cell 3.
class OvTestBoundary : public OvCellBoundary
{
public:
  OvTestBoundary(OvTestMesh* mesh, const QString& id, OvCellBoundaryType type,
                 const QVector<QPair<int, int>>& borders)
      : _mesh(mesh), _id(id), _type(type), _borders(borders)
  {
  }
  QString id() override { return _id; }
  OvCellBoundaryType type() override { return _type; }
  OvCellMesh* mesh() const override;
  int numCells() const override { return _borders.size(); }
  OvCell* cell(int i) const override;
  int cellBorder(int i) const override { return _borders[i].second; }
  quint64 usedMemory() const override { return sizeof(*this) + _borders.size() * sizeof(QPair<int, int>); }

private:
  OvTestMesh* _mesh;
  QString _id;
  OvCellBoundaryType _type;
  QVector<QPair<int, int>> _borders;  // (cell, border)
};

// The node list is kept as given: node(i) follows the order passed in, and a repeated node counts
// each time.
class OvTestNodeSet : public OvNodeSet
{
public:
  OvTestNodeSet(OvTestMesh* mesh, const QString& id, const QVector<int>& nodes)
      : _mesh(mesh), _id(id), _nodes(nodes)
  {
  }
  QString id() override { return _id; }
  OvMesh* mesh() const override;
  int numNodes() const override { return _nodes.size(); }
  int node(int i) const override { return _nodes[i]; }
  quint64 usedMemory() const override { return sizeof(*this) + _nodes.size() * sizeof(int); }

private:
  OvTestMesh* _mesh;
  QString _id;
  QVector<int> _nodes;
};

// Brute-force adjacency: borders are matched by their corner nodes.
class OvTestTopology : public OvCellMeshTopology
{
public:
  explicit OvTestTopology(const OvTestMesh* mesh) : _mesh(mesh) {}

  OvCell* adjacentCell(const OvCell* cell, int border, int* adjBorder) const override;
  void nodeAdjacentNodes(int node, QueryOptions option, QVector<int>& nodes) const override;
  void nodeAdjacentCells(int node, QVector<const OvCell*>& cells) const override;
  void nodeAdjacentCells(int node, QVector<OvCell*>& cells) const override;
  void edgeAdjacentCells(const OvCell* cell, int localEdge, QVector<const OvCell*>& cells) const override;
  void edgeAdjacentCells(const OvCell* cell, int localEdge, QVector<OvCell*>& cells) const override;
  bool isBorderNode(int node) const override;
  void printParameters(const OvLogCategory&, OvLogLevel) const override {}
  void print(const OvLogCategory&, OvLogLevel) const override {}
  // Nothing is printed; the caller just gets the size of the object.
  size_t printMemoryStatistics(const OvLogCategory&, OvLogLevel) const override { return usedMemory(); }
  size_t usedMemory() const override { return sizeof(*this); }

private:
  // The mesh pointer is the only state, so there is no adjacency table here that could go stale
  // when cells are added.
  const OvTestMesh* _mesh;
};

class OvTestMesh : public OvElementMesh
{
  Q_OBJECT

public:
  // dim coordinates per node; withTopology enables the "topology" capability.
  explicit OvTestMesh(int dim, bool withTopology = false, bool ghostNodes = false);
  ~OvTestMesh() override;

  int addNode(double x, double y, double z = 0.0);
  // The count before the increment becomes the ghost's index, so the first ghost has index 0
  // before flagging. No coordinates are added, which keeps ghosts out of numNodes().
  int addGhost() { return OvMesh::setGhostFlag(_numGhostNodes++); }
  int addCell(OvCellType type, const QVector<int>& nodes);
  int addGroup(const QString& name, const QVector<int>& cells);
  void addBoundary(const QString& name, OvCellBoundaryType type, const QVector<QPair<int, int>>& borders);
  void addNodeSet(const QString& name, const QVector<int>& nodes);
  // With three dimensions, coordinate 1 of node 2 is double 7. The node must already exist, since
  // the array does not grow here, and a flagged ghost index is not a valid position.
  void setCoord(int node, int j, double v) { _coord[size_t(node) * _dim + j] = v; }
  // Gives the concrete type without a cast; the mesh keeps ownership.
  OvTestCell* testCell(int i) const { return _cells[i].get(); }
  OvValueAccessor* coordAccessor() const { return nodeCoordAccessor(Unit(), logger()); }
  // The "stateDump" capability (on by default).
  void setStateDump(bool on) { _stateDump = on; }
  using OvElementMesh::dumpControlMapDataLoaded;
  using OvElementMesh::fillDumpControlMapData;

  // OvPluginObject
  const char* pluginName() const override { return "test"; }
  const char* pluginType() const override { return "testMesh"; }
  bool loadPrivateData(LuaTable&) override { return true; }

  // OvMesh
  bool hasCapability(const QString& name) const override;
  void pushProxy(lua_State*, const OvLogCategory&) override {}
  OvValueInfo* nodeCoordInfo() const override { return _coordInfo.get(); }
  OvValueAccessor* nodeCoordAccessor(const Unit& unit, const OvLogCategory& logger) const override;
  // Derived from the array, so no separate counter can disagree with it: 12 doubles in three
  // dimensions are 4 nodes.
  int numNodes() const override { return int(_coord.size()) / _dim; }
  int numGhostNodes() const override { return _numGhostNodes; }
  const QMap<QString, OvNodeSet*>& nodeSets() const override { return _nodeSets; }
  quint64 nodeMemory() const override { return _coord.size() * sizeof(double); }
  quint64 nodeSetsMemory() const override { return 0; }

  // OvCellMesh
  int numCells() const override { return int(_cells.size()); }
  int numActiveCells() const override;
  OvCell* cell(int i) override { return _cells[i].get(); }
  const OvCell* cell(int i) const override { return _cells[i].get(); }
  const OvCellMeshTopology* topology(bool build = true) const override;
  // Destroys the topology object, so a pointer to it that a caller still holds dangles afterwards.
  void clearTopology() override { _topology.reset(); }
  const int* numCellTypes() const override { return _typeCounts; }
  const int* numActiveCellTypes() const override { return _typeCounts; }
  int maxNumCellNodes() const override { return _maxCellNodes; }
  void activeCellUpdated(OvCellType, bool) override {}
  QStringList cellGroupIds() const override { return _groupNames; }
  // An unknown group gives an empty list and so 0, unlike cellInGroup, which needs a valid group
  // and position.
  int numCellsInGroup(int group) const override { return _groups.value(group).size(); }
  // Two lookups: the group yields a cell index, and that index selects the cell. A group {4, 7}
  // returns cell 7 for i = 1.
  OvCell* cellInGroup(int group, int i) override { return _cells[_groups[group][i]].get(); }
  const OvCell* cellInGroup(int group, int i) const override { return _cells[_groups[group][i]].get(); }
  const QMap<QString, OvCellBoundary*>& cellBoundaryGroups() const override { return _boundaries; }
  const QList<OvPropertySet*>& propertySets() const override { return _propertySets; }
  int propertySetIndex(const QString&) const override { return -1; }
  quint64 cellMemory() const override { return 0; }
  quint64 cellGroupsMemory() const override { return 0; }
  quint64 cellBoundariesMemory() const override { return 0; }

private:
  int _dim;
  bool _withTopology;
  bool _ghostNodes;
  bool _stateDump = true;
  int _numGhostNodes = 0;
  std::unique_ptr<OvValueInfo> _coordInfo;
  // Mutable so that a const method can obtain the writable vector pointer that OvTestArrayAccessor
  // takes.
  mutable std::vector<double> _coord;
  // Each cell is allocated on its own, so cell pointers stay valid when this vector reallocates.
  std::vector<std::unique_ptr<OvTestCell>> _cells;
  int _typeCounts[OV_NUM_CELL_TYPES] = {};
  int _maxCellNodes = 0;
  QStringList _groupNames;
  QVector<QVector<int>> _groups;
  // The map holds plain pointers and does not delete them when it is cleared or destroyed.
  QMap<QString, OvCellBoundary*> _boundaries;
  QMap<QString, OvNodeSet*> _nodeSets;
  QList<OvPropertySet*> _propertySets;
  mutable std::unique_ptr<OvTestTopology> _topology;
};

// The logger all test meshes use.
const OvLogCategory& ovTestMeshLogger();
