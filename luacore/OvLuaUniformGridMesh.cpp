/*
 * Gives Lua scripts access to the lattice of a uniform grid mesh, translating between the 1-based
 * numbers of Lua and the 0-based numbers of the mesh. Each method reads its arguments from stack
 * slot 2 on, since slot 1 holds the object itself in a call such as mesh:nodeCount(1). Arguments
 * that name a dimension, a node or a lattice index are range-checked before they reach the mesh,
 * and a bad one raises a Lua error. Results are pushed on the Lua stack, and the return value
 * tells Lua how many there are.
 */
#include "OvLuaUniformGridMesh.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include "OvLuakit.h"
#include "mesh/OvUniformGridMesh.h"
#include "model/OvValueInfo.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaUniformGridMesh", text);
}
}  // namespace

const OvLuaMethodEntry<OvLuaUniformGridMesh> OvLuaUniformGridMesh::methods[] = {
    {"nodeSpacing", &OvLuaUniformGridMesh::nodeSpacing},
    {"nodeCount", &OvLuaUniformGridMesh::nodeCount},
    {"nodeWrap", &OvLuaUniformGridMesh::nodeWrap},
    {"nodeFromIndex", &OvLuaUniformGridMesh::nodeFromIndex},
    {"indexFromNode", &OvLuaUniformGridMesh::indexFromNode},
    {"neighbor", &OvLuaUniformGridMesh::neighbor},
    {nullptr, nullptr}};

OvLuaUniformGridMesh::OvLuaUniformGridMesh(OvUniformGridMesh* mesh, const OvLogCategory& logger)
    : OvLuaMesh(mesh, logger)
{
}

OvLuaUniformGridMesh::~OvLuaUniformGridMesh() = default;

void* OvLuaUniformGridMesh::getClassMetatableID() const
{
    // Only the address of this variable matters: it is distinct for this class and stays the same
    // for the whole run.
    static int classID;
    return &classID;
}

const char* OvLuaUniformGridMesh::typeName() const
{
    return "uniformGridMesh";
}

void OvLuaUniformGridMesh::fillMetatable(lua_State* L, int index)
{
    OvLuaMesh::fillMetatable(L, index);
    addMethods(L, index, methods);
}

OvUniformGridMesh* OvLuaUniformGridMesh::gridMesh() const
{
    // The cast needs no check because the constructor accepts only an OvUniformGridMesh and passes
    // that pointer to the base.
    return static_cast<OvUniformGridMesh*>(_mesh);
}

int OvLuaUniformGridMesh::numDims() const
{
    return gridMesh()->nodeCoordInfo()->size();
}

int OvLuaUniformGridMesh::dimArg(lua_State* L, int pos, const char* method) const
{
    const int dim = OvLuakit::checkInt(L, pos);
    // Dimension 3 of a 2D grid is refused here, while dimension 2 goes on as 1. The raise does not
    // return, so callers get only values in [0, numDims()).
    if (dim < 1 || dim > numDims())
        OvLuakit::raise(L, tr("Error: Invalid dimension number in call to mesh:%1().").arg(QLatin1String(method)));
    return dim - 1;
}

int OvLuaUniformGridMesh::nodeArg(lua_State* L, int pos, const char* method) const
{
    const int node = OvLuakit::checkInt(L, pos) - 1;
    if (node < 0 || node >= gridMesh()->numNodes())
        OvLuakit::raise(L, tr("Error: Invalid node index in call to mesh:%1().").arg(QLatin1String(method)));
    return node;
}

int OvLuaUniformGridMesh::nodeSpacing(lua_State* L)
{
    lua_pushnumber(L, gridMesh()->nodeSpacing(dimArg(L, 2, "nodeSpacing")));
    return 1;
}

int OvLuaUniformGridMesh::nodeCount(lua_State* L)
{
    lua_pushnumber(L, gridMesh()->nodeCount(dimArg(L, 2, "nodeCount")));
    return 1;
}

int OvLuaUniformGridMesh::nodeWrap(lua_State* L)
{
    lua_pushboolean(L, gridMesh()->nodeWrap(dimArg(L, 2, "nodeWrap")));
    return 1;
}

int OvLuaUniformGridMesh::nodeFromIndex(lua_State* L)
{
    static const char* errors[] = {"Error: Invalid x index in call to mesh:nodeFromIndex().",
                                   "Error: Invalid y index in call to mesh:nodeFromIndex().",
                                   "Error: Invalid z index in call to mesh:nodeFromIndex()."};
    const OvUniformGridMesh* grid = gridMesh();
    const int d = numDims();
    // Entries at or beyond d keep -1 and are passed on like that: nodeFromIndex(3, 2) on a 2D grid
    // asks the mesh for (2, 1, -1).
    int index[3] = {-1, -1, -1};
    // Each index is checked before the next is read; those beyond d are not.
    for (int k = 0; k < d && k < 3; ++k) {
        index[k] = OvLuakit::checkInt(L, 2 + k) - 1;
        if (index[k] < 0 || index[k] >= grid->nodeCount(k))
            OvLuakit::raise(L, tr(errors[k]));
    }
    // The sum is done in double, so adding 1 cannot overflow an int.
    lua_pushnumber(L, double(grid->nodeFromIndex(index[0], index[1], index[2])) + 1);
    return 1;
}

int OvLuaUniformGridMesh::indexFromNode(lua_State* L)
{
    const int node = nodeArg(L, 2, "indexFromNode");
    int index[3] = {0, 0, 0};
    gridMesh()->indexFromNode(node, &index[0], &index[1], &index[2]);
    // Lua receives one result per dimension, so a 2D grid returns two values. The limit of 3 keeps
    // the loop inside the index array.
    const int d = qMin(numDims(), 3);
    for (int k = 0; k < d; ++k)
        lua_pushnumber(L, double(index[k]) + 1);
    return d;
}

int OvLuaUniformGridMesh::neighbor(lua_State* L)
{
    const int node = nodeArg(L, 2, "neighbor");
    const int d = numDims();
    const int di = OvLuakit::checkInt(L, 3);
    // Offsets for dimensions the grid lacks are taken as 0 without looking at the stack, so a
    // script on a 1D grid passes just one offset.
    const int dj = d > 1 ? OvLuakit::checkInt(L, 4) : 0;
    const int dk = d > 2 ? OvLuakit::checkInt(L, 5) : 0;
    const int r = gridMesh()->neighbor(node, di, dj, dk);
    // A negative result stands for no node and becomes nil; node 0 is valid and becomes 1.
    if (r < 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, double(r) + 1);
    return 1;
}
