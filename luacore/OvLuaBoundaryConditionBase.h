#pragma once
// OvLuaBoundaryConditionBase: what the "boundaryCondition" and
// "contactBoundaryCondition" objects share: identity, properties, the value
// lines and their application points (nodes, node lists and sets, cells,
// cell borders, boundaries), and editing the lines. Not owning.

#include "OvLuaObject.h"

class OvBoundaryConditionBase;

class __attribute__((visibility("default"))) OvLuaBoundaryConditionBase : public OvLuaObject
{
public:
    ~OvLuaBoundaryConditionBase() override;
    void fillMetatable(lua_State* L, int index) override;

    OvBoundaryConditionBase* bcBase() const { return _bc; }

protected:
    OvLuaBoundaryConditionBase(OvBoundaryConditionBase* bc, const OvLogCategory& logger);

    OvBoundaryConditionBase* _bc;

private:
    int id(lua_State* L);
    int description(lua_State* L);
    int type(lua_State* L);
    int mesh(lua_State* L);
    int bcType(lua_State* L);
    int numValues(lua_State* L);
    int numProperties(lua_State* L);
    int propertyIds(lua_State* L);
    int propertyInfo(lua_State* L);
    int numNodes(lua_State* L);
    int node(lua_State* L);
    int cell(lua_State* L);
    int numBoundaryCells(lua_State* L);
    int boundaryCell(lua_State* L);
    int boundary(lua_State* L);
    int nodeSet(lua_State* L);
    int setNode(lua_State* L);
    int setCell(lua_State* L);
    int setBoundary(lua_State* L);
    int reloadNodeBoundaryData(lua_State* L);
    int clear(lua_State* L);
    int addLines(lua_State* L);
    int removeLines(lua_State* L);
    int addNodeLine(lua_State* L);
    int addCellLine(lua_State* L);
    int addBoundaryLine(lua_State* L);
    int print(lua_State* L);

    // The 0-based line at pos; "Error: Invalid b.c. index in call to 'bc:<method>()'." otherwise.
    int lineArg(lua_State* L, int pos, const char* method) const;
    // Node targets (setNode, addNodeLine), cell (setCell, addCellLine) and
    // border targets (setBoundary, addBoundaryLine) from pos; line < 0 adds
    // a line once the target passed every test. Returns the line.
    int storeNodeTarget(lua_State* L, int line, int pos, const char* method);
    int storeCellTarget(lua_State* L, int line, int pos, const char* method);
    int storeBorderTarget(lua_State* L, int line, int pos, const char* method);
    int appendLine(lua_State* L, const char* message);

    static const OvLuaMethodEntry<OvLuaBoundaryConditionBase> methods[];
};
