/*
 * Exposes an integration rule on a cell border to Lua, adding the border coordinate count and the
 * point mapping to the methods of the general rule object. The mapping checks the border number
 * and the size of the point vector before it calls the rule.
 */
#include "OvLuaBorderIntegrationRule.h"

#include <QCoreApplication>

#include "OvLuaMatrix.h"
#include "OvLuakit.h"
#include "geometry/OvBorderIntegrationRule.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaIntegrationRule", text);
}
}  // namespace

const OvLuaMethodEntry<OvLuaBorderIntegrationRule> OvLuaBorderIntegrationRule::methods[] = {
    {"numBorderCoord", &OvLuaBorderIntegrationRule::numBorderCoord},
    {"translatePoint", &OvLuaBorderIntegrationRule::translatePoint},
    {nullptr, nullptr}};

// The base class gets the rule together with the owned flag; _borderRule is a second pointer to
// the same rule, kept for the border methods, and must not be deleted here.
OvLuaBorderIntegrationRule::OvLuaBorderIntegrationRule(const OvBorderIntegrationRule* rule, bool owned,
                                                       OvCellType cellType, const OvLogCategory& logger)
    : OvLuaIntegrationRule(rule, owned, logger), _borderRule(rule), _geometry(cellType)
{
}

OvLuaBorderIntegrationRule::~OvLuaBorderIntegrationRule() = default;

void* OvLuaBorderIntegrationRule::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaBorderIntegrationRule::typeName() const
{
    return "borderIntegrationRule";
}

void OvLuaBorderIntegrationRule::fillMetatable(lua_State* L, int index)
{
    OvLuaIntegrationRule::fillMetatable(L, index);
    addMethods(L, index, methods);
}

int OvLuaBorderIntegrationRule::numBorderCoord(lua_State* L)
{
    lua_pushnumber(L, _borderRule->numBorderCoord());
    return 1;
}

int OvLuaBorderIntegrationRule::translatePoint(lua_State* L)
{
    if (_geometry.numFaces() == 0)
        OvLuakit::raise(L, tr("Invalid call to 'ir':translatePoint() for 1D elements."));
    const int border = OvLuakit::checkInt(L, 2) - 1;
    // Borders are faces if the cell has more than one face and the rule has more than one border
    // coordinate, else edges. For a hexahedron a rule with 2 coordinates allows borders 1 to 6,
    // and one with 1 coordinate allows edges 1 to 12.
    const int numBorders = _geometry.numFaces() > 1 && _borderRule->numBorderCoord() > 1 ? _geometry.numFaces()
                                                                                           : _geometry.numEdges();
    if (border < 0 || border >= numBorders)
        OvLuakit::raise(L, tr("Invalid border index in call to 'ir':translatePoint()."));
    const arma::Mat<double>& m = checkObject<OvLuaMatrix>(L, 3)->matrix();
    // The point has to be a single column with one row per border coordinate; a row vector is
    // refused.
    if (m.n_cols != 1 || m.n_rows != arma::uword(_borderRule->numBorderCoord()))
        OvLuakit::raise(L, tr("Invalid size for border coord vector in call to 'ir':translatePoint()."));
    arma::Col<double> natural;
    // When the rule reports that it cannot map the point, Lua gets nil instead of an error.
    if (_borderRule->translatePoint(border, arma::Col<double>(m), natural))
        OvLuaMatrix::push(L, std::move(natural), logger());
    else
        lua_pushnil(L);
    return 1;
}
