#pragma once
// Cell storage of a plugin cell or element mesh: cell objects by index,
// per-type counts, cell groups, property rows, boundaries and the ghost-node
// limits. A plain structure: the mesh classes, the loader and the cells read
// and write its fields directly. The base is also the process-wide registry
// of 8 cell-mesh slots (the mesh id packed into every cell's index word) and
// of the 3 hierarchical (P, Q) order pairs. No locks: storages change on the
// main thread only, never while others read them.

#include "OvPodVector.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class OvCell;
class OvCellBoundary;
class HafaTopologyBase;
class OvCellMesh;
class OvCellMeshTopology;
class OvElementMesh;
class OvLogCategory;
class OvSimulationData;
class OvStateDump;
class OvPropertySet;
class OvValueInfo;
class OvValueSet;

enum { OvpNumCellTypes = 38 };

// Makes the cell of type t at cellIndex whose node list starts at nodeOffset;
// null when the mesh can not hold the type.
using OvpCellAllocator = OvCell* (*)(OvCellMesh* mesh, int meshId, int type, int hOrderIndex, int cellIndex,
                                     int nodeOffset);

// Which allocator of OvpCellAllocators made a storage's cells; the storage
// reaches its cells' node offsets and ghost lists through it.
enum class OvpCellKind { Cell, GhostCell, Element, GhostElement, Hierarchical };

class OvpCellMeshDataBase
{
public:
    static constexpr int maxMeshes = 8;
    static constexpr int maxHTypes = 3;
    // Cells per mesh: the index takes bits 0-27 of a cell's word.
    static constexpr int maxCells = 0x10000000;
    static constexpr int maxCellNodes = 0x7FFFFFFF;

    // Takes the first free registry slot; _meshId -1 when all are taken.
    explicit OvpCellMeshDataBase(OvCellMesh* mesh);
    // Copies register nothing.
    OvpCellMeshDataBase(const OvpCellMeshDataBase& other) = default;
    OvpCellMeshDataBase& operator=(const OvpCellMeshDataBase& other) = default;
    virtual ~OvpCellMeshDataBase();

    static int newMeshId(OvCellMesh* mesh, OvpCellMeshDataBase* data);
    static OvCellMesh* mesh(int id) { return _meshTable[id]; }
    static OvpCellMeshDataBase* meshData(int id) { return _meshDataTable[id]; }
    // The pair's index, added when new; -1 when new and the table is full.
    static int hierarchicalOrderIndex(int p, int q);
    static int hierarchicalPOrder(int i) { return i < 0 ? 0 : _hTable[i][0]; }
    static int hierarchicalQOrder(int i) { return i < 0 ? 0 : _hTable[i][1]; }
    // Sets every pair to (0, 0); the plugin's start-up runs it once.
    static void resetHierarchicalOrders();
    bool hierarchicalElements() const { return _hIndex >= 0; }

    int _meshId;
    int _hIndex = -1;

    static OvCellMesh* _meshTable[maxMeshes];
    static OvpCellMeshDataBase* _meshDataTable[maxMeshes];
    static qint32 _hTable[maxHTypes][2];
    static qint32 _hTableNumUsedSlots;
};

template <template <class> class V>
class OvpCellMeshData : public OvpCellMeshDataBase
{
public:
    explicit OvpCellMeshData(OvCellMesh* mesh);
    ~OvpCellMeshData() override;
    OvpCellMeshData(const OvpCellMeshData&) = delete;
    OvpCellMeshData& operator=(const OvpCellMeshData&) = delete;

