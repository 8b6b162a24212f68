#pragma once
// OvLuaPropertySet: the "propertySet" object, the named properties of a
// model property set and its rows (materials), 1-based. Not owning.

#include "OvLuaObject.h"

class OvPropertySet;

class __attribute__((visibility("default"))) OvLuaPropertySet : public OvLuaObject
{
public:
    OvLuaPropertySet(OvPropertySet* set, const OvLogCategory& logger);
    ~OvLuaPropertySet() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

    OvPropertySet* propertySet() const { return _set; }

private:
    int id(lua_State* L);
    int numProperties(lua_State* L);
    int numValues(lua_State* L);
    int propertyIds(lua_State* L);
    int valueIds(lua_State* L);
    int propertyInfo(lua_State* L);
    int propertyAccessor(lua_State* L);
    int valueIndex(lua_State* L);
    int addValues(lua_State* L);

    static const OvLuaMethodEntry<OvLuaPropertySet> methods[];

    OvPropertySet* _set;
};
