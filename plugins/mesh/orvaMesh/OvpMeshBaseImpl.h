/*
 * Builds a plugin mesh from its Lua table and joins the core mesh class, the node storage in
 * _nodeData and, where cellData() gives one, a cell storage. loadPrivateData first settles
 * dimension, ghost flag and hierarchical order, because the cell kind and the cell allocator are
 * chosen from them, and then hands both storages to a loader that lives for that one call.
 * Coordinate accessors, dump items and dump control data are passed on to the node storage. What
 * differs between kinds of mesh comes from kindName, cellData, cellKind and cellAllocator.
 */
#pragma once
// The member definitions of OvpMeshBase, for the translation units that
// instantiate it: OvpMeshBase.cpp for the plugin's own bases, and plugins
// that derive their meshes from it.

#include "OvpMeshBase.h"

#include "OvpMeshCoordAccessor.h"
#include "OvpMeshLoader.h"

#include "log/OvLog.h"
#include "mesh/OvGhostNodeAccessor.h"
#include "model/OvValueInfo.h"
#include "unit/UnitConverter.h"

#include "OvLuaMesh.h"

#include <luakit/LuaTable.h>

#include <QCoreApplication>

#include <memory>
#include <type_traits>

namespace OvpMeshBaseDetail {

inline QString tr(const char* text)
{
    return QCoreApplication::translate("OvpMeshBase", text);
}

inline bool isTable(const QVariant& v)
{
    return v.userType() == qMetaTypeId<LuaTable>();
}

}  // namespace OvpMeshBaseDetail

template <class Base, template <class> class V>
OvpMeshBase<Base, V>::OvpMeshBase(OvSimulationData* simulationData, const QString& id, const QString& description,
                                  const OvLogCategory& logger)
    : OvpMeshBaseDataInterface<Base, NodeData, CellData>(simulationData, id, description, logger), _nodeData(this)
{
}

template <class Base, template <class> class V>
OvpMeshBase<Base, V>::~OvpMeshBase()
{
    // Runs in the body, while _nodeData still exists; members are destroyed only after it.
    this->clearNodeValueSets();
}

template <class Base, template <class> class V>
const char* OvpMeshBase<Base, V>::pluginType() const
{
    // One static text per kind and vector: callers keep the pointer.
    static const QByteArray names[] = {"nodes", "cell", "elem", "nodesd", "celld", "elemd"};
    const QByteArray kind(kindName());
    // A kind other than cell or elem counts as nodes. The dual vector adds 3, so an elem mesh on
    // OvDualVector gives 2 + 3 = 5, the text elemd.
    const int k = kind == "cell" ? 1 : kind == "elem" ? 2 : 0;
    return names[k + (std::is_same<V<double>, OvDualVector<double>>::value ? 3 : 0)].constData();
}

template <class Base, template <class> class V>
bool OvpMeshBase<Base, V>::hasCapability(const QString& name) const
{
    // This answer follows the ghost flag and can change when loadPrivateData runs; the names below
    // are fixed.
    if (name == QLatin1String("ghostNodes"))
        return _nodeData.ghostEnabled();
    return name == QLatin1String("addNodes") || name == QLatin1String("clear") || name == QLatin1String("stateDump");
}

template <class Base, template <class> class V>
void OvpMeshBase<Base, V>::pushProxy(lua_State* L, const OvLogCategory& logger)
{
    auto wrapper = std::make_unique<OvLuaMesh>(this, logger);
    LuaProxy::pushObject(L, wrapper.get());
    wrapper.release();  // the userdata owns it
}

// The result is null without a coordinate definition or when the units do not convert; otherwise
// the caller owns it. With ghost nodes enabled, one accessor for each kind of node is built and
// the two are combined.
template <class Base, template <class> class V>
OvValueAccessor* OvpMeshBase<Base, V>::nodeCoordAccessor(const Unit& unit, const OvLogCategory& logger) const
{
    OvValueInfo* info = _nodeData.coordInfo();
    if (!info)
        return nullptr;
    // The unit layer gives no converter both for units that need none and
    // for units that can not be converted: only the second is a failure.
    bool ok = false;
    std::unique_ptr<UnitConverter> converter(Unit::converter(info->unit(), unit, &ok));
    if (!ok) {
        OV_LOG(logger, InfoLevel,
               OvpMeshBaseDetail::tr(
                   "Could not create an accessor for mesh coordinates due to incompatible units.\nData unit = '%1'.  "
                   "Requested unit = '%2'.")
                   .arg(info->unit().name(), unit.name()));
        return nullptr;
    }
    auto nodes =
        std::make_unique<OvpOrvaMeshCoordAccessor<V<double>>>(_nodeData, logger, converter.release(), unit.name());
    if (!_nodeData.ghostEnabled())
        return nodes.release();
    // Each accessor owns its converter, so this one gets a second instead of sharing the first.
    // The same pair of units converted above, so ok is not tested again.
    auto ghosts = std::make_unique<OvpOrvaMeshGhostCoordAccessor<V<double>>>(
        _nodeData, logger, Unit::converter(info->unit(), unit, &ok), unit.name());
    // The unique_ptrs let go only once the combined accessor exists, so a throwing allocation
    // leaks neither part.
    auto* both = new OvGhostNodeAccessor(nodes.get(), ghosts.get());
    nodes.release();
    ghosts.release();
    return both;
}

