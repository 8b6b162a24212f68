#include "mesh/EfemOrvaMesh.h"

#include "mesh/EfemMeshLoader.h"
#include "mesh/EfemMeshState.h"

#include "dump/OvStateDump.h"
#include "dump/OvStateDumpVariantMapDataItem.h"
#include "log/OvLog.h"

#include "OvpCellMeshBaseImpl.h"
#include "OvpOrvaCell.h"

#include "lua/EfemLuaElement.h"
#include "lua/EfemLuaMesh.h"

#include <memory>

// (type, nodes, vertices) of every type an enriched element exists for;
// int2dq8, int3dq20, int3dq15 and the hierarchical types have none.
#define EFEM_ELEMENT_TYPES(X)                                                                                          \
    X(0, 2, 2)                                                                                                         \
    X(1, 3, 2)                                                                                                         \
    X(2, 2, 2)                                                                                                         \
    X(3, 3, 2)                                                                                                         \
    X(4, 4, 4)                                                                                                         \
    X(5, 8, 4)                                                                                                         \
    X(6, 9, 4)                                                                                                         \
    X(7, 4, 4)                                                                                                         \
    X(8, 8, 4)                                                                                                         \
    X(9, 3, 3)                                                                                                         \
    X(10, 6, 3)                                                                                                        \
    X(11, 3, 3)                                                                                                        \
    X(12, 6, 3)                                                                                                        \
    X(13, 4, 4)                                                                                                        \
    X(14, 6, 4)                                                                                                        \
    X(15, 6, 4)                                                                                                        \
    X(17, 8, 8)                                                                                                        \
    X(18, 20, 8)                                                                                                       \
    X(19, 27, 8)                                                                                                       \
    X(20, 4, 4)                                                                                                        \
    X(21, 8, 8)                                                                                                        \
    X(22, 12, 8)                                                                                                       \
    X(23, 16, 8)                                                                                                       \
    X(25, 6, 6)                                                                                                        \
    X(26, 9, 6)                                                                                                        \
    X(27, 12, 6)                                                                                                       \
    X(29, 10, 4)                                                                                                       \
    X(30, 6, 6)                                                                                                        \
    X(31, 15, 6)                                                                                                       \
    X(32, 5, 5)                                                                                                        \
    X(33, 13, 5)

namespace {

using Data = OvpOrvaCellMeshData<OvSingleVector>;

template <OvCellType Type, int NNodes, int NVertices>
class EfemOrvaElement : public OvpOrvaGhostCell<EfemElement, EfemLuaElement, Data, Type, NNodes, NVertices>
{
    using Cell = OvpOrvaGhostCell<EfemElement, EfemLuaElement, Data, Type, NNodes, NVertices>;

public:
    using Cell::Cell;

    // The cell's own id keeps bit 27, the mark.
    int id() const override { return int(quint32(Cell::id()) & EfemElement::indexMask); }
    bool isEnriched() const override { return quint32(Cell::id()) & EfemElement::enrichedBit; }
    void setEnriched(bool on) override
    {
        if (isEnriched() == on)
            return;
        this->replaceCellId(int(quint32(id()) | (on ? EfemElement::enrichedBit : 0u)), true);
    }
};

// Calls op with cell cast to its exact class; nothing for other types.
template <class Op>
void visit(OvCell* cell, Op op)
{
    switch (cell->type()) {
#define EFEM_CASE(t, n, v)                                                                                             \
    case t:                                                                                                            \
        op(static_cast<EfemOrvaElement<OvCellType(t), n, v>*>(cell));                                                  \
        return;
        EFEM_ELEMENT_TYPES(EFEM_CASE)
#undef EFEM_CASE
    default:
        return;
    }
}

OvCell* allocate(OvCellMesh* mesh, int meshId, int type, int, int cellIndex, int nodeOffset)
{
    switch (type) {
#define EFEM_CASE(t, n, v)                                                                                             \
    case t:                                                                                                            \
        return new EfemOrvaElement<OvCellType(t), n, v>(mesh, meshId, cellIndex, nodeOffset);
        EFEM_ELEMENT_TYPES(EFEM_CASE)
#undef EFEM_CASE
    default:
        return nullptr;
    }
}

void setNodeOffset(OvCell* cell, int offset)
{
    visit(cell, [offset](auto* c) { c->setNodeOffset(offset); });
}

int nodeOffset(const OvCell* cell)
{
    int offset = -1;
    visit(const_cast<OvCell*>(cell), [&offset](auto* c) { offset = c->nodeOffset(); });
    return offset;
}

quint32 ghostCapacity(const OvCell* cell)
{
    quint32 capacity = 0;
    visit(const_cast<OvCell*>(cell), [&capacity](auto* c) { capacity = c->ghostCapacity(); });
    return capacity;
}

}  // namespace

