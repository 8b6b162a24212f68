/*
 * Answers most cell queries directly from the fields of _cellData, while changes to cells go
 * through functions that also keep the added-cell marker, the statistics and the topology in step.
 * OvpCellMeshBase does the shared work and leaves one decision to its subclasses: cellKind, which
 * cellAllocator turns into the function that creates cells. The two subclasses below supply that
 * choice for cell and element meshes, along with their Lua proxy and state item type. After adding
 * cells, emitMeshChanged has to be called before an existing topology covers them.
 */
#pragma once
// The cell half of the plugin's cell and element meshes (Base OvCellMesh or
// OvElementMesh): cells, groups, boundaries, property sets, active counts and
// node-count maxima, answered from a cell storage of vector kind V. Other
// plugins derive their meshes from it. The adjacency topology is built on the
// first topology(true) and extended by emitMeshChanged.

#include "OvpMeshBase.h"

template <class Base, template <class> class V>
class OvpCellMeshBase : public OvpMeshBase<Base, V>
{
public:
    using CellData = typename OvpMeshBase<Base, V>::CellData;

    OvpCellMeshBase(OvSimulationData* simulationData, const QString& id, const QString& description,
                    const OvLogCategory& logger);
    ~OvpCellMeshBase() override;

    bool hasCapability(const QString& name) const override;
    void clear() override;
    // Indexes the cells added since the topology was built; a failed update
    // drops it (with a warning). Then emits meshChanged().
    void emitMeshChanged() override;

    int numCells() const override { return _cellData._nCells; }
    int numActiveCells() const override { return _cellData._nActiveCells; }
    // No range check is made here: i has to lie between 0 and numCells() - 1, and a negative i
    // would become a huge index through the cast.
    OvCell* cell(int i) override { return _cellData._cells[quint64(i)]; }
    const OvCell* cell(int i) const override { return _cellData._cells[quint64(i)]; }
    quint64 cellGeneration() const override { return _cellData.cellGeneration(); }
    const OvCellMeshTopology* topology(bool build = true) const override;
    void clearTopology() override { _cellData.clearTopologyStructure(); }
    const int* numCellTypes() const override { return _cellData._nCellsByType; }
    const int* numActiveCellTypes() const override { return _cellData._nActiveCellsByType; }
    // The stored maximum is -1 until the storage has had its first addCells call, a marker that
    // addCells tests; callers get 0 instead.
    int maxNumCellNodes() const override { return qMax(_cellData._maxNumNodes, 0); }
    int maxNumCellGhostNodes() const override { return _cellData._maxNumGhostNodes; }
    int maxTotalNumCellNodes() const override { return _cellData._maxTotalNumNodes; }
    void ghostNodesUpdated(int cellGhostNodes, int cellTotalNodes) override;
    void activeCellUpdated(OvCellType type, bool active) override;
    QStringList cellGroupIds() const override { return _cellData._cellGroupIds; }
    int numCellsInGroup(int group) const override { return _cellData._cellGroupNum[group]; }
    // Groups hold cell indices, not pointers, so the lookup goes through cell().
    OvCell* cellInGroup(int group, int i) override { return cell(_cellData._cellGroupCells[group][i]); }
    const OvCell* cellInGroup(int group, int i) const override { return cell(_cellData._cellGroupCells[group][i]); }
    const QMap<QString, OvCellBoundary*>& cellBoundaryGroups() const override { return _cellData._boundaries; }
    const QList<OvPropertySet*>& propertySets() const override { return _cellData._propSets; }
    int propertySetIndex(const QString& property) const override;
    // Cells of the given counts per type, after the existing ones; their
    // nodes are set through the cells. -1 when refused.
    int addCells(const int* counts) override;
    // Indices of the cells added since the last clearAddedCells(), in rising order; empty when
    // there were none.
    QList<int> addedCells() const override;
    void clearAddedCells() override { _firstAddedCell = -1; }
    int addCellGroup(const QString& name) override { return _cellData.addCellGroup(name); }
    bool addCellsToGroup(int group, const QVector<QPair<int, int>>& ranges) override
    {
        return _cellData.addCellsToGroup(group, ranges);
    }
    bool addCellsToGroup(int group, const QVector<int>& cells) override
    {
        return _cellData.addCellsToGroup(group, cells);
    }
    quint64 cellMemory() const override { return _cellData.cellMemory(); }
    quint64 cellGroupsMemory() const override { return _cellData.cellGroupsMemory(); }
    quint64 cellBoundariesMemory() const override { return _cellData.cellBoundariesMemory(); }

