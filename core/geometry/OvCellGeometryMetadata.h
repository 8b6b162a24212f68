#pragma once

#include "geometry/OvCellType.h"

#include <QVector>

// An edge of a cell: its element type as a line cell and its cell-local
// nodes, first end, any middle node, last end.
struct OvCellGeometryEdge {
  OvCellType elementType = OV_NO_CELL_TYPE;
  QVector<int> nodes;
};

// A face of a cell: its boundary nodes in loop order (corner, mid-side node,
// corner, ...), then any face-interior node; elementNodes lists the same
// nodes in the node order of elementType, corners first (empty when the face
// is no element of its own).
struct OvCellGeometryFace {
  int32_t numBoundaryNodes = 0;
  OvCellType elementType = OV_NO_CELL_TYPE;
  QVector<int> nodes;
  QVector<int> elementNodes;
};

// The counts and topology tables of one cell type. Copies share the vectors
// until one side changes; a moved-from record keeps empty vectors.
struct OvCellGeometryMetadata {
  OvCellType type = OV_NO_CELL_TYPE;
  const char* name = "";
  OvCellFamilyType family = OV_BAR_FAMILY;
  bool interfaceElement = false;
  bool hierarchical = false;
  int32_t order = 1;
  OvCellType linearType = OV_NO_CELL_TYPE;
  int32_t numNodes = 0;
  int32_t numVertices = 0;
  int32_t numExtraDofNodes = 0;
  int32_t numCoord = 0;
  int32_t numEdges = 0;
  int32_t numFaces = 0;
  int32_t numFaceTypes = 0;
  bool capabilities[OV_NUM_CAPABILITIES] = {false, false, false, false};
  QVector<OvCellGeometryEdge> edges;
  QVector<QVector<int>> faceEdges;
  QVector<QVector<int>> edgeFaces;
  QVector<OvCellGeometryFace> faces;
  QVector<QVector<int>> incidence;
  QVector<int> volumeInternalNodes;
};