    // counts: cells to add per type. The first call reserves what the loader
    // counted; later calls append cells grouped by type. Index of the first
    // new cell, -1 on failure (the vectors back at their old sizes).
    virtual int addCells(OvCellMesh* mesh, const int* counts, OvpCellAllocator allocator,
                         const QList<OvValueInfo*>& cellAttributes);
    // -1 when a group of that name exists.
    virtual int addCellGroup(const QString& name);
    // Inclusive (first, last) ranges; a reversed range adds nothing.
    virtual bool addCellsToGroup(int group, const QVector<QPair<int, int>>& ranges);
    virtual bool addCellsToGroup(int group, const QVector<int>& cells);
    virtual V<qint32>* cellNodesVector() { return nullptr; }
    virtual void updateCellNodeOffset(OvCell* cell, int offset) = 0;
    // Whether the mesh's allocator makes cells of the type, and how many
    // cells the mesh may hold; loads and additions are refused past them.
    virtual bool supportsType(int type) const;
    virtual int cellLimit() const { return maxCells; }
    // Destroys the cells; the boundary objects stay, emptied.
    virtual void clear(OvCellMesh* mesh);
    // Destroys the cells; all: the boundary objects go too.
    virtual void releaseMemory(bool all);

    // State dump: the items over the storage's buffers (the last one
    // rebuilds the cells with allocator when a load ends), the control-map
    // keys of a save, and the checks and resizing when a load's map arrives.
    virtual bool addStateGeometryData(OvSimulationData* simulationData, OvCellMesh* mesh, OvpCellAllocator allocator,
                                      OvStateDump* dump, int group);
    virtual bool fillDumpControlMapData(OvCellMesh* mesh, QMap<QString, QVariant>* map, const OvLogCategory& logger);
    virtual bool dumpControlMapDataLoaded(OvCellMesh* mesh, QMap<QString, QVariant>* map,
                                          const OvLogCategory& logger);
    virtual void releaseDumpMemory();
    // flags: bit 0 type bytes filled, bit 1 ghost lists filled; cellType the
    // one type of an all-active single-type mesh, else -1.
    bool fillAuxCellBuffers(int& flags, int& cellType, OvCellMesh* mesh, const OvLogCategory& logger);
    // Checks what the items read, then rebuilds cells, value sets and Gauss
    // indices; false (with its message) stops the load.
    bool auxCellBuffersLoaded(OvSimulationData* simulationData, OvCellMesh* mesh, OvpCellAllocator allocator,
                              const OvLogCategory& logger);
    // Raised whenever cell objects are destroyed or replaced, so that holders
    // of cell pointers can tell theirs are stale.
    quint64 cellGeneration() const { return _cellGeneration; }

    void increaseNumCells(int n)
    {
        _nCells += n;
        _nActiveCells += n;
    }
    void setGhostEnabled(bool on) { _ghostEnabled = on; }
    qint32* cellPropertiesPtr(int i) { return &_cellProperties[quint64(i) * quint64(_propSets.size())]; }
    static bool resizeValueSets(const QList<OvValueSet*>& sets, int n);
    static bool resizeGaussValueSets(OvElementMesh* mesh, const int* counts);
    // Builds the half-face structure of the cells present and its query;
    // false (nothing kept, nothing logged) when the build fails. Callers
    // build only when no structure exists.
    bool buildTopologyStructure(OvCellMesh* mesh);
    // Indexes the cells appended since the last build or update; false when
    // that fails (the structure is then stale: clear it).
    bool updateTopologyStructure();
    // Deletes the structure and its query.
    void clearTopologyStructure();
    quint64 cellGroupsMemory() const;
    quint64 cellBoundariesMemory() const;

