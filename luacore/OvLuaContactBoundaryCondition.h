/*
 * Adds no data members to the base class: the wrapper's state is the inherited b.c. pointer, and
 * cbc() gives it back with its contact type. The private methods share the signature that the
 * methods table needs, taking the Lua state and returning the number of results pushed.
 */
#pragma once
// OvLuaContactBoundaryCondition: the "contactBoundaryCondition" object: the
// b.c. object's methods plus the material list, the material-pair property
// lines and their accessors.

#include "OvLuaBoundaryConditionBase.h"

class OvContactBoundaryCondition;

class __attribute__((visibility("default"))) OvLuaContactBoundaryCondition : public OvLuaBoundaryConditionBase
{
public:
    OvLuaContactBoundaryCondition(OvContactBoundaryCondition* bc, const OvLogCategory& logger);
    ~OvLuaContactBoundaryCondition() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    QString toString() const override;
    void fillMetatable(lua_State* L, int index) override;

    // For C++ code that holds the wrapper and needs the native object; the pointer stays valid
    // only as long as that object lives.
    OvContactBoundaryCondition* cbc() const;

private:
    int isGlobal(lua_State* L);
    int numPropertyValues(lua_State* L);
    int propertyAccessor(lua_State* L);
    int materialAccessor(lua_State* L);
    int materialList(lua_State* L);
    int addPropertyLines(lua_State* L);
    int setMaterialList(lua_State* L);
    int setPropertyMaterialId(lua_State* L);
    int rebuildMaterialMapping(lua_State* L);
    int contactIndex(lua_State* L);

    static const OvLuaMethodEntry<OvLuaContactBoundaryCondition> methods[];
};
