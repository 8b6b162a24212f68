#pragma once
// Renumbering of the node slots a save writes when some are left out.
// Slots: mode 0 the mesh nodes, 1 the ghost nodes, 2 the mesh nodes then the
// ghost nodes.

#include <memory>

class OvCellGroupSet;
class OvFileFormat;
class OvMesh;

struct OvSaveNodeMap
{
    OvSaveNodeMap(OvMesh* mesh, int ghostSaveMode);

    // Marks the nodes of the selected cells (of the format's supported types
    // when a format is given) and numbers them in slot order. Without a group
    // set and a format, no table is made unless inactive cells must go.
    // False when the table cannot be allocated.
    bool build(bool activeOnly, const OvCellGroupSet* cellGroups, const OvFileFormat* format);

    OvMesh* mesh;
    int ghostSaveMode;
    int numNodeSlots;
    int numSavedNodes;
    int numSavedGhostNodes;
    // Saved index of each slot, -1 when left out; null when every slot is saved in order.
    std::unique_ptr<int[]> map;
};
