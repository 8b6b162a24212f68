#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>

class OvCell;
class OvCellMesh;

// The cells, and lazily the nodes, of some cell groups of a cell mesh or of
// the whole mesh. Sets handed out by OvCellMesh::cellGroupSet belong to the mesh.
class OvCellGroupSet
{
public:
  virtual ~OvCellGroupSet() {}

  virtual int numCells() const = 0;
  virtual OvCell* cell(int i) const = 0;
  // True when cells come in increasing cell index.
  virtual bool ordered() const = 0;
  // Distinct ordinary nodes of the cells, in increasing node index.
  virtual int numNodes() const = 0;
  virtual int node(int i) const = 0;
  virtual void clear() = 0;
  virtual QList<int> cellGroups() const = 0;
  virtual OvCellMesh* mesh() const = 0;

  // Group names to indices in order of first mention; false, with err set,
  // at the first unknown name.
  static bool cellGroupIds(const OvCellMesh* mesh, const QStringList& names, QList<int>& groups, QString& err);
  QStringList cellGroupNames() const;
};

// Common part of the group-based sets: the sorted group list and the node
// list, built once under the mutex and published through an atomic pointer.
class OvBaseCellGroupSet : public OvCellGroupSet
{
public:
  ~OvBaseCellGroupSet() override;

  int numNodes() const override;
  int node(int i) const override;
  void clear() override;
  QList<int> cellGroups() const override { return _groups; }
  OvCellMesh* mesh() const override { return _mesh; }

protected:
  OvBaseCellGroupSet(OvCellMesh* mesh, const QList<int>& groups);

private:
  struct NodeList {
    int count;
    int* nodes;
  };
  const NodeList* nodeList() const;
  static void release(NodeList* list);

  OvCellMesh* _mesh;
  QList<int> _groups;
  mutable std::atomic<NodeList*> _nodeList{nullptr};
  mutable QMutex _mutex;
};

// Groups that share no cell: cells come group by group.
class OvCellDisjointGroupSet : public OvBaseCellGroupSet
{
public:
  OvCellDisjointGroupSet(OvCellMesh* mesh, const QList<int>& groups);

  int numCells() const override;
  OvCell* cell(int i) const override;
  bool ordered() const override { return false; }
  void clear() override;

private:
  QMap<int, int> _starts;  // position of a group's first cell -> group index
};

// Groups that may overlap: each cell once, in increasing cell index.
class OvCellGenericGroupSet : public OvBaseCellGroupSet
{
public:
  OvCellGenericGroupSet(OvCellMesh* mesh, const QList<int>& groups);
  ~OvCellGenericGroupSet() override;

  int numCells() const override { return _numCells; }
  OvCell* cell(int i) const override { return _cells[i]; }
  bool ordered() const override { return true; }
  void clear() override;

private:
  int _numCells = 0;
  OvCell** _cells = nullptr;
};

// All cells of a mesh.
class OvCellMeshGroupSet : public OvCellGroupSet
{
public:
  explicit OvCellMeshGroupSet(OvCellMesh* mesh) : _mesh(mesh) {}

  int numCells() const override;
  OvCell* cell(int i) const override;
  bool ordered() const override { return true; }
  int numNodes() const override;
  int node(int i) const override { return i; }
  void clear() override {}
  QList<int> cellGroups() const override;
  OvCellMesh* mesh() const override { return _mesh; }

private:
  OvCellMesh* _mesh;
};
