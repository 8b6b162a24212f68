#include "OvLuaCellGroupSet.h"

#include <QCoreApplication>

#include "OvLuakit.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvCellMesh.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaCellGroupSet", text);
}
}  // namespace

const OvLuaMethodEntry<OvLuaCellGroupSet> OvLuaCellGroupSet::methods[] = {
    {"numCells", &OvLuaCellGroupSet::numCells}, {"cell", &OvLuaCellGroupSet::cell},
    {"numNodes", &OvLuaCellGroupSet::numNodes}, {"node", &OvLuaCellGroupSet::node},
    {"cellGroups", &OvLuaCellGroupSet::cellGroups}, {"mesh", &OvLuaCellGroupSet::mesh},
    {nullptr, nullptr}};

OvLuaCellGroupSet::OvLuaCellGroupSet(OvCellMesh* mesh, const QList<int>& groups, bool disjoint,
                                     const OvLogCategory& logger)
    : OvLuaObject(logger)
{
    if (groups.isEmpty()) {
        _set = std::make_unique<OvCellMeshGroupSet>(mesh);
        _kind = QStringLiteral("mesh");
    } else if (disjoint) {
        _set = std::make_unique<OvCellDisjointGroupSet>(mesh, groups);
        _kind = QStringLiteral("disjoint groups - %1").arg(groups.size());
    } else {
        _set = std::make_unique<OvCellGenericGroupSet>(mesh, groups);
        _kind = QStringLiteral("groups - %1").arg(groups.size());
    }
}

OvLuaCellGroupSet::~OvLuaCellGroupSet() = default;

void* OvLuaCellGroupSet::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaCellGroupSet::typeName() const
{
    return "cellGroupSet";
}

QString OvLuaCellGroupSet::toString() const
{
    return QStringLiteral("%1 (%2)").arg(QLatin1String(typeName()), _kind);
}

void OvLuaCellGroupSet::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

int OvLuaCellGroupSet::numCells(lua_State* L)
{
    lua_pushinteger(L, _set->numCells());
    return 1;
}

int OvLuaCellGroupSet::cell(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    if (i < 0 || i >= _set->numCells())
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'cellGroupSet':cell()."));
    _set->cell(i)->pushProxy(L, logger());
    return 1;
}

int OvLuaCellGroupSet::numNodes(lua_State* L)
{
    lua_pushinteger(L, _set->numNodes());
    return 1;
}

int OvLuaCellGroupSet::node(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    if (i < 0 || i >= _set->numNodes())
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'cellGroupSet':node()."));
    lua_pushinteger(L, _set->node(i) + 1);
    return 1;
}

int OvLuaCellGroupSet::cellGroups(lua_State* L)
{
    const QStringList names = _set->mesh()->cellGroupIds();
    QStringList groups;
    for (int g : _set->cellGroups())
        groups << names.value(g);
    OvLuakit::pushTextList(L, groups);
    return 1;
}

int OvLuaCellGroupSet::mesh(lua_State* L)
{
    _set->mesh()->pushProxy(L, logger());
    return 1;
}
