/*
 * Implements what the Lua wrappers of the accessor kinds have in common: lifetime, the shared Lua
 * methods, and the reading and writing of values. The constructor takes liveness tokens from the
 * wrapped accessor, and valid() later answers from them. Methods that take an index use
 * parseOptions(), parseCoord() and pushResult() for their arguments and results, while
 * storeValue() sorts out the forms of a setValue call and passes the outcome to a Store. Shapes,
 * constants and text formats come from the accessor's value definition.
 */
#include "OvLuaAccessorBase.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include "OvLuaMatrix.h"
#include "OvLuaValueInfo.h"
#include "OvLuakit.h"
#include "luakit/LuaTable.h"
#include "discontinuity/OvDiscontinuityAccessor.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvGhostNodeAccessor.h"
#include "mesh/OvContactBoundaryConditionAccessor.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "utils/OvMatrixUtils.h"
#include "utils/OvParseUtils.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaAccessor", text);
}

// The liveness of the value sets an accessor reads, whatever wraps them.
void takeLiveness(const OvValueAccessor* accessor, OvLivenessToken* out)
{
    // Leaves the tokens as constructed. valid() asks both of them, so an untouched token has to
    // count as alive; a plain accessor fills just the first.
    if (!accessor)
        return;
    // Regular nodes go to slot 0 and ghost nodes to slot 1. The return below keeps the general
    // case from overwriting slot 0 with the ghost accessor's own token.
    if (auto* ghost = dynamic_cast<const OvGhostNodeAccessor*>(accessor)) {
        if (ghost->nodeAccessor())
            out[0] = ghost->nodeAccessor()->livenessToken();
        if (ghost->ghostAccessor())
            out[1] = ghost->ghostAccessor()->livenessToken();
        return;
    }
    out[0] = accessor->livenessToken();
}

// Chosen by overload when A is a proxy: the tokens are those of the accessor behind it, and a null
// one is handled by the overload above, which must therefore be declared first.
void takeLiveness(const OvAccessorProxy* proxy, OvLivenessToken* out)
{
    if (proxy)
        takeLiveness(proxy->accessor(), out);
}
}  // namespace

// The null entry marks the end of the table and has to stay last.
template <class A>
const OvLuaMethodEntry<OvLuaAccessorBase<A>> OvLuaAccessorBase<A>::methods[] = {
    {"size", &OvLuaAccessorBase<A>::size},
    {"info", &OvLuaAccessorBase<A>::info},
    {"isScalar", &OvLuaAccessorBase<A>::isScalar},
    {"unit", &OvLuaAccessorBase<A>::unit},
    {"valueSize", &OvLuaAccessorBase<A>::valueSize},
    {"defValue", &OvLuaAccessorBase<A>::defValue},
    {nullptr, nullptr}};

template <class A>
OvLuaAccessorBase<A>::OvLuaAccessorBase(A* accessor, const OvLogCategory& logger, bool owned)
    : OvLuaObject(logger), _accessor(accessor), _owned(owned)
{
    // Taken once, at construction: an accessor exchanged later behind a proxy or ghost accessor
    // would not be followed.
    takeLiveness(accessor, _liveness);
}

template <class A>
OvLuaAccessorBase<A>::~OvLuaAccessorBase()
{
    // An accessor that is not owned must be kept alive by its owner for as long as the wrapper
    // uses it.
    if (_owned)
        delete _accessor;
}

template <class A>
QString OvLuaAccessorBase<A>::toString() const
{
    return QStringLiteral("%1 for '%2'").arg(QLatin1String(typeName()), valueInfo()->id());
}

template <class A>
void OvLuaAccessorBase<A>::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

template <class A>
const OvValueInfo* OvLuaAccessorBase<A>::valueInfo() const
{
    return _accessor->info();
}

template <class A>
void OvLuaAccessorBase<A>::parseOptions(lua_State* L, int argIndex, Options& options) const
{
    const OvValueInfo* info = valueInfo();
    // The order follows the fields of Options: width, precision, format. These presets stand when
    // the argument is not a table or gives no format text.
    options = {false, false, info->fieldWidth(), info->precision(), info->format()};
    if (!lua_istable(L, argIndex))
        return;
    LuaEnv env(L);
    LuaTable table(&env, argIndex);
    options.evalFunctions = table.getField("evalFunctions").toBool();
    options.defNil = table.getField("defNil").toBool();
    const QString format = table.getField("format").toString();
    if (!format.isEmpty())
        OvParseUtils::parseFormat(format, &options.fieldWidth, &options.format, &options.precision);
}

// Leaves one value on the Lua stack. For a definition that is not scalar, value must point to nlin
// x ncol numbers.
template <class A>
void OvLuaAccessorBase<A>::pushResult(lua_State* L, const double* value) const
{
    const OvValueInfo* info = valueInfo();
    if (info->isScalar())
        lua_pushnumber(L, value[0]);
    else
        pushNew(L, new OvLuaMatrix(info->nlin(), info->ncol(), value, logger()));
}

template <class A>
void OvLuaAccessorBase<A>::parseCoord(lua_State* L, int argIndex, const QString& methodName,
                                      arma::Col<double>& coord) const
{
    OvLuakit::fillVectorFromLua(L, argIndex, methodName, coord);
}

