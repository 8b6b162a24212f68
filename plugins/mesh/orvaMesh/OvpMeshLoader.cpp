/*
 * Fills a mesh's node and cell storages from a Lua table, or from a dump file when the table names
 * one. Definitions come first, then nodes, cells, integration rules, boundaries and node sets,
 * because each step checks its indices against what earlier steps stored. Bulk lists may be a
 * plain table, a table of tables or a function; tableSize finds out which and pushNext hands out
 * the entries one by one. Indices are 1-based in Lua and 0-based in the storages. A step that
 * fails logs its reason and returns false, and loadMeshData then empties the mesh through cleanup.
 */
#include "OvpMeshLoader.h"

#include "OvpOrvaCellBoundary.h"
#include "OvpOrvaNodeSet.h"

#include "dump/OvStateDump.h"
#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvCellGeometry.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLog.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvModelData.h"
#include "model/OvPropertySet.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "model/OvValueAccessor.h"
#include "utils/OvParseUtils.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <QCoreApplication>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include <lua.h>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("OvpMeshLoader", text); }

// Pushes table[key] (raw) and returns its absolute slot.
int pushField(lua_State* L, int tablePos, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, tablePos);
    // An absolute slot stays valid while more values are pushed, which -1 would not. The value
    // remains on the stack, so callers pop it or leave that to a LuaStackBalancer.
    return lua_absindex(L, -1);
}

QString fieldText(lua_State* L, int tablePos, const char* key)
{
    pushField(L, tablePos, key);
    // Lua counts numbers as strings here, so a cellGroup of 3 gives the text 3. The conversion
    // changes the copy on the stack, not the table. Other types give an empty text.
    const QString text = lua_isstring(L, -1) ? QString::fromUtf8(lua_tostring(L, -1)) : QString();
    lua_pop(L, 1);
    return text;
}

// Removes the table's own reference to a list that has been read. Together with releaseSlot this
// lets Lua reclaim a large list while the load goes on.
void setFieldNil(lua_State* L, int tablePos, const char* key)
{
    lua_pushstring(L, key);
    lua_pushnil(L);
    lua_rawset(L, tablePos);
}

// Drops the stack's hold on a bulk list that is no longer needed.
void releaseSlot(lua_State* L, int pos)
{
    // Position 0 means that the list was not pushed. The slot is overwritten rather than removed,
    // so the absolute positions of other values stay right.
    if (pos > 0) {
        lua_pushnil(L);
        lua_replace(L, pos);
    }
}

bool isHierarchicalType(int type) { return OvCellGeometry(OvCellType(type)).isHierarchical(); }

// Types the plugin has no cell class for.

// Row value k of a row at rowPos, 1-based; an integer in [1, limit] gives
// its 0-based index, anything else (1.5 among others) -1.
qint64 indexAt(lua_State* L, int rowPos, int k, qint64 limit)
{
    lua_rawgeti(L, rowPos, k);
    int isNumber = 0;
    const double v = lua_tonumberx(L, -1, &isNumber);
    lua_pop(L, 1);
    // Written as a negated comparison so that NaN is refused too. With a limit of 10, the value 10
    // gives 9, while 0, 11 and 2.5 give -1.
    if (!isNumber || !(v >= 1.0) || v >= double(limit) + 1.0 || v != std::floor(v))
        return -1;
    return qint64(v) - 1;
}

// A property row given as a number (1-based) or a row id; -1 when neither
// gives a row of the set, -2 when absent.
int propertyRow(lua_State* L, int pos, OvPropertySet* set)
{
    const int type = lua_type(L, pos);
    // Absent is kept apart from wrong: for a cell, -2 means the entry's default is used, while -1
    // stops the load.
    if (type == LUA_TNIL)
        return -2;
    int row = -1;
    if (type == LUA_TSTRING)
        row = set->valueIndex(QString::fromUtf8(lua_tostring(L, pos)));
    else if (type == LUA_TNUMBER) {
        // The range is tested before the cast, so the value fits an int. A fraction is cut off:
        // 2.7 selects row 1, the second one.
        const double v = lua_tonumber(L, pos);
        row = v >= 1.0 && v < double(INT_MAX) ? int(v) - 1 : -1;
    }
    return row >= 0 && row < set->numValues() ? row : -1;
}

}  // namespace

template <template <class> class V>
OvpMeshLoader<V>::OvpMeshLoader(OvSimulationData* simulationData, const OvLogCategory& logger)
    : _simulationData(simulationData), _logger(logger)
{
}

template <template <class> class V>
OvpMeshLoader<V>::~OvpMeshLoader() = default;

// The storages stay with the mesh; the loader only keeps pointers to them. On failure everything
// loaded so far is removed, so the caller gets either a full mesh or an empty one.
template <template <class> class V>
bool OvpMeshLoader<V>::loadMeshData(LuaTable& table, OvMesh* mesh, OvpOrvaMeshData<V<double>>* nodeData,
                                    OvpOrvaCellMeshData<V>* cellData, OvpCellAllocator allocator)
{
    _nodeData = nodeData;
    _cellData = cellData;
    if (loadMeshDataAux(table, mesh, allocator))
        return true;
    cleanup(mesh);
    return false;
}

// Asked once for each row in the long loops, so that a large load can be stopped. A true result
// takes the normal failure path, including cleanup.
template <template <class> class V>
bool OvpMeshLoader<V>::canceled(lua_State* L) const
{
    if (!LuaEnv::cancelRequested(L))
        return false;
    OV_LOG(_logger, ErrorLevel, tr("Mesh loading was canceled by the user."));
    return true;
}

