#include "OvLuaIntegrationRule.h"

#include <QCoreApplication>

#include <armadillo>

#include "OvLuaBorderIntegrationRule.h"
#include "OvLuaMatrix.h"
#include "OvLuakit.h"
#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvIntegrationRule.h"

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
    const int i = OvLuakit::checkInt(L, 2) - 1;
    if (i < 0 || i >= _rule->numPoints())
        OvLuakit::raise(L, QCoreApplication::translate("OvLuaIntegrationRule",
                                                       "Error: Invalid index in call to 'ir:integrationPoint()'."));
    arma::Col<double> coord;
    double weight = 0;
    _rule->integrationPoint(i, coord, &weight);
    OvLuaMatrix::push(L, std::move(coord), logger());
    lua_pushnumber(L, weight);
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

int pushIntegrationRule(lua_State* L, OvIntegrationRule* rule, OvCellType cellType, const OvLogCategory& logger)
{
    if (!rule || !rule->isValid()) {
        delete rule;
        lua_pushnil(L);
    } else if (auto* border = dynamic_cast<OvBorderIntegrationRule*>(rule)) {
        OvLuaObject::pushNew(L, new OvLuaBorderIntegrationRule(border, true, cellType, logger));
    } else {
        OvLuaObject::pushNew(L, new OvLuaIntegrationRule(rule, true, logger));
    }
    return 1;
}
