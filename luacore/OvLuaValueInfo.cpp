/*
 * Lets Lua scripts inspect a value definition and, within limits, change it. The getters read the
 * definition on every call and keep no copy, so they show changes made elsewhere. Ownership
 * decides both who deletes the definition and whether history and rule set may still be changed: a
 * script sets these before a value set takes the definition over. The liveness tokens tell whether
 * the value sets behind a shared definition still exist.
 */
#include "OvLuaValueInfo.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include "OvLuakit.h"
#include "model/OvValueInfo.h"
#include "utils/OvParseUtils.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaValueInfo", text);
}
}  // namespace

const OvLuaMethodEntry<OvLuaValueInfo> OvLuaValueInfo::methods[] = {
    {"id", &OvLuaValueInfo::id},
    {"description", &OvLuaValueInfo::description},
    {"unit", &OvLuaValueInfo::unit},
    {"kind", &OvLuaValueInfo::kind},
    {"isNodeBased", &OvLuaValueInfo::isNodeBased},
    {"storageType", &OvLuaValueInfo::storageType},
    {"dimType", &OvLuaValueInfo::dimType},
    {"size", &OvLuaValueInfo::size},
    {"nlin", &OvLuaValueInfo::nlin},
    {"ncol", &OvLuaValueInfo::ncol},
    {"isScalar", &OvLuaValueInfo::isScalar},
    {"defValue", &OvLuaValueInfo::defValue},
    {"canStoreFunctions", &OvLuaValueInfo::canStoreFunctions},
    {"allocMode", &OvLuaValueInfo::allocMode},
    {"allocStrategy", &OvLuaValueInfo::allocStrategy},
    {"affectedNodes", &OvLuaValueInfo::affectedNodes},
    {"history", &OvLuaValueInfo::history},
    {"setHistory", &OvLuaValueInfo::setHistory},
    {"ruleSet", &OvLuaValueInfo::ruleSet},
    {"setRuleSet", &OvLuaValueInfo::setRuleSet},
    {"format", &OvLuaValueInfo::format},
    {"setFormat", &OvLuaValueInfo::setFormat},
    {"constMap", &OvLuaValueInfo::constMap},
    {"print", &OvLuaValueInfo::print},
    {nullptr, nullptr}};

// The liveness tokens stay at their defaults here, whether the definition is owned or not;
// takeOwnership later replaces the first one.
OvLuaValueInfo::OvLuaValueInfo(OvValueInfo* info, const OvLogCategory& logger, bool owned)
    : OvLuaObject(logger), _info(info), _owned(owned)
{
}

// Both tokens must be alive for valid() to hold, so the loss of either set makes the wrapper
// stale.
OvLuaValueInfo::OvLuaValueInfo(OvValueInfo* info, const OvLogCategory& logger, const OvLivenessToken& set,
                               const OvLivenessToken& otherSet)
    : OvLuaObject(logger), _info(info), _owned(false), _liveness{set, otherSet}
{
}

OvLuaValueInfo::~OvLuaValueInfo()
{
    // After takeOwnership the flag is false, which prevents a second delete of a definition that
    // now belongs to a value set.
    if (_owned)
        delete _info;
}

void* OvLuaValueInfo::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaValueInfo::typeName() const
{
    return "valueInfo";
}

QString OvLuaValueInfo::toString() const
{
    return tr("valueInfo for '%1'").arg(_info->id());
}

void OvLuaValueInfo::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

int OvLuaValueInfo::id(lua_State* L)
{
    OvLuakit::pushText(L, _info->id());
    return 1;
}

int OvLuaValueInfo::description(lua_State* L)
{
    OvLuakit::pushText(L, _info->description());
    return 1;
}

int OvLuaValueInfo::unit(lua_State* L)
{
    OvLuakit::pushText(L, _info->unit().name());
    return 1;
}

int OvLuaValueInfo::kind(lua_State* L)
{
    OvLuakit::pushText(L, _info->kindStr());
    return 1;
}

int OvLuaValueInfo::isNodeBased(lua_State* L)
{
    lua_pushboolean(L, _info->isNodeBased());
    return 1;
}

int OvLuaValueInfo::storageType(lua_State* L)
{
    OvLuakit::pushText(L, _info->storageTypeStr());
    return 1;
}

int OvLuaValueInfo::dimType(lua_State* L)
{
    OvLuakit::pushText(L, OvValueInfo::dimTypeToStr(_info->dimType(), -1, -1));
    return 1;
}

int OvLuaValueInfo::size(lua_State* L)
{
    lua_pushnumber(L, _info->size());
    return 1;
}

int OvLuaValueInfo::nlin(lua_State* L)
{
    lua_pushnumber(L, _info->nlin());
    return 1;
}

int OvLuaValueInfo::ncol(lua_State* L)
{
    lua_pushnumber(L, _info->ncol());
    return 1;
}

int OvLuaValueInfo::isScalar(lua_State* L)
{
    lua_pushboolean(L, _info->isScalar());
    return 1;
}

