#include "OvLuaCellMesh.h"

#include <QCoreApplication>
#include <QPair>
#include <QVector>
#include <memory>

#include <lauxlib.h>

#include "OvLuaCell.h"
#include "OvLuaCellAccessor.h"
#include "OvLuaCellBoundary.h"
#include "OvLuaPropertySet.h"
#include "OvLuaValueInfo.h"
#include "OvLuakit.h"
#include "mesh/OvCellBoundary.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvCellMeshTopology.h"
#include "model/OvCellAccessor.h"
#include "model/OvValueInfo.h"
#include "unit/Unit.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaCellMesh", text);
}

Unit unitArg(lua_State* L, int pos)
{
    return Unit(lua_isnoneornil(L, pos) ? QString() : OvLuakit::checkText(L, pos), false);
}

void pushCellAccessor(lua_State* L, OvCellAccessor* accessor, const OvLogCategory& logger)
{
    if (accessor)
        OvLuaObject::pushNew(L, new OvLuaCellAccessor(accessor, logger, true));
    else
        lua_pushnil(L);
}

void pushInfo(lua_State* L, const OvValueInfo* info, const OvLogCategory& logger)
{
    // Shown, not owned: the mesh keeps the definition.
    if (info)
        OvLuaObject::pushNew(L, new OvLuaValueInfo(const_cast<OvValueInfo*>(info), logger, false));
    else
        lua_pushnil(L);
}

template <class Cells>
void pushCells(lua_State* L, const Cells& cells, const OvLogCategory& logger)
{
    luaL_checkstack(L, 3, nullptr);
    lua_createtable(L, cells.size(), 0);
    for (int k = 0; k < cells.size(); ++k) {
        const_cast<OvCell*>(cells[k])->pushProxy(L, logger);
        lua_rawseti(L, -2, k + 1);
    }
}
}  // namespace

