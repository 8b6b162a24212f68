/*
 * Extends the base object with propertyAccessor, the one Lua method here that needs the concrete
 * condition class.
 */
#pragma once
// OvLuaBoundaryCondition: the "boundaryCondition" object of an ordinary
// boundary condition.

#include "OvLuaBoundaryConditionBase.h"

class OvBoundaryCondition;

class __attribute__((visibility("default"))) OvLuaBoundaryCondition : public OvLuaBoundaryConditionBase
{
public:
    OvLuaBoundaryCondition(OvBoundaryCondition* bc, const OvLogCategory& logger);
    ~OvLuaBoundaryCondition() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    QString toString() const override;

    void fillMetatable(lua_State* L, int index) override;

    // The base class's _bc as its concrete type; the downcast holds because the constructor
    // accepts nothing but an OvBoundaryCondition.
    OvBoundaryCondition* bc() const;

private:
    int propertyAccessor(lua_State* L);

    static const OvLuaMethodEntry<OvLuaBoundaryCondition> methods[];
};
