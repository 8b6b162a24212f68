/*
 * Lets Lua scripts read the values of an accessor by number, as raw results or as formatted text.
 * Both reading methods send their index through parseIndex, which turns the script's number into a
 * checked 0-based index and raises a Lua error when it is out of range. Ghost-node accessors take
 * a second numbering in negative integers, and the flag set at construction decides whether that
 * decoding applies.
 */
#include "OvLuaValueAccessor.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include "OvLuaMesh.h"
#include "OvLuakit.h"
#include "mesh/OvGhostNodeAccessor.h"
#include "model/OvValueAccessor.h"

namespace
{
QString tr(const char* text)
{
    // The translation context is "OvLuaAccessor", not the class name; message catalogues must use
    // the same context for the lookup to succeed.
    return QCoreApplication::translate("OvLuaAccessor", text);
}
}  // namespace

const OvLuaMethodEntry<OvLuaValueAccessor> OvLuaValueAccessor::methods[] = {
    {"adjustLinearIndex", &OvLuaValueAccessor::adjustLinearIndex},
    {"value", &OvLuaValueAccessor::value},
    {"valueStr", &OvLuaValueAccessor::valueStr},
    {nullptr, nullptr}};

OvLuaValueAccessor::OvLuaValueAccessor(OvValueAccessor* accessor, const OvLogCategory& logger, bool owned)
    : OvLuaAccessorIndex<OvValueAccessor, int>(accessor, logger, owned),
      _ghostAccessor(dynamic_cast<OvGhostNodeAccessor*>(accessor) != nullptr)
{
}

OvLuaValueAccessor::~OvLuaValueAccessor() = default;

void* OvLuaValueAccessor::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaValueAccessor::typeName() const
{
    return "valueAccessor";
}

void OvLuaValueAccessor::fillMetatable(lua_State* L, int index)
{
    OvLuaAccessorIndex<OvValueAccessor, int>::fillMetatable(L, index);
    addMethods(L, index, methods);
}

int OvLuaValueAccessor::parseIndex(lua_State* L, int pos, const QString& methodName) const
{
    int n = OvLuakit::checkInt(L, pos);
    if (_ghostAccessor && n < 0) {
        // Bits 0..30 hold the 1-based ghost number, placed after the regular nodes.
        const OvValueAccessor* regular = static_cast<OvGhostNodeAccessor*>(_accessor)->nodeAccessor();
        // Example with 100 regular nodes: -2147483647 has the bits 0x80000001, so the mask leaves
        // 1, n becomes 101 and the final index is 100, the first one after the regular nodes.
        // Without a regular accessor the ghosts start at index 0.
        n = (n & 0x7FFFFFFF) + (regular ? regular->size() : 0);
    }
    const int index = n - 1;
    // On an accessor without ghost nodes a negative number arrives here undecoded and is refused,
    // as is 0.
    if (index < 0 || index >= _accessor->size())
        OvLuakit::raise(L, tr("Error: Invalid index in call to %1.").arg(methodName));
    return index;
}

int OvLuaValueAccessor::adjustLinearIndex(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    int r = -1;
    // The type test is strict: a numeric string is not taken as a first ghost index but goes on to
    // the mesh test and then the error.
    if (lua_type(L, 3) == LUA_TNUMBER) {
        r = _accessor->adjustLinearIndex(i, OvLuakit::checkInt(L, 3) - 1);
    } else if (auto* mesh = toObject<OvLuaMesh>(L, 3)) {
        r = _accessor->adjustLinearIndex(i, mesh->mesh());
    } else {
        OvLuakit::raise(L, tr("Error: Invalid mesh/firstGhostIndex parameter in call to "
                              "'accessor:':adjustLinearIndex()."));
    }
    // A negative result is reported as nil, not as an error, so scripts can test for it.
    if (r < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, r + 1);
    return 1;
}

int OvLuaValueAccessor::value(lua_State* L)
{
    pushResult(L, _accessor->valueAt(parseIndex(L, 2, QStringLiteral("'accessor':value()")), nullptr));
    return 1;
}

int OvLuaValueAccessor::valueStr(lua_State* L)
{
    // The index is checked before the options are read, so a call with both wrong reports the
    // index first.
    const int i = parseIndex(L, 2, QStringLiteral("'accessor':valueStr()"));
    Options o;
    parseOptions(L, 3, o);
    OvLuakit::pushText(L, _accessor->valueStr(i, o.evalFunctions, o.defNil, o.fieldWidth, o.format, o.precision,
                                              nullptr));
    return 1;
}
