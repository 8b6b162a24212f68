#pragma once
// The enriched mesh over the mesh plugin's single-block storage: the
// plugin's cell-mesh template over EfemMesh, whose cells are the enriched
// elements of EfemOrvaMesh.cpp (one class per cell type, always with a
// ghost list). It sets the storage's hooks to reach those cells, refuses
// the types without an enriched class and more than 2^27 elements (the
// index shares its word with the enriched mark). Its state dump adds the
// enriched state (EfemMeshState) to the plugin's items, read back right
// after them; once the load ends the mesh says it changed.

#include "mesh/EfemMesh.h"

#include "OvpCellMeshBase.h"

class EfemOrvaMesh : public OvpCellMeshBase<EfemMesh, OvSingleVector>
{
public:
    using Base = OvpCellMeshBase<EfemMesh, OvSingleVector>;

    EfemOrvaMesh(OvSimulationData* simulationData, const QString& id, const QString& description,
                 const OvLogCategory& logger);

    NodeData* theNodeData() override { return &this->_nodeData; }
    CellData* theCellData() override { return &this->_cellData; }
    const char* pluginName() const override { return "Efem"; }
    const char* pluginType() const override { return "mesh"; }
    bool hasCapability(const QString& name) const override;
    void clear() override;
    OvpCellAllocator cellAllocator(bool, bool) const override;
    void pushProxy(lua_State* L, const OvLogCategory& logger) override;
    OvpMeshLoader<OvSingleVector>* meshLoader() override;
    bool stateLoaded(OvStateDump* dump) override;

    // Element indices stop below the enriched mark.
    static constexpr int maxElements = 0x08000000;
    // Whether an enriched element class exists for the type.
    static bool supportsType(int type);

protected:
    const char* kindName() const override { return "mesh"; }
    int controlMapStateItemType() const override { return 0x9AB0001; }
    bool addStateGeometryData(OvStateDump* dump, int group) override;
    // The node state variables, enriched ones included: a restore into a
    // model that lacks one (a level added while the saved run grew) names it.
    bool fillDumpControlMapData(QMap<QString, QVariant>* map, const OvLogCategory& logger) override;
    bool dumpControlMapDataLoaded(QMap<QString, QVariant>* map, const OvLogCategory& logger) override;

private:
    // The enriched state's map, alive for one transfer.
    QVariantMap _enrichedState;
};
