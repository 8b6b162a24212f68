/*
 * Exposes integration rules to Lua and holds two helpers for the functions that construct them.
 * loadIntegrationRuleParameters() turns Lua arguments into the numbers a rule is made from, and
 * pushIntegrationRule() takes the finished rule, discards an unusable one and wraps the rest. The
 * wrapper's methods read straight from the rule, so a rule that is not owned must outlive its
 * wrapper.
 */
#include "OvLuaIntegrationRule.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include <armadillo>

#include "OvLuaBorderIntegrationRule.h"
#include "OvLuaMatrix.h"
#include "OvLuakit.h"
#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvCellGeometry.h"
#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"

const OvLuaMethodEntry<OvLuaIntegrationRule> OvLuaIntegrationRule::methods[] = {
    {"ruleName", &OvLuaIntegrationRule::ruleName},
    {"numPoints", &OvLuaIntegrationRule::numPoints},
    {"integrationPoint", &OvLuaIntegrationRule::integrationPoint},
    {"numNaturalCoord", &OvLuaIntegrationRule::numNaturalCoord},
    {"degree", &OvLuaIntegrationRule::degree},
    {nullptr, nullptr}};

OvLuaIntegrationRule::OvLuaIntegrationRule(const OvIntegrationRule* rule, bool owned, const OvLogCategory& logger)
    : OvLuaObject(logger), _rule(rule), _owned(owned)
{
}

OvLuaIntegrationRule::~OvLuaIntegrationRule()
{
    // A borrowed rule belongs to someone else, and deleting it here would leave that owner with a
    // dangling pointer.
    if (_owned)
        delete _rule;
}

void* OvLuaIntegrationRule::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaIntegrationRule::typeName() const
{
    return "integrationRule";
}

QString OvLuaIntegrationRule::toString() const
{
    return QStringLiteral("%1 '%2'").arg(QLatin1String(typeName()), _rule->ruleName());
}

void OvLuaIntegrationRule::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

int OvLuaIntegrationRule::ruleName(lua_State* L)
{
    OvLuakit::pushText(L, _rule->ruleName());
    return 1;
}

int OvLuaIntegrationRule::numPoints(lua_State* L)
{
    lua_pushnumber(L, _rule->numPoints());
    return 1;
}

int OvLuaIntegrationRule::integrationPoint(lua_State* L)
{
    // Converts the 1-based Lua index. For a rule of 4 points, 4 becomes 3 and passes, while 0
    // becomes -1 and 5 becomes 4, and both are refused.
    const int i = OvLuakit::checkInt(L, 2) - 1;
    if (i < 0 || i >= _rule->numPoints())
        OvLuakit::raise(L, QCoreApplication::translate("OvLuaIntegrationRule",
                                                       "Error: Invalid index in call to 'ir:integrationPoint()'."));
    arma::Col<double> coord;
    double weight = 0;
    _rule->integrationPoint(i, coord, &weight);
    OvLuaMatrix::push(L, std::move(coord), logger());
    lua_pushnumber(L, weight);
    // Lua receives two values, the coordinate matrix and then the weight.
    return 2;
}

int OvLuaIntegrationRule::numNaturalCoord(lua_State* L)
{
    lua_pushnumber(L, _rule->numNaturalCoord());
    return 1;
}

int OvLuaIntegrationRule::degree(lua_State* L)
{
    lua_pushnumber(L, _rule->degree());
    return 1;
}

// Takes ownership of rule in every branch, so the caller must not delete it or use it afterwards
// unless through the wrapper.
int pushIntegrationRule(lua_State* L, OvIntegrationRule* rule, OvCellType cellType, const OvLogCategory& logger)
{
    if (!rule || !rule->isValid()) {
        // Reached for a null rule too, where delete does nothing.
        delete rule;
        // The border test has to come before the general case, since a border rule is an
        // OvIntegrationRule as well and would otherwise lose its own wrapper.
        lua_pushnil(L);
    } else if (auto* border = dynamic_cast<OvBorderIntegrationRule*>(rule)) {
        OvLuaObject::pushNew(L, new OvLuaBorderIntegrationRule(border, true, cellType, logger));
    } else {
        OvLuaObject::pushNew(L, new OvLuaIntegrationRule(rule, true, logger));
    }
    return 1;
}