// The order of the steps is part of the contract: the node count must be known before cells name
// nodes, the cells before boundaries and node sets name them, and the rule sets before Gauss
// attributes refer to one.
template <template <class> class V>
bool OvpMeshLoader<V>::loadMeshDataAux(LuaTable& table, OvMesh* mesh, OvpCellAllocator allocator)
{
    LuaEnv* env = table.env();
    lua_State* L = env->state();
    LuaStackBalancer balancer(env);
    table.push();
    const int tablePos = lua_absindex(L, -1);
    const QString id = mesh->id();

    // With a dump file the lists in the table are not read. The definitions still are, since the
    // value sets they describe must exist before the dump can fill them.
    const QString dumpFile = fieldText(L, tablePos, "dumpFile");
    const bool fromDump = !dumpFile.isEmpty();
    // Must come first: the coordinate definition gives dim(), which the node limit and the
    // allocation below use.
    loadCoordData(table);
    loadAttributeDefData(table, "nodeAttributes", OV_VK_NODE_ATTRIBUTE, mesh);
    loadStateVarDefData(table, mesh);

    const bool ghosts = _nodeData->ghostEnabled();
    // Keeps the number of doubles within an int, as scalar accessors index them with one. With
    // dimension 3 the limit is 2147483647 / 3 = 715827882 nodes. The lower bound of 1 avoids a
    // division by zero.
    const qint64 maxNodes = INT_MAX / qMax(_nodeData->dim(), 1);
    int nodePos = 0;
    int ghostPos = 0;
    qint64 numNodes = 0;
    qint64 numGhosts = 0;
    if (!fromDump) {
        nodePos = pushField(L, tablePos, "nodeData");
        // Only the size is taken here. Both lists are measured before anything is allocated,
        // because value sets for both node kinds are created with both counts.
        const DataIt nodes = tableSize(L, nodePos, QStringLiteral("nodeData"));
        if (!checkSize(nodes, maxNodes, mesh))
            return false;
        numNodes = nodes.size;
        if (ghosts) {
            ghostPos = pushField(L, tablePos, "ghostData");
            const DataIt ghostRows = tableSize(L, ghostPos, QStringLiteral("ghostData"));
            if (!checkSize(ghostRows, maxNodes, mesh))
                return false;
            numGhosts = ghostRows.size;
        }
    }
    // For a dump both counts are 0: the value sets are created empty and grow when the dump's
    // counts are known.
    if (_nodeData->addFirstNodes(mesh, int(numNodes), int(numGhosts), _attributeDefs) < 0) {
        OV_LOG(_logger, ErrorLevel, tr("Error allocating memory for mesh %1 node data.").arg(id));
        return false;
    }
    // Called without ghost nodes as well, which turns the initial count of -1 into 0.
    if (_nodeData->addFirstGhostNodes(mesh, int(numGhosts), _ghostAttributeDefs) < 0) {
        OV_LOG(_logger, ErrorLevel, tr("Error allocating memory for mesh %1 ghost node data.").arg(id));
        return false;
    }
    if (!fromDump) {
        if (!loadNodeData(env, nodePos, mesh))
            return false;
        // The list is held twice, by the table and by the stack; both references must go before
        // Lua can reclaim it.
        setFieldNil(L, tablePos, "nodeData");
        releaseSlot(L, nodePos);
        if (ghosts) {
            if (!loadGhostData(env, ghostPos, mesh))
                return false;
            setFieldNil(L, tablePos, "ghostData");
            releaseSlot(L, ghostPos);
        }
    }

    OvCellMesh* cellMesh = nullptr;
    if (_cellData) {
        // The cast is unchecked: a mesh that passes a cell storage must be an OvCellMesh. Whether
        // it is also an element mesh is tested on the next line.
        cellMesh = static_cast<OvCellMesh*>(mesh);
        auto* elementMesh = dynamic_cast<OvElementMesh*>(mesh);
        // A negative id means that no mesh number was left for this mesh; cells are created with
        // that number, so the load can not go on.
        if (_cellData->_meshId < 0) {
            OV_LOG(_logger, ErrorLevel,
                   tr("Unsupported number of meshes. The model can contain at most %1 meshes.")
                       .arg(int(OvpCellMeshDataBase::maxMeshes)));
            return false;
        }
        // The node value definitions belong to the mesh now.
        _attributeDefs.clear();
        _ghostAttributeDefs.clear();
        loadAttributeDefData(table, "cellAttributes", OV_VK_CELL_ATTRIBUTE, mesh);
        // Property sets are attached before cells are read, as each cell row is searched for a
        // value of each attached set.
        if (!loadPropertySetData(table, mesh))
            return false;
        int cellPos = 0;
        if (!fromDump) {
            cellPos = pushField(L, tablePos, "cellData");
            // A first pass over the entries only counts cells by type and group, so that addCells
            // can reserve the full size at once.
            if (lua_istable(L, cellPos) && !loadNumCellsByType(env, cellPos, mesh))
                return false;
            if (table.getField("singleCellType").toBool()) {
                int first = 0;
                // Looks for the first type in use. The flag holds if that type has all the cells
                // or if there are none: counts 0, 0, 12 with 12 cells pass, but with 15 cells in
                // total 3 belong to another type and the flag is dropped with a warning.
                while (first < OvpNumCellTypes && _cellData->_nCellsByType[first] == 0)
                    ++first;
                _cellData->_singleCellType =
                    first == OvpNumCellTypes || _cellData->_nCellsByType[first] == _cellData->_nCells;
                if (!_cellData->_singleCellType)
                    OV_LOG(_logger, WarningLevel,
                           tr("The singleCellType flag was set to true for mesh '%1', but the mesh has multiple "
                              "types of cells.\nThe requested flag will be ignored.")
                               .arg(id));
            }
        }
        // Also called when the mesh has no cells or is read from a dump; the counts are then
        // whatever the storage holds so far.
        if (_cellData->addCells(cellMesh, _cellData->_nCellsByType, nullptr, _attributeDefs) < 0) {
            OV_LOG(_logger, ErrorLevel, tr("Error allocating memory for mesh %1 cell data.").arg(id));
            return false;
        }
        if (!fromDump && lua_istable(L, cellPos)) {
            if (!loadCellData(env, cellPos, cellMesh, allocator))
                return false;
            setFieldNil(L, tablePos, "cellData");
            releaseSlot(L, cellPos);
        }
        if (elementMesh) {
            // Rules come before the Gauss attributes, which name a rule set by number and are
            // refused if it does not exist.
            loadIntegrationRuleData(table, elementMesh);
            if (!loadGaussAttributesData(table, elementMesh))
                return false;
        }
        if (!fromDump) {
            // Boundaries name cells and their borders, so the cells must be in place to check
            // them.
            if (!loadBoundaryData(table, cellMesh, "boundaryEdgeData", EDGE_BORDERS) ||
                !loadBoundaryData(table, cellMesh, "boundaryFaceData", FACE_BORDERS))
                return false;
            setFieldNil(L, tablePos, "boundaryEdgeData");
            setFieldNil(L, tablePos, "boundaryFaceData");
        }
    }

    if (!fromDump) {
        // Node sets come after the cells, as a set may be given by the name of a cell group.
        if (!loadNodeSets(table, mesh))
            return false;
        setFieldNil(L, tablePos, "nodeSetData");
    } else if (!loadFromDump(dumpFile, mesh)) {
        return false;
    }

    if (_cellData) {
        _cellData->_topologyEdgeHalfFaces = table.getField("topologyBuildEdgeMap").toBool();
        // Built last, when the cells are there from either source; a failure undoes the whole
        // load.
        if (table.getField("topology").toBool() && !_cellData->buildTopologyStructure(cellMesh)) {
            OV_LOG(_logger, ErrorLevel, tr("Error creating the topological structure for mesh %1.").arg(id));
            return false;
        }
    }
    return true;
}

// Leaves an empty mesh after a failed load at whatever step. Definitions are sorted out first,
// while the mesh can still be asked which of them it took over; only then are the value sets
// cleared.
template <template <class> class V>
void OvpMeshLoader<V>::cleanup(OvMesh* mesh)
{
    auto* cellMesh = _cellData ? static_cast<OvCellMesh*>(mesh) : nullptr;
    auto* elementMesh = dynamic_cast<OvElementMesh*>(mesh);
    for (OvValueInfo* info : qAsConst(_attributeDefs)) {
        // The mesh owns a definition once it returns this very pointer for the id. Comparing
        // pointers matters: another definition with the same id may be the one it holds, and this
        // one must then be deleted here.
        const bool kept = info->kind() == OV_VK_CELL_ATTRIBUTE
                              ? cellMesh && cellMesh->cellAttributeInfo(info->id()) == info
                              : mesh->nodeValueInfo(info->id(), -1) == info;
        if (!kept)
            delete info;
    }
    _attributeDefs.clear();
    for (OvValueInfo* info : qAsConst(_ghostAttributeDefs))
        if (info->affectedNodes() == OV_AFFECTED_GHOST && mesh->nodeValueInfo(info->id(), -1) != info)
            delete info;
    _ghostAttributeDefs.clear();
    // The same ownership test for Gauss attributes; a load can stop halfway through the list,
    // leaving the first ones with the mesh and the others here.
    for (OvValueInfo* info : qAsConst(_gaussAttributeDefs))
        if (!elementMesh || elementMesh->gaussAttributeInfo(info->id()) != info)
            delete info;
    _gaussAttributeDefs.clear();

    mesh->clearNodeValueSets();
    // The node storage's releaseMemory does not delete the sets, so they are removed here and the
    // map is emptied, which keeps the storage from deleting them again.
    qDeleteAll(_nodeData->nodeSets());
    _nodeData->nodeSets().clear();
    _nodeData->releaseMemory();
    if (cellMesh) {
        cellMesh->clearCellAttributeSets();
        if (elementMesh)
            elementMesh->clearGaussAttributeSets();
        _cellData->releaseMemory(true);
        // A failed load leaves an empty mesh, not counts without cells.
        _cellData->_nCells = _cellData->_nActiveCells = 0;
        std::fill(std::begin(_cellData->_nCellsByType), std::end(_cellData->_nCellsByType), 0);
        std::fill(std::begin(_cellData->_nActiveCellsByType), std::end(_cellData->_nActiveCellsByType), 0);
        _cellData->_maxNumNodes = -1;
    }
}

