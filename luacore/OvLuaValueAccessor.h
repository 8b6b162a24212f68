#pragma once
// OvLuaValueAccessor: the "valueAccessor" object, values addressed by a
// 1-based number (node values, node coordinates, property values). On a
// ghost-node accessor a negative number names a ghost node.

#include "OvLuaAccessorIndex.h"

class OvValueAccessor;

class __attribute__((visibility("default"))) OvLuaValueAccessor : public OvLuaAccessorIndex<OvValueAccessor, int>
{
public:
    OvLuaValueAccessor(OvValueAccessor* accessor, const OvLogCategory& logger, bool owned);
    ~OvLuaValueAccessor() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

protected:
    int parseIndex(lua_State* L, int pos, const QString& methodName) const override;

private:
    int adjustLinearIndex(lua_State* L);
    int value(lua_State* L);
    int valueStr(lua_State* L);

    static const OvLuaMethodEntry<OvLuaValueAccessor> methods[];

    bool _ghostAccessor;
};
