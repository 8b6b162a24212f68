#pragma once
// OvLuaCellAccessor: the "cellAccessor" object, one value per cell, the
// cell given as a cell object.

#include "OvLuaAccessorIndex.h"

class OvCell;
class OvCellAccessor;

class __attribute__((visibility("default"))) OvLuaCellAccessor
    : public OvLuaAccessorIndex<OvCellAccessor, const OvCell*>
{
public:
    OvLuaCellAccessor(OvCellAccessor* accessor, const OvLogCategory& logger, bool owned);
    ~OvLuaCellAccessor() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

protected:
    // A cell object whose value index lies inside the accessor.
    const OvCell* parseIndex(lua_State* L, int pos, const QString& methodName) const override;

private:
    int value(lua_State* L);
    int valueStr(lua_State* L);

    static const OvLuaMethodEntry<OvLuaCellAccessor> methods[];
};
