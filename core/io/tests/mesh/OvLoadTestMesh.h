#pragma once
// The in-test element mesh with what the file readers need: nodes and cells
// added by count, cells whose nodes can be set.

#include "OvTestMesh.h"

#include <memory>
#include <vector>

class OvLoadTestCell : public OvTestCell
{
public:
  OvLoadTestCell(OvTestMesh* mesh, int id, OvCellType type, const QVector<int>& nodes)
      : OvTestCell(mesh, id, type, nodes), _nodes(nodes)
  {
  }
  int numGhostNodes() const override { return 0; }
  int nodeIndex(int i) const override { return _nodes[i]; }
  void nodes(int* out, bool) const override { std::copy(_nodes.begin(), _nodes.end(), out); }
  bool setNodes(const int* nodes) override
  {
    std::copy(nodes, nodes + _nodes.size(), _nodes.begin());
    return true;
  }

private:
  QVector<int> _nodes;
};

class OvLoadTestMesh : public OvTestMesh
{
public:
  explicit OvLoadTestMesh(int dim) : OvTestMesh(dim) {}

  // A cell with its nodes; every cell of this mesh is made here.
  int addLoadCell(OvCellType type, const QVector<int>& nodes)
  {
    const int id = OvTestMesh::addCell(type, nodes);
    _loadCells.emplace_back(new OvLoadTestCell(this, id, type, nodes));
    return id;
  }
  bool hasCapability(const QString& name) const override
  {
    return name == "addNodes" || name == "addCells" || OvTestMesh::hasCapability(name);
  }
  int addNodes(int n) override
  {
    const int first = numNodes();
    for (int i = 0; i < n; ++i)
      addNode(0, 0, 0);
    return first;
  }
  // Cells of each type in type order, with all nodes 0.
  int addCells(const int* counts) override
  {
    const int first = numCells();
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
      for (int i = 0; i < counts[t]; ++i)
        addLoadCell(OvCellType(t), QVector<int>(OvCell::typeToNumNodes(OvCellType(t)), 0));
    return first;
  }
  OvCell* cell(int i) override { return _loadCells[size_t(i)].get(); }
  const OvCell* cell(int i) const override { return _loadCells[size_t(i)].get(); }

private:
  std::vector<std::unique_ptr<OvLoadTestCell>> _loadCells;
};
