#pragma once
// OvLuaCellBoundary: the "cellBoundary" object, a named list of (cell,
// border) pairs of a cell mesh, 1-based. Not owning.

#include "OvLuaObject.h"

class OvCellBoundary;

class __attribute__((visibility("default"))) OvLuaCellBoundary : public OvLuaObject
{
public:
    OvLuaCellBoundary(OvCellBoundary* boundary, const OvLogCategory& logger);
    ~OvLuaCellBoundary() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    QString toString() const override;
    void fillMetatable(lua_State* L, int index) override;

    OvCellBoundary* boundary() const { return _boundary; }

private:
    int id(lua_State* L);
    int type(lua_State* L);
    int mesh(lua_State* L);
    int numCells(lua_State* L);
    int cell(lua_State* L);
    int cellBorder(lua_State* L);
    int setBoundaryData(lua_State* L);

    static const OvLuaMethodEntry<OvLuaCellBoundary> methods[];

    OvCellBoundary* _boundary;
};