    CellData* cellData() override { return &_cellData; }
    // Both flags are passed on to cellKind, which may ignore one of them.
    OvpCellAllocator cellAllocator(bool ghostNodes, bool hierarchical) const override;

protected:
    bool addStateGeometryData(OvStateDump* dump, int group) override;
    bool fillDumpControlMapData(QMap<QString, QVariant>* map, const OvLogCategory& logger) override;
    bool dumpControlMapDataLoaded(QMap<QString, QVariant>* map, const OvLogCategory& logger) override;

    // Mutable because the const topology() builds the adjacency structure in here on first demand.
    mutable CellData _cellData;
    // Index of the first cell added since the last clearAddedCells(), or -1 for none. New cells go
    // to the end, so this one number describes the whole range up to numCells().
    int _firstAddedCell = -1;
};

// "cell" and "celld".
template <template <class> class V>
class OvpOrvaCellMeshBase : public OvpCellMeshBase<OvCellMesh, V>
{
public:
    using OvpCellMeshBase<OvCellMesh, V>::OvpCellMeshBase;
    typename OvpCellMeshBase<OvCellMesh, V>::NodeData* theNodeData() override { return &this->_nodeData; }
    typename OvpCellMeshBase<OvCellMesh, V>::CellData* theCellData() override { return &this->_cellData; }
    void pushProxy(lua_State* L, const OvLogCategory& logger) override;

protected:
    const char* kindName() const override { return "cell"; }
    // The hierarchical flag is ignored, as a cell mesh has no such cells.
    OvpCellKind cellKind(bool ghostNodes, bool) const override
    {
        return ghostNodes ? OvpCellKind::GhostCell : OvpCellKind::Cell;
    }
    int controlMapStateItemType() const override { return 0x9AB0002; }
};

// "elem" and "elemd".
template <template <class> class V>
class OvpOrvaElementMeshBase : public OvpCellMeshBase<OvElementMesh, V>
{
public:
    using OvpCellMeshBase<OvElementMesh, V>::OvpCellMeshBase;
    typename OvpCellMeshBase<OvElementMesh, V>::NodeData* theNodeData() override { return &this->_nodeData; }
    typename OvpCellMeshBase<OvElementMesh, V>::CellData* theCellData() override { return &this->_cellData; }
    void pushProxy(lua_State* L, const OvLogCategory& logger) override;
    int hPOrder() const override { return OvpCellMeshDataBase::hierarchicalPOrder(this->_cellData._hIndex); }
    int hQOrder() const override { return OvpCellMeshDataBase::hierarchicalQOrder(this->_cellData._hIndex); }

protected:
    const char* kindName() const override { return "elem"; }
    // Hierarchical is tested first and wins over ghostNodes, because hierarchical elements exist
    // only in a form with ghost nodes.
    OvpCellKind cellKind(bool ghostNodes, bool hierarchical) const override
    {
        return hierarchical ? OvpCellKind::Hierarchical
                            : ghostNodes ? OvpCellKind::GhostElement : OvpCellKind::Element;
    }
    // Depends on what the cell storage holds at the time of the call, so the answer can differ
    // before and after the elements are set up.
    int controlMapStateItemType() const override
    {
        return this->_cellData.hierarchicalElements() ? 0x9AB0004 : 0x9AB0003;
    }
};

// Files that include only this header use the instantiations from OvpCellMeshBase.cpp. Any other
// Base or V needs the definitions from OvpCellMeshBaseImpl.h.
extern template class OvpCellMeshBase<OvCellMesh, OvSingleVector>;
extern template class OvpCellMeshBase<OvCellMesh, OvDualVector>;
extern template class OvpCellMeshBase<OvElementMesh, OvSingleVector>;
extern template class OvpCellMeshBase<OvElementMesh, OvDualVector>;
extern template class OvpOrvaCellMeshBase<OvSingleVector>;
extern template class OvpOrvaCellMeshBase<OvDualVector>;
extern template class OvpOrvaElementMeshBase<OvSingleVector>;
extern template class OvpOrvaElementMeshBase<OvDualVector>;
