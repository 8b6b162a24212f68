#pragma once

#include <cstdint>

// The 38 cell types; arrays indexed by cell type have OV_NUM_CELL_TYPES entries.
enum OvCellType : int32_t {
  OV_BAR2 = 0,
  OV_BAR3 = 1,
  OV_BAR3D2 = 2,
  OV_BAR3D3 = 3,
  OV_QUAD4 = 4,
  OV_QUAD8 = 5,
  OV_QUAD9 = 6,
  OV_QUAD3D4 = 7,
  OV_QUAD3D8 = 8,
  OV_TRI3 = 9,
  OV_TRI6 = 10,
  OV_TRI3D3 = 11,
  OV_TRI3D6 = 12,
  OV_INT2DL4 = 13,
  OV_INT2DL6 = 14,
  OV_INT2DQ6 = 15,
  OV_INT2DQ8 = 16,
  OV_HEX8 = 17,
  OV_HEX20 = 18,
  OV_HEX27 = 19,
  OV_TET4 = 20,
  OV_INT3DL8 = 21,
  OV_INT3DL12 = 22,
  OV_INT3DQ16 = 23,
  OV_INT3DQ20 = 24,
  OV_INT3DL6 = 25,
  OV_INT3DL9 = 26,
  OV_INT3DQ12 = 27,
  OV_INT3DQ15 = 28,
  OV_TET10 = 29,
  OV_WEDGE6 = 30,
  OV_WEDGE15 = 31,
  OV_PYRA5 = 32,
  OV_PYRA13 = 33,
  OV_HQUADP = 34,
  OV_HHEXP = 35,
  OV_DGQUAD = 36,
  OV_DGHEX = 37,
  // The element type of an edge or face that is no element of its own.
  OV_NO_CELL_TYPE = 39
};

constexpr int OV_NUM_CELL_TYPES = 38;

enum OvCellFamilyType : int32_t {
  OV_BAR_FAMILY = 100,
  OV_QUAD_FAMILY = 101,
  OV_TRI_FAMILY = 102,
  OV_HEX_FAMILY = 103,
  OV_TET_FAMILY = 104,
  OV_WEDGE_FAMILY = 105,
  OV_PYRA_FAMILY = 106,
  OV_INT2D_FAMILY = 107,
  OV_INT3DQ_FAMILY = 108,
  OV_INT3DT_FAMILY = 109,
  OV_HQUAD_FAMILY = 110,
  OV_HHEX_FAMILY = 111
};

// A face with 3 edges is a triangle, any other a quadrilateral.
enum OvCellFaceType : int32_t {
  OV_QUAD_FACE = 0,
  OV_TRI_FACE = 1
};

// Indices of the four capability flags of every cell type.
enum OvCellGeometryCapabilities : int32_t {
  OV_CAPABILITY_0 = 0,
  OV_CAPABILITY_1 = 1,
  OV_CAPABILITY_2 = 2,
  OV_CAPABILITY_3 = 3,
  OV_NUM_CAPABILITIES = 4
};
