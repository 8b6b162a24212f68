#pragma once
// OvLuaHElement: the "helement" object, a hierarchical element: the element
// object's methods plus its P and Q orders.

#include "OvLuaElement.h"

class __attribute__((visibility("default"))) OvLuaHElement : public OvLuaElement
{
public:
    OvLuaHElement(OvHElement* element, const OvLogCategory& logger);
    ~OvLuaHElement() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

private:
    int hPOrder(lua_State* L);
    int hQOrder(lua_State* L);

    static const OvLuaMethodEntry<OvLuaHElement> methods[];
};
