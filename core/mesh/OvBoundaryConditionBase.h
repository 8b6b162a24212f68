#pragma once

#include "log/OvLogCategory.h"
#include "mesh/OvCellBoundary.h"
#include "mesh/OvNodeSet.h"

#include <QMap>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

class LuaTable;
class OvCell;
class OvCellMesh;
class OvLogCategory;
class OvMesh;
class OvSimulationData;
class OvStateDump;
class OvValueAccessor;
class OvValueInfo;
class OvValueSet;
class Unit;

// An explicit node list owned by a b.c., or the nodes of a mesh boundary.
// The array comes from malloc and is released with free.
class BcNodeSet : public OvNodeSet
{
public:
  BcNodeSet(OvCellBoundary* boundary, int* nodes, int n) : _boundary(boundary), _nodes(nodes), _numNodes(n) {}
  ~BcNodeSet() override;
  BcNodeSet(const BcNodeSet&) = delete;
  BcNodeSet& operator=(const BcNodeSet&) = delete;

  QString id() override { return QString(); }
  OvMesh* mesh() const override { return nullptr; }
  int numNodes() const override { return _numNodes; }
  int node(int i) const override { return _nodes[i]; }
  quint64 usedMemory() const override { return sizeof(*this) + 4 * quint64(_numNodes); }

  OvCellBoundary* boundary() const { return _boundary; }
  int* nodeData() const { return _nodes; }
  // Takes a malloc'ed array.
  void replaceNodes(int* nodes, int n);

private:
  OvCellBoundary* _boundary;
  int* _nodes;
  int _numNodes;
};

// An explicit list of (cell, border) pairs owned by a b.c.; both arrays come
// from malloc and are released with free.
class BcCellBoundary : public OvCellBoundary
{
public:
  BcCellBoundary(OvCellMesh* mesh, int* cells, int* borders, int n)
      : _mesh(mesh), _cells(cells), _borders(borders), _numCells(n)
  {
  }
  ~BcCellBoundary() override;
  BcCellBoundary(const BcCellBoundary&) = delete;
  BcCellBoundary& operator=(const BcCellBoundary&) = delete;

  QString id() override { return QString(); }
  OvCellBoundaryType type() override { return EDGE_BORDERS; }
  OvCellMesh* mesh() const override { return _mesh; }
  int numCells() const override { return _numCells; }
  OvCell* cell(int i) const override;
  int cellBorder(int i) const override { return _borders[i]; }
  quint64 usedMemory() const override { return sizeof(*this) + 8 * quint64(_numCells); }

  int* cellData() const { return _cells; }
  int* borderData() const { return _borders; }

private:
  OvCellMesh* _mesh;
  int* _cells;
  int* _borders;
  int _numCells;
};

// What ordinary and contact b.c. share: identity, one 64-bit application
// point word per line, the property value sets and the line operations.
// A word with bit 0 set is an immediate node, cell or (cell, border); with
// bit 0 clear it is an object address with the reference kind in bits 1-2.
class OvBoundaryConditionBase
{
public:
  enum BcType : int32_t { BC_NODE = 0, BC_EDGE = 1, BC_FACE = 2, BC_CELL = 3 };

  virtual ~OvBoundaryConditionBase();
  OvBoundaryConditionBase(const OvBoundaryConditionBase&) = delete;
  OvBoundaryConditionBase& operator=(const OvBoundaryConditionBase&) = delete;

  // Releases the line-owned node sets and border lists; words become 1.
  virtual void clearObjects();
  // Put before "boundary condition" in messages.
  virtual QString msgPrefix() const { return QString(); }
  virtual void printExtraHeaderInfo(const OvLogCategory&, OvLogLevel) const {}
  virtual void printExtraPropertyValues(const OvLogCategory&, OvLogLevel) const {}

  static QString bcTypeToStr(BcType type);
  static int strToBcType(const QString& name);

  const QString& id() const { return _id; }
  const QString& description() const { return _description; }
  const QString& type() const { return _type; }
  OvMesh* mesh() const { return _mesh; }
  BcType bcType() const { return _bcType; }
  int numValues() const { return _numValues; }
  int numProperties() const { return _properties.size(); }

  // On success the new value set owns info; on failure the caller keeps it.
  bool addProperty(OvValueInfo* info, OvSimulationData* simData, const OvLogCategory& logger);
  QStringList propertyIds() const;
  OvValueInfo* propertyInfo(const QString& id) const;

  // Index of the first new line, -1 (nothing changed) when out of memory.
  int addLines(int n);
  // Releases the objects the removed lines own.
  void removeLines(int first, int n);
  void clear();

  // Arrays handed over come from malloc; the b.c. takes them.
  void setNode(int line, int node);
  void setNode(int line, int n, int* nodes);
  void setNode(int line, OvCellBoundary* boundary);
  void setNode(int line, OvNodeSet* set);
  void setCell(int line, int cell);
  void setBoundary(int line, int cell, int border);
  void setBoundary(int line, int n, int* cells, int* borders);
  void setBoundary(int line, OvCellBoundary* boundary);
  int addNodeLine(int node);
  int addNodeLine(int n, int* nodes);
  int addNodeLine(OvCellBoundary* boundary);
  int addNodeLine(OvNodeSet* set);
  int addCellLine(int cell);
  int addBoundaryLine(int cell, int border);
  int addBoundaryLine(int n, int* cells, int* borders);
  int addBoundaryLine(OvCellBoundary* boundary);

