/*
 * Keeps the settings of one output column and turns raw accessor numbers into what the column
 * shows. The shape queries look at the transformation first, then at the selected component and
 * last at the value's definition. transform() relies on the same answers: it reads dimSize()
 * numbers and writes size() numbers, so a caller sizes its output with size().
 */
#include "results/OvResultAcDataSrcBase.h"

#include "model/OvValueInfo.h"
#include "utils/OvParseUtils.h"

#include <luakit/LuaEnv.h>

#include <lua.h>

OvResultAcDataSrcBase::OvResultAcDataSrcBase(int trackId) : _trackId(trackId) {}

OvResultAcDataSrcBase::~OvResultAcDataSrcBase() = default;

QString OvResultAcDataSrcBase::description() const
{
    return valueInfo()->description();
}

int OvResultAcDataSrcBase::size() const
{
    // A 2 x 3 transformation gives 6, however many numbers go into it.
    return hasTransformation() ? _transformRows * _transformColumns : dimSize();
}

int OvResultAcDataSrcBase::nlin() const
{
    if (hasTransformation())
        return _transformRows;
    return _component >= 0 ? 1 : valueInfo()->nlin();
}

int OvResultAcDataSrcBase::ncol() const
{
    if (hasTransformation())
        return _transformColumns;
    return _component >= 0 ? 1 : valueInfo()->ncol();
}

void OvResultAcDataSrcBase::setBasicData(int dimFilter, const QString& alias, int history,
                                         OvInterpolatorType type, const QVariant& parameter)
{
    // Only the interpolator's type and parameter are recorded here; the object itself arrives
    // through setInterpolator().
    _component = dimFilter;
    _alias = alias;
    _history = history;
    _interpType = type;
    _interpParam = parameter;
}

bool OvResultAcDataSrcBase::setFormatStr(const QString& format)
{
    if (format.isEmpty()) {
        _format.clear();
        _formatWidth = 0;
        _formatLetter = 'g';
        _formatPrecision = 6;
        return true;
    }
    // Parsing goes into locals so that a refused text leaves the four format fields as they were.
    int width = 0, precision = 0;
    char letter = 'f';
    if (!OvParseUtils::parseFormat(format, &width, &letter, &precision))
        return false;
    _format = format;
    _formatWidth = width;
    _formatLetter = letter;
    _formatPrecision = precision;
    return true;
}

void OvResultAcDataSrcBase::setInterpolator(OvInterpolator* interpolator)
{
    // Takes ownership and destroys the interpolator held before.
    _interpolator.reset(interpolator);
}

void OvResultAcDataSrcBase::setTransformationFunction(const LuaFunction& function, int nlin, int ncol)
{
    _transform = function;
    _transform.makeRef();
    _transformRows = nlin;
    _transformColumns = ncol;
}

// The environment comes from the stored function, so call this only while hasTransformation() is
// true. On failure out is not written.
bool OvResultAcDataSrcBase::transform(const double* value, double* out, QString& error) const
{
    LuaEnv* env = _transform.env();
    lua_State* L = env->state();
    // None of the returns below pops the function's result; restoring the stack level is left to
    // this object.
    LuaStackBalancer balance(env);
    _transform.push();
    // The function gets a plain number for a scalar or a selected component, otherwise a table
    // indexed from 1.
    if (isScalar()) {
        lua_pushnumber(L, value[0]);
    } else {
        const int n = dimSize();
        lua_createtable(L, n, 0);
        for (int k = 0; k < n; ++k) {
            lua_pushnumber(L, value[k]);
            lua_rawseti(L, -2, k + 1);
        }
    }
    QString luaError;
    if (!LuaFunction::doCall(env, 1, 1, luaError)) {
        error = QString("Error evaluating transformation function for '%1': %2").arg(_alias, luaError);
        return false;
    }
    const int n = size();
    // The table's length must match exactly: a 2 x 2 transformation needs 4 entries.
    if (lua_istable(L, -1) && int(lua_rawlen(L, -1)) == n) {
        for (int k = 0; k < n; ++k) {
            lua_rawgeti(L, -1, k + 1);
            out[k] = lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
        return true;
    }
    // A bare number is accepted only where one result is expected; a table of one entry has
    // already been handled above.
    if (!lua_istable(L, -1) && n == 1 && lua_isnumber(L, -1)) {
        out[0] = lua_tonumber(L, -1);
        return true;
    }
    error = QString("Transformation function for '%1' returned an invalid number of results").arg(_alias);
    return false;
}

QString OvResultAcDataSrcBase::formatValue(double v) const
{
    // With the default format 1234567 becomes 1.23457e+06.
    return QString("%1").arg(v, _formatWidth, _formatLetter, _formatPrecision);
}

// The track id goes through the constructor instead, and the interpolator has a single owner, so
// it cannot be shared.
void OvResultAcDataSrcBase::copySharedFields(const OvResultAcDataSrcBase& other)
{
    _alias = other._alias;
    _component = other._component;
    _format = other._format;
    _formatWidth = other._formatWidth;
    _formatLetter = other._formatLetter;
    _formatPrecision = other._formatPrecision;
    _history = other._history;
    _transform = other._transform;
    _transformRows = other._transformRows;
    _transformColumns = other._transformColumns;
}
