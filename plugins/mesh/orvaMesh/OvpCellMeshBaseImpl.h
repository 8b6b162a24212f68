/*
 * Implements the parts of the cell mesh that need more than a field access. Creation runs through
 * addCells, which checks the counts, marks where the new cells begin and hands the storage an
 * allocator picked by cellAllocator. The topology is built lazily in topology() and brought up to
 * date in emitMeshChanged() before listeners are told. State dumps handle the node half in the
 * base class first and the cell half second, and stop at the first failure.
 */
#pragma once
// The member definitions of OvpCellMeshBase, for the translation units that
// instantiate it: OvpCellMeshBase.cpp for the plugin's own bases, and
// plugins that derive their meshes from it.

#include "OvpCellMeshBase.h"
#include "OvpMeshBaseImpl.h"

#include "log/OvLog.h"
#include "model/OvPropertySet.h"

#include <QCoreApplication>

#include <memory>

namespace OvpCellMeshBaseDetail {

// A fixed context lets all instantiations of the template share one set of translations; Qt
// returns the source text when it finds none.
inline QString tr(const char* text)
{
    return QCoreApplication::translate("OvpCellMeshBase", text);
}

}  // namespace OvpCellMeshBaseDetail

// Virtual calls made while _cellData is being constructed do not reach the derived classes, so
// cellKind is not available to it yet.
template <class Base, template <class> class V>
OvpCellMeshBase<Base, V>::OvpCellMeshBase(OvSimulationData* simulationData, const QString& id,
                                          const QString& description, const OvLogCategory& logger)
    : OvpMeshBase<Base, V>(simulationData, id, description, logger), _cellData(this)
{
}

// Done here and not left to the base destructor, because _cellData is destroyed between this body
// and the base's.
template <class Base, template <class> class V>
OvpCellMeshBase<Base, V>::~OvpCellMeshBase()
{
    this->clearCellAttributeSets();
}

template <class Base, template <class> class V>
bool OvpCellMeshBase<Base, V>::hasCapability(const QString& name) const
{
    return name == QLatin1String("addCells") || name == QLatin1String("editGroups") ||
           name == QLatin1String("topology") || OvpMeshBase<Base, V>::hasCapability(name);
}

// The marker has to go with the cells. If it stayed at 100 and the mesh were refilled with 150
// cells, addedCells() would report 100 to 149 as added.
template <class Base, template <class> class V>
void OvpCellMeshBase<Base, V>::clear()
{
    this->_nodeData.clear(this);
    _cellData.clear(this);
    clearAddedCells();
    this->clearCellStatistics();
}

template <class Base, template <class> class V>
const OvCellMeshTopology* OvpCellMeshBase<Base, V>::topology(bool build) const
{
    // With build false the query pointer is returned as it stands, and nothing is built.
    if (_cellData._topology || !build)
        return _cellData._topologyQuery;
    auto* self = const_cast<OvpCellMeshBase*>(this);
    if (!_cellData.buildTopologyStructure(self))
        OV_LOG(this->logger(), ErrorLevel,
               OvpCellMeshBaseDetail::tr("Error creating the topological structure for mesh %1.").arg(this->id()));
    return _cellData._topologyQuery;
}

template <class Base, template <class> class V>
void OvpCellMeshBase<Base, V>::emitMeshChanged()
{
    // Updated before the signal, so that receivers asking for the topology already find the new
    // cells in it. A mesh without a topology skips this step and does not build one.
    if (_cellData._topology && !_cellData.updateTopologyStructure()) {
        clearTopology();
        OV_LOG(this->logger(), WarningLevel,
               OvpCellMeshBaseDetail::tr("Error updating the topological structure. The structure was removed."));
    }
    Base::emitMeshChanged();
}

// The maxima only rise: after a cell with 4 ghost nodes, a report of 2 leaves 4. They are upper
// bounds, not current values.
template <class Base, template <class> class V>
void OvpCellMeshBase<Base, V>::ghostNodesUpdated(int cellGhostNodes, int cellTotalNodes)
{
    _cellData._maxNumGhostNodes = qMax(_cellData._maxNumGhostNodes, cellGhostNodes);
    _cellData._maxTotalNumNodes = qMax(_cellData._maxTotalNumNodes, cellTotalNodes);
}

// Counts changes and does not look at the cell's state, so it must be called once per actual
// switch; reporting the same deactivation twice would subtract two.
template <class Base, template <class> class V>
void OvpCellMeshBase<Base, V>::activeCellUpdated(OvCellType type, bool active)
{
    const int d = active ? 1 : -1;
    _cellData._nActiveCells += d;
    _cellData._nActiveCellsByType[type] += d;
}