const OvLuaMethodEntry<OvLuaCellMesh> OvLuaCellMesh::methods[] = {
    {"numCells", &OvLuaCellMesh::numCells},
    {"numActiveCells", &OvLuaCellMesh::numActiveCells},
    {"cell", &OvLuaCellMesh::cell},
    {"adjacentCell", &OvLuaCellMesh::adjacentCell},
    {"nodeAdjacentNodes", &OvLuaCellMesh::nodeAdjacentNodes},
    {"nodeAdjacentCells", &OvLuaCellMesh::nodeAdjacentCells},
    {"edgeAdjacentCells", &OvLuaCellMesh::edgeAdjacentCells},
    {"isBorderNode", &OvLuaCellMesh::isBorderNode},
    {"clearTopology", &OvLuaCellMesh::clearTopology},
    {"numCellTypes", &OvLuaCellMesh::numCellTypes},
    {"numActiveCellTypes", &OvLuaCellMesh::numActiveCellTypes},
    {"maxNumCellNodes", &OvLuaCellMesh::maxNumCellNodes},
    {"maxNumCellGhostNodes", &OvLuaCellMesh::maxNumCellGhostNodes},
    {"maxTotalNumCellNodes", &OvLuaCellMesh::maxTotalNumCellNodes},
    {"isValid", &OvLuaCellMesh::isValid},
    {"edgeMinLength", &OvLuaCellMesh::edgeMinLength},
    {"edgeMaxLength", &OvLuaCellMesh::edgeMaxLength},
    {"cellBboxMinLength", &OvLuaCellMesh::cellBboxMinLength},
    {"cellBboxMaxLength", &OvLuaCellMesh::cellBboxMaxLength},
    {"clearCellStatistics", &OvLuaCellMesh::clearCellStatistics},
    {"printQualityHistogram", &OvLuaCellMesh::printQualityHistogram},
    {"cellGroupIds", &OvLuaCellMesh::cellGroupIds},
    {"cellGroupIndex", &OvLuaCellMesh::cellGroupIndex},
    {"numCellsInGroup", &OvLuaCellMesh::numCellsInGroup},
    {"cellInGroup", &OvLuaCellMesh::cellInGroup},
    {"cellBoundaryGroups", &OvLuaCellMesh::cellBoundaryGroups},
    {"numPropertySets", &OvLuaCellMesh::numPropertySets},
    {"propertySets", &OvLuaCellMesh::propertySets},
    {"propertySetIndex", &OvLuaCellMesh::propertySetIndex},
    {"cellPropertyInfo", &OvLuaCellMesh::cellPropertyInfo},
    {"cellPropertyAccessor", &OvLuaCellMesh::cellPropertyAccessor},
    {"cellAttributeIds", &OvLuaCellMesh::cellAttributeIds},
    {"cellAttributeInfo", &OvLuaCellMesh::cellAttributeInfo},
    {"cellAttributeAccessor", &OvLuaCellMesh::cellAttributeAccessor},
    {"addCellAttributeSet", &OvLuaCellMesh::addCellAttributeSet},
    {"removeCellAttributeSet", &OvLuaCellMesh::removeCellAttributeSet},
    {"clearCellAttributeSets", &OvLuaCellMesh::clearCellAttributeSets},
    {"saveCellAttributeState", &OvLuaCellMesh::saveCellAttributeState},
    {"numCellAttributeStates", &OvLuaCellMesh::numCellAttributeStates},
    {"cellAttributeStateTag", &OvLuaCellMesh::cellAttributeStateTag},
    {"cellAttributeStateTime", &OvLuaCellMesh::cellAttributeStateTime},
    {"setCellAttributeStateTag", &OvLuaCellMesh::setCellAttributeStateTag},
    {"setCellAttributeStateTime", &OvLuaCellMesh::setCellAttributeStateTime},
    {"addCells", &OvLuaCellMesh::addCells},
    {"addCellGroup", &OvLuaCellMesh::addCellGroup},
    {"addCellsToGroup", &OvLuaCellMesh::addCellsToGroup},
    {nullptr, nullptr}};

OvLuaCellMesh::OvLuaCellMesh(OvCellMesh* mesh, const OvLogCategory& logger) : OvLuaMesh(mesh, logger) {}

OvLuaCellMesh::~OvLuaCellMesh() = default;

void* OvLuaCellMesh::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaCellMesh::typeName() const
{
    return "cellMesh";
}

void OvLuaCellMesh::fillMetatable(lua_State* L, int index)
{
    OvLuaMesh::fillMetatable(L, index);
    addMethods(L, index, methods);
}

OvCellMesh* OvLuaCellMesh::cellMesh() const
{
    return static_cast<OvCellMesh*>(_mesh);
}

OvCell* OvLuaCellMesh::cellArg(lua_State* L, int pos, const char* missing, const char* invalid) const
{
    if (lua_isnoneornil(L, pos))
        OvLuakit::raise(L, tr(missing));
    if (auto* object = toObject<OvLuaCell>(L, pos)) {
        // A cell of another mesh would be looked up in this mesh's topology.
        if (!object->cell() || object->cell()->mesh() != cellMesh())
            OvLuakit::raise(L, tr(invalid));
        return object->cell();
    }
    const int i = OvLuakit::checkInt(L, pos) - 1;
    if (i < 0 || i >= cellMesh()->numCells())
        OvLuakit::raise(L, tr(invalid));
    return cellMesh()->cell(i);
}

const OvCellMeshTopology* OvLuaCellMesh::topologyOrRaise(lua_State* L, const char* text) const
{
    const OvCellMeshTopology* topology =
        _mesh->hasCapability(QStringLiteral("topology")) ? cellMesh()->topology(true) : nullptr;
    if (!topology)
        OvLuakit::raise(L, tr(text).arg(_mesh->id()));
    return topology;
}

