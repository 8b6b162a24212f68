/*
 * Gives Lua scripts access to one discontinuity set: the private methods each take the Lua state,
 * and the static table pairs them with the names a script calls, in the form the OvLuaObject base
 * works with.
 */
#pragma once
// OvLuaDiscontinuitySet: the "discontinuitySet" object: a set's settings,
// its discontinuities, attributes, properties and property sets, and the
// polyline intersections of one cell. Not owning.

#include "OvLuaObject.h"

class OvDiscontinuitySet;

// Default visibility exports the class, so other shared libraries can link against it even when
// the build hides symbols.
class __attribute__((visibility("default"))) OvLuaDiscontinuitySet : public OvLuaObject
{
public:
    OvLuaDiscontinuitySet(OvDiscontinuitySet* set, const OvLogCategory& logger);
    ~OvLuaDiscontinuitySet() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    QString toString() const override;
    void fillMetatable(lua_State* L, int index) override;

    OvDiscontinuitySet* set() const { return _set; }

private:
    int id(lua_State* L);
    int description(lua_State* L);
    int type(lua_State* L);
    int mesh(lua_State* L);
    int spatialIndex(lua_State* L);
    int autoAddElements(lua_State* L);
    int extraDofsInAddedElements(lua_State* L);
    int snapTolerance(lua_State* L);
    int numDiscontinuities(lua_State* L);
    int discontinuityIndex(lua_State* L);
    int discontinuity(lua_State* L);
    int attributeIds(lua_State* L);
    int attributeInfo(lua_State* L);
    int attributeAccessor(lua_State* L);
    int numAttributeStates(lua_State* L);
    int numPropertySets(lua_State* L);
    int propertySets(lua_State* L);
    int propertySetIndex(lua_State* L);
    int propertyInfo(lua_State* L);
    int propertyAccessor(lua_State* L);
    int cellIntersections(lua_State* L);
    int print(lua_State* L);

    // Shared by the whole class and not built per object; a new method needs both a declaration
    // above and an entry here.
    static const OvLuaMethodEntry<OvLuaDiscontinuitySet> methods[];

    OvDiscontinuitySet* _set;
};
