/*
 * Turns lists of cell groups into one sequence of cells, with the distinct nodes of those cells
 * computed on first request and then kept. The disjoint set maps a position to a group by its
 * start offset, the generic set stores a merged array of cell pointers, and the whole-mesh set
 * passes its calls on to the mesh.
 */
#include "mesh/OvCellGroupSet.h"

#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"

#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <vector>

bool OvCellGroupSet::cellGroupIds(const OvCellMesh* mesh, const QStringList& names, QList<int>& groups,
                                  QString& err)
{
  groups.clear();
  const QStringList meshGroups = mesh->cellGroupIds();
  for (const QString& name : names) {
    const int g = meshGroups.indexOf(name);
    if (g < 0) {
      err = QString("Unknown cell group '%1' in mesh '%2'.").arg(name, mesh->id());
      return false;
    }
    // Repeated names are dropped here, so a group is listed once, at its first mention.
    if (!groups.contains(g)) groups.append(g);
  }
  return true;
}

QStringList OvCellGroupSet::cellGroupNames() const
{
  const QStringList meshGroups = mesh()->cellGroupIds();
  QStringList names;
  for (int g : cellGroups()) names.append(meshGroups.value(g));
  return names;
}

// ------------------------------------------------------- OvBaseCellGroupSet

OvBaseCellGroupSet::OvBaseCellGroupSet(OvCellMesh* mesh, const QList<int>& groups)
    : _mesh(mesh), _groups(groups)
{
  // OvCellMesh::cellGroupSet finds cached sets by comparing sorted lists, so this order must be
  // kept.
  std::sort(_groups.begin(), _groups.end());
}

OvBaseCellGroupSet::~OvBaseCellGroupSet()
{
  release(_nodeList.load(std::memory_order_acquire));
}

void OvBaseCellGroupSet::release(NodeList* list)
{
  if (!list) return;
  delete[] list->nodes;
  delete list;
}

const OvBaseCellGroupSet::NodeList* OvBaseCellGroupSet::nodeList() const
{
  NodeList* list = _nodeList.load(std::memory_order_acquire);
  if (list) return list;
  QMutexLocker lock(&_mutex);
  list = _nodeList.load(std::memory_order_acquire);
  if (list) return list;

  // One flag per mesh node removes duplicates, and reading the flags in order gives ascending
  // nodes: cells with nodes {4, 1} and {1, 2} give 1, 2, 4.
  std::vector<char> used(_mesh->numNodes(), 0);
  int count = 0;
  for (int i = 0; i < numCells(); ++i) {
    const OvCell* c = cell(i);
    for (int j = 0; j < c->numNodes(); ++j) {
      char& flag = used[c->nodeIndex(j)];
      if (!flag) {
        flag = 1;
        ++count;
      }
    }
  }
  list = new NodeList{count, new int[count]};
  int k = 0;
  for (int n = 0; n < int(used.size()); ++n)
    if (used[n]) list->nodes[k++] = n;
  _nodeList.store(list, std::memory_order_release);
  return list;
}

int OvBaseCellGroupSet::numNodes() const
{
  return nodeList()->count;
}

int OvBaseCellGroupSet::node(int i) const
{
  return nodeList()->nodes[i];
}

void OvBaseCellGroupSet::clear()
{
  // The list is freed here, so no thread may still be reading it.
  release(_nodeList.exchange(nullptr, std::memory_order_acq_rel));
}

// --------------------------------------------------- OvCellDisjointGroupSet

OvCellDisjointGroupSet::OvCellDisjointGroupSet(OvCellMesh* mesh, const QList<int>& groups)
    : OvBaseCellGroupSet(mesh, groups)
{
  int total = 0;
  for (int g : cellGroups()) {
    const int n = mesh->numCellsInGroup(g);
    if (n <= 0) continue;
    // Groups 0 and 4 with 3 and 2 cells give the entries 0 -> 0 and 3 -> 4. cell(4) then steps
    // back from the entry after position 4 to the one at 3 and takes cell 1 of group 4.
    _starts.insert(total, g);
    total += n;
  }
}

int OvCellDisjointGroupSet::numCells() const
{
  if (_starts.isEmpty()) return 0;
  const auto last = std::prev(_starts.cend());
  return last.key() + mesh()->numCellsInGroup(last.value());
}

OvCell* OvCellDisjointGroupSet::cell(int i) const
{
  auto it = _starts.upperBound(i);
  --it;
  return mesh()->cellInGroup(it.value(), i - it.key());
}

void OvCellDisjointGroupSet::clear()
{
  OvBaseCellGroupSet::clear();
  _starts.clear();
}

// ---------------------------------------------------- OvCellGenericGroupSet

OvCellGenericGroupSet::OvCellGenericGroupSet(OvCellMesh* mesh, const QList<int>& groups)
    : OvBaseCellGroupSet(mesh, groups)
{
  // Cells shared by several groups merge in this set of ids. The ids are later passed to
  // mesh->cell(), so they must be valid cell indices.
  QSet<int> ids;
  for (int g : cellGroups()) {
    const int n = mesh->numCellsInGroup(g);
    for (int i = 0; i < n; ++i) ids.insert(mesh->cellInGroup(g, i)->id());
  }
  QList<int> sorted = ids.values();
  std::sort(sorted.begin(), sorted.end());
  _numCells = sorted.size();
  _cells = new OvCell*[std::max(1, _numCells)];
  for (int i = 0; i < _numCells; ++i) _cells[i] = mesh->cell(sorted[i]);
}

OvCellGenericGroupSet::~OvCellGenericGroupSet()
{
  delete[] _cells;
}

void OvCellGenericGroupSet::clear()
{
  OvBaseCellGroupSet::clear();
  delete[] _cells;
  // Reset to null, so that the destructor has nothing left to free.
  _cells = nullptr;
  _numCells = 0;
}

// ------------------------------------------------------- OvCellMeshGroupSet

int OvCellMeshGroupSet::numCells() const
{
  return _mesh->numCells();
}

OvCell* OvCellMeshGroupSet::cell(int i) const
{
  return _mesh->cell(i);
}

int OvCellMeshGroupSet::numNodes() const
{
  return _mesh->numNodes();
}

QList<int> OvCellMeshGroupSet::cellGroups() const
{
  static const QList<int> none;
  return none;
}