int OvLuaCellMesh::nodeArg(lua_State* L, int pos, const char* invalid) const
{
    const int node = OvLuakit::checkInt(L, pos) - 1;
    if (node < 0 || node >= _mesh->numNodes())
        OvLuakit::raise(L, tr(invalid));
    return node;
}

int OvLuaCellMesh::numCells(lua_State* L)
{
    lua_pushinteger(L, cellMesh()->numCells());
    return 1;
}

int OvLuaCellMesh::numActiveCells(lua_State* L)
{
    lua_pushinteger(L, cellMesh()->numActiveCells());
    return 1;
}

int OvLuaCellMesh::cell(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    if (i < 0 || i >= cellMesh()->numCells())
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'mesh':cell()."));
    cellMesh()->cell(i)->pushProxy(L, logger());
    return 1;
}

int OvLuaCellMesh::adjacentCell(lua_State* L)
{
    OvCell* c = cellArg(L, 2, "Error: Missing cell parameter in call to 'mesh':adjacentCell().",
                        "Error: Invalid cell index in call to 'mesh':adjacentCell().");
    const OvCellGeometry geometry = c->geometry();
    const int numSides = geometry.numFaces() > 1 ? geometry.numFaces() : geometry.numEdges();
    const int side = OvLuakit::checkInt(L, 3) - 1;
    if (side < 0 || side >= numSides)
        OvLuakit::raise(L, tr("Error: Invalid side index in call to 'mesh':adjacentCell()."));
    const OvCellMeshTopology* topology =
        topologyOrRaise(L, "Error retrieving adjacent cell in call to 'mesh':adjacentCell().\nMesh '%1' does not "
                           "support topology or the information could not be created.");
    int neighbourSide = -1;
    OvCell* neighbour = topology->adjacentCell(c, side, &neighbourSide);
    if (!neighbour) {
        lua_pushnil(L);
        return 1;
    }
    neighbour->pushProxy(L, logger());
    lua_pushinteger(L, neighbourSide + 1);
    return 2;
}

int OvLuaCellMesh::nodeAdjacentNodes(lua_State* L)
{
    const int node = nodeArg(L, 2, "Error: Invalid node index in call to 'mesh':nodeAdjacentNodes().");
    const QString option = lua_isnoneornil(L, 3) ? QString() : OvLuakit::checkText(L, 3);
    OvCellMeshTopology::QueryOptions query = OvCellMeshTopology::STAR;
    if (option == QLatin1String("qstar"))
        query = OvCellMeshTopology::QSTAR;
    else if (!option.isEmpty() && option != QLatin1String("star"))
        OvLuakit::raise(L, tr("Error: Invalid option string in call to 'mesh':nodeAdjacentNodes(). Expecting either "
                              "'star' or 'qstar'."));
    const OvCellMeshTopology* topology =
        topologyOrRaise(L, "Error retrieving adjacent nodes in call to 'mesh':nodeAdjacentNodes().\nMesh '%1' does "
                           "not support topology or the information could not be created.");
    QVector<int> nodes;
    topology->nodeAdjacentNodes(node, query, nodes);
    lua_createtable(L, nodes.size(), 0);
    for (int k = 0; k < nodes.size(); ++k) {
        lua_pushinteger(L, int(unsigned(nodes[k]) + 1u));
        lua_rawseti(L, -2, k + 1);
    }
    return 1;
}

int OvLuaCellMesh::nodeAdjacentCells(lua_State* L)
{
    const int node = nodeArg(L, 2, "Error: Invalid node index in call to 'mesh':nodeAdjacentCells().");
    const OvCellMeshTopology* topology =
        topologyOrRaise(L, "Error retrieving adjacent cells in call to 'mesh':nodeAdjacentCells().\nMesh '%1' does "
                           "not support topology or the information could not be created.");
    QVector<OvCell*> cells;
    topology->nodeAdjacentCells(node, cells);
    pushCells(L, cells, logger());
    return 1;
}

