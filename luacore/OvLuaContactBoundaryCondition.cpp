/*
 * Exposes a contact boundary condition to Lua scripts as thin methods over the native object.
 * Arguments are checked first, then the call is passed to cbc(), and the result is pushed in Lua
 * form. Indices are 1-based in scripts and 0-based in the native calls, so they are shifted by one
 * in both directions here. Bad arguments end in OvLuakit::raise(), and the code after each check
 * counts on it not returning. Accessors are created on request and handed to wrapper objects.
 */
#include "OvLuaContactBoundaryCondition.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include "OvLuaContactBoundaryConditionAccessor.h"
#include "OvLuaValueAccessor.h"
#include "OvLuakit.h"
#include "luakit/LuaTable.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "mesh/OvContactBoundaryConditionAccessor.h"
#include "unit/Unit.h"

namespace
{
// Fixes the translation context, so the messages below are looked up under one name wherever they
// are raised.
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaContactBoundaryCondition", text);
}
}  // namespace

// Names seen by scripts, paired with the member that serves them. A new script method needs a
// declaration in the class and a row here; the null pair marks the end and has to stay last.
const OvLuaMethodEntry<OvLuaContactBoundaryCondition> OvLuaContactBoundaryCondition::methods[] = {
    {"isGlobal", &OvLuaContactBoundaryCondition::isGlobal},
    {"numPropertyValues", &OvLuaContactBoundaryCondition::numPropertyValues},
    {"propertyAccessor", &OvLuaContactBoundaryCondition::propertyAccessor},
    {"materialAccessor", &OvLuaContactBoundaryCondition::materialAccessor},
    {"materialList", &OvLuaContactBoundaryCondition::materialList},
    {"addPropertyLines", &OvLuaContactBoundaryCondition::addPropertyLines},
    {"setMaterialList", &OvLuaContactBoundaryCondition::setMaterialList},
    {"setPropertyMaterialId", &OvLuaContactBoundaryCondition::setPropertyMaterialId},
    {"rebuildMaterialMapping", &OvLuaContactBoundaryCondition::rebuildMaterialMapping},
    {"contactIndex", &OvLuaContactBoundaryCondition::contactIndex},
    {nullptr, nullptr}};

OvLuaContactBoundaryCondition::OvLuaContactBoundaryCondition(OvContactBoundaryCondition* bc,
                                                             const OvLogCategory& logger)
    : OvLuaBoundaryConditionBase(bc, logger)
{
}

OvLuaContactBoundaryCondition::~OvLuaContactBoundaryCondition() = default;

void* OvLuaContactBoundaryCondition::getClassMetatableID() const
{
    // The address of this static is the class identity and its value is never read. A subclass
    // with methods of its own needs its own static, or it would share this identity.
    static int classID;
    return &classID;
}

const char* OvLuaContactBoundaryCondition::typeName() const
{
    return "contactBoundaryCondition";
}

QString OvLuaContactBoundaryCondition::toString() const
{
    return QStringLiteral("contact boundary cond. '%1'").arg(_bc->id());
}

void OvLuaContactBoundaryCondition::fillMetatable(lua_State* L, int index)
{
    OvLuaBoundaryConditionBase::fillMetatable(L, index);
    addMethods(L, index, methods);
}

OvContactBoundaryCondition* OvLuaContactBoundaryCondition::cbc() const
{
    // The downcast holds because the constructor accepts nothing but an OvContactBoundaryCondition
    // for _bc.
    return static_cast<OvContactBoundaryCondition*>(_bc);
}

int OvLuaContactBoundaryCondition::isGlobal(lua_State* L)
{
    lua_pushboolean(L, cbc()->isGlobal());
    return 1;
}

int OvLuaContactBoundaryCondition::numPropertyValues(lua_State* L)
{
    // This count is also the highest property index that setPropertyMaterialId() accepts from a
    // script.
    lua_pushinteger(L, cbc()->numPropertyValues());
    return 1;
}

int OvLuaContactBoundaryCondition::propertyAccessor(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    // The unit is optional: an explicit nil counts the same as leaving the argument out.
    const Unit unit(lua_isnoneornil(L, 3) ? QString() : OvLuakit::checkText(L, 3), false);
    // The result may be null, which the script receives as nil instead of an error. Otherwise the
    // wrapper is created with owned set to true and also gets the b.c., which it needs to check
    // indices.
    OvContactBoundaryConditionAccessor* accessor = cbc()->propertyAccessor(id, unit, logger());
    if (accessor)
        pushNew(L, new OvLuaContactBoundaryConditionAccessor(accessor, cbc(), logger(), true));
    else
        lua_pushnil(L);
    return 1;
}

