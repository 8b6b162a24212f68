#pragma once
// OvLuaCellGroupSet: the "cellGroupSet" object, the cells and nodes of some
// cell groups of a cell mesh, or of the whole mesh. Owns its group set.

#include <QList>

#include <memory>

#include "OvLuaObject.h"

class OvCellGroupSet;
class OvCellMesh;

class __attribute__((visibility("default"))) OvLuaCellGroupSet : public OvLuaObject
{
public:
    // No groups: the whole mesh; disjoint: the caller states that the groups
    // share no cell.
    OvLuaCellGroupSet(OvCellMesh* mesh, const QList<int>& groups, bool disjoint, const OvLogCategory& logger);
    ~OvLuaCellGroupSet() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    QString toString() const override;
    void fillMetatable(lua_State* L, int index) override;

    OvCellGroupSet* cellGroupSet() const { return _set.get(); }

private:
    int numCells(lua_State* L);
    int cell(lua_State* L);
    int numNodes(lua_State* L);
    int node(lua_State* L);
    int cellGroups(lua_State* L);
    int mesh(lua_State* L);

    static const OvLuaMethodEntry<OvLuaCellGroupSet> methods[];

    std::unique_ptr<OvCellGroupSet> _set;
    QString _kind;
};
