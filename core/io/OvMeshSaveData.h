#pragma once
// Which nodes and cells of one mesh a save writes and how the file numbers
// them: ghost mode, cell filters, per-type counts in the format's node order,
// node renumbering, extra nodes and saved integration points per rule set.

#include "geometry/OvCellType.h"

#include <QVector>

#include <functional>
#include <memory>

class OvCell;
class OvCellGroupSet;
class OvCellMesh;
class OvElementMesh;
class OvFileFormat;
class OvLogCategory;
class OvMesh;
class OvValueAccessor;
class QString;
struct OvSaveExtraNodes;
struct OvSaveNodeMap;

class OvMeshSaveData
{
public:
    OvMeshSaveData(OvMesh* mesh, const OvFileFormat* format);
    ~OvMeshSaveData();
    OvMeshSaveData(const OvMeshSaveData&) = delete;
    OvMeshSaveData& operator=(const OvMeshSaveData&) = delete;

    void setNodeOptions(int ghostSaveMode, bool skipUnused);
    void setCellFilter(bool activeOnly, const OvCellGroupSet* groups);
    // Once, after prepare, on an element mesh.
    void setRuleSets(const QVector<int>& ruleSets);
    // Computes every count, the node map and the extra nodes; again after a
    // mesh change.
    bool prepare(const QString& fileName, const OvLogCategory& logger);

    // Whether a node value can be written in the ghost mode.
    bool isCompatible(const OvValueAccessor* accessor) const;
    // The accessor indices first .. first + count - 1 hold the slot values.
    void nodeRange(const OvValueAccessor* accessor, int* count, int* first) const;
    // The saved node index at each position of the node order.
    void mapCellNodes(int* out, const OvCell* cell, const QVector<int>& order) const;
    // Calls f for every cell a save writes (selected, of a supported type), in file order.
    void forEachSavedCell(const std::function<void(const OvCell*)>& f) const;
    // The selected cells: the group set's in its order, else the mesh's; only
    // active ones with activeOnly.
    static void forEachSelectedCell(const OvCellMesh* mesh, bool activeOnly, const OvCellGroupSet* groups,
                                    const std::function<void(const OvCell*)>& f);
    // Number of saved nodes, without the extra nodes.
    int numSavedNodes() const;
    int numExtraNodes() const;

    OvMesh* mesh;
    const OvFileFormat* format;
    int ghostSaveMode = 0;
    bool skipUnusedNodes = false;
    bool activeOnly = false;
    const OvCellGroupSet* cellGroups = nullptr;
    QVector<int> ruleSets;
    std::unique_ptr<OvSaveNodeMap> nodeMap;
    std::unique_ptr<OvSaveExtraNodes> extraNodes;
    int savedCellType = -2;
    int savedMeshNodes = 0;
    int savedNumCells = 0;
    int savedNumCellNodes = 0;
    int savedNumInvalidCells = 0;
    int maxCellNodes = 0;
    QVector<int> savedNumGaussPoints;
    int cellTypeCounts[OV_NUM_CELL_TYPES] = {};

private:
    void reset();
    // True when a saved type needs extra nodes.
    bool countCells(const OvCellMesh* mesh);
    void countType(OvCellType type, int n, bool* extra);
    void computeGaussPointCounts(const OvElementMesh* mesh);
};