int OvLuaCellMesh::edgeAdjacentCells(lua_State* L)
{
    OvCell* c = cellArg(L, 2, "Error: Missing cell parameter in call to 'mesh':edgeAdjacentCells().",
                        "Error: Invalid cell index in call to 'mesh':edgeAdjacentCells().");
    const int edge = OvLuakit::checkInt(L, 3) - 1;
    if (edge < 0 || edge >= c->geometry().numEdges())
        OvLuakit::raise(L, tr("Error: Invalid edge index in call to 'mesh':edgeAdjacentCells()."));
    const OvCellMeshTopology* topology =
        topologyOrRaise(L, "Error retrieving adjacent cells in call to 'mesh':edgeAdjacentCells().\nMesh '%1' does "
                           "not support topology or the information could not be created.");
    QVector<OvCell*> cells;
    topology->edgeAdjacentCells(c, edge, cells);
    pushCells(L, cells, logger());
    return 1;
}

int OvLuaCellMesh::isBorderNode(lua_State* L)
{
    const int node = nodeArg(L, 2, "Error: Invalid node index in call to 'mesh':isBorderNode().");
    const OvCellMeshTopology* topology =
        topologyOrRaise(L, "Error retrieving topology in call to 'mesh':isBorderNode().\nMesh '%1' does not support "
                           "topology or the information could not be created.");
    lua_pushboolean(L, topology->isBorderNode(node));
    return 1;
}

int OvLuaCellMesh::clearTopology(lua_State*)
{
    cellMesh()->clearTopology();
    return 0;
}

int OvLuaCellMesh::pushCellTypes(lua_State* L, const int* counts)
{
    lua_newtable(L);
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
        if (counts[t] == 0)
            continue;
        lua_pushinteger(L, counts[t]);
        lua_setfield(L, -2, OvCell::typeToStr(static_cast<OvCellType>(t)));
    }
    return 1;
}

int OvLuaCellMesh::numCellTypes(lua_State* L)
{
    return pushCellTypes(L, cellMesh()->numCellTypes());
}

int OvLuaCellMesh::numActiveCellTypes(lua_State* L)
{
    return pushCellTypes(L, cellMesh()->numActiveCellTypes());
}

int OvLuaCellMesh::maxNumCellNodes(lua_State* L)
{
    lua_pushinteger(L, cellMesh()->maxNumCellNodes());
    return 1;
}

int OvLuaCellMesh::maxNumCellGhostNodes(lua_State* L)
{
    lua_pushinteger(L, cellMesh()->maxNumCellGhostNodes());
    return 1;
}

int OvLuaCellMesh::maxTotalNumCellNodes(lua_State* L)
{
    lua_pushinteger(L, cellMesh()->maxTotalNumCellNodes());
    return 1;
}

int OvLuaCellMesh::isValid(lua_State* L)
{
    lua_pushboolean(L, cellMesh()->isValid(nullptr, 0.001));
    return 1;
}

int OvLuaCellMesh::edgeMinLength(lua_State* L)
{
    lua_pushnumber(L, cellMesh()->edgeMinLength());
    return 1;
}

int OvLuaCellMesh::edgeMaxLength(lua_State* L)
{
    lua_pushnumber(L, cellMesh()->edgeMaxLength());
    return 1;
}

int OvLuaCellMesh::cellBboxMinLength(lua_State* L)
{
    lua_pushnumber(L, cellMesh()->cellBboxMinLength());
    return 1;
}

int OvLuaCellMesh::cellBboxMaxLength(lua_State* L)
{
    lua_pushnumber(L, cellMesh()->cellBboxMaxLength());
    return 1;
}

int OvLuaCellMesh::clearCellStatistics(lua_State*)
{
    cellMesh()->clearCellStatistics();
    return 0;
}