// Positions shift with the cell type and with faceType, tracked by next. For a hierarchical type
// with a face type, the orders P and Q are at 2 and 3, the face type at 4, the rule type at 5 and
// the rule orders from 6. For a plain type without a face type, the rule type is at 2 and the
// orders start at 3.
void loadIntegrationRuleParameters(lua_State* L, const char* funcName, int* cellType, int* p, int* q, int* faceType,
                                   int* ruleType, int* order1, int* order2, int* order3)
{
    const auto raise = [&](const char* text) {
        OvLuakit::raise(L, QCoreApplication::translate("OvLuaIntegrationRule", text).arg(QLatin1String(funcName)));
    };
    *cellType = OvCell::strToType(OvLuakit::checkText(L, 1));
    if (*cellType < 0)
        raise("Error: unknown element type in call to %1().");
    const OvCellGeometry g(static_cast<OvCellType>(*cellType));
    // P and Q stay 0 for types that are not hierarchical, so the caller gets defined values either
    // way.
    int next = 2;
    *p = *q = 0;
    if (g.isHierarchical()) {
        if (lua_gettop(L) < 3)
            raise("Error: missing P & Q order in call to %1() for an hierarchical element type.");
        *p = OvLuakit::checkInt(L, 2);
        *q = OvLuakit::checkInt(L, 3);
        if (*p < 1 || *p > 5)
            raise("Error: invalid P order in call to %1() for an hierarchical element type.");
        if (*q < 1 || *q > 5)
            raise("Error: invalid Q order in call to %1() for an hierarchical element type.");
        next = 4;
    }
    if (faceType) {
        const QString text = lua_isnoneornil(L, next) ? QString() : OvLuakit::checkText(L, next);
        *faceType = OvCellGeometry::strToFaceType(text);
        if (*faceType >= 0) {
            // A cell with a single face type accepts just that one; naming it is optional.
            if (g.numFaceTypes() == 1 && *faceType != g.faceType(0))
                raise("Invalid face type parameter in call to %1(). Accepted values are nil or the face type for the "
                      "element faces.");
        } else if (!text.isEmpty()) {
            // Text was given but not recognised. An absent argument leaves text empty and falls to
            // the next test, which objects only if the cell has several face types.
            raise("Invalid face type parameter in call to %1(). Accepted values are 'quad' and 'tri'.");
        } else if (g.numFaceTypes() > 1) {
            raise("Invalid face type parameter in call to %1(). A face type MUST be provided for elements with "
                  "multiple face types.");
        }
        // The face type slot is consumed even when it was nil, so Lua callers must pass nil to
        // leave it out.
        ++next;
    }
    static const struct
    {
        const char* name;
        int type;
    } ruleTypes[] = {{"auto", 5},   {"gauss", 0},         {"lobatto", 1},
                     {"newton", 2}, {"closed newton", 2}, {"open newton", 3}};
    const char* name = luaL_checkstring(L, next);
    *ruleType = -1;
    for (const auto& r : ruleTypes)
        if (qstrcmp(name, r.name) == 0)
            *ruleType = r.type;
    if (*ruleType < 0)
        raise("Invalid rule type parameter in call to %1(). Accepted values are 'auto', 'gauss', 'lobatto', "
              "'newton', 'open newton' and 'closed newton'.");
    int* orders[] = {order1, order2, order3};
    // Each order keeps its own position even if an earlier pointer is null. With next at 2, order3
    // is read from 5 whether or not order2 is wanted.
    for (int k = 0; k < 3; ++k)
        if (orders[k])
            *orders[k] = lua_isnoneornil(L, next + 1 + k) ? -1 : OvLuakit::checkInt(L, next + 1 + k);
}
