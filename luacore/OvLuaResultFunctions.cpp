// evalResults and the result-attribute globals.

#include <QCoreApplication>

#include <lauxlib.h>

#include "OvLuaEnvironment.h"
#include "OvLuaGlobal.h"
#include "OvLuaMatrix.h"
#include "OvLuakit.h"
#include "luakit/LuaTable.h"
#include "model/OvSimulationData.h"
#include "results/OvAttributeResultDataSrcInfo.h"
#include "results/OvResultsData.h"
#include "unit/Unit.h"
#include "utils/OvMatrixUtils.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaResultFunctions", text);
}

// Shared by the five globals of a state. It holds plain pointers, so the simulation and the logger
// must outlive the Lua state.
struct Upvalues
{
    OvSimulationData* simulation;
    const OvLogCategory* logger;
};

// The results data are fetched from the simulation at each use, not cached.
OvResultsData* results(lua_State* L)
{
    return OvLuaGlobal::upvalue<Upvalues>(L)->simulation->resultsData();
}

// Absent and nil both give a null string; any other value must pass checkText.
QString optText(lua_State* L, int pos)
{
    return lua_isnoneornil(L, pos) ? QString() : OvLuakit::checkText(L, pos);
}

// The registered attribute of argument 1; an id outside the tables or on a
// free slot has no description and is refused.
const OvAttributeResultDataSrcInfo* attributeArg(lua_State* L, int* id, const char* funcName)
{
    *id = OvLuakit::checkInt(L, 1);
    const OvAttributeResultDataSrcInfo* info = results(L)->resultAttributeInfo(*id);
    if (!info)
        OvLuakit::raise(L, tr("Invalid result attribute id in call to %1().").arg(QLatin1String(funcName)));
    return info;
}

int evalResultsBody(lua_State* L)
{
    // The optional text at argument 1 is handed to evalRules as it is; a false result becomes a
    // Lua error.
    if (!results(L)->evalRules(optText(L, 1)))
        OvLuakit::raise(L, tr("Error evaluating result rules."));
    return 0;
}
OV_LUA_GLOBAL(evalResults)

int registerResultAttributeBody(lua_State* L)
{
    const QString name = OvLuakit::checkText(L, 1);
    const QString description = optText(L, 2);
    const QString unit = optText(L, 3);
    // Without dimensions the attribute is 1 x 1, a single number.
    const int nlin = lua_isnoneornil(L, 4) ? 1 : OvLuakit::checkInt(L, 4);
    const int ncol = lua_isnoneornil(L, 5) ? 1 : OvLuakit::checkInt(L, 5);
    const QString format = optText(L, 6);
    if (nlin < 0 || ncol < 0)
        OvLuakit::raise(L, tr("Invalid dimension registering result attribute."));
    const auto* up = OvLuaGlobal::upvalue<Upvalues>(L);
    // Zero rows force zero columns: nlin 0 with the default ncol of 1 registers 0 x 0, not 0 x 1.
    // Attributes of size 0 hold text in the set and get functions below.
    const int id = up->simulation->resultsData()->registerResultAttribute(
        up->simulation, name, description, Unit(unit, false), nlin, nlin == 0 ? 0 : ncol, format);
    // Ids go to Lua unshifted, unlike row or node numbers, because scripts hand them back to
    // attributeArg, which uses them as they are.
    if (id < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, id);
    return 1;
}
OV_LUA_GLOBAL(registerResultAttribute)

int resultAttributeIdBody(lua_State* L)
{
    // Looking up an unknown name is no error: the negative id becomes nil, so a script can test
    // for an attribute before registering it.
    const int id = results(L)->resultAttributeId(OvLuakit::checkText(L, 1));
    if (id < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, id);
    return 1;
}
OV_LUA_GLOBAL(resultAttributeId)

