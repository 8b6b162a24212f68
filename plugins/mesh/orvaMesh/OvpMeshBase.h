#pragma once
// The node half of every mesh of the plugin: a core mesh (Base: OvMesh for
// the node meshes "nodes" and "nodesd", OvCellMesh or OvElementMesh under the
// cell meshes) over a node storage of vector kind V. It reads the mesh-level
// keys of a definition and hands the rest to the mesh loader.

#include "OvpCellAllocators.h"
#include "OvpCellMeshData.h"
#include "OvpMeshBaseDataInterface.h"
#include "OvpMeshData.h"

#include "mesh/OvElementMesh.h"

class LuaTable;
template <template <class> class V>
class OvpMeshLoader;

template <class Base, template <class> class V>
class OvpMeshBase : public OvpMeshBaseDataInterface<Base, OvpOrvaMeshData<V<double>>, OvpOrvaCellMeshData<V>>
{
public:
    using NodeData = OvpOrvaMeshData<V<double>>;
    using CellData = OvpOrvaCellMeshData<V>;

    OvpMeshBase(OvSimulationData* simulationData, const QString& id, const QString& description,
                const OvLogCategory& logger);
    ~OvpMeshBase() override;

    bool hasCapability(const QString& name) const override;
    void pushProxy(lua_State* L, const OvLogCategory& logger) override;
    OvValueInfo* nodeCoordInfo() const override { return _nodeData.coordInfo(); }
    // Null only when the units can not be converted; the caller owns it.
    OvValueAccessor* nodeCoordAccessor(const Unit& unit, const OvLogCategory& logger) const override;
    int numNodes() const override { return qMax(_nodeData.numNodes(), 0); }
    int numGhostNodes() const override { return qMax(_nodeData.numGhostNodes(), 0); }
    const QMap<QString, OvNodeSet*>& nodeSets() const override { return _nodeData.nodeSets(); }
    int addNodes(int n) override { return _nodeData.addNewNodes(this, n); }
    int addGhostNodes(int n) override { return _nodeData.addNewGhostNodes(this, n); }
    void clear() override { _nodeData.clear(this); }
    quint64 nodeMemory() const override { return _nodeData.nodeMemory(); }
    quint64 nodeSetsMemory() const override { return _nodeData.nodeSetsMemory(); }

    const char* pluginName() const override { return "OrvaMesh"; }
    const char* pluginType() const override;
    bool loadPrivateData(LuaTable& table) override;

    virtual CellData* cellData() { return nullptr; }
    virtual OvpCellAllocator cellAllocator(bool, bool) const { return nullptr; }
    // A new loader over the mesh's simulation data and logger; the caller deletes it.
    virtual OvpMeshLoader<V>* meshLoader();

    NodeData& nodeData() { return _nodeData; }

protected:
    // The mesh kind's name without the vector suffix ("nodes", "cell", "elem").
    virtual const char* kindName() const { return "nodes"; }
    // Which allocator makes the cells (cell meshes only).
    virtual OvpCellKind cellKind(bool, bool) const { return OvpCellKind::Cell; }
    int controlMapStateItemType() const override { return 0x9AB0001; }
    bool addStateGeometryData(OvStateDump* dump, int group) override;
    bool fillDumpControlMapData(QMap<QString, QVariant>* map, const OvLogCategory& logger) override;
    bool dumpControlMapDataLoaded(QMap<QString, QVariant>* map, const OvLogCategory& logger) override;

    mutable NodeData _nodeData;
};

extern template class OvpMeshBase<OvMesh, OvSingleVector>;
extern template class OvpMeshBase<OvMesh, OvDualVector>;
extern template class OvpMeshBase<OvCellMesh, OvSingleVector>;
extern template class OvpMeshBase<OvCellMesh, OvDualVector>;
extern template class OvpMeshBase<OvElementMesh, OvSingleVector>;
extern template class OvpMeshBase<OvElementMesh, OvDualVector>;