// Reads the ghost flag, so setGhostEnabled must have been called before. The definition goes to
// the node storage, which deletes it.
template <template <class> class V>
bool OvpMeshLoader<V>::loadCoordData(LuaTable& table)
{
    const int dim = table.getField("coordinateDim").toInt();
    const QString unit = table.getField("coordinateUnit").toString();
    auto* info = new OvValueInfo(QStringLiteral("Coord"), QStringLiteral("Coordinate values"), Unit(unit, false),
                                 OV_VK_NODE_COORDINATE, dim == 1 ? OV_DIM_SCALAR : OV_DIM_VECTOR, dim, 1);
    // With ghost nodes, one definition describes the coordinates of both kinds.
    if (_nodeData->ghostEnabled())
        info->setAffectedNodes(OV_AFFECTED_BOTH);
    int width = 0;
    char format = 'f';
    int precision = 0;
    // A missing or unreadable format leaves the definition's own format in place.
    if (OvParseUtils::parseFormat(table.getField("coordinateFormat").toString(), &width, &format, &precision))
        info->setFormat(width, format, precision);
    _nodeData->setCoordInfo(info);
    return true;
}

// Serves node and cell attributes. Cell definitions all go to _attributeDefs, which has been
// emptied of the node definitions by then. A key without a table is accepted as no attributes.
template <template <class> class V>
bool OvpMeshLoader<V>::loadAttributeDefData(LuaTable& table, const char* key, OvValueSetKind kind, OvMesh* mesh)
{
    const QVariant list = table.getField(key);
    if (list.userType() != qMetaTypeId<LuaTable>())
        return true;
    LuaTable defs = list.value<LuaTable>();
    for (OvValueInfo* info : OvValueInfo::loadFromTableList(defs, kind)) {
        if (kind != OV_VK_NODE_ATTRIBUTE) {
            _attributeDefs.append(info);
            continue;
        }
        const OvAffectedNodes nodes = info->affectedNodes();
        // A definition for both node kinds lands in both lists when ghosts are enabled, since its
        // column appears in node rows and in ghost rows. It is still one object, and only one
        // value set is made for it.
        if (nodes != OV_AFFECTED_GHOST)
            _attributeDefs.append(info);
        if (nodes != OV_AFFECTED_GEOMETRY && _nodeData->ghostEnabled())
            _ghostAttributeDefs.append(info);
        // Neither list took this definition, so it is deleted here after its id has been used in
        // the message.
        if (nodes == OV_AFFECTED_GHOST && !_nodeData->ghostEnabled()) {
            OV_LOG(_logger, WarningLevel,
                   tr("Ghost only attribute definition '%1' will be ignored since mesh %2 does not supports ghost "
                      "nodes.")
                       .arg(info->id(), mesh->id()));
            delete info;
        }
    }
    return true;
}

// State variables are appended after the node attributes, so their columns follow the attribute
// columns in a node row.
template <template <class> class V>
bool OvpMeshLoader<V>::loadStateVarDefData(LuaTable& table, OvMesh* mesh)
{
    const QVariant list = table.getField("stateVars");
    if (list.userType() != qMetaTypeId<LuaTable>())
        return true;
    const QStringList ids = list.value<LuaTable>().toStringList();
    const QMap<QString, OvStateVar*>& stateVars = _simulationData->modelData()->stateVars();
    for (const QString& stateVar : ids) {
        OvStateVar* var = stateVars.value(stateVar);
        if (!var)
            continue;  // the model-file language refuses unknown ids
        // A copy is made because the mesh takes over its definitions, while the state variable
        // keeps its own.
        auto* info = new OvValueInfo(*var->info());
        const OvAffectedNodes nodes = info->affectedNodes();
        if (nodes != OV_AFFECTED_GHOST)
            _attributeDefs.append(info);
        if (nodes != OV_AFFECTED_GEOMETRY && _nodeData->ghostEnabled())
            _ghostAttributeDefs.append(info);
        if (nodes == OV_AFFECTED_GHOST && !_nodeData->ghostEnabled()) {
            OV_LOG(_logger, WarningLevel,
                   tr("Ghost only state variable '%1' will be ignored since mesh %2 does not supports ghost nodes.")
                       .arg(stateVar, mesh->id()));
            delete info;
        }
    }
    return true;
}

// Finds out the form of a list and its number of entries without reading them. The returned
// iterator remembers stack position and form, so the list must stay in its slot while the iterator
// is in use.
template <template <class> class V>
typename OvpMeshLoader<V>::DataIt OvpMeshLoader<V>::tableSize(lua_State* L, int listPos, const QString& name) const
{
    DataIt it;
    it.pos = listPos;
    it.name = name;
    if (listPos <= 0)
        return it;
    if (lua_isfunction(L, listPos)) {
        it.kind = 1;
        // Called without an argument, the function answers with the number of entries; with an
        // index, in pushNext, it gives that entry.
        lua_pushvalue(L, listPos);
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
            OV_LOG(_logger, WarningLevel,
                   tr("Error geting table '%1' size from function: %2.").arg(name, QString::fromUtf8(lua_tostring(L, -1))));
            lua_pop(L, 1);
            return it;
        }
        const double n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        // Out-of-range answers stay out of range for checkSize.
        it.size = n >= double(LLONG_MAX) ? LLONG_MAX : n <= double(LLONG_MIN) ? LLONG_MIN : qint64(n);
        return it;
    }
    if (!lua_istable(L, listPos))
        return it;
    // A field named multiple marks a table whose entries are themselves lists. It is read raw,
    // like the entries, so metamethods play no part.
    lua_pushstring(L, "multiple");
    lua_rawget(L, listPos);
    const bool multiple = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (!multiple) {
        it.kind = 2;
        it.size = qint64(lua_rawlen(L, listPos));
        return it;
    }
    it.kind = 3;
    it.outerSize = int(lua_rawlen(L, listPos));
    qint64 total = 0;
    // The sizes of the inner tables add up: lengths 2, 0 and 3 give 5. The sum is 64-bit, so an
    // oversized list reaches checkSize with its true size.
    for (int i = 1; i <= it.outerSize; ++i) {
        lua_rawgeti(L, listPos, i);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            OV_LOG(_logger, WarningLevel, tr("Error geting the size of multiple table '%1'.").arg(name));
            return it;
        }
        total += qint64(lua_rawlen(L, -1));
        lua_pop(L, 1);
    }
    it.size = total;
    return it;
}

// Callers cast the size to int afterwards, so the limit they pass must fit one. Negative sizes,
// which a function may return, are refused as well.
template <template <class> class V>
bool OvpMeshLoader<V>::checkSize(const DataIt& it, qint64 limit, OvMesh* mesh) const
{
    if (it.size >= 0 && it.size <= limit)
        return true;
    OV_LOG(_logger, ErrorLevel, tr("Invalid size %1 of list '%2' in mesh '%3'.").arg(it.size).arg(it.name, mesh->id()));
    return false;
}

// Leaves exactly one value on the stack when it returns true and none when it returns false.
// Moving the iterator on is part of the call, so an entry can not be asked for again.
template <template <class> class V>
bool OvpMeshLoader<V>::pushNext(lua_State* L, DataIt& it) const
{
    switch (it.kind) {
    case 1: {
        // The index advances before the call, so a failing function is not asked for the same
        // entry again.
        const int argument = it.index++;
        lua_pushvalue(L, it.pos);
        lua_pushinteger(L, argument);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
            OV_LOG(_logger, WarningLevel,
                   tr("Error geting table '%1' entry %2 from function: %3.")
                       .arg(it.name)
                       .arg(argument)
                       .arg(QString::fromUtf8(lua_tostring(L, -1))));
            lua_pop(L, 1);
            return false;
        }
        return true;
    }
    case 2:
        lua_rawgeti(L, it.pos, it.index++);
        return true;
    case 3:
        // The entries of the inner tables one after the other; an empty
        // inner table gives none.
        while (it.subIndex <= it.outerSize) {
            // With inner lengths 2, 0 and 3 the five calls give entries 1 and 2 of the first table
            // and then 1, 2 and 3 of the third.
            lua_rawgeti(L, it.pos, it.subIndex);
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                OV_LOG(_logger, WarningLevel, tr("Error geting multi table '%1' entry table %2.").arg(it.name).arg(it.subIndex));
                return false;
            }
            if (it.index <= int(lua_rawlen(L, -1))) {
                lua_rawgeti(L, -1, it.index++);
                // Takes the inner table from under the entry, so that only the entry is left, as
                // with the other forms.
                lua_remove(L, -2);
                return true;
            }
            lua_pop(L, 1);
            // The inner table is used up: start at the first entry of the next one.
            it.index = 1;
            ++it.subIndex;
        }
        return false;
    default:
        return false;
    }
}

