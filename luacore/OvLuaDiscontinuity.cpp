/*
 * Gives scripts read access to one discontinuity of a set. Each method reads the native object at
 * the time of the call and shifts 0-based indices to the 1-based ones of Lua. The set is kept
 * alongside because propertyIndex() takes its limit from there.
 */
#include "OvLuaDiscontinuity.h"

#include <QCoreApplication>

#include "OvLuakit.h"
#include "discontinuity/OvDiscontinuity.h"
#include "discontinuity/OvDiscontinuitySet.h"

// The null pair ends the table and has to stay last.
const OvLuaMethodEntry<OvLuaDiscontinuity> OvLuaDiscontinuity::methods[] = {
    {"index", &OvLuaDiscontinuity::index},
    {"id", &OvLuaDiscontinuity::id},
    {"cellGroupIndex", &OvLuaDiscontinuity::cellGroupIndex},
    {"propertyIndex", &OvLuaDiscontinuity::propertyIndex},
    {"numSegments", &OvLuaDiscontinuity::numSegments},
    {nullptr, nullptr}};

OvLuaDiscontinuity::OvLuaDiscontinuity(OvDiscontinuity* disc, OvDiscontinuitySet* set, const OvLogCategory& logger)
    : OvLuaObject(logger), _disc(disc), _set(set)
{
}

OvLuaDiscontinuity::~OvLuaDiscontinuity() = default;

void* OvLuaDiscontinuity::getClassMetatableID() const
{
    // Only the address matters, as the identity of this class.
    static int classID;
    return &classID;
}

const char* OvLuaDiscontinuity::typeName() const
{
    return "discontinuity";
}

QString OvLuaDiscontinuity::toString() const
{
    return QStringLiteral("discontinuity '%1'").arg(_disc->id());
}

void OvLuaDiscontinuity::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

int OvLuaDiscontinuity::index(lua_State* L)
{
    lua_pushnumber(L, _disc->index() + 1);
    return 1;
}

int OvLuaDiscontinuity::id(lua_State* L)
{
    OvLuakit::pushText(L, _disc->id());
    return 1;
}

int OvLuaDiscontinuity::cellGroupIndex(lua_State* L)
{
    // A negative group index means there is none and becomes nil; group 0 is reported as 1.
    if (_disc->cellGroupIndex() < 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, _disc->cellGroupIndex() + 1);
    return 1;
}

int OvLuaDiscontinuity::propertyIndex(lua_State* L)
{
    // The argument picks a property set of the owning set, counted from 1: with three property
    // sets 1 to 3 are accepted.
    const int k = OvLuakit::checkInt(L, 2) - 1;
    if (k < 0 || k >= _set->numPropertySets())
        OvLuakit::raise(L, QCoreApplication::translate("OvLuaDiscontinuity",
                                                       "Error: Invalid index in call to 'disc':propertyIndex()."));
    lua_pushnumber(L, _disc->propertyIndex(k) + 1);
    return 1;
}

int OvLuaDiscontinuity::numSegments(lua_State* L)
{
    // A count, so it isn't shifted by one as the indices are.
    lua_pushnumber(L, _disc->numElements());
    return 1;
}
