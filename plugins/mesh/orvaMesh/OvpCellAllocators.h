#pragma once
// The cell allocators of the plugin's meshes, per storage kind: cell-mesh
// cells, element-mesh cells (each plain or with ghost nodes) and
// hierarchical elements (always with ghost nodes). Each gives null for a
// type its mesh kind can not hold.

#include "OvpCellMeshData.h"

template <template <class> class V>
struct OvpCellAllocators {
    static OvCell* cell(OvCellMesh* mesh, int meshId, int type, int hOrderIndex, int cellIndex, int nodeOffset);
    static OvCell* ghostCell(OvCellMesh* mesh, int meshId, int type, int hOrderIndex, int cellIndex, int nodeOffset);
    static OvCell* element(OvCellMesh* mesh, int meshId, int type, int hOrderIndex, int cellIndex, int nodeOffset);
    static OvCell* ghostElement(OvCellMesh* mesh, int meshId, int type, int hOrderIndex, int cellIndex,
                                int nodeOffset);
    static OvCell* hierarchical(OvCellMesh* mesh, int meshId, int type, int hOrderIndex, int cellIndex,
                                int nodeOffset);
    static OvpCellAllocator allocator(OvpCellKind kind);
    // Bytes of one cell object of a cell or element mesh.
    static quint64 cellSize(bool ghost);
    // cell must come from the kind's allocator (hOrderIndex as given to it);
    // cells of other types are left alone.
    static void setNodeOffset(OvpCellKind kind, int hOrderIndex, OvCell* cell, int offset);
    // Allocated length of the cell's ghost list; 0 for plain kinds.
    static quint32 ghostCapacity(OvpCellKind kind, int hOrderIndex, const OvCell* cell);
    // Reads the node offset of the kind's cells; -1 for a cell of another type.
    using NodeOffsetReader = int (*)(const OvCell* cell);
    static NodeOffsetReader nodeOffsetReader(OvpCellKind kind, int hOrderIndex);
};

extern template struct OvpCellAllocators<OvSingleVector>;
extern template struct OvpCellAllocators<OvDualVector>;
