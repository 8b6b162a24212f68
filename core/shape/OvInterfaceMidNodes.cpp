#include "shape/OvInterfaceMidNodes.h"

namespace
{
struct Layout
{
  int numPairs;      // shape functions
  int numPairNodes;  // element nodes without the extra-dof ones
  int numNodes;      // all element nodes
  int pairs[8][2];   // facing element nodes of each shape node
};

// Linear pairs first, middle-node pairs after them, as the element orders them.
const Layout* layout(OvCellType type)
{
  static const Layout int2dL{2, 4, 4, {{0, 3}, {1, 2}}};
  static const Layout int2dL6{2, 4, 6, {{0, 3}, {1, 2}}};
  static const Layout int2dQ{3, 6, 6, {{0, 3}, {1, 2}, {4, 5}}};
  static const Layout int2dQ8{3, 6, 8, {{0, 3}, {1, 2}, {4, 5}}};
  static const Layout int3dL8{4, 8, 8, {{0, 4}, {1, 5}, {2, 6}, {3, 7}}};
  static const Layout int3dL12{4, 8, 12, {{0, 4}, {1, 5}, {2, 6}, {3, 7}}};
  static const Layout int3dQ16{
      8, 16, 16, {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {8, 12}, {9, 13}, {10, 14}, {11, 15}}};
  static const Layout int3dQ20{
      8, 16, 20, {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {8, 12}, {9, 13}, {10, 14}, {11, 15}}};
  static const Layout int3dL6{3, 6, 6, {{0, 3}, {1, 4}, {2, 5}}};
  static const Layout int3dL9{3, 6, 9, {{0, 3}, {1, 4}, {2, 5}}};
  static const Layout int3dQ12{6, 12, 12, {{0, 3}, {1, 4}, {2, 5}, {6, 9}, {7, 10}, {8, 11}}};
  static const Layout int3dQ15{6, 12, 15, {{0, 3}, {1, 4}, {2, 5}, {6, 9}, {7, 10}, {8, 11}}};
  switch (type)
  {
  case OV_INT2DL4: return &int2dL;
  case OV_INT2DL6: return &int2dL6;
  case OV_INT2DQ6: return &int2dQ;
  case OV_INT2DQ8: return &int2dQ8;
  case OV_INT3DL8: return &int3dL8;
  case OV_INT3DL12: return &int3dL12;
  case OV_INT3DQ16: return &int3dQ16;
  case OV_INT3DQ20: return &int3dQ20;
  case OV_INT3DL6: return &int3dL6;
  case OV_INT3DL9: return &int3dL9;
  case OV_INT3DQ12: return &int3dQ12;
  case OV_INT3DQ15: return &int3dQ15;
  default: return nullptr;
  }
}
} // namespace

namespace OvInterfaceMidNodes
{
int numElementNodes(OvCellType type)
{
  const Layout* l = layout(type);
  return l ? l->numNodes : 0;
}

int shapeNodeOfElementNode(OvCellType type, int elementNode)
{
  const Layout* l = layout(type);
  if (!l || elementNode < 0 || elementNode >= l->numNodes)
    return -1;
  if (elementNode >= l->numPairNodes)
    // Extra-dof node j lies on the crossing edge of vertex pair j.
    return elementNode - l->numPairNodes;
  for (int i = 0; i < l->numPairs; ++i)
    if (l->pairs[i][0] == elementNode || l->pairs[i][1] == elementNode)
      return i;
  return -1;
}

bool midSurfaceNodes(OvCellType type, int numFunctions, const arma::mat& X, arma::mat& M)
{
  const Layout* l = layout(type);
  // Columns beyond the pairs (the extra-dof nodes) are not read.
  if (!l || l->numPairs != numFunctions || int(X.n_cols) < l->numPairNodes)
    return false;
  M.set_size(X.n_rows, l->numPairs);
  for (int i = 0; i < l->numPairs; ++i)
    M.col(i) = 0.5 * (X.col(l->pairs[i][0]) + X.col(l->pairs[i][1]));
  return true;
}
} // namespace OvInterfaceMidNodes