int OvLuaContactBoundaryCondition::materialAccessor(lua_State* L)
{
    // Unlike propertyAccessor(), this takes no id or unit and yields a general value accessor, not
    // one addressed by property row.
    OvValueAccessor* accessor = cbc()->materialAccessor(logger());
    if (accessor)
        pushNew(L, new OvLuaValueAccessor(accessor, logger(), true));
    else
        lua_pushnil(L);
    return 1;
}

int OvLuaContactBoundaryCondition::materialList(lua_State* L)
{
    OvLuakit::pushTextList(L, cbc()->materialList());
    return 1;
}

int OvLuaContactBoundaryCondition::addPropertyLines(lua_State* L)
{
    const lua_Integer count = luaL_optinteger(L, 2, 1);
    // The range is tested on the wide lua_Integer, before the cast to int below could cut the
    // number off. Without an argument the count is 1; 0 and anything above 2147483647 are refused.
    if (count < 1 || count > 0x7FFFFFFF)
        OvLuakit::raise(L, tr("Error: Invalid number of lines in call to 'cbc:addPropertyLines()'."));
    // The native call reports failure by a negative number. Otherwise the result is a 0-based line
    // index, so 4 reaches the script as 5.
    const int first = cbc()->addPropertyLines(int(count));
    if (first < 0)
        OvLuakit::raise(L, tr("Error adding lines in call to 'cbc:addPropertyLines()'."));
    lua_pushinteger(L, first + 1);
    return 1;
}

int OvLuaContactBoundaryCondition::setMaterialList(lua_State* L)
{
    if (!lua_istable(L, 2))
        OvLuakit::raise(L, tr("Invalid material table in call to 'cbc:setMaterialList()'."));
    // Declared outside the block so that the list outlives the Lua helpers, which are gone before
    // the boundary condition is changed.
    QStringList names;
    {
        LuaEnv env(L);
        LuaStackBalancer balancer(&env);
        names = LuaTable(&env, 2).toStringList();
    }
    cbc()->setMaterialList(names);
    return 0;
}

int OvLuaContactBoundaryCondition::setPropertyMaterialId(lua_State* L)
{
    const int i = OvLuakit::checkInt(L, 2) - 1;
    const QString pair = OvLuakit::checkText(L, 3);
    if (i < 0 || i >= cbc()->numPropertyValues())
        OvLuakit::raise(L, tr("Error: Invalid contact b.c. property index in call to 'cbc:setPropertyMaterialId()'."));
    // Only the presence of a colon is tested, as in 'a:b'. The rest of the text is left to the
    // b.c., whose boolean answer goes back to the script.
    if (!pair.contains(QLatin1Char(':')))
        OvLuakit::raise(L, tr("Error: Invalid material pair in call to 'cbc:setPropertyMaterialId()'."));
    lua_pushboolean(L, cbc()->setPropertyMaterialId(i, pair));
    return 1;
}

int OvLuaContactBoundaryCondition::rebuildMaterialMapping(lua_State* L)
{
    // Failure is returned as false, not raised, so a script has to look at the result.
    lua_pushboolean(L, cbc()->rebuildMaterialMapping(logger()));
    return 1;
}

int OvLuaContactBoundaryCondition::contactIndex(lua_State* L)
{
    const int a = OvLuakit::checkInt(L, 2) - 1;
    const int b = OvLuakit::checkInt(L, 3) - 1;
    // Both arguments are b.c. line numbers and are limited by numValues(), not by the number of
    // property lines.
    const int n = _bc->numValues();
    if (a < 0 || a >= n || b < 0 || b >= n)
        OvLuakit::raise(L, tr("Error: Invalid contact b.c. index in call to 'cbc:contactIndex()'."));
    const int k = cbc()->contactIndex(a, b);
    // Without a contact index the method returns no value at all. An assignment in Lua then yields
    // nil, but as the last argument of another call it adds nothing to the argument list.
    if (k < 0)
        return 0;
    lua_pushinteger(L, k + 1);
    return 1;
}