// Returns the slot of the next row, or 0 if there is none or it is not a table. Stack slots start
// at 1, so 0 can not be mistaken for a row; the caller has to remove the row.
template <template <class> class V>
int OvpMeshLoader<V>::ttable(lua_State* L, DataIt& it) const
{
    if (!pushNext(L, it))
        return 0;
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    return lua_absindex(L, -1);
}

// Next entry as an integer. A failed read and a value that is no number both give 0, which the
// 1-based checks of the caller refuse.
template <template <class> class V>
qint64 OvpMeshLoader<V>::itable(lua_State* L, DataIt& it) const
{
    if (!pushNext(L, it))
        return 0;
    const double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    // Values beyond the 64-bit range are clamped, as casting them would be undefined. Fractions
    // are cut off towards zero.
    return v >= double(LLONG_MAX) ? LLONG_MAX : v <= double(LLONG_MIN) ? LLONG_MIN : qint64(v);
}

template <template <class> class V>
bool OvpMeshLoader<V>::loadNodeData(LuaEnv* env, int listPos, OvMesh* mesh)
{
    return loadRows(env, listPos, mesh, false);
}

template <template <class> class V>
bool OvpMeshLoader<V>::loadGhostData(LuaEnv* env, int listPos, OvMesh* mesh)
{
    return loadRows(env, listPos, mesh, true);
}

// Node rows and ghost rows share one layout: the coordinates, then one column for each definition
// in list order. With dimension 3 and 2 definitions, columns 1 to 3 are coordinates and 4 and 5
// attributes.
template <template <class> class V>
bool OvpMeshLoader<V>::loadRows(LuaEnv* env, int listPos, OvMesh* mesh, bool ghosts)
{
    // The loop runs over the count already allocated, not over the list's size, so writes stay
    // inside the storage. A list that ends early fails at the first missing row.
    const int count = ghosts ? _nodeData->numGhostNodes() : _nodeData->numNodes();
    if (count <= 0)
        return true;
    lua_State* L = env->state();
    const int dim = _nodeData->dim();
    std::vector<std::unique_ptr<OvValueAccessor>> accessors;
    for (OvValueInfo* info : ghosts ? _ghostAttributeDefs : _attributeDefs)
        accessors.emplace_back(mesh->nodeValueAccessor(info->id(), Unit(), _logger));
    V<double>& coords = ghosts ? _nodeData->ghostCoordinates() : _nodeData->coordinates();
    DataIt it = tableSize(L, listPos, ghosts ? QStringLiteral("ghostData") : QStringLiteral("nodeData"));
    QString error;
    for (int n = 0; n < count; ++n) {
        LuaStackBalancer rowBalancer(env);
        if (canceled(L))
            return false;
        const int row = ttable(L, it);
        if (!row) {
            OV_LOG(_logger, ErrorLevel,
                   (ghosts ? tr("Invalid node ghost data at entry %1.  Expecting a table.")
                           : tr("Invalid node data at entry %1.  Expecting a table."))
                       .arg(n + 1));
            return false;
        }
        const QString list = ghosts ? QStringLiteral("ghostData") : QStringLiteral("nodeData");
        const qint64 length = qint64(lua_rawlen(L, row));
        // Longer rows are refused rather than cut, since a surplus value would otherwise go
        // unnoticed. Shorter ones are fine if only attributes are missing.
        if (length > dim + qint64(accessors.size())) {
            OV_LOG(_logger, ErrorLevel,
                   tr("Invalid row %1 of list '%2' in mesh '%3': %4 values, at most %5 expected.")
                       .arg(n + 1)
                       .arg(list, mesh->id())
                       .arg(length)
                       .arg(dim + accessors.size()));
            return false;
        }
        // A node's coordinates never straddle the blocks of a dual vector.
        double* xyz = &coords[quint64(n) * quint64(dim)];
        for (int d = 0; d < dim; ++d) {
            lua_rawgeti(L, row, d + 1);
            int isNumber = 0;
            xyz[d] = lua_tonumberx(L, -1, &isNumber);
            lua_pop(L, 1);
            // Text that is no number, nil, NaN and infinity all end the load here.
            if (!isNumber || !std::isfinite(xyz[d])) {
                OV_LOG(_logger, ErrorLevel,
                       tr("Invalid row %1 of list '%2' in mesh '%3': coordinate %4 is not a finite number.")
                           .arg(n + 1)
                           .arg(list, mesh->id())
                           .arg(d + 1));
                return false;
            }
        }
        for (int k = 0; k < int(accessors.size()); ++k) {
            lua_rawgeti(L, row, dim + 1 + k);
            // A nil column leaves the value as it is in the set. A column whose accessor could not
            // be made is skipped, but still takes its place, so the later columns keep their
            // numbers.
            if (lua_isnil(L, -1) || !accessors[k]) {
                lua_pop(L, 1);
                continue;
            }
            const QVariant value = env->toVariant(LuaEnv::KeepOnStack, -1);
            // The accessor is shared by both node kinds; the flag on the index is what selects the
            // ghost node.
            const int index = ghosts ? OvMesh::setGhostFlag(n) : n;
            if (!accessors[k]->setValueFromVariant(index, value, false, error)) {
                OV_LOG(_logger, ErrorLevel,
                       (ghosts ? tr("Invalid node ghost data at entry %1, column %2. %3")
                               : tr("Invalid node data at entry %1, column %2. %3"))
                           .arg(n + 1)
                           .arg(dim + 1 + k)
                           .arg(error));
                // The value is still on the stack here; the row balancer removes it along with the
                // row.
                return false;
            }
            lua_pop(L, 1);
        }
    }
    return true;
}

// Attaches the model's property sets named in the table. The sets stay with the model. Their order
// here fixes the order of the property columns of each cell.
template <template <class> class V>
bool OvpMeshLoader<V>::loadPropertySetData(LuaTable& table, OvMesh* mesh)
{
    const QVariant list = table.getField("cellProperties");
    if (list.userType() != qMetaTypeId<LuaTable>())
        return true;
    const QStringList ids = list.value<LuaTable>().toStringList();
    const QMap<QString, OvPropertySet*>& sets = _simulationData->modelData()->propertySets();
    QSet<QString> properties;
    for (const QString& setId : ids) {
        OvPropertySet* set = sets.value(setId);
        if (!set) {
            OV_LOG(_logger, ErrorLevel, tr("Mesh %1 referenced an unknown property set (%2)").arg(mesh->id(), setId));
            return false;
        }
        const QStringList setProperties = set->propertyIds();
        const int before = properties.size();
        for (const QString& p : setProperties)
            properties.insert(p);
        // The set grows by less than the number of ids added if one was there before: with E and
        // nu present, adding nu and rho grows it by 1, not 2. Naming the same non-empty set twice
        // fails the same way.
        if (properties.size() - before < setProperties.size()) {
            OV_LOG(_logger, ErrorLevel,
                   tr("Invalid property sets for mesh %1.\nEvery property id should be unique among all mesh property "
                      "sets.")
                       .arg(mesh->id()));
            return false;
        }
        _cellData->_propSets.append(set);
    }
    return true;
}