int OvLuaValueInfo::defValue(lua_State* L)
{
    // The function test comes first, so a scalar whose default is a function yields the function's
    // text, not a number.
    if (_info->defIsFunction()) {
        OvLuakit::pushText(L, _info->defFunction());
    } else if (_info->isScalar()) {
        lua_pushnumber(L, _info->defScalarValue());
    } else {
        // Vectors and matrices come out as one flat table in storage order: a definition of size 9
        // gives entries 1 to 9, with no nesting by row or column.
        const int n = _info->size();
        lua_createtable(L, n, 0);
        for (int i = 0; i < n; ++i) {
            lua_pushnumber(L, _info->defValue()[i]);
            // lua_rawseti pops the number, so the table is back on top for the next round and is
            // the single result at the end.
            lua_rawseti(L, -2, i + 1);
        }
    }
    return 1;
}

int OvLuaValueInfo::canStoreFunctions(lua_State* L)
{
    lua_pushboolean(L, _info->canStoreFunctions());
    return 1;
}

int OvLuaValueInfo::allocMode(lua_State* L)
{
    OvLuakit::pushText(L, _info->allocModeStr());
    return 1;
}

int OvLuaValueInfo::allocStrategy(lua_State* L)
{
    OvLuakit::pushText(L, _info->allocStrategyStr());
    return 1;
}

int OvLuaValueInfo::affectedNodes(lua_State* L)
{
    OvLuakit::pushText(L, _info->affectedNodesStr());
    return 1;
}

int OvLuaValueInfo::history(lua_State* L)
{
    const int h = _info->history();
    // The result has two forms: -1 gives false, 0 gives true and a positive count such as 3 gives
    // the number 3. setHistory accepts the same forms, so a value read here can be passed back
    // unchanged.
    if (h <= 0)
        lua_pushboolean(L, h == 0);
    else
        lua_pushnumber(L, h);
    return 1;
}

// History and rule set fix the layout of stored values: a definition shared
// with a live value set keeps them, and out-of-range values are refused.
void OvLuaValueInfo::checkOwned(lua_State* L, const char* method) const
{
    // The flag is false both for a wrapper made over a shared definition and for one whose
    // definition was handed over later, so a setter that worked before the handover raises
    // afterwards.
    if (!_owned)
        OvLuakit::raise(L, tr("Error: Definition in use in call to 'valueInfo':%1().").arg(method));
}

int OvLuaValueInfo::setHistory(lua_State* L)
{
    checkOwned(L, "setHistory");
    int h;
    if (lua_isboolean(L, 2)) {
        // True maps to 0 and false to -1. Booleans need their own branch because checkInt raises
        // on them.
        h = lua_toboolean(L, 2) ? 0 : -1;
    } else {
        h = OvLuakit::checkInt(L, 2);
        if (h < -1)
            OvLuakit::raise(L, tr("Error: Invalid history in call to 'valueInfo':setHistory()."));
    }
    // Reached only after the ownership and range checks, so a refused call leaves the definition
    // as it was.
    _info->setHistory(h);
    return 0;
}

int OvLuaValueInfo::ruleSet(lua_State* L)
{
    // A rule set is reported for Gauss attributes only, counted from 1; other kinds give nil.
    if (_info->kind() == OV_VK_GAUSS_ATTRIBUTE)
        lua_pushnumber(L, _info->ruleSet() + 1);
    else
        lua_pushnil(L);
    return 1;
}

int OvLuaValueInfo::setRuleSet(lua_State* L)
{
    checkOwned(L, "setRuleSet");
    const int n = OvLuakit::checkInt(L, 2);
    if (n < 1)
        OvLuakit::raise(L, tr("Error: Invalid rule set in call to 'valueInfo':setRuleSet()."));
    // Stored 0-based: rule set 1 in the script is 0 in the definition, matching the + 1 in
    // ruleSet().
    _info->setRuleSet(n - 1);
    return 0;
}

int OvLuaValueInfo::format(lua_State* L)
{
    // Width 12, precision 5 and the character e give "12.5e".
    OvLuakit::pushText(L, QStringLiteral("%1.%2%3")
                              .arg(_info->fieldWidth())
                              .arg(_info->precision())
                              .arg(QLatin1Char(_info->format())));
    return 1;
}

int OvLuaValueInfo::setFormat(lua_State* L)
{
    int width = 0, precision = 0;
    char formatChar = 0;
    // Unlike the history and rule set setters, a text that cannot be parsed raises nothing: the
    // method returns false and the old format stays. An argument that is neither a string nor a
    // number still raises in checkText. There is no ownership check, so a change on a shared
    // definition is seen by its other users too.
    const bool ok = OvParseUtils::parseFormat(OvLuakit::checkText(L, 2), &width, &formatChar, &precision);
    if (ok)
        _info->setFormat(width, formatChar, precision);
    lua_pushboolean(L, ok);
    return 1;
}

int OvLuaValueInfo::constMap(lua_State* L)
{
    const QMap<QString, double>& map = _info->constantMap();
    // An empty map gives nil rather than an empty table, so scripts must test the result before
    // indexing it.
    if (map.isEmpty()) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        OvLuakit::pushText(L, it.key());
        lua_pushnumber(L, it.value());
        // Key and value lie above the table, hence -3; the call pops both and leaves the table on
        // top.
        lua_rawset(L, -3);
    }
    return 1;
}

int OvLuaValueInfo::print(lua_State*)
{
    // The text goes to the wrapper's log category at info level; Lua gets no result.
    _info->print(logger(), InfoLevel);
    return 0;
}
