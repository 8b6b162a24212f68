#pragma once
// OvLuaAccessorIndex<A, I>: the accessor objects that address one value by
// one index argument I (a node number, a cell): isDefValue, isFunction,
// setValue, setValueAsDef and functionId, over the parseIndex of the
// concrete class. Instantiated in OvLuaAccessorIndex.cpp.

#include "OvLuaAccessorBase.h"

template <class A, class I>
class __attribute__((visibility("default"))) OvLuaAccessorIndex : public OvLuaAccessorBase<A>
{
public:
    ~OvLuaAccessorIndex() override;
    void fillMetatable(lua_State* L, int index) override;

protected:
    OvLuaAccessorIndex(A* accessor, const OvLogCategory& logger, bool owned);

    // The index at stack position pos; raises a Lua error naming methodName.
    virtual I parseIndex(lua_State* L, int pos, const QString& methodName) const = 0;

private:
    int isDefValue(lua_State* L);
    int isFunction(lua_State* L);
    int setValue(lua_State* L);
    int setValueAsDef(lua_State* L);
    int functionId(lua_State* L);

    static const OvLuaMethodEntry<OvLuaAccessorIndex<A, I>> methods[];
};
