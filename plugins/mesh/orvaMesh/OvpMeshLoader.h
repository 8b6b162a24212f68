#pragma once
// Turns one mesh definition table into the contents of a mesh: nodes, ghost
// nodes, node values and node sets, and for cell meshes the cells, groups,
// cell values, property rows and boundaries, for element meshes the rule
// sets and Gauss attributes; or restores all of that from a dump file. Each
// protected step can be called alone by loaders of derived meshes. Bulk rows
// are read straight from the Lua stack (lua_rawgeti/lua_tonumber), one
// stack balancer per row, so no row leaves a registry reference or a copy.

#include "OvpCellMeshData.h"
#include "OvpMeshData.h"

#include "mesh/OvCellBoundary.h"
#include "model/OvValueInfo.h"

#include <QList>
#include <QString>
#include <QVector>

class LuaEnv;
class OvCellAccessor;
class LuaTable;
class OvCellMesh;
class OvElementMesh;
class OvLogCategory;
class OvMesh;
class OvSimulationData;
struct lua_State;

template <template <class> class V>
class OvpMeshLoader
{
public:
    using NodeData = OvpMeshData<V<double>>;
    using CellData = OvpCellMeshData<V>;

    // Reading position in a row list or integer list of a definition: a
    // table, several tables (multiple = true) or a function, on the stack.
    struct DataIt {
        int pos = 0;      // absolute stack slot of the list
        QString name;     // key named in messages
        qint64 size = 0;  // entries
        int kind = 0;     // 0 no list, 1 function, 2 one table, 3 several tables
        int index = 1;    // next entry in the current table, next function argument
        int subIndex = 1; // current inner table of kind 3
        int outerSize = 0;
    };

    OvpMeshLoader(OvSimulationData* simulationData, const OvLogCategory& logger);
    virtual ~OvpMeshLoader();

    // Fills the storages from the definition; false (the mesh emptied) on failure.
    virtual bool loadMeshData(LuaTable& table, OvMesh* mesh, OvpOrvaMeshData<V<double>>* nodeData,
                              OvpOrvaCellMeshData<V>* cellData, OvpCellAllocator allocator);

protected:
    bool loadMeshDataAux(LuaTable& table, OvMesh* mesh, OvpCellAllocator allocator);
    void cleanup(OvMesh* mesh);
    bool loadCoordData(LuaTable& table);
    bool loadAttributeDefData(LuaTable& table, const char* key, OvValueSetKind kind, OvMesh* mesh);
    bool loadStateVarDefData(LuaTable& table, OvMesh* mesh);
    // listPos: the absolute stack slot of the list value.
    bool loadNodeData(LuaEnv* env, int listPos, OvMesh* mesh);
    bool loadGhostData(LuaEnv* env, int listPos, OvMesh* mesh);
    bool loadPropertySetData(LuaTable& table, OvMesh* mesh);
    bool loadNumCellsByType(LuaEnv* env, int cellDataPos, OvMesh* mesh);
    bool loadCellData(LuaEnv* env, int cellDataPos, OvCellMesh* mesh, OvpCellAllocator allocator);
    bool loadBoundaryData(LuaTable& table, OvCellMesh* mesh, const char* key, OvCellBoundaryType kind);
    bool loadNodeSets(LuaTable& table, OvMesh* mesh);
    bool loadIntegrationRuleData(LuaTable& table, OvElementMesh* mesh);
    static int parseIntegrationRuleInfo(const QVariant& value, int& ruleType, int& order1, int& order2,
                                        int& order3);
    bool loadGaussAttributesData(LuaTable& table, OvElementMesh* mesh);
    bool loadFromDump(const QString& file, OvMesh* mesh);

    // The cursor over the list at listPos; sizes from a function or from
    // several tables that fail give a warning and size 0.
    DataIt tableSize(lua_State* L, int listPos, const QString& name) const;
    // false, with "Invalid size ...", for a size below 0 or above limit.
    bool checkSize(const DataIt& it, qint64 limit, OvMesh* mesh) const;
    // Pushes the next entry of the list (of any Lua type); false, with
    // nothing pushed, when there is none or the function raised an error.
    bool pushNext(lua_State* L, DataIt& it) const;
    // Pushes the next row and returns its absolute slot; 0 (nothing pushed
    // that the caller must keep) when there is none.
    int ttable(lua_State* L, DataIt& it) const;
    // The next integer (0 when there is none or it is no number).
    qint64 itable(lua_State* L, DataIt& it) const;

    // Row (or cell) reading of node and ghost rows.
    bool loadRows(LuaEnv* env, int listPos, OvMesh* mesh, bool ghosts);
    bool canceled(lua_State* L) const;
    // Cell rows of one cellData entry.
    bool loadCellEntry(LuaEnv* env, int entryPos, int entry, OvCellMesh* mesh, OvpCellAllocator allocator,
                       const QList<OvCellAccessor*>& accessors, qint64& cellIndex, qint64& nodeOffset,
                       QVector<int>& groupFill);

    OvSimulationData* _simulationData;
    const OvLogCategory& _logger;
    QList<OvValueInfo*> _attributeDefs;
    QList<OvValueInfo*> _ghostAttributeDefs;
    QList<OvValueInfo*> _gaussAttributeDefs;
    OvpOrvaMeshData<V<double>>* _nodeData = nullptr;
    OvpOrvaCellMeshData<V>* _cellData = nullptr;
    // Row counts of the cellData entries, from the counting pass.
    QVector<qint64> _entrySizes;
};

extern template class OvpMeshLoader<OvSingleVector>;
extern template class OvpMeshLoader<OvDualVector>;
