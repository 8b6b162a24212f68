#pragma once
// The tables that tie cell types to the neutral file: the writer's element
// records, the node and Gauss point orders of element lines and result
// blocks, and the reader's nfread element type with reference Gauss points.

#include "geometry/OvCellType.h"

struct OvNfElementType
{
    OvCellType type;
    const char* name;
    int thickness;      // a thickness column (0/1)
    int integration;    // an integration column (0/1)
    int trailingZeros;  // " 0" fields after the nodes
};

struct OvNfReaderType
{
    int nfreadType;  // index in nfread's element type list, -1 without a counterpart
};

// One record per cell type, in type order.
extern const OvNfElementType nfElementTypeTable[OV_NUM_CELL_TYPES];
extern const OvNfReaderType nfReaderTypeTable[OV_NUM_CELL_TYPES];

// Entry i of the type's node order (the cell node written at position i, -1
// for an extra node); a negative i gives the order's length, 0 when the
// type has none.
int nfNodeOrder(OvCellType type, int i);
// The rule point at file point j of a cell with n points; the identity for
// a count without an order block.
int nfGaussOrder(OvCellType type, int n, int j);
// Reference natural coordinates of file point j of an nfread type with n
// points (up to three values; all 0 for a count without a list); false
// when the type has no reference points at all.
bool nfReferencePoint(int nfreadType, int n, int j, double* coords, int* numCoords);
