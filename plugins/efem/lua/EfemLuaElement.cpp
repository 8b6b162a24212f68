/*
 * Adds the enriched query to the methods scripts get from the generic element object.
 */
#include "lua/EfemLuaElement.h"

#include "mesh/EfemElement.h"

const OvLuaMethodEntry<EfemLuaElement> EfemLuaElement::methods[] = {{"enriched", &EfemLuaElement::enriched},
                                                                    {nullptr, nullptr}};

EfemLuaElement::EfemLuaElement(OvElement* element, const OvLogCategory& logger) : OvLuaElement(element, logger) {}

EfemLuaElement::~EfemLuaElement() = default;

void* EfemLuaElement::getClassMetatableID() const
{
    // Its address, not its value, identifies the class, and is the same for each object.
    static int classID;
    return &classID;
}

const char* EfemLuaElement::typeName() const { return "efemElement"; }

void EfemLuaElement::fillMetatable(lua_State* L, int index)
{
    // The base class fills in its methods first, then the own ones are added.
    OvLuaElement::fillMetatable(L, index);
    addMethods(L, index, methods);
}

int EfemLuaElement::enriched(lua_State* L)
{
    lua_pushboolean(L, static_cast<const EfemElement*>(element())->isEnriched());
    return 1;
}
