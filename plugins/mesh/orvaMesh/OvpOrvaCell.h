#pragma once
// The cells of the plugin's cell and element meshes. A cell holds only its
// index word (bits 0-27 the cell index, bits 28-30 the mesh id in the
// storage registry, bit 31 set when inactive) and the offset of its node
// list in the storage; type and node count are class constants. Ghost cells
// add their own list of (flagged) ghost nodes. One class per combination of
// type, core base, Lua wrapper and storage kind, made by the allocators of
// OvpCellAllocators.h; the templates are here for plugins that derive from
// the mesh classes.

#include "OvpCellMeshData.h"
#include "topology/HafaTopologyBase.h"

#include "log/OvLog.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"

#include <luakit/LuaProxy.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// Hierarchical elements of order set K (0, 1 or 2) of the storage registry.
template <int K>
class OvpHElementBase : public OvHElement
{
public:
    int hPOrder() const override { return OvpCellMeshDataBase::hierarchicalPOrder(K); }
    int hQOrder() const override { return OvpCellMeshDataBase::hierarchicalQOrder(K); }
};

template <class Base, class Wrapper, class Data, OvCellType Type, int NNodes, int NVertices>
class OvpOrvaCell : public Base
{
public:
    static constexpr quint32 inactiveBit = 0x80000000u;

    OvpOrvaCell(OvCellMesh*, int meshId, int cellIndex, int nodeOffset)
        : _word((quint32(meshId) << 28) | quint32(cellIndex)), _nodeOffset(nodeOffset)
    {
    }

    int id() const override { return int(_word & 0x0FFFFFFFu); }
    int meshIndex() const override { return int((_word >> 28) & 7u); }
    OvCellMesh* mesh() const override { return OvpCellMeshDataBase::mesh(meshIndex()); }
    bool isActive() const override { return !(_word & inactiveBit); }
    void pushProxy(lua_State* L, const OvLogCategory& logger) override
    {
        auto wrapper = std::make_unique<Wrapper>(this, logger);
        LuaProxy::pushObject(L, wrapper.get());
        wrapper.release();  // the userdata owns it
    }
    OvCellType type() const override { return Type; }
    int numNodes() const override { return NNodes; }
    int nodeIndex(int i) const override { return nodeList()[i]; }
    void nodes(int* out, bool) const override { std::memcpy(out, nodeList(), sizeof(int) * NNodes); }
    int propertyIndex(int set) const override { return data().cellPropertiesPtr(id())[set]; }
    void setActive(bool active) override
    {
        if (isActive() == active)
            return;
        _word = active ? _word & ~inactiveBit : _word | inactiveBit;
        mesh()->activeCellUpdated(Type, active);
    }
    // The nodes of a cell the adjacency structure has indexed stay as they are.
    bool setNodes(const int* nodes) override
    {
        const HafaTopologyBase* topology = data()._topology;
        if (topology && topology->cellIsIndexed(id()))
            return false;
        std::memcpy(nodeList(), nodes, sizeof(int) * NNodes);
        return true;
    }
    bool setProperties(const int* values, int n) override
    {
        std::memcpy(data().cellPropertiesPtr(id()), values, sizeof(int) * size_t(n));
        return true;
    }
    void replaceCellId(int newId, bool keepActive) override
    {
        const quint32 bits = quint32(newId);
        const quint32 inactive = keepActive ? _word & inactiveBit : bits & inactiveBit;
        _word = (bits & 0x0FFFFFFFu) | (_word & 0x70000000u) | inactive;
    }

    int nodeOffset() const { return _nodeOffset; }
    void setNodeOffset(int offset) { _nodeOffset = offset; }
    // Plain cells have no ghost list; ghost cells hide this.
    quint32 ghostCapacity() const { return 0; }

protected:
    Data& data() const { return *static_cast<Data*>(OvpCellMeshDataBase::meshData(meshIndex())); }
    // A cell's nodes never straddle the blocks of a dual vector.
    qint32* nodeList() const { return data().cellNodesPtr(_nodeOffset); }

private:
    quint32 _word;
    qint32 _nodeOffset;
};

