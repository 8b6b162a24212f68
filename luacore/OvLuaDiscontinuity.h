/*
 * Holds two plain pointers that the destructor does not delete. Both the discontinuity and its set
 * must therefore outlive the Lua object, which a script may keep for as long as it likes.
 */
#pragma once
// OvLuaDiscontinuity: the "discontinuity" object, one discontinuity of a
// discontinuity set. Not owning.

#include "OvLuaObject.h"

class OvDiscontinuity;
class OvDiscontinuitySet;

class __attribute__((visibility("default"))) OvLuaDiscontinuity : public OvLuaObject
{
public:
    OvLuaDiscontinuity(OvDiscontinuity* disc, OvDiscontinuitySet* set, const OvLogCategory& logger);
    ~OvLuaDiscontinuity() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    QString toString() const override;
    void fillMetatable(lua_State* L, int index) override;

    // Used by OvLuaDiscontinuityAccessor to get from the script's object to the native one.
    OvDiscontinuity* disc() const { return _disc; }

private:
    int index(lua_State* L);
    int id(lua_State* L);
    int cellGroupIndex(lua_State* L);
    int propertyIndex(lua_State* L);
    int numSegments(lua_State* L);

    static const OvLuaMethodEntry<OvLuaDiscontinuity> methods[];

    OvDiscontinuity* _disc;
    OvDiscontinuitySet* _set;
};
