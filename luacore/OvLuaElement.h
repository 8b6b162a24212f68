#pragma once
// OvLuaElement: the "element" object, a cell that is a finite element: the
// cell object's methods plus its shapes and natural centre.

#include "OvLuaCell.h"

class __attribute__((visibility("default"))) OvLuaElement : public OvLuaCell
{
public:
    OvLuaElement(OvElement* element, const OvLogCategory& logger);
    ~OvLuaElement() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

    OvElement* element() const { return static_cast<OvElement*>(_cell); }

private:
    int shape(lua_State* L);
    int linearShape(lua_State* L);
    int naturalCenter(lua_State* L);

    static const OvLuaMethodEntry<OvLuaElement> methods[];
};