// First pass over the cell entries. It adds to the storage's counts by type and by group, and
// notes the size of each entry for the pass that creates the cells.
template <template <class> class V>
bool OvpMeshLoader<V>::loadNumCellsByType(LuaEnv* env, int cellDataPos, OvMesh* mesh)
{
    lua_State* L = env->state();
    const int entries = int(lua_rawlen(L, cellDataPos));
    // Sums start from what the storage already holds and run in 64 bits, so the limits are tested
    // before the int counters are raised.
    qint64 cells = _cellData->_nCells;
    qint64 nodes = 0;
    for (int t = 0; t < OvpNumCellTypes; ++t)
        nodes += qint64(_cellData->_nCellsByType[t]) * qMax(OvCell::typeToNumNodes(OvCellType(t)), 0);
    _entrySizes.clear();
    for (int e = 1; e <= entries; ++e) {
        LuaStackBalancer entryBalancer(env);
        lua_rawgeti(L, cellDataPos, e);
        const int entry = lua_absindex(L, -1);
        if (!lua_istable(L, entry)) {
            // Keeps _entrySizes in step with the entry numbers, as the second pass looks sizes up
            // by entry.
            _entrySizes.append(0);
            continue;
        }
        const QString typeText = fieldText(L, entry, "cellType");
        const int type = OvCell::strToType(typeText);
        if (type < 0) {
            OV_LOG(_logger, ErrorLevel, tr("Unknown cell type %1 in mesh %2").arg(typeText, mesh->id()));
            return false;
        }
        if (!_cellData->supportsType(type)) {
            OV_LOG(_logger, ErrorLevel, tr("Cell type '%1' is not supported by mesh '%2'.").arg(typeText, mesh->id()));
            return false;
        }
        const QString group = fieldText(L, entry, "cellGroup");
        const DataIt it = tableSize(L, pushField(L, entry, "cellList"), QStringLiteral("cellList"));
        if (!checkSize(it, _cellData->cellLimit(), mesh))
            return false;
        const qint64 c = it.size;
        cells += c;
        // Each cell takes one entry per node in the shared node list: 1000 cells of 8 nodes need
        // 8000. This total has a limit of its own.
        nodes += c * OvCell::typeToNumNodes(OvCellType(type));
        if (cells > _cellData->cellLimit()) {
            OV_LOG(_logger, ErrorLevel,
                   tr("Unsupported number of cells for mesh '%1'. A mesh can contain at most %2 cells.")
                       .arg(mesh->id())
                       .arg(_cellData->cellLimit()));
            return false;
        }
        if (nodes > OvpCellMeshDataBase::maxCellNodes) {
            OV_LOG(_logger, ErrorLevel,
                   tr("Unsupported number of cell nodes for mesh '%1'. A mesh can contain at most %2 cell node "
                      "entries.")
                       .arg(mesh->id())
                       .arg(int(OvpCellMeshDataBase::maxCellNodes)));
            return false;
        }
        _entrySizes.append(c);
        // The counters change only after all checks of this entry; if a later entry fails, cleanup
        // sets them back to 0.
        _cellData->_nCells += int(c);
        _cellData->_nActiveCells += int(c);
        _cellData->_nCellsByType[type] += int(c);
        _cellData->_nActiveCellsByType[type] += int(c);
        if (!group.isEmpty()) {
            // Several entries may name the same group, for instance with different cell types;
            // their cells are added up under one name.
            const int g = _cellData->_cellGroupIds.indexOf(group);
            if (g >= 0) {
                _cellData->_cellGroupNum[g] += int(c);
            } else {
                _cellData->_cellGroupIds.append(group);
                _cellData->_cellGroupNum.append(int(c));
            }
        }
    }
    return true;
}

// Second pass over the cell entries. Cell index and node offset run on through all entries, so
// cells are numbered in the order in which they are listed.
template <template <class> class V>
bool OvpMeshLoader<V>::loadCellData(LuaEnv* env, int cellDataPos, OvCellMesh* mesh, OvpCellAllocator allocator)
{
    lua_State* L = env->state();
    std::vector<std::unique_ptr<OvCellAccessor>> owned;
    QList<OvCellAccessor*> accessors;
    // The accessors are owned here and lent to loadCellEntry as plain pointers. Their order gives
    // the order of the attribute columns.
    for (OvValueInfo* info : qAsConst(_attributeDefs)) {
        owned.emplace_back(mesh->cellAttributeAccessor(info->id(), Unit(), _logger));
        accessors.append(owned.back().get());
    }
    qint64 cellIndex = 0;
    qint64 nodeOffset = 0;
    // For each group, the next free place in its list of cells. It lives outside the loop so that
    // a later entry of the same group goes on where the earlier one stopped.
    QVector<int> groupFill(_cellData->_cellGroupIds.size(), 0);
    const int entries = int(lua_rawlen(L, cellDataPos));
    for (int e = 1; e <= entries; ++e) {
        LuaStackBalancer entryBalancer(env);
        lua_rawgeti(L, cellDataPos, e);
        // The counting pass skipped these entries too, so both passes agree on the number of
        // cells.
        if (!lua_istable(L, -1))
            continue;
        if (!loadCellEntry(env, lua_absindex(L, -1), e, mesh, allocator, accessors, cellIndex, nodeOffset,
                           groupFill))
            return false;
    }
    return true;
}

