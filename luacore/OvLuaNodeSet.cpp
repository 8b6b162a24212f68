/*
 * Lets scripts read and replace the node list of a node set. Node numbers are 1-based in Lua and
 * 0-based in the core, so node and setNodeData convert in opposite directions; ghost nodes carry
 * the top bit and appear as negative numbers. setNodeData checks every entry against the set's
 * mesh before handing the array over, so a bad entry leaves the set as it was.
 */
#include "OvLuaNodeSet.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include <cstdlib>

#include "OvLuakit.h"
#include "mesh/OvMesh.h"
#include "mesh/OvNodeSet.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaNodeSet", text);
}
}  // namespace

const OvLuaMethodEntry<OvLuaNodeSet> OvLuaNodeSet::methods[] = {
    {"id", &OvLuaNodeSet::id},
    {"mesh", &OvLuaNodeSet::mesh},
    {"numNodes", &OvLuaNodeSet::numNodes},
    {"node", &OvLuaNodeSet::node},
    {"setNodeData", &OvLuaNodeSet::setNodeData},
    {nullptr, nullptr}};

OvLuaNodeSet::OvLuaNodeSet(OvNodeSet* nodeSet, const OvLogCategory& logger) : OvLuaObject(logger), _nodeSet(nodeSet)
{
}

OvLuaNodeSet::~OvLuaNodeSet() = default;

void* OvLuaNodeSet::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaNodeSet::typeName() const
{
    return "nodeSet";
}

QString OvLuaNodeSet::toString() const
{
    return QStringLiteral("node set '%1'").arg(_nodeSet->id());
}

void OvLuaNodeSet::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

int OvLuaNodeSet::id(lua_State* L)
{
    OvLuakit::pushText(L, _nodeSet->id());
    return 1;
}

int OvLuaNodeSet::mesh(lua_State* L)
{
    _nodeSet->mesh()->pushProxy(L, logger());
    return 1;
}

int OvLuaNodeSet::numNodes(lua_State* L)
{
    lua_pushinteger(L, _nodeSet->numNodes());
    return 1;
}

int OvLuaNodeSet::node(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2);
    if (i < 1 || i > _nodeSet->numNodes())
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'nodeSet':node()."));
    // 32-bit arithmetic: a ghost node comes out negative.
    lua_pushinteger(L, int(unsigned(_nodeSet->node(i - 1)) + 1u));
    return 1;
}

int OvLuaNodeSet::setNodeData(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    const int n = int(lua_rawlen(L, 2));
    // An empty table asks the node set to clear its list, with no array to hand over; a set that
    // cannot do so reports false.
    if (n == 0) {
        if (!_nodeSet->setNodeData(0, nullptr))
            OvLuakit::raise(L, tr("Error: Node set does not support clearing data in call to 'nodeSet':setNodeData()."));
        return 0;
    }
    // malloc: the node set takes the array and frees it with free().
    struct Array
    {
        int* data;
        // Frees the array when an error unwinds before the node set has taken it. After the
        // hand-over data is null, and free() ignores null.
        ~Array() { std::free(data); }
    } array{static_cast<int*>(std::malloc(sizeof(int) * size_t(n)))};
    if (!array.data)
        OvLuakit::raise(L, tr("Error: Error allocating memory in call to 'nodeSet':setNodeData()."));
    const OvMesh* mesh = _nodeSet->mesh();
    for (int p = 1; p <= n; ++p) {
        lua_rawgeti(L, 2, p);
        int v = 0;
        // An entry that does not convert becomes 0, which turns into index -1 below and is
        // reported with its position.
        if (!OvLuakit::toInt(L, -1, &v))
            v = 0;
        lua_pop(L, 1);
        if (v < 0) {
            // Reverses node(): drop the top bit, then subtract 1. For example, -2147483647 leaves
            // 1, so k is 0, the first ghost node; -2147483648 leaves 0, so k is -1 and is refused.
            const int k = (v & 0x7FFFFFFF) - 1;
            if (k < 0 || k >= mesh->numGhostNodes())
                OvLuakit::raise(L, tr("Error: Invalid ghost node index at pos %1 in call to 'nodeSet:setNodeData()'.")
                                       .arg(p));
            array.data[p - 1] = OvMesh::setGhostFlag(k);
        } else {
            const int i = v - 1;
            if (i < 0 || i >= mesh->numNodes())
                OvLuakit::raise(L, tr("Error: Invalid node index at pos %1 in call to 'nodeSet:setNodeData()'.").arg(p));
            array.data[p - 1] = i;
        }
    }
    if (!_nodeSet->setNodeData(n, array.data))
        OvLuakit::raise(L, tr("Error: Node set does not support data updating in call to 'nodeSet':setNodeData()."));
    array.data = nullptr;  // the node set's now
    return 0;
}
