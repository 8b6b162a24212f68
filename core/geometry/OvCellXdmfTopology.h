#pragma once

#include <QVector>
#include <cstdint>

// The XDMF topology of a cell type: for each position of the XDMF topology
// the cell-local node placed there, or -1 where the cell has none.
// orderKind: 0 no XDMF topology, 1 every position names a node, 2 some hold -1.
struct OvCellXdmfTopology {
  int32_t topologyId = -1;
  const char* topologyName = "";
  QVector<int> nodeOrder;
  int32_t orderKind = 0;
};