// Creates the cells of one entry, all of the same type. Type and default properties are settled
// once; then each row gives nodes, attributes, property rows and ghost nodes of one cell.
template <template <class> class V>
bool OvpMeshLoader<V>::loadCellEntry(LuaEnv* env, int entryPos, int entry, OvCellMesh* mesh,
                                     OvpCellAllocator allocator, const QList<OvCellAccessor*>& accessors,
                                     qint64& cellIndex, qint64& nodeOffset, QVector<int>& groupFill)
{
    lua_State* L = env->state();
    const QString id = mesh->id();
    const QString typeText = fieldText(L, entryPos, "cellType");
    const int type = OvCell::strToType(typeText);
    if (type < 0) {
        OV_LOG(_logger, ErrorLevel, tr("Unknown cell type %1 in mesh %2").arg(typeText, id));
        return false;
    }
    // Hierarchical and ordinary types can not be mixed. Which one the mesh takes was fixed by its
    // hOrder before loading began.
    if (isHierarchicalType(type) != _cellData->hierarchicalElements()) {
        OV_LOG(_logger, ErrorLevel,
               tr("Cell type '%1' is incompatible with mesh '%2' type.  Remember that a mesh can not mix\nhierarchical "
                  "and non-hierarchical elements. Also, hierarchical meshes MUST include an hOrder definition.")
                   .arg(typeText, id));
        return false;
    }
    if (!_cellData->supportsType(type)) {
        OV_LOG(_logger, ErrorLevel, tr("Cell type '%1' is not supported by mesh '%2'.").arg(typeText, id));
        return false;
    }
    const QString group = fieldText(L, entryPos, "cellGroup");
    const int g = group.isEmpty() ? -1 : _cellData->_cellGroupIds.indexOf(group);
    // Only for messages: an entry without a group is named by its number.
    const QString label = group.isEmpty() ? QString::number(entry) : group;

    const QList<OvPropertySet*>& sets = _cellData->_propSets;
    const int numSets = sets.size();
    QVector<QByteArray> setKeys;
    QVector<int> defaults;
    // The entry may give a default row for each property set. A wrong default fails at once; a
    // missing one is kept as -2 and matters only if a cell gives no value of its own.
    for (OvPropertySet* set : sets) {
        setKeys.append(set->id().toUtf8());
        const int pos = pushField(L, entryPos, setKeys.back().constData());
        const int row = propertyRow(L, pos, set);
        lua_pop(L, 1);
        if (row == -1) {
            OV_LOG(_logger, ErrorLevel,
                   tr("Invalid default property '%1' value for cell group '%2' in mesh '%3'.").arg(set->id(), label, id));
            return false;
        }
        defaults.append(row);
    }

    DataIt it = tableSize(L, pushField(L, entryPos, "cellList"), QStringLiteral("cellList"));
    // The counting pass reserved the sizes it saw; a function row list is not asked twice.
    if (entry - 1 < _entrySizes.size())
        it.size = _entrySizes[entry - 1];
    const qint64 numNodes = _nodeData->numNodes();
    const qint64 numGhosts = _nodeData->numGhostNodes();
    const bool ghosts = _nodeData->ghostEnabled();
    const int numAttributes = accessors.size();
    int nodes[64];
    QString error;
    for (qint64 c = 1; c <= it.size; ++c) {
        LuaStackBalancer rowBalancer(env);
        if (canceled(L))
            return false;
        const int row = ttable(L, it);
        if (!row) {
            OV_LOG(_logger, ErrorLevel,
                   tr("Invalid cell data at entry %1 in cell group '%2' in mesh '%3'.  Expecting a table.")
                       .arg(c)
                       .arg(label, id));
            return false;
        }
        // _nCells is the total that addCells was given; stopping here keeps the writes to _cells
        // within it.
        if (cellIndex >= _cellData->_nCells) {
            OV_LOG(_logger, ErrorLevel, tr("Error allocating memory for mesh %1 cell data.").arg(id));
            return false;
        }
        // The offset is the number of nodes of all cells before this one: cells with 4, 3 and 4
        // nodes start at 0, 4 and 7.
        OvCell* cell = allocator(mesh, _cellData->_meshId, type, _cellData->_hIndex, int(cellIndex), int(nodeOffset));
        if (!cell) {
            OV_LOG(_logger, ErrorLevel, tr("Cell type '%1' is not supported by mesh '%2'.").arg(typeText, id));
            return false;
        }
        // Stored at once, so that a cell is reachable through the storage even if the rest of its
        // row fails.
        _cellData->_cells[quint64(cellIndex)] = cell;
        if (g >= 0)
            _cellData->_cellGroupCells[g][groupFill[g]++] = int(cellIndex);
        const int n = cell->numNodes();
        // Attribute columns may follow the nodes; anything past them is a
        // node the cell type has no room for.
        const bool tooLong = qint64(lua_rawlen(L, row)) > n + numAttributes;
        // With 4 nodes and 2 attributes a row may have up to 6 entries; a row of 7 is reported as
        // a wrong number of nodes. A short row fails as well, since its missing node reads as nil.
        for (int k = 0; k < n; ++k) {
            const qint64 node = tooLong ? -1 : indexAt(L, row, k + 1, numNodes);
            if (node < 0) {
                OV_LOG(_logger, ErrorLevel,
                       tr("Invalid node number/number of nodes at cell %1 in cell group '%2' in mesh '%3'.")
                           .arg(c)
                           .arg(label, id));
                return false;
            }
            nodes[k] = int(node);
        }
        cell->setNodes(nodes);
        for (int k = 0; k < numAttributes; ++k) {
            // Attributes start right after the nodes, so their columns depend on the cell type:
            // the first one is column 5 for 4 nodes.
            lua_rawgeti(L, row, n + 1 + k);
            if (lua_isnil(L, -1) || !accessors[k]) {
                lua_pop(L, 1);
                continue;
            }
            const QVariant value = env->toVariant(LuaEnv::KeepOnStack, -1);
            if (!accessors[k]->setValueFromVariant(cell, value, false, error)) {
                OV_LOG(_logger, ErrorLevel,
                       tr("Invalid attribute at cell %1, column %2 in cell group '%3' in mesh '%4'. %5.")
                           .arg(c)
                           .arg(n + 1 + k)
                           .arg(label, id, error));
                return false;
            }
            lua_pop(L, 1);
        }
        if (numSets > 0) {
            // One value for each property set, in the order of _propSets.
            qint32* properties = _cellData->cellPropertiesPtr(int(cellIndex));
            for (int k = 0; k < numSets; ++k) {
                const int pos = pushField(L, row, setKeys[k].constData());
                int value = propertyRow(L, pos, sets[k]);
                lua_pop(L, 1);
                // Only an absent value takes the default. If the default is absent too, the value
                // stays -2 and the load fails below, so a loaded cell has a row in each set.
                if (value == -2)
                    value = defaults[k];
                if (value < 0) {
                    OV_LOG(_logger, ErrorLevel,
                           tr("Invalid property '%1' value for cell %2 in group '%3' in mesh '%4'.")
                               .arg(sets[k]->id())
                               .arg(c)
                               .arg(label, id));
                    return false;
                }
                properties[k] = value;
            }
        }
        // Ghost nodes are optional and named in a field of the row, since their number varies from
        // cell to cell.
        if (ghosts) {
            const int list = pushField(L, row, "ghostNodes");
            if (lua_istable(L, list)) {
                const int m = int(lua_rawlen(L, list));
                for (int k = 1; k <= m; ++k) {
                    const qint64 ghost = indexAt(L, list, k, numGhosts);
                    if (ghost < 0) {
                        OV_LOG(_logger, ErrorLevel,
                               tr("Invalid ghost node number at cell %1 in cell group '%2' in mesh '%3'.")
                                   .arg(c)
                                   .arg(label, id));
                        return false;
                    }
                    cell->addGhostNode(int(ghost));
                }
            }
        }
        // Advanced only when the row is complete; the next cell, perhaps in the next entry,
        // continues from here.
        ++cellIndex;
        nodeOffset += n;
    }
    return true;
}

// Loads edge or face boundaries, depending on kind. Each row holds a cell number and the number of
// one of its borders, both 1-based. A missing list is accepted, and entries that are not tables
// are skipped.
template <template <class> class V>
bool OvpMeshLoader<V>::loadBoundaryData(LuaTable& table, OvCellMesh* mesh, const char* key, OvCellBoundaryType kind)
{
    LuaEnv* env = table.env();
    lua_State* L = env->state();
    LuaStackBalancer balancer(env);
    table.push();
    const int list = pushField(L, lua_absindex(L, -1), key);
    if (!lua_istable(L, list))
        return true;
    const QString meshId = mesh->id();
    const int entries = int(lua_rawlen(L, list));
    for (int e = 1; e <= entries; ++e) {
        LuaStackBalancer entryBalancer(env);
        lua_rawgeti(L, list, e);
        const int entry = lua_absindex(L, -1);
        if (!lua_istable(L, entry))
            continue;
        const QString id = fieldText(L, entry, "id");
        DataIt it = tableSize(L, pushField(L, entry, "cellList"), QStringLiteral("cellList"));
        if (!checkSize(it, OvpCellMeshDataBase::maxCells, mesh))
            return false;
        const int m = int(it.size);
        int* cells = nullptr;
        int* borders = nullptr;
        if (m > 0) {
            cells = static_cast<int*>(std::malloc(sizeof(int) * size_t(m)));
            borders = static_cast<int*>(std::malloc(sizeof(int) * size_t(m)));
            if (!cells || !borders) {
                std::free(cells);
                std::free(borders);
                OV_LOG(_logger, ErrorLevel, tr("Error allocating memory for mesh %1 boundary data.").arg(meshId));
                return false;
            }
        }
        auto* boundary = new OvpOrvaCellBoundary(id, kind, mesh, m, cells, borders);
        // A repeated id replaces the earlier boundary, so the last one in the list counts.
        delete _cellData->_boundaries.value(id);
        // Registered before its rows are read: a return from the loop below leaves it in the
        // storage's map, and the arrays are filled through the pointers kept here.
        _cellData->_boundaries.insert(id, boundary);
        for (int r = 0; r < m; ++r) {
            LuaStackBalancer rowBalancer(env);
            if (canceled(L))
                return false;
            const int row = ttable(L, it);
            if (!row) {
                OV_LOG(_logger, ErrorLevel,
                       tr("Invalid entry %1 for boundary group '%2' in mesh '%3'. Expecting a table.")
                           .arg(r + 1)
                           .arg(id, meshId));
                return false;
            }
            int isCell = 0;
            int isBorder = 0;
            lua_rawgeti(L, row, 1);
            const double c = lua_tonumberx(L, -1, &isCell);
            lua_rawgeti(L, row, 2);
            const double b = lua_tonumberx(L, -1, &isBorder);
            if (!isCell || !isBorder) {
                OV_LOG(_logger, ErrorLevel,
                       tr("Invalid entry %1 for boundary group '%2' in mesh '%3'. Invalid cell/border index type.")
                           .arg(r + 1)
                           .arg(id, meshId));
                return false;
            }
            // The negated form refuses NaN as well. With 20 cells, values from 1 up to just below
            // 21 pass, and the fraction is cut off by the cast.
            if (!(c >= 1.0 && c < double(_cellData->_nCells) + 1.0)) {
                OV_LOG(_logger, ErrorLevel,
                       tr("Invalid entry %1 for boundary group '%2' in mesh '%3'. Invalid cell index.")
                           .arg(r + 1)
                           .arg(id, meshId));
                return false;
            }
            const int cellIndex = int(c) - 1;
            // The number of borders depends on the cell, so the second value can be checked only
            // after the first.
            const OvCellGeometry geometry = mesh->cell(cellIndex)->geometry();
            const int numBorders = kind == FACE_BORDERS ? geometry.numFaces() : geometry.numEdges();
            if (!(b >= 1.0 && b < double(numBorders) + 1.0)) {
                OV_LOG(_logger, ErrorLevel,
                       tr("Invalid entry %1 for boundary group '%2' in mesh '%3'. Invalid border index.")
                           .arg(r + 1)
                           .arg(id, meshId));
                return false;
            }
            cells[r] = cellIndex;
            borders[r] = int(b) - 1;
        }
    }
    return true;
}