// The first set that contains the property wins when several do.
template <class Base, template <class> class V>
int OvpCellMeshBase<Base, V>::propertySetIndex(const QString& property) const
{
    for (int i = 0; i < _cellData._propSets.size(); ++i)
        if (_cellData._propSets[i]->propertyIds().contains(property))
            return i;
    return -1;
}

template <class Base, template <class> class V>
int OvpCellMeshBase<Base, V>::addCells(const int* counts)
{
    // A single-type mesh accepts counts for one type only, and it must be the type already
    // present. With 8 cells of type 5, adding type 17 fails because 0 is not 8; in an empty mesh 0
    // equals 0 and any one type passes. All-zero counts leave type at -1 and pass too.
    if (_cellData._singleCellType) {
        int type = -1;
        for (int t = 0; t < OvpNumCellTypes; ++t) {
            if (counts[t] == 0)
                continue;
            if (type >= 0) {
                OV_LOG(
                    this->logger(), ErrorLevel,
                    OvpCellMeshBaseDetail::tr("Error trying to add multiple cell types to a single cell type mesh."));
                return -1;
            }
            type = t;
        }
        if (type >= 0 && _cellData._nCellsByType[type] != numCells()) {
            OV_LOG(this->logger(), ErrorLevel,
                   OvpCellMeshBaseDetail::tr("Cell type mismatch while adding cells to a single cell type mesh."));
            return -1;
        }
    }
    // The storage's first call is the loader's reservation, which makes no
    // cells: a mesh no loader filled makes an empty one first.
    if (_cellData._maxNumNodes == -1) {
        // All counts are zero, so no allocator is needed and null is passed.
        const int none[OvpNumCellTypes] = {};
        if (_cellData.addCells(this, none, nullptr, {}) < 0)
            return -1;
    }
    // Taken before the storage grows, and only when unset: adding 20 and then 5 cells to a mesh of
    // 100 keeps the marker at 100, and addedCells() gives 100 to 124.
    if (_firstAddedCell == -1)
        _firstAddedCell = numCells();
    this->clearCellStatistics();
    return _cellData.addCells(this, counts,
                              cellAllocator(this->_nodeData.ghostEnabled(), _cellData.hierarchicalElements()), {});
}

template <class Base, template <class> class V>
QList<int> OvpCellMeshBase<Base, V>::addedCells() const
{
    QList<int> cells;
    if (_firstAddedCell >= 0)
        for (int i = _firstAddedCell; i < numCells(); ++i)
            cells.append(i);
    return cells;
}

// The virtual cellKind chooses the kind and V the storage, so a subclass changes which cells are
// created by overriding cellKind alone.
template <class Base, template <class> class V>
OvpCellAllocator OvpCellMeshBase<Base, V>::cellAllocator(bool ghostNodes, bool hierarchical) const
{
    return OvpCellAllocators<V>::allocator(this->cellKind(ghostNodes, hierarchical));
}

template <class Base, template <class> class V>
bool OvpCellMeshBase<Base, V>::addStateGeometryData(OvStateDump* dump, int group)
{
    // The short circuit keeps cell items out of the dump when the base part fails. The allocator
    // is chosen as in addCells.
    return OvpMeshBase<Base, V>::addStateGeometryData(dump, group) &&
           _cellData.addStateGeometryData(
               this->simulationData(), this,
               cellAllocator(this->_nodeData.ghostEnabled(), _cellData.hierarchicalElements()), dump, group);
}

template <class Base, template <class> class V>
bool OvpCellMeshBase<Base, V>::fillDumpControlMapData(QMap<QString, QVariant>* map, const OvLogCategory& logger)
{
    if (!OvpMeshBase<Base, V>::fillDumpControlMapData(map, logger))
        return false;
    // Stored even when it is -1. The key must stay the same as in dumpControlMapDataLoaded, which
    // reads the marker back.
    map->insert(QStringLiteral("CellMeshBase_oldNumCells"), _firstAddedCell);
    return _cellData.fillDumpControlMapData(this, map, logger);
}

template <class Base, template <class> class V>
bool OvpCellMeshBase<Base, V>::dumpControlMapDataLoaded(QMap<QString, QVariant>* map, const OvLogCategory& logger)
{
    if (!OvpMeshBase<Base, V>::dumpControlMapDataLoaded(map, logger))
        return false;
    _firstAddedCell = (*map)[QStringLiteral("CellMeshBase_oldNumCells")].toInt();
    return _cellData.dumpControlMapDataLoaded(this, map, logger);
}