int OvLuaCellMesh::printQualityHistogram(lua_State* L)
{
    cellMesh()->printQualityHistogram(lua_isboolean(L, 2) ? bool(lua_toboolean(L, 2)) : true);
    return 0;
}

int OvLuaCellMesh::cellGroupIds(lua_State* L)
{
    OvLuakit::pushTextList(L, cellMesh()->cellGroupIds());
    return 1;
}

int OvLuaCellMesh::cellGroupIndex(lua_State* L)
{
    const int k = cellMesh()->cellGroupIds().indexOf(OvLuakit::checkText(L, 2));
    if (k < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, k + 1);
    return 1;
}

int OvLuaCellMesh::numCellsInGroup(lua_State* L)
{
    const int group = OvLuakit::checkInt(L, 2) - 1;
    if (group < 0 || group >= cellMesh()->cellGroupIds().size())
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'mesh':numCellsInGroup()."));
    lua_pushinteger(L, cellMesh()->numCellsInGroup(group));
    return 1;
}

int OvLuaCellMesh::cellInGroup(lua_State* L)
{
    const int group = OvLuakit::checkInt(L, 2) - 1;
    const int position = OvLuakit::checkInt(L, 3) - 1;
    if (group < 0 || group >= cellMesh()->cellGroupIds().size())
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'mesh':cellInGroup()."));
    if (position < 0 || position >= cellMesh()->numCellsInGroup(group))
        OvLuakit::raise(L, tr("Error: Invalid cell pos in call to 'mesh':cellInGroup()."));
    cellMesh()->cellInGroup(group, position)->pushProxy(L, logger());
    return 1;
}

int OvLuaCellMesh::cellBoundaryGroups(lua_State* L)
{
    const QMap<QString, OvCellBoundary*>& boundaries = cellMesh()->cellBoundaryGroups();
    luaL_checkstack(L, 3, nullptr);
    lua_createtable(L, 0, boundaries.size());
    for (OvCellBoundary* boundary : boundaries) {
        OvLuakit::pushText(L, boundary->id());
        pushNew(L, new OvLuaCellBoundary(boundary, logger()));
        lua_rawset(L, -3);
    }
    return 1;
}

int OvLuaCellMesh::numPropertySets(lua_State* L)
{
    lua_pushinteger(L, cellMesh()->propertySets().size());
    return 1;
}

int OvLuaCellMesh::propertySets(lua_State* L)
{
    const QList<OvPropertySet*>& sets = cellMesh()->propertySets();
    luaL_checkstack(L, 3, nullptr);
    lua_createtable(L, sets.size(), 0);
    for (int k = 0; k < sets.size(); ++k) {
        pushNew(L, new OvLuaPropertySet(sets[k], logger()));
        lua_rawseti(L, -2, k + 1);
    }
    return 1;
}

int OvLuaCellMesh::propertySetIndex(lua_State* L)
{
    const int k = cellMesh()->propertySetIndex(OvLuakit::checkText(L, 2));
    if (k < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, k + 1);
    return 1;
}

int OvLuaCellMesh::cellPropertyInfo(lua_State* L)
{
    pushInfo(L, cellMesh()->cellPropertyInfo(OvLuakit::checkText(L, 2)), logger());
    return 1;
}

int OvLuaCellMesh::cellPropertyAccessor(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    pushCellAccessor(L, cellMesh()->cellPropertyAccessor(id, unitArg(L, 3), logger()), logger());
    return 1;
}

int OvLuaCellMesh::cellAttributeIds(lua_State* L)
{
    OvLuakit::pushTextList(L, cellMesh()->cellAttributeIds());
    return 1;
}

int OvLuaCellMesh::cellAttributeInfo(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const OvValueInfo* info = cellMesh()->cellAttributeInfo(id);
    if (!info) {
        lua_pushnil(L);
        return 1;
    }
    // Stale with the attribute set it describes.
    std::unique_ptr<OvCellAccessor> set(cellMesh()->cellAttributeAccessor(id, Unit(), logger()));
    pushNew(L, new OvLuaValueInfo(const_cast<OvValueInfo*>(info), logger(),
                                  set ? set->livenessToken() : OvLivenessToken()));
    return 1;
}