// A node set is given either by the name of a cell group, taking all nodes of its cells, or by a
// list of node numbers, in which negative ones mean ghost nodes.
template <template <class> class V>
bool OvpMeshLoader<V>::loadNodeSets(LuaTable& table, OvMesh* mesh)
{
    LuaEnv* env = table.env();
    lua_State* L = env->state();
    LuaStackBalancer balancer(env);
    table.push();
    const int list = pushField(L, lua_absindex(L, -1), "nodeSetData");
    if (!lua_istable(L, list))
        return true;
    const QString meshId = mesh->id();
    QMap<QString, OvNodeSet*>& nodeSets = _nodeData->nodeSets();
    // A repeated id replaces the set made before; deleting the null pointer of a new id does
    // nothing.
    const auto insert = [&](const QString& id, int n, int* nodes) {
        delete nodeSets.value(id);
        nodeSets.insert(id, new OvpOrvaNodeSet(id, mesh, n, nodes));
    };
    const auto allocate = [&](qint64 n) {
        int* nodes = static_cast<int*>(std::malloc(sizeof(int) * size_t(n)));
        if (!nodes)
            OV_LOG(_logger, ErrorLevel, tr("Error allocating memory for mesh %1 node set data.").arg(meshId));
        return nodes;
    };
    const int numNodes = _nodeData->numNodes();
    const int numGhosts = _nodeData->numGhostNodes();
    const int entries = int(lua_rawlen(L, list));
    for (int e = 1; e <= entries; ++e) {
        LuaStackBalancer entryBalancer(env);
        lua_rawgeti(L, list, e);
        const int entry = lua_absindex(L, -1);
        if (!lua_istable(L, entry))
            continue;
        const QString id = fieldText(L, entry, "id");
        const int nodeList = pushField(L, entry, "nodeList");
        if (lua_type(L, nodeList) == LUA_TSTRING) {
            const QString group = QString::fromUtf8(lua_tostring(L, nodeList));
            const int g = _cellData ? _cellData->_cellGroupIds.indexOf(group) : -1;
            if (g < 0) {
                OV_LOG(_logger, ErrorLevel,
                       tr("Unknown cell group name '%1' for mesh %2 node set data.").arg(group, meshId));
                return false;
            }
            auto* cellMesh = static_cast<OvCellMesh*>(mesh);
            // Neighbouring cells share nodes, so each node is collected once. Cells with nodes 0 1
            // 2 3 and 1 4 5 2 give the six entries 0 to 5, in ascending order.
            std::set<int> distinct;
            const qint32* members = _cellData->_cellGroupCells.value(g);
            for (int i = 0; i < _cellData->_cellGroupNum[g]; ++i) {
                const OvCell* cell = cellMesh->cell(members[i]);
                for (int k = 0; k < cell->numNodes(); ++k)
                    distinct.insert(cell->nodeIndex(k));
            }
            int* nodes = distinct.empty() ? nullptr : allocate(qint64(distinct.size()));
            if (!distinct.empty() && !nodes)
                return false;
            // The set goes into the map before it is filled, so a cancelled load leaves it where
            // cleanup deletes it.
            insert(id, int(distinct.size()), nodes);
            int r = 0;
            for (int node : distinct) {
                if (canceled(L))
                    return false;
                nodes[r++] = node;
            }
            continue;
        }
        // Unlike the nodes of a group, a list keeps its order and its repeated entries.
        DataIt it = tableSize(L, nodeList, QStringLiteral("nodeList"));
        if (!checkSize(it, INT_MAX, mesh))
            return false;
        const int m = int(it.size);
        int* nodes = m > 0 ? allocate(m) : nullptr;
        if (m > 0 && !nodes)
            return false;
        insert(id, m, nodes);
        for (int r = 0; r < m; ++r) {
            LuaStackBalancer rowBalancer(env);
            if (canceled(L))
                return false;
            const qint64 v = itable(L, it);
            if (v < 0) {
                // Ghost nodes count from -1 downwards: -1 is ghost node 0 and -3 is ghost node 2,
                // so with 2 ghost nodes -3 is refused.
                if (-v - 1 >= numGhosts) {
                    OV_LOG(_logger, ErrorLevel,
                           tr("Invalid entry %1 for node set '%2' in mesh '%3'. Given entry references an invalid mesh "
                              "ghost node index.")
                               .arg(r + 1)
                               .arg(id, meshId));
                    return false;
                }
                // The flag tells ghost entries from geometry nodes in the one array;
                // nodeSetsAreSane reads it the same way.
                nodes[r] = OvMesh::setGhostFlag(int(-v - 1));
            } else {
                // This also catches the 0 that itable gives for a failed read or a value that is
                // no number.
                if (v < 1 || v > numNodes) {
                    OV_LOG(_logger, ErrorLevel,
                           tr("Invalid entry %1 for node set '%2' in mesh '%3'. Given entry references an invalid mesh "
                              "node index.")
                               .arg(r + 1)
                               .arg(id, meshId));
                    return false;
                }
                nodes[r] = int(v - 1);
            }
        }
    }
    return true;
}

// Splits a rule description into its type and up to three orders. The callers take a result of 0
// or less as no rule given.
template <template <class> class V>
int OvpMeshLoader<V>::parseIntegrationRuleInfo(const QVariant& value, int& ruleType, int& order1, int& order2,
                                               int& order3)
{
    ruleType = AutoRule;
    order1 = order2 = order3 = -1;
    // A number, or a text without a known prefix, is parsed whole and keeps AutoRule.
    QVariant rest = value;
    if (value.type() == QVariant::String) {
        const QString text = value.toString().toLower();
        // Compared with the lower-case text, and the first match wins. For example CN3 becomes
        // cn3, matches cn, gives ClosedNewtonRule and leaves 3 to be parsed as the order.
        static const struct {
            const char* prefix;
            int type;
        } prefixes[] = {{"g", GaussRule}, {"n", ClosedNewtonRule}, {"cn", ClosedNewtonRule},
                        {"on", OpenNewtonRule}, {"l", LobattoRule}};
        for (const auto& p : prefixes) {
            if (text.startsWith(QLatin1String(p.prefix))) {
                ruleType = p.type;
                rest = text.mid(int(qstrlen(p.prefix))).trimmed();
                break;
            }
        }
    }
    return OvParseUtils::parseDimension(rest, &order1, &order2, &order3);
}