// Returns false on a bad dimension or order before the loader is created. The order of steps
// matters: ghost flag, then hierarchical order, then the cell kind and allocator that depend on
// both.
template <class Base, template <class> class V>
bool OvpMeshBase<Base, V>::loadPrivateData(LuaTable& table)
{
    LuaStackBalancer balancer(table.env());
    if (!_nodeData.setCoordinateDimension(table.getField("coordinateDim").toInt())) {
        OV_LOG(this->logger(), ErrorLevel,
               OvpMeshBaseDetail::tr("Error loading mesh. Unsuported coordinate dimension."));
        return false;
    }
    _nodeData.setGhostEnabled(table.getField("useGhostNodes").toBool());
    CellData* cells = cellData();
    if (cells) {
        cells->setGhostEnabled(_nodeData.ghostEnabled());
        const QByteArray kind(kindName());
        // Only the elem kind reads hOrder; a value that is not a table leaves the mesh
        // non-hierarchical here.
        const QVariant order = kind == "elem" ? table.getField("hOrder") : QVariant();
        if (OvpMeshBaseDetail::isTable(order)) {
            LuaTable orders = order.value<LuaTable>();
            const int maxOrder = 5;
            const int p = orders.getField("P").toInt();
            const int q = orders.getField("Q").toInt();
            if (p < 1 || p > maxOrder || q < 1 || q > maxOrder) {
                OV_LOG(this->logger(), ErrorLevel,
                       OvpMeshBaseDetail::tr(
                           "Error loading mesh hierarchical order. Invalid values for P and/or Q.\nMaximum supported "
                           "polynomial order is %1")
                           .arg(maxOrder));
                return false;
            }
            // The index stands for the pair P and Q; the loader turns it back into the two orders
            // when it creates integration rules.
            const int index = OvpCellMeshDataBase::hierarchicalOrderIndex(p, q);
            if (index < 0) {
                OV_LOG(this->logger(), ErrorLevel,
                       OvpMeshBaseDetail::tr(
                           "Error loading mesh hierarchical order.\nA model can only have %1 different sets of "
                           "hierarchical orders.")
                           .arg(int(OvpCellMeshDataBase::maxHTypes)));
                return false;
            }
            cells->_hIndex = index;
            // A hierarchical mesh gets ghost nodes whatever useGhostNodes says. Both storages must
            // agree, and the flag has to be final before it is read below.
            _nodeData.setGhostEnabled(true);
            cells->setGhostEnabled(true);
        }
    }
    const bool ghosts = _nodeData.ghostEnabled();
    const bool hierarchical = cells && cells->hierarchicalElements();
    if (cells)
        cells->_cellKind = cellKind(ghosts, hierarchical);
    std::unique_ptr<OvpMeshLoader<V>> loader(meshLoader());
    return loader->loadMeshData(table, this, &_nodeData, cells, cellAllocator(ghosts, hierarchical));
}

template <class Base, template <class> class V>
OvpMeshLoader<V>* OvpMeshBase<Base, V>::meshLoader()
{
    return new OvpMeshLoader<V>(this->simulationData(), this->logger());
}

template <class Base, template <class> class V>
bool OvpMeshBase<Base, V>::addStateGeometryData(OvStateDump* dump, int group)
{
    return _nodeData.addStateGeometryData(dump, group);
}

template <class Base, template <class> class V>
bool OvpMeshBase<Base, V>::fillDumpControlMapData(QMap<QString, QVariant>* map, const OvLogCategory& logger)
{
    // The core class goes first; if it fails, the node storage adds nothing to the map.
    return Base::fillDumpControlMapData(map, logger) && _nodeData.fillDumpControlMapData(this, map, logger);
}

template <class Base, template <class> class V>
bool OvpMeshBase<Base, V>::dumpControlMapDataLoaded(QMap<QString, QVariant>* map, const OvLogCategory& logger)
{
    return Base::dumpControlMapDataLoaded(map, logger) && _nodeData.dumpControlMapDataLoaded(this, map, logger);
}
