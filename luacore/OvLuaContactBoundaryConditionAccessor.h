#pragma once
// OvLuaContactBoundaryConditionAccessor: the "contactBcAccessor" object, a
// property of a contact boundary condition by property row; value and
// valueStr also take the b.c. line and its node or boundary cell where user
// functions are evaluated.

#include "OvLuaBCAccessor.h"

class OvContactBoundaryCondition;
class OvContactBoundaryConditionAccessor;

class __attribute__((visibility("default"))) OvLuaContactBoundaryConditionAccessor
    : public OvLuaBCAccessor<OvContactBoundaryConditionAccessor, OvContactBoundaryCondition>
{
public:
    OvLuaContactBoundaryConditionAccessor(OvContactBoundaryConditionAccessor* accessor,
                                          const OvContactBoundaryCondition* bc, const OvLogCategory& logger,
                                          bool owned);
    ~OvLuaContactBoundaryConditionAccessor() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

    struct I
    {
        int propertyRow;
        int row;
        int sub;
    };

protected:
    int numRows() const override;
    I parseIndex3(lua_State* L, int pos, const QString& methodName) const;

private:
    int value(lua_State* L);
    int valueStr(lua_State* L);

    static const OvLuaMethodEntry<OvLuaContactBoundaryConditionAccessor> methods[];
};