// Reads the rules for element interiors, faces and edges. A rule that can not be used costs a
// warning or is dropped, but does not stop the load; the mesh then keeps the rule it has.
template <template <class> class V>
bool OvpMeshLoader<V>::loadIntegrationRuleData(LuaTable& table, OvElementMesh* mesh)
{
    const auto listOf = [&table](const char* key) {
        const QVariant v = table.getField(key);
        return v.userType() == qMetaTypeId<LuaTable>() ? v.value<LuaTable>() : LuaTable();
    };
    LuaTable elementRules = listOf("elementRules");
    LuaTable faceRules = listOf("faceRules");
    LuaTable edgeRules = listOf("edgeRules");
    const int numElement = elementRules.isValid() ? elementRules.size() : 0;
    const int numFace = faceRules.isValid() ? faceRules.size() : 0;
    const int numEdge = edgeRules.isValid() ? edgeRules.size() : 0;
    // The three lists may differ in length; the longest decides. With 2 element sets and 1 face
    // set there are 2 rule sets, and the second gets no face rules from the table.
    const int numSets = qMax(numElement, qMax(numFace, numEdge));
    if (numSets == 0)
        return true;
    while (mesh->numIntegrationRuleSets() < numSets)
        mesh->addIntegrationRuleSet();
    // Rules are made for the orders of this mesh, which its hierarchical index stands for.
    const int p = OvpCellMeshDataBase::hierarchicalPOrder(_cellData->_hIndex);
    const int q = OvpCellMeshDataBase::hierarchicalQOrder(_cellData->_hIndex);
    const QString id = mesh->id();
    // Set s of a list, or an invalid table when the list is shorter or the entry is not a table;
    // the isValid tests below then skip it.
    const auto setOf = [](LuaTable& list, int n, int s) {
        if (s > n)
            return LuaTable();
        const QVariant v = list.getIndex(s);
        return v.userType() == qMetaTypeId<LuaTable>() ? v.value<LuaTable>() : LuaTable();
    };
    int ruleType = 0;
    int a = 0;
    int b = 0;
    int c = 0;
    for (int s = 1; s <= numSets; ++s) {
        LuaTable element = setOf(elementRules, numElement, s);
        LuaTable face = setOf(faceRules, numFace, s);
        LuaTable edge = setOf(edgeRules, numEdge, s);
        // Goes through the known cell types and looks each one up by name, so a key that names no
        // type is ignored.
        for (int t = 0; t < OvpNumCellTypes; ++t) {
            const OvCellType type = OvCellType(t);
            const QString name = QString::fromLatin1(OvCell::typeToStr(type));
            const OvCellGeometry geometry(type);
            if (element.isValid() && parseIntegrationRuleInfo(element.getField(name), ruleType, a, b, c) > 0) {
                OvIntegrationRule* rule =
                    OvIntegrationRule::instance(type, p, q, OvIntegrationRuleType(ruleType), a, b, c);
                if (!rule)
                    OV_LOG(_logger, WarningLevel,
                           tr("Invalid integration rule for element type %1 in rule set %2 in mesh %3. Using default "
                              "rule.")
                               .arg(name)
                               .arg(s)
                               .arg(id));
                else if (!mesh->setElementIntegrationRule(type, rule, s - 1))
                    delete rule;
            }
            if (face.isValid()) {
                const int kinds = geometry.numFaceTypes();
                // A type with several kinds of faces has one key for each, made of type name,
                // underscore and face name. With at most one kind the loop runs once, uses the
                // plain type name and passes -1 as the face kind.
                for (int k = 0; k < qMax(kinds, 1); ++k) {
                    const int faceKind = kinds > 1 ? k : -1;
                    const QString key =
                        kinds > 1 ? name + QLatin1Char('_') +
                                        QString::fromLatin1(OvCellGeometry::faceTypeToStr(OvCellFaceType(k)))
                                  : name;
                    if (parseIntegrationRuleInfo(face.getField(key), ruleType, a, b, c) <= 0)
                        continue;
                    // Only cells with more than one face have faces as borders; for a flat cell
                    // the face is the cell itself.
                    if (geometry.numFaces() <= 1) {
                        OV_LOG(_logger, WarningLevel,
                               tr("Ignoring face integration rule for element type %1 in rule set %2 in mesh %3. Only "
                                  "3D types can have face rules.")
                                   .arg(key)
                                   .arg(s)
                                   .arg(id));
                        continue;
                    }
                    OvBorderIntegrationRule* rule =
                        OvBorderIntegrationRule::faceInstance(type, p, q, faceKind, OvIntegrationRuleType(ruleType), a, b);
                    if (!rule)
                        OV_LOG(_logger, WarningLevel,
                               tr("Invalid face integration rule for element type %1 in rule set %2 in mesh %3. Using "
                                  "default rule.")
                                   .arg(key)
                                   .arg(s)
                                   .arg(id));
                    else if (!mesh->setFaceIntegrationRule(type, rule, s - 1, faceKind))
                        delete rule;
                }
            }
            if (edge.isValid() && parseIntegrationRuleInfo(edge.getField(name), ruleType, a, b, c) > 0) {
                // A type without faces is a line, which has no edges as borders. Edge rules are
                // the last step for a type, so continue skips nothing else.
                if (geometry.numFaces() == 0) {
                    OV_LOG(_logger, WarningLevel,
                           tr("Ignoring edge integration rule for element type %1 in rule set %2 in mesh %3. 1D types "
                              "can't have edge rules.")
                               .arg(name)
                               .arg(s)
                               .arg(id));
                    continue;
                }
                OvBorderIntegrationRule* rule =
                    OvBorderIntegrationRule::edgeInstance(type, p, q, OvIntegrationRuleType(ruleType), a);
                if (!rule)
                    OV_LOG(_logger, WarningLevel,
                           tr("Invalid edge integration rule for element type %1 in rule set %2 in mesh %3. Using "
                              "default rule.")
                               .arg(name)
                               .arg(s)
                               .arg(id));
                else if (!mesh->setEdgeIntegrationRule(type, rule, s - 1))
                    delete rule;
            }
        }
    }
    return true;
}

// Must run after the integration rules, as the number of rule sets is final only then. The
// definitions stay in _gaussAttributeDefs, where cleanup finds those the mesh did not take.
template <template <class> class V>
bool OvpMeshLoader<V>::loadGaussAttributesData(LuaTable& table, OvElementMesh* mesh)
{
    const QVariant list = table.getField("gaussAttributes");
    if (list.userType() != qMetaTypeId<LuaTable>())
        return true;
    LuaTable defs = list.value<LuaTable>();
    _gaussAttributeDefs = OvValueInfo::loadFromTableList(defs, OV_VK_GAUSS_ATTRIBUTE);
    for (OvValueInfo* info : qAsConst(_gaussAttributeDefs)) {
        // ruleSet is compared as a 0-based index: with 2 sets, 0 and 1 are valid.
        if (info->ruleSet() >= mesh->numIntegrationRuleSets()) {
            OV_LOG(_logger, ErrorLevel,
                   tr("Invalid ruleSet for Gauss attribute '%1' in mesh '%2'.").arg(info->id(), mesh->id()));
            return false;
        }
        if (!mesh->addGaussAttributeSet(info))
            return false;
    }
    return true;
}

// Restores nodes, cells and values through the mesh's own dump support. The storages are still
// empty when this runs and take their sizes from the file.
template <template <class> class V>
bool OvpMeshLoader<V>::loadFromDump(const QString& file, OvMesh* mesh)
{
    OvStateDump dump(_simulationData);
    dump.setMode(OvDumpRestore);
    dump.setSaveAndRestoreSupport(true);
    dump.setDumpFile(file);
    if (dump.addGroupItem(mesh, -1) != 0) {
        OV_LOG(_logger, ErrorLevel,
               tr("Error preparing mesh '%1' state dump. Geometry & data can not be loaded from dump file [%2].")
                   .arg(mesh->id(), file));
        return false;
    }
    if (!dump.init()) {
        OV_LOG(_logger, ErrorLevel,
               tr("Error initializing mesh '%1' state dump. Geometry & data can not be loaded from dump file [%2].")
                   .arg(mesh->id(), file));
        return false;
    }
    // While this is set, a node storage without node sets may create them from the file and looks
    // up their dump item here.
    _nodeData->setLoaderDump(&dump);
    if (_cellData)
        _cellData->_loaderDump = &dump;
    const bool loaded = dump.load();
    // Cleared before the result is looked at: the dump is a local object, and the pointers must
    // not outlive it on either path.
    _nodeData->setLoaderDump(nullptr);
    if (_cellData)
        _cellData->_loaderDump = nullptr;
    if (!loaded) {
        OV_LOG(_logger, ErrorLevel,
               tr("Error loading mesh '%1' geometry & data from dump file [%2].").arg(mesh->id(), file));
        return false;
    }
    OV_LOG(_logger, InfoLevel,
           tr("Mesh '%1' geometry & data where successfully loaded from dump file [%2].").arg(mesh->id(), file));
    return true;
}

// The member definitions are in this file only, so these two vectors are the ones that can be
// linked; another needs its own line here.
template class OvpMeshLoader<OvSingleVector>;
template class OvpMeshLoader<OvDualVector>;
