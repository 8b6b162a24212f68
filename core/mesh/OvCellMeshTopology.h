#pragma once

#include "log/OvLogCategory.h"

#include <QVector>

#include <cstddef>

class OvCell;
class OvLogCategory;

// Adjacency service of a cell mesh, implemented by the mesh plugin and owned
// by its mesh (never deleted through this interface). Borders are edges in
// surface meshes and faces in solid meshes, numbered as in the cell geometry.
class OvCellMeshTopology
{
public:
  enum QueryOptions { STAR = 0, QSTAR = 1 };

  // The cell across the border, null at the mesh border; adjBorder receives
  // that cell's number of the shared border and may be null.
  virtual OvCell* adjacentCell(const OvCell* cell, int border, int* adjBorder) const = 0;
  virtual void nodeAdjacentNodes(int node, QueryOptions option, QVector<int>& nodes) const = 0;
  // Every cell that has the node.
  virtual void nodeAdjacentCells(int node, QVector<const OvCell*>& cells) const = 0;
  virtual void nodeAdjacentCells(int node, QVector<OvCell*>& cells) const = 0;
  // Every cell that shares the cell's local edge.
  virtual void edgeAdjacentCells(const OvCell* cell, int localEdge, QVector<const OvCell*>& cells) const = 0;
  virtual void edgeAdjacentCells(const OvCell* cell, int localEdge, QVector<OvCell*>& cells) const = 0;
  virtual bool isBorderNode(int node) const = 0;
  virtual void printParameters(const OvLogCategory& logger, OvLogLevel level) const = 0;
  virtual void print(const OvLogCategory& logger, OvLogLevel level) const = 0;
  virtual size_t printMemoryStatistics(const OvLogCategory& logger, OvLogLevel level) const = 0;
  virtual size_t usedMemory() const = 0;

protected:
  OvCellMeshTopology() = default;
  ~OvCellMeshTopology() = default;
};