template <class Base, class Wrapper, class Data, OvCellType Type, int NNodes, int NVertices>
class OvpOrvaGhostCell : public OvpOrvaCell<Base, Wrapper, Data, Type, NNodes, NVertices>
{
    using Cell = OvpOrvaCell<Base, Wrapper, Data, Type, NNodes, NVertices>;

public:
    using Cell::Cell;
    ~OvpOrvaGhostCell() override { std::free(_ghosts); }
    OvpOrvaGhostCell(const OvpOrvaGhostCell&) = delete;
    OvpOrvaGhostCell& operator=(const OvpOrvaGhostCell&) = delete;

    int numGhostNodes() const override { return int(_count); }
    int nodeIndex(int i) const override { return i < NNodes ? Cell::nodeIndex(i) : _ghosts[i - NNodes]; }
    void nodes(int* out, bool withGhosts) const override
    {
        Cell::nodes(out, false);
        if (withGhosts && _count)
            std::memcpy(out + NNodes, _ghosts, sizeof(int) * _count);
    }
    int addGhostNode(int ghost) override
    {
        OvCellMesh* mesh = this->mesh();
        if (int(quint32(ghost) & 0x7FFFFFFFu) >= mesh->numGhostNodes())
            return -1;
        // A failed append changes nothing and tells the mesh nothing.
        if (_count == 0xFFFFFFFFu) {
            OV_LOG(OvPanicLogger(), WarningLevel,
                   QStringLiteral("POD vector: Error appending entry. Vector already is at is maximum possible "
                                  "capacity (%1 entries).")
                       .arg(_count));
            return -1;
        }
        if (!reserve(_count + 1, growDouble32(_count + 1, _capacity)))
            return -1;
        _ghosts[_count++] = int(quint32(ghost) | 0x80000000u);
        mesh->ghostNodesUpdated(int(_count), NNodes + int(_count));
        return NNodes + int(_count) - 1;
    }
    void removeGhostNode(int position) override
    {
        const quint32 g = quint32(position - NNodes);
        if (g >= _count)
            return;
        std::memmove(_ghosts + g, _ghosts + g + 1, sizeof(int) * (_count - g - 1));
        --_count;
    }
    void replaceGhostNodes(const int* nodes, int n) override
    {
        if (n < 0 || !reserve(quint32(n), quint32(n)))
            return;
        if (n)
            std::memcpy(_ghosts, nodes, sizeof(int) * size_t(n));
        _count = quint32(n);
    }
    quint32 ghostCapacity() const { return _capacity; }

private:
    // Room for n entries; grows to newCapacity when more is needed.
    bool reserve(quint32 n, quint64 newCapacity)
    {
        if (n <= _capacity)
            return true;
        auto* grown = static_cast<int*>(std::realloc(_ghosts, size_t(newCapacity) * sizeof(int)));
        if (!grown) {
            if (_ghosts)
                OV_LOG(OvPanicLogger(), WarningLevel,
                       QStringLiteral("POD vector: Error resizing a vector with %1 entries of %2 bytes to a vector "
                                      "with %3 entries.")
                           .arg(_capacity)
                           .arg(sizeof(int))
                           .arg(newCapacity));
            else
                OV_LOG(OvPanicLogger(), WarningLevel,
                       QStringLiteral("POD vector: Error allocating a new vector with %1 entries of %2 bytes.")
                           .arg(newCapacity)
                           .arg(sizeof(int)));
            return false;
        }
        _ghosts = grown;
        _capacity = quint32(newCapacity);
        return true;
    }

    int* _ghosts = nullptr;
    quint32 _count = 0;
    quint32 _capacity = 0;
};