  int numNodes(int line) const;
  int node(int line, int i) const;
  OvNodeSet* nodeSet(int line) const;
  int numBoundaryCells(int line) const;
  OvCell* boundaryCell(int line, int i) const;
  int boundaryCellBorder(int line, int i) const;
  OvCell* cell(int line) const;
  OvCellBoundary* boundary(int line) const;
  // Rebuilds a boundary-derived node set after the mesh changed.
  void reloadNodeBoundaryData(int line);

  // The header, the properties and up to maxLines rows (all when 0).
  void print(const OvLogCategory& logger, OvLogLevel level, int maxLines) const;
  quint64 printMemoryStatistics(const OvLogCategory& logger, OvLogLevel level) const;
  quint64 usedMemory() const;

protected:
  friend class OvBoundaryConditionAccessor;
  friend class OvContactBoundaryConditionAccessor;
  friend class OvBoundaryConditionStateDumpItem;

  enum RefKind { REF_MESH_BOUNDARY = 0, REF_MESH_NODE_SET = 1, REF_BC_NODE_SET = 2, REF_BC_CELL_BOUNDARY = 3 };

  OvBoundaryConditionBase(const QString& id, const QString& description, const QString& type, OvMesh* mesh,
                          BcType bcType);

  using Factory = std::function<OvBoundaryConditionBase*(const QString& id, const QString& description,
                                                         const QString& type, OvMesh* mesh, BcType bcType)>;
  // The loading procedure shared by ordinary and contact b.c.: reads the
  // section's keys, makes the b.c. with create, adds its properties and the
  // application-point value sets of appPointInfos (taken over in every
  // case), then builds the lines from the values table, merging equal
  // entries. With a "dumpFile" key the lines are left to the caller, who
  // finds the file name in *dumpFile. Null after a logged error.
  static OvBoundaryConditionBase* loadTable(LuaTable& table, OvSimulationData* simData, const QString& prefix,
                                            QList<OvValueInfo*> appPointInfos, const Factory& create,
                                            QString* dumpFile, const OvLogCategory& logger);
  // Restores lines and values from a dump file through the group object
  // that addGroup registers; logs the outcome.
  bool loadDumpFile(const QString& file, OvSimulationData* simData,
                    const std::function<qint32(OvStateDump*)>& addGroup, const OvLogCategory& logger);
  // Puts entries whose parsed values are bitwise equal on one line, for at
  // most mergeLimit distinct value combinations. entryLines gets the line
  // of each entry, lineEntries the entry count of each line. False when
  // merging was abandoned or merged nothing.
  static bool mergeLines(LuaTable& values, int numEntries, const QList<OvValueAccessor*>& accessors, int mergeLimit,
                         QVector<int>& entryLines, QVector<int>& lineEntries, const OvLogCategory& logger);
  // The 64-bit stored form of a value given in the model file (plain
  // doubles canonicalised, functions as boxed evaluators).
  static bool parseValueFromVariant(OvValueAccessor* accessor, const QVariant& value, quint64* out,
                                    const OvLogCategory& logger);

  OvValueAccessor* userValueAccessor(const QString& id, const Unit& unit, const OvLogCategory& logger) const;
  // Mesh index of point i of a line: linear node index, or cell index.
  int appPointIndex(int line, int i) const;
  quint64 appPointUsedMemory() const;
  // Texts of the application-point column, cut with ",..." to maxLen.
  QString nodeListStr(int line, int maxLen, bool pad, bool* truncated) const;
  QString cellBoundaryListStr(int line, int maxLen, bool* truncated) const;
  const QVector<OvValueSet*>& propertySets() const { return _properties; }
  const QVector<OvValueSet*>& perLineValueSets() const { return _perLine ? _properties : _appPointSets; }

  static bool isImmediate(quint64 w) { return w & 1u; }
  static int refKind(quint64 w) { return int((w >> 1) & 3u); }
  template <class T> static T* refObject(quint64 w) { return reinterpret_cast<T*>(w & ~quint64(7)); }
  static int immediateValue(quint64 w) { return int(qint64(w) >> 1); }
  // Releases the object a line owns (kinds 2 and 3) and resets its word to 1.
  void releaseLineObject(int line);
  void setReference(int line, const void* object, RefKind kind);
  OvCellMesh* cellMesh() const;
  bool setLoadedPoint(int line, const QVariant& point, int entry, int lineCount, int* fill, int** arrays,
                      const QString& prefix, const OvLogCategory& logger);

  QVector<OvValueSet*> _appPointSets;
  bool _perLine = true;
  std::vector<quint64> _words;

private:
  QString _id;
  QString _description;
  QString _type;
  OvMesh* _mesh;
  BcType _bcType;
  int _numValues = 0;
  QMap<QString, int> _propertyIndex;
  QVector<OvValueSet*> _properties;
};