template class OvpMeshBase<EfemMesh, OvSingleVector>;
template class OvpCellMeshBase<EfemMesh, OvSingleVector>;

EfemOrvaMesh::EfemOrvaMesh(OvSimulationData* simulationData, const QString& id, const QString& description,
                           const OvLogCategory& logger)
    : Base(simulationData, id, description, logger)
{
    Data::CellHooks& hooks = this->_cellData._hooks;
    hooks.setNodeOffset = &setNodeOffset;
    hooks.nodeOffset = &nodeOffset;
    hooks.ghostCapacity = &ghostCapacity;
    hooks.supportsType = &EfemOrvaMesh::supportsType;
    hooks.cellLimit = maxElements;
}

bool EfemOrvaMesh::supportsType(int type)
{
    switch (type) {
#define EFEM_CASE(t, n, v)                                                                                             \
    case t:                                                                                                            \
        return true;
        EFEM_ELEMENT_TYPES(EFEM_CASE)
#undef EFEM_CASE
    default:
        return false;
    }
}

bool EfemOrvaMesh::hasCapability(const QString& name) const
{
    return name == QLatin1String("enrichment") || Base::hasCapability(name);
}

namespace {

// The enriched state as one byte array of a map item, written before each
// save and read back as soon as it is loaded: after the cells and nodes it
// refers to (items added before it), before any object of the dump hears
// that the load ended.
class EnrichedStateItem : public OvStateDumpVariantMapDataItem
{
public:
    EnrichedStateItem(qint32 id, QVariantMap& map, EfemMesh* mesh, const OvLogCategory& logger)
        : OvStateDumpVariantMapDataItem(id, map, false, logger, QStringLiteral("EfemMeshState")), _mesh(mesh)
    {
    }
    QString nameSuffix() const override { return _mesh->id(); }
    bool fillMapData(QVariantMap& map) override
    {
        map.clear();
        map.insert(QStringLiteral("state"), EfemMeshState::save(*_mesh));
        return true;
    }
    bool mapDataLoaded(QVariantMap& map) override
    {
        const QVariant bytes = map.take(QStringLiteral("state"));
        QString error = QStringLiteral("the dump holds none");
        if (bytes.isValid() && EfemMeshState::restore(*_mesh, bytes.toByteArray(), error))
            return true;
        OV_LOG(logger(), ErrorLevel,
               QStringLiteral("Error restoring the enriched state of mesh '%1': %2.").arg(_mesh->id(), error));
        return false;
    }

private:
    EfemMesh* _mesh;
};

}  // namespace

bool EfemOrvaMesh::addStateGeometryData(OvStateDump* dump, int group)
{
    return Base::addStateGeometryData(dump, group) &&
           dump->addStateItem(new EnrichedStateItem(dump->nextIdInGroup(group), _enrichedState, this, dump->logger()),
                              group) >= 0;
}

bool EfemOrvaMesh::fillDumpControlMapData(QMap<QString, QVariant>* map, const OvLogCategory& logger)
{
    if (!Base::fillDumpControlMapData(map, logger))
        return false;
    map->insert(QStringLiteral("Efem_stateVars"), nodeStateVarIds());
    return true;
}

bool EfemOrvaMesh::dumpControlMapDataLoaded(QMap<QString, QVariant>* map, const OvLogCategory& logger)
{
    const QStringList have = nodeStateVarIds();
    QStringList missing;
    for (const QString& id : map->value(QStringLiteral("Efem_stateVars")).toStringList())
        if (!have.contains(id))
            missing << id;
    if (!missing.isEmpty()) {
        OV_LOG(logger, ErrorLevel,
               QStringLiteral("The saved state of mesh '%1' has the node state variables %2 that the mesh has not: "
                              "declare them in the model (StateVar and the mesh's stateVars) to restore it.")
                   .arg(id(), missing.join(QStringLiteral(", "))));
        return false;
    }
    return Base::dumpControlMapDataLoaded(map, logger);
}

bool EfemOrvaMesh::stateLoaded(OvStateDump*)
{
    // Solvers over the mesh renumber for the restored enrichment.
    emitMeshChanged();
    return true;
}

void EfemOrvaMesh::clear()
{
    clearEnrichedData();
    Base::clear();
}

OvpCellAllocator EfemOrvaMesh::cellAllocator(bool, bool) const { return &allocate; }

void EfemOrvaMesh::pushProxy(lua_State* L, const OvLogCategory& logger)
{
    auto wrapper = std::make_unique<EfemLuaMesh>(this, logger);
    LuaProxy::pushObject(L, wrapper.get());
    wrapper.release();  // the userdata owns it
}

OvpMeshLoader<OvSingleVector>* EfemOrvaMesh::meshLoader()
{
    return new EfemMeshLoader(this->simulationData(), this->logger());
}