int OvLuaCellMesh::cellAttributeAccessor(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    OvCellAccessor* accessor = nullptr;
    if (lua_type(L, 3) == LUA_TNUMBER) {
        luaL_checktype(L, 4, LUA_TBOOLEAN);
        const int state = stateArg(L, 3, cellMesh()->numCellAttributeStates(id), "mesh:cellAttributeAccessor");
        accessor = cellMesh()->cellAttributeAccessor(id, state, lua_toboolean(L, 4), unitArg(L, 5), logger());
    } else {
        accessor = cellMesh()->cellAttributeAccessor(id, unitArg(L, 3), logger());
    }
    pushCellAccessor(L, accessor, logger());
    return 1;
}

int OvLuaCellMesh::addCellAttributeSet(lua_State* L)
{
    auto* info = toObject<OvLuaValueInfo>(L, 2);
    if (!info)
        OvLuakit::raise(L, tr("Error: Parameter 2 in call to 'mesh:addCellAttributeSet()' should be a valueInfo "
                              "object."));
    if (info->info()->kind() != OV_VK_CELL_ATTRIBUTE)
        OvLuakit::raise(L, tr("Error: Invalid info object type in call to 'mesh:addCellAttributeSet()' (expected a "
                              "cell attribute)."));
    if (!info->ownership())
        OvLuakit::raise(L, tr("Error: Invalid info object in call to 'mesh:addCellAttributeSet()' The object must "
                              "have been created by a call to ValueInfo()."));
    const bool added = cellMesh()->addCellAttributeSet(info->info());
    if (added) {
        std::unique_ptr<OvCellAccessor> set(cellMesh()->cellAttributeAccessor(info->info()->id(), Unit(), logger()));
        info->takeOwnership(set ? set->livenessToken() : OvLivenessToken());
    }
    lua_pushboolean(L, added);
    return 1;
}

int OvLuaCellMesh::removeCellAttributeSet(lua_State* L)
{
    cellMesh()->removeCellAttributeSet(OvLuakit::checkText(L, 2));
    return 0;
}

int OvLuaCellMesh::clearCellAttributeSets(lua_State*)
{
    cellMesh()->clearCellAttributeSets();
    return 0;
}

int OvLuaCellMesh::saveCellAttributeState(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const int mode = saveModeArg(L, 3, "mesh:saveCellAttributeState");
    lua_pushboolean(L, cellMesh()->saveCellAttributeState(id, OvValueSet::SaveStateMode(mode), logger()));
    return 1;
}

int OvLuaCellMesh::numCellAttributeStates(lua_State* L)
{
    lua_pushinteger(L, cellMesh()->numCellAttributeStates(OvLuakit::checkText(L, 2)));
    return 1;
}

int OvLuaCellMesh::cellAttributeStateTag(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const int state = stateArg(L, 3, cellMesh()->numCellAttributeStates(id), "mesh:cellAttributeStateTag");
    OvLuakit::pushText(L, cellMesh()->cellAttributeStateTag(id, state));
    return 1;
}

int OvLuaCellMesh::cellAttributeStateTime(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const int state = stateArg(L, 3, cellMesh()->numCellAttributeStates(id), "mesh:cellAttributeStateTime");
    lua_pushnumber(L, cellMesh()->cellAttributeStateTime(id, state));
    return 1;
}

int OvLuaCellMesh::setCellAttributeStateTag(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const int state = stateArg(L, 3, cellMesh()->numCellAttributeStates(id), "mesh:setCellAttributeStateTag");
    cellMesh()->setCellAttributeStateTag(id, state, OvLuakit::checkText(L, 4));
    return 0;
}