// The form is chosen in a fixed order: component, text, number, whole value. The steps after a
// raise() count on it not returning.
template <class A>
void OvLuaAccessorBase<A>::storeValue(lua_State* L, int v, int tableParam, Store& store) const
{
    const OvValueInfo* info = valueInfo();
    int component = -1;
    // A further argument makes v the component, counted from 1 in Lua. With v = 2 and the
    // arguments (i, 3, 7.5), component is 2 and 7.5 is read at position 3; a definition of size 2
    // rejects it. A nil there counts as absent.
    if (!lua_isnoneornil(L, v + 1)) {
        component = OvLuakit::checkInt(L, v) - 1;
        if (component < 0 || component >= info->size())
            OvLuakit::raise(L, tr("Error: Invalid dimension in call to 'accessor':setValue()."));
    }
    // lua_type() is used because lua_isstring() also accepts numbers. If the definition has
    // neither functions nor constants, a string goes on to the number branch, where "12" is stored
    // as 12 for a scalar.
    if (component < 0 && lua_type(L, v) == LUA_TSTRING &&
        (info->canStoreFunctions() || !info->constantMap().isEmpty())) {
        const QString text = OvLuakit::toText(L, v);
        const auto constant = info->constantMap().constFind(text);
        // Constants come first, so a name that is both a constant and a function means the
        // constant. It goes through scalar() whatever the shape of the definition.
        if (constant != info->constantMap().constEnd()) {
            store.scalar(constant.value());
        } else if (info->canStoreFunctions()) {
            QString error;
            if (!store.function(text, error))
                OvLuakit::raise(L, tr("Error setting function value in call to 'accessor':setValue(): %1").arg(error));
        } else {
            OvLuakit::raise(L, tr("Invalid string value in call to 'accessor':setValue(): %1").arg(text));
        }
        return;
    }
    if (info->isScalar() || component >= 0) {
        const int pos = component >= 0 ? v + 1 : v;
        if (!lua_isnumber(L, pos))
            OvLuakit::raise(L, tr("Error: Parameter %1 in call to 'accessor':setValue() should be a number.").arg(pos));
        if (component >= 0)
            store.atDim(component, lua_tonumber(L, pos));
        else
            store.scalar(lua_tonumber(L, pos));
        return;
    }
    const auto dimensionError = [&] {
        OvLuakit::raise(L, tr("Error: Parameter dimension in call to 'accessor':setValue() is incompatible with "
                              "expected dimension (%1 x %2).")
                               .arg(info->nlin())
                               .arg(info->ncol()));
    };
    arma::Mat<double> value;
    if (lua_istable(L, v)) {
        value.zeros(arma::uword(info->nlin()), arma::uword(info->ncol()));
        LuaEnv env(L);
        LuaTable table(&env, v);
        if (!OvMatrixUtils::updateFromLuaTable(value, table))
            dimensionError();
    } else if (auto* matrix = toObject<OvLuaMatrix>(L, v)) {
        value = matrix->matrix();
    } else {
        OvLuakit::raise(L, tr("Error: Parameter %1 in call to 'accessor':setValue() should be a table or a "
                              "vector/matrix object.")
                               .arg(tableParam));
    }
    // A matrix object arrives in its own shape, so it is checked here: a 1 x 3 matrix is refused
    // for a 3 x 1 definition although both hold three numbers.
    if (value.n_rows != arma::uword(info->nlin()) || value.n_cols != arma::uword(info->ncol()))
        dimensionError();
    // The pointer leads into the local matrix, column by column, and is good only during this
    // call.
    store.whole(value.memptr());
}

template <class A>
int OvLuaAccessorBase<A>::size(lua_State* L)
{
    lua_pushinteger(L, _accessor->size());
    return 1;
}

template <class A>
int OvLuaAccessorBase<A>::info(lua_State* L)
{
    // Both tokens go along because Lua may keep the info object longer than this wrapper.
    pushNew(L, new OvLuaValueInfo(_accessor->info(), logger(), _liveness[0], _liveness[1]));
    return 1;
}

template <class A>
int OvLuaAccessorBase<A>::isScalar(lua_State* L)
{
    lua_pushboolean(L, valueInfo()->isScalar());
    return 1;
}

template <class A>
int OvLuaAccessorBase<A>::unit(lua_State* L)
{
    OvLuakit::pushText(L, _accessor->unit().name());
    return 1;
}

// Components of one value, the same bound that storeValue() sets for a component.
template <class A>
int OvLuaAccessorBase<A>::valueSize(lua_State* L)
{
    lua_pushinteger(L, valueInfo()->size());
    return 1;
}

// Unlike pushResult(), gives a plain flat table for a definition that is not scalar: a 2 x 2 value
// becomes the entries 1 to 4.
template <class A>
int OvLuaAccessorBase<A>::defValue(lua_State* L)
{
    const double* value = _accessor->defValue();
    const OvValueInfo* info = valueInfo();
    if (info->isScalar()) {
        lua_pushnumber(L, value[0]);
        return 1;
    }
    // Two slots: the table and the number on top of it, which lua_rawseti() pops in each round.
    luaL_checkstack(L, 2, nullptr);
    lua_createtable(L, info->size(), 0);
    for (int k = 0; k < info->size(); ++k) {
        lua_pushnumber(L, value[k]);
        lua_rawseti(L, -2, k + 1);
    }
    return 1;
}

// The template's bodies are in this source file, so a wrapper for another accessor type links only
// if it is instantiated here as well.
template class OvLuaAccessorBase<OvValueAccessor>;
template class OvLuaAccessorBase<OvCellAccessor>;
template class OvLuaAccessorBase<OvGaussAccessor>;
template class OvLuaAccessorBase<OvBoundaryConditionAccessor>;
template class OvLuaAccessorBase<OvContactBoundaryConditionAccessor>;
template class OvLuaAccessorBase<OvDiscontinuityAccessor>;
