/*
 * Gathers the distinct nodes lying on a boundary's edges or faces, while the borders themselves
 * are stored by subclasses; the default setBoundaryData answers false, so the caller keeps both
 * arrays.
 */
#include "mesh/OvCellBoundary.h"

#include "mesh/OvCell.h"

#include <QMap>

#include <cstdlib>

bool OvCellBoundary::setBoundaryData(int, int*, int*)
{
  return false;
}

int* OvCellBoundary::buildNodeList(int* count)
{
  const bool faces = type() == FACE_BORDERS;
  // The map keys drop nodes shared by neighbouring borders and come out in ascending order.
  QMap<int, bool> nodes;
  for (int i = 0; i < numCells(); ++i) {
    const OvCell* c = cell(i);
    const OvCellGeometry g = c->geometry();
    const int b = cellBorder(i);
    const int n = faces ? g.numFaceNodes(b) : g.numEdgeNodes(b);
    for (int j = 0; j < n; ++j) nodes.insert(c->nodeIndex(faces ? g.faceNode(b, j) : g.edgeNode(b, j)), true);
  }
  // b.c. node sets release this array with free()
  int* list = static_cast<int*>(std::malloc(sizeof(int) * std::max(1, nodes.size())));
  if (!list) return nullptr;
  int k = 0;
  for (auto it = nodes.cbegin(); it != nodes.cend(); ++it) list[k++] = it.key();
  *count = k;
  return list;
}
