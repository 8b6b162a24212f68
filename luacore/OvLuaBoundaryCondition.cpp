/*
 * Completes the shared boundary condition object for the ordinary kind of condition: it supplies
 * the type name and text form, and creates accessor objects for single properties. The other Lua
 * methods come from the base class, whose metatable entries are added first.
 */
#include "OvLuaBoundaryCondition.h"

#include "OvLuaBoundaryConditionAccessor.h"
#include "OvLuakit.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "unit/Unit.h"

const OvLuaMethodEntry<OvLuaBoundaryCondition> OvLuaBoundaryCondition::methods[] = {
    {"propertyAccessor", &OvLuaBoundaryCondition::propertyAccessor}, {nullptr, nullptr}};

OvLuaBoundaryCondition::OvLuaBoundaryCondition(OvBoundaryCondition* bc, const OvLogCategory& logger)
    : OvLuaBoundaryConditionBase(bc, logger)
{
}

OvLuaBoundaryCondition::~OvLuaBoundaryCondition() = default;

void* OvLuaBoundaryCondition::getClassMetatableID() const
{
    // The address of this static is the class's identity; its value is not used.
    static int classID;
    return &classID;
}

const char* OvLuaBoundaryCondition::typeName() const
{
    return "boundaryCondition";
}

QString OvLuaBoundaryCondition::toString() const
{
    return QStringLiteral("boundary cond. '%1'").arg(_bc->id());
}

OvBoundaryCondition* OvLuaBoundaryCondition::bc() const
{
    return static_cast<OvBoundaryCondition*>(_bc);
}

void OvLuaBoundaryCondition::fillMetatable(lua_State* L, int index)
{
    OvLuaBoundaryConditionBase::fillMetatable(L, index);
    addMethods(L, index, methods);
}

int OvLuaBoundaryCondition::propertyAccessor(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    // A missing or nil third argument means an empty unit text.
    const Unit unit(lua_isnoneornil(L, 3) ? QString() : OvLuakit::checkText(L, 3), false);
    OvBoundaryConditionAccessor* accessor = bc()->propertyAccessor(id, unit, logger());
    // The new Lua object is created as owner of the accessor. A null accessor becomes nil, so
    // scripts can test the result.
    if (accessor)
        pushNew(L, new OvLuaBoundaryConditionAccessor(accessor, bc(), logger(), true));
    else
        lua_pushnil(L);
    return 1;
}
