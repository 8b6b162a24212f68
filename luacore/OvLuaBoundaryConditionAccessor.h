#pragma once
// OvLuaBoundaryConditionAccessor: the "bcAccessor" object, a property of an
// ordinary boundary condition by value row and, for value and valueStr, the
// node or boundary cell of the row where user functions are evaluated.

#include <QPair>

#include "OvLuaBCAccessor.h"

class OvBoundaryCondition;
class OvBoundaryConditionAccessor;

class __attribute__((visibility("default"))) OvLuaBoundaryConditionAccessor
    : public OvLuaBCAccessor<OvBoundaryConditionAccessor, OvBoundaryCondition>
{
public:
    OvLuaBoundaryConditionAccessor(OvBoundaryConditionAccessor* accessor, const OvBoundaryCondition* bc,
                                   const OvLogCategory& logger, bool owned);
    ~OvLuaBoundaryConditionAccessor() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

protected:
    int numRows() const override;
    // Row at pos, sub number at pos + 1 (ignored for a cell condition).
    QPair<int, int> parseIndex2(lua_State* L, int pos, const QString& methodName) const;

private:
    int value(lua_State* L);
    int valueStr(lua_State* L);

    static const OvLuaMethodEntry<OvLuaBoundaryConditionAccessor> methods[];
};
