/*
 * Reads attribute or property values of a discontinuity for scripts, which name it by passing a
 * discontinuity object in place of a number. parseIndex() unpacks that object to the native
 * pointer, and value() and valueStr() hand the pointer to the native accessor. The result goes
 * back as a Lua value or as formatted text.
 */
#include "OvLuaDiscontinuityAccessor.h"

#include <QCoreApplication>

#include "OvLuaDiscontinuity.h"
#include "OvLuakit.h"
#include "discontinuity/OvDiscontinuityAccessor.h"

const OvLuaMethodEntry<OvLuaDiscontinuityAccessor> OvLuaDiscontinuityAccessor::methods[] = {
    {"value", &OvLuaDiscontinuityAccessor::value},
    {"valueStr", &OvLuaDiscontinuityAccessor::valueStr},
    {nullptr, nullptr}};

OvLuaDiscontinuityAccessor::OvLuaDiscontinuityAccessor(OvDiscontinuityAccessor* accessor,
                                                       const OvLogCategory& logger, bool owned)
    : OvLuaAccessorIndex<OvDiscontinuityAccessor, const OvDiscontinuity*>(accessor, logger, owned)
{
}

OvLuaDiscontinuityAccessor::~OvLuaDiscontinuityAccessor() = default;

void* OvLuaDiscontinuityAccessor::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaDiscontinuityAccessor::typeName() const
{
    return "discontinuityAccessor";
}

void OvLuaDiscontinuityAccessor::fillMetatable(lua_State* L, int index)
{
    // The base class is asked first, so its methods are available beside the two added here.
    OvLuaAccessorIndex<OvDiscontinuityAccessor, const OvDiscontinuity*>::fillMetatable(L, index);
    addMethods(L, index, methods);
}

const OvDiscontinuity* OvLuaDiscontinuityAccessor::parseIndex(lua_State* L, int pos, const QString& methodName) const
{
    auto* object = toObject<OvLuaDiscontinuity>(L, pos);
    // A null result covers every argument that isn't a discontinuity object, a plain index
    // included. The line after the check dereferences the object, so it depends on raise() not
    // returning.
    if (!object)
        OvLuakit::raise(L, QCoreApplication::translate(
                               "OvLuaAccessor", "Error: Invalid index in call to %1.  Expecting a discontinuity object.")
                               .arg(methodName));
    return object->disc();
}

int OvLuaDiscontinuityAccessor::value(lua_State* L)
{
    pushResult(L, _accessor->value(parseIndex(L, 2, QStringLiteral("'accessor':value()"))));
    return 1;
}

int OvLuaDiscontinuityAccessor::valueStr(lua_State* L)
{
    const OvDiscontinuity* d = parseIndex(L, 2, QStringLiteral("'accessor':valueStr()"));
    Options o;
    // Options follow the single index directly, at position 3; what the script leaves out keeps
    // the defaults of Options.
    parseOptions(L, 3, o);
    OvLuakit::pushText(L, _accessor->valueStr(d, o.evalFunctions, o.defNil, o.fieldWidth, o.format, o.precision));
    return 1;
}
