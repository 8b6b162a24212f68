/*
 * Adds the two order queries of hierarchical elements to the Lua element object, reading them from
 * the cell pointer inherited from the base class.
 */
#include "OvLuaHElement.h"

const OvLuaMethodEntry<OvLuaHElement> OvLuaHElement::methods[] = {
    {"hPOrder", &OvLuaHElement::hPOrder}, {"hQOrder", &OvLuaHElement::hQOrder}, {nullptr, nullptr}};

OvLuaHElement::OvLuaHElement(OvHElement* element, const OvLogCategory& logger) : OvLuaElement(element, logger) {}

OvLuaHElement::~OvLuaHElement() = default;

void* OvLuaHElement::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaHElement::typeName() const
{
    return "helement";
}

void OvLuaHElement::fillMetatable(lua_State* L, int index)
{
    // The base methods go in first, then this class adds its own to the same metatable.
    OvLuaElement::fillMetatable(L, index);
    addMethods(L, index, methods);
}

int OvLuaHElement::hPOrder(lua_State* L)
{
    // The cast holds because the constructor accepts only an OvHElement.
    lua_pushinteger(L, static_cast<OvHElement*>(_cell)->hPOrder());
    return 1;
}

int OvLuaHElement::hQOrder(lua_State* L)
{
    lua_pushinteger(L, static_cast<OvHElement*>(_cell)->hQOrder());
    return 1;
}
