#pragma once
// OvLuaBCAccessor<A, B>: the accessor objects of boundary-condition
// properties (A the accessor, B the condition): isDefValue, isFunction,
// setValue, setValueAsDef and functionId by a 1-based value row.
// Instantiated in OvLuaBCAccessor.cpp.

#include "OvLuaAccessorBase.h"

template <class A, class B>
class __attribute__((visibility("default"))) OvLuaBCAccessor : public OvLuaAccessorBase<A>
{
public:
    ~OvLuaBCAccessor() override;
    void fillMetatable(lua_State* L, int index) override;

    const B* condition() const { return _bc; }

protected:
    OvLuaBCAccessor(A* accessor, const B* bc, const OvLogCategory& logger, bool owned);

    // The number of value rows the accessor stores.
    virtual int numRows() const = 0;
    // The 0-based row at pos; "Error: Invalid boundary condition index in
    // call to %1." otherwise.
    int parseIndex1(lua_State* L, int pos, const QString& methodName) const;

    const B* _bc;

private:
    int isDefValue(lua_State* L);
    int isFunction(lua_State* L);
    int setValue(lua_State* L);
    int setValueAsDef(lua_State* L);
    int functionId(lua_State* L);

    static const OvLuaMethodEntry<OvLuaBCAccessor<A, B>> methods[];
};
