#pragma once

#include <QString>
#include <QtGlobal>

class OvCell;
class OvCellMesh;

enum OvCellBoundaryType { EDGE_BORDERS = 0, FACE_BORDERS = 1 };

// A named list of cell borders (a cell and its local edge or face number).
class OvCellBoundary
{
public:
  virtual ~OvCellBoundary() {}

  virtual QString id() = 0;
  virtual OvCellBoundaryType type() = 0;
  virtual OvCellMesh* mesh() const = 0;
  virtual int numCells() const = 0;
  virtual OvCell* cell(int i) const = 0;
  // Local edge or face number of border i.
  virtual int cellBorder(int i) const = 0;
  // Replaces the pairs and adopts both malloc'ed arrays when it answers true.
  virtual bool setBoundaryData(int n, int* cells, int* borders);
  virtual quint64 usedMemory() const = 0;

  // The distinct nodes of all borders, ascending, in a malloc'ed array the
  // caller releases with free(); null (count untouched) when out of memory.
  int* buildNodeList(int* count);

  static const char* typeToStr(OvCellBoundaryType type) { return type == FACE_BORDERS ? "faces" : "edges"; }
};