    qint32 _nCells = 0;
    qint32 _nActiveCells = 0;
    V<OvCell*> _cells;
    qint32 _nCellsByType[OvpNumCellTypes] = {};
    qint32 _nActiveCellsByType[OvpNumCellTypes] = {};
    bool _singleCellType = false;
    qint32 _maxNumNodes = -1;
    bool _ghostEnabled = false;
    qint32 _maxNumGhostNodes = 0;
    qint32 _maxTotalNumNodes = 0;
    QStringList _cellGroupIds;
    QList<qint32> _cellGroupNum;
    QList<qint32*> _cellGroupCells;
    QMap<QString, OvCellBoundary*> _boundaries;
    QList<OvPropertySet*> _propSets;
    V<qint32> _cellProperties;
    bool _topologyEdgeHalfFaces = false;
    HafaTopologyBase* _topology = nullptr;
    OvCellMeshTopology* _topologyQuery = nullptr;
    // The query's concrete class is known only where it was made.
    void (*_topologyQueryDelete)(OvCellMeshTopology*) = nullptr;
    // Working buffers of a save or load: per cell its type (bit 7 set when
    // active); per cell its ghost count, then all ghost lists packed.
    quint8* _auxCellTypes = nullptr;
    qint32 _auxCellTypesSize = 0;
    qint32* _auxCellGhosts = nullptr;
    qint32 _auxCellGhostsSize = 0;
    QMap<QString, QVariant>* _dumpControlMap = nullptr;
    // Set by the loader while it restores a whole mesh from a dump file.
    OvStateDump* _loaderDump = nullptr;

protected:
    // Sizes of the three grown vectors, to undo a failed addition.
    struct Sizes {
        quint64 cells, nodes, properties;
    };
    Sizes sizes();
    bool grow(quint64 cells, quint64 nodes);
    void truncate(const Sizes& s);

    void destroyCells();
    // Every count and index the load's map and items gave, before any cell is made.
    bool loadedDataIsSane(OvCellMesh* mesh, int nCells, int defaultType) const;

    quint64 _cellGeneration = 0;

private:
    bool appendToGroup(int group, const qint32* cells, quint64 k, const QVector<QPair<int, int>>* ranges);
};

template <template <class> class V>
class OvpOrvaCellMeshData : public OvpCellMeshData<V>
{
public:
    explicit OvpOrvaCellMeshData(OvCellMesh* mesh);
    ~OvpOrvaCellMeshData() override;

    // What a mesh whose allocator makes cells of its own classes sets with
    // that allocator, before its first cells: the storage then reaches node
    // offsets and ghost lists through these, not through _cellKind. Null
    // members and the limits' defaults leave the plugin's own kinds.
    struct CellHooks {
        void (*setNodeOffset)(OvCell* cell, int offset) = nullptr;
        int (*nodeOffset)(const OvCell* cell) = nullptr;
        quint32 (*ghostCapacity)(const OvCell* cell) = nullptr;
        bool (*supportsType)(int type) = nullptr;
        int cellLimit = OvpCellMeshDataBase::maxCells;
    };

    V<qint32>* cellNodesVector() override { return &_cellNodes; }
    void updateCellNodeOffset(OvCell* cell, int offset) override;
    bool supportsType(int type) const override;
    int cellLimit() const override { return _hooks.cellLimit; }
    // Reads a cell's node offset; -1 for a cell of another class, null when
    // the storage's cells can not be read.
    int (*nodeOffsetReader() const)(const OvCell*);
    quint32 ghostCapacity(const OvCell* cell) const;
    void releaseMemory(bool all) override;
    bool addStateGeometryData(OvSimulationData* simulationData, OvCellMesh* mesh, OvpCellAllocator allocator,
                              OvStateDump* dump, int group) override;
    qint32* cellNodesPtr(int offset) { return &_cellNodes[quint64(offset)]; }
    void releaseOwnMemory() { _cellNodes.release(); }
    // Bytes of the cell objects, their ghost lists and the cell vectors.
    virtual quint64 cellMemory() const;

    V<qint32> _cellNodes;
    // Set by the mesh that owns the storage, before its first cells.
    OvpCellKind _cellKind = OvpCellKind::Cell;
    CellHooks _hooks;
};

extern template class OvpCellMeshData<OvSingleVector>;
extern template class OvpCellMeshData<OvDualVector>;
extern template class OvpOrvaCellMeshData<OvSingleVector>;
extern template class OvpOrvaCellMeshData<OvDualVector>;