int setResultAttributeBody(lua_State* L)
{
    // The Lua type of argument 2 picks the branch, and each branch checks the value against the
    // registered size before storing it. Raising does not return, so nothing is stored after a
    // mismatch.
    int id = -1;
    const OvAttributeResultDataSrcInfo* info = attributeArg(L, &id, "setResultAttribute");
    const auto dimensionError = [&] {
        OvLuakit::raise(L, tr("Invalid value dimension in call to setResultAttribute(). Expected dimension is "
                              "(%1x%2).")
                               .arg(info->nlin())
                               .arg(info->ncol()));
    };
    // lua_type does not convert, so the string "5" takes the string branch and is refused for a
    // numeric attribute.
    switch (lua_type(L, 2)) {
    case LUA_TSTRING:
        if (info->size() != 0)
            OvLuakit::raise(L, tr("Invalid string value on call to setResultAttribute()."));
        results(L)->setResultAttributeValue(id, OvLuakit::toText(L, 2));
        return 0;
    case LUA_TNUMBER:
        if (info->size() != 1)
            OvLuakit::raise(L, tr("Invalid numeric value on call to setResultAttribute()."));
        results(L)->setResultAttributeValue(id, lua_tonumber(L, 2));
        return 0;
    case LUA_TTABLE: {
        // The matrix gets the registered dimensions first, and the table is then read into that
        // shape. A text attribute gives an empty matrix, which is refused below.
        arma::Mat<double> m(arma::uword(info->nlin()), arma::uword(info->ncol()), arma::fill::zeros);
        LuaEnv env(L);
        LuaTable table(&env, 2);
        if (m.is_empty() || !OvMatrixUtils::updateFromLuaTable(m, table))
            dimensionError();
        results(L)->setResultAttributeValue(id, m);
        return 0;
    }
    case LUA_TUSERDATA:
        // toObject gives null for userdata that is not a matrix, which then falls to the general
        // error at the end; a matrix that is no longer valid raises at once.
        if (auto* matrix = OvLuaObject::toObject<OvLuaMatrix>(L, 2)) {
            const arma::Mat<double>& m = matrix->matrix();
            // Both dimensions must match: a 1 x 3 matrix is refused for a 3 x 1 attribute although
            // the element count is equal.
            if (m.is_empty() || m.n_rows != arma::uword(info->nlin()) || m.n_cols != arma::uword(info->ncol()))
                dimensionError();
            results(L)->setResultAttributeValue(id, m);
            return 0;
        }
        break;
    default:
        break;
    }
    // Reached for nil, a missing value, booleans, functions and foreign userdata.
    OvLuakit::raise(L, tr("Invalid value on call to setResultAttribute()."));
}
OV_LUA_GLOBAL(setResultAttribute)

int resultAttributeBody(lua_State* L)
{
    int id = -1;
    const OvAttributeResultDataSrcInfo* info = attributeArg(L, &id, "resultAttribute");
    // The registered size, not the way the value was set, decides the result type: size 0 reads as
    // a string, 1 as a number, and a larger one as an nlin x ncol matrix. A 1 x 1 value stored
    // from a matrix therefore comes back as a plain number.
    if (info->size() == 0)
        OvLuakit::pushText(L, results(L)->resultAttributeString(id));
    else if (info->size() == 1)
        lua_pushnumber(L, results(L)->resultAttributeBuffer(id)[0]);
    else
        OvLuaObject::pushNew(L, new OvLuaMatrix(info->nlin(), info->ncol(), results(L)->resultAttributeBuffer(id),
                                                *OvLuaGlobal::upvalue<Upvalues>(L)->logger));
    return 1;
}
OV_LUA_GLOBAL(resultAttribute)
}  // namespace

void OvLuaRegisterResultFunctions(LuaEnv* env, OvSimulationData* simulation, const OvLogCategory& logger)
{
    lua_State* L = env->state();
    // One upvalue block per state, owned by the state's registry.
    auto* up = static_cast<Upvalues*>(lua_newuserdata(L, sizeof(Upvalues)));
    *up = Upvalues{simulation, &logger};
    // Takes the block off the stack and anchors it. The globals get only its raw address, so
    // without this reference the collector could free it while they still use it.
    luaL_ref(L, LUA_REGISTRYINDEX);
    OvLuaGlobal::define(L, "evalResults", &evalResultsGlobal, up);
    OvLuaGlobal::define(L, "registerResultAttribute", &registerResultAttributeGlobal, up);
    OvLuaGlobal::define(L, "resultAttributeId", &resultAttributeIdGlobal, up);
    OvLuaGlobal::define(L, "setResultAttribute", &setResultAttributeGlobal, up);
    OvLuaGlobal::define(L, "resultAttribute", &resultAttributeGlobal, up);
}