int OvLuaCellMesh::setCellAttributeStateTime(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const int state = stateArg(L, 3, cellMesh()->numCellAttributeStates(id), "mesh:setCellAttributeStateTime");
    cellMesh()->setCellAttributeStateTime(id, state, luaL_checknumber(L, 4));
    return 0;
}

int OvLuaCellMesh::addCells(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    int counts[OV_NUM_CELL_TYPES];
    bool negative = false;
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
        lua_getfield(L, 2, OvCell::typeToStr(static_cast<OvCellType>(t)));
        if (!OvLuakit::toInt(L, -1, &counts[t]))
            counts[t] = 0;
        negative = negative || counts[t] < 0;
        lua_pop(L, 1);
    }
    // A negative count never reaches the cell storage.
    const int first = negative ? -1 : cellMesh()->addCells(counts);
    if (first < 0)
        OvLuakit::raise(L, tr("Error: could not add cells to the mesh."));
    lua_pushinteger(L, first + 1);
    return 1;
}

int OvLuaCellMesh::addCellGroup(lua_State* L)
{
    const QString name = OvLuakit::checkText(L, 2);
    if (cellMesh()->cellGroupIds().contains(name))
        OvLuakit::raise(L, tr("Error: Invalid group name in call to mesh:addCellGroup(). A group with that name (%1) "
                              "already exists.")
                               .arg(name));
    const int index = cellMesh()->addCellGroup(name);
    if (index < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, index + 1);
    return 1;
}

int OvLuaCellMesh::addCellsToGroup(lua_State* L)
{
    const int group = OvLuakit::checkInt(L, 2) - 1;
    luaL_checktype(L, 3, LUA_TTABLE);
    if (group < 0 || group >= cellMesh()->cellGroupIds().size())
        OvLuakit::raise(L, tr("Error: Invalid index in call to 'mesh':addCellsToGroup()."));
    const int n = int(lua_rawlen(L, 3));
    if (n == 0) {
        lua_pushboolean(L, 0);
        return 1;
    }
    const int numCells = cellMesh()->numCells();
    const auto cellIndex = [&](int index, int* c) {
        int v = 0;
        const bool ok = OvLuakit::toInt(L, index, &v);
        *c = v - 1;
        return ok && *c >= 0 && *c < numCells;
    };
    lua_rawgeti(L, 3, 1);
    const bool indexForm = lua_isnumber(L, -1);
    const bool rangeForm = lua_istable(L, -1);
    lua_pop(L, 1);
    if (indexForm) {
        QVector<int> cells(n);
        for (int k = 0; k < n; ++k) {
            lua_rawgeti(L, 3, k + 1);
            const bool ok = cellIndex(-1, &cells[k]);
            lua_pop(L, 1);
            if (!ok)
                OvLuakit::raise(L, tr("Error: Invalid table data index in call to 'mesh':addCellsToGroup()."));
        }
        lua_pushboolean(L, cellMesh()->addCellsToGroup(group, cells));
        return 1;
    }
    if (!rangeForm)
        OvLuakit::raise(L, tr("Error: Invalid table data in call to 'mesh':addCellsToGroup()."));
    QVector<QPair<int, int>> ranges(n);
    for (int k = 0; k < n; ++k) {
        lua_rawgeti(L, 3, k + 1);
        if (!lua_istable(L, -1))
            OvLuakit::raise(L, tr("Error: Invalid range table data in call to 'mesh':addCellsToGroup()."));
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        const bool ok = cellIndex(-2, &ranges[k].first) && cellIndex(-1, &ranges[k].second) &&
                        ranges[k].second >= ranges[k].first;
        lua_pop(L, 3);
        if (!ok)
            OvLuakit::raise(L, tr("Error: Invalid range table data index in call to 'mesh':addCellsToGroup()."));
    }
    lua_pushboolean(L, cellMesh()->addCellsToGroup(group, ranges));
    return 1;
}
