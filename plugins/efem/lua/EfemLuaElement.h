/*
 * Extends the generic element object so that scripts can also ask whether an element is enriched.
 */
#pragma once
// The "efemElement" object: the element object's methods plus `enriched`.

#include "OvLuaElement.h"

class EfemLuaElement : public OvLuaElement
{
public:
    // The element must be an EfemElement, since `enriched` casts it without a check.
    EfemLuaElement(OvElement* element, const OvLogCategory& logger);
    ~EfemLuaElement() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

private:
    int enriched(lua_State* L);

    static const OvLuaMethodEntry<EfemLuaElement> methods[];
};
