/*
 * Lets Lua scripts query a model property set and add rows to it. The methods forward to the set
 * held by the wrapper, reading their arguments from stack position 2 because position 1 is the
 * object itself. Row numbers are 0-based in the set and 1-based in Lua, so they are shifted by one
 * on the way out. A lookup that finds nothing gives nil, while an argument of the wrong kind
 * raises an error.
 */
#include "OvLuaPropertySet.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include "OvLuaValueAccessor.h"
#include "OvLuaValueInfo.h"
#include "OvLuakit.h"
#include "luakit/LuaTable.h"
#include "model/OvPropertySet.h"
#include "unit/Unit.h"

// The null entry ends the list and must stay last; a method becomes visible to Lua only through
// its line here.
const OvLuaMethodEntry<OvLuaPropertySet> OvLuaPropertySet::methods[] = {
    {"id", &OvLuaPropertySet::id},
    {"numProperties", &OvLuaPropertySet::numProperties},
    {"numValues", &OvLuaPropertySet::numValues},
    {"propertyIds", &OvLuaPropertySet::propertyIds},
    {"valueIds", &OvLuaPropertySet::valueIds},
    {"propertyInfo", &OvLuaPropertySet::propertyInfo},
    {"propertyAccessor", &OvLuaPropertySet::propertyAccessor},
    {"valueIndex", &OvLuaPropertySet::valueIndex},
    {"addValues", &OvLuaPropertySet::addValues},
    {nullptr, nullptr}};

// Only the pointer is kept, so the set must outlive the wrapper.
OvLuaPropertySet::OvLuaPropertySet(OvPropertySet* set, const OvLogCategory& logger) : OvLuaObject(logger), _set(set)
{
}

OvLuaPropertySet::~OvLuaPropertySet() = default;

void* OvLuaPropertySet::getClassMetatableID() const
{
    // The address of the static identifies the class; its value is not used.
    static int classID;
    return &classID;
}

const char* OvLuaPropertySet::typeName() const
{
    return "propertySet";
}

void OvLuaPropertySet::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

int OvLuaPropertySet::id(lua_State* L)
{
    OvLuakit::pushText(L, _set->id());
    return 1;
}

int OvLuaPropertySet::numProperties(lua_State* L)
{
    lua_pushinteger(L, _set->numProperties());
    return 1;
}

int OvLuaPropertySet::numValues(lua_State* L)
{
    lua_pushinteger(L, _set->numValues());
    return 1;
}

int OvLuaPropertySet::propertyIds(lua_State* L)
{
    OvLuakit::pushTextList(L, _set->propertyIds());
    return 1;
}

int OvLuaPropertySet::valueIds(lua_State* L)
{
    OvLuakit::pushTextList(L, _set->valueIds());
    return 1;
}

int OvLuaPropertySet::propertyInfo(lua_State* L)
{
    // The set keeps the definition; the wrapper only shows it.
    auto* info = const_cast<OvValueInfo*>(_set->propertyInfo(OvLuakit::checkText(L, 2)));
    if (info)
        pushNew(L, new OvLuaValueInfo(info, logger(), false));
    else
        lua_pushnil(L);
    return 1;
}

int OvLuaPropertySet::propertyAccessor(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const Unit unit(lua_isnoneornil(L, 3) ? QString() : OvLuakit::checkText(L, 3), false);
    // Null means that no accessor could be had for this id and unit, and reaches the script as
    // nil.
    OvValueAccessor* accessor = _set->propertyAccessor(id, unit, logger(), nullptr);
    if (accessor)
        pushNew(L, new OvLuaValueAccessor(accessor, logger(), true));
    else
        lua_pushnil(L);
    return 1;
}

int OvLuaPropertySet::valueIndex(lua_State* L)
{
    const int row = _set->valueIndex(OvLuakit::checkText(L, 2));
    // Row 0 becomes 1 in Lua; a negative row means the id was not found.
    if (row < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, row + 1);
    return 1;
}

int OvLuaPropertySet::addValues(lua_State* L)
{
    const int count = int(luaL_checkinteger(L, 2));
    QStringList names;
    // Names are optional: without a table at argument 3 the list stays empty and only the count is
    // passed on.
    if (lua_istable(L, 3)) {
        LuaEnv env(L);
        LuaTable table(&env, 3);
        // Checked before the set is changed, so a count of 3 with two names raises and adds
        // nothing.
        if (table.size() != count)
            OvLuakit::raise(L, QCoreApplication::translate("OvLuaPropertySet",
                                                           "Invalid table size in call to 'pset':addValues()."));
        names = table.toStringList();
    }
    const int first = _set->addValues(count, names);
    if (first < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, first + 1);
    return 1;
}
