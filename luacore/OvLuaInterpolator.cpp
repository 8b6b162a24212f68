/*
 * Common base of the Lua interpolator objects: it owns the core interpolator, keeps alive the Lua
 * objects that core refers to, and checks the arguments of interpolate() calls. Derived classes
 * build a core, have it tested by checkValid() and pass it to the constructor, then use the
 * argument readers on each call. The checks matter because the core trusts the indices and sizes
 * it is given. Results of column type are turned into Lua values by pushInterpolationResult().
 */
#include "OvLuaInterpolator.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include "OvLuaCell.h"
#include "OvLuaElement.h"
#include "OvLuaMatrix.h"
#include "OvLuakit.h"
#include "interpolator/OvInterpolator.h"
#include "interpolator/OvInterpolatorObject.h"
#include "log/OvLog.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaInterpolator", text);
}

void pushColumn(lua_State* L, const arma::Col<double>& v, const OvLogCategory& logger)
{
    OvLuaMatrix::push(L, arma::Mat<double>(v), logger);
}
}  // namespace

// Takes ownership of the interpolator and one reference on each held wrapper, which the destructor
// gives back. An object listed twice is referenced twice and released twice.
OvLuaInterpolator::OvLuaInterpolator(OvInterpolator* interpolator, bool multi, const OvLuaHeldObjects& held,
                                     int valueSize, const OvLogCategory& logger)
    : OvLuaObject(logger), _interpolator(interpolator), _multi(multi), _valueSize(valueSize)
{
    _held.reserve(size_t(held.size()));
    for (OvLuaObject* wrapper : held) {
        wrapper->ref();
        _held.push_back(wrapper);
    }
}

OvLuaInterpolator::~OvLuaInterpolator()
{
    // The core goes first, because it works on objects that the held wrappers keep alive;
    // releasing those earlier could leave it with dangling pointers during its own destruction.
    _interpolator.reset();
    for (OvLuaObject* wrapper : _held)
        wrapper->release();
}

QString OvLuaInterpolator::toString() const
{
    return QStringLiteral("%1 '%2'").arg(QString::fromUtf8(typeName()), _interpolator->interpolatorTypeToStr());
}

// The interpolator is usable only as long as all the objects it was built on are. One invalid
// accessor or mesh wrapper makes the whole object invalid.
bool OvLuaInterpolator::valid() const
{
    for (const OvLuaObject* wrapper : _held)
        if (!wrapper->valid())
            return false;
    return true;
}

void OvLuaInterpolator::checkValid(lua_State* L, const OvInterpolator& interpolator)
{
    if (!interpolator.isValid())
        OvLuakit::raise(L, tr("Unable to create interpolator with the given parameters."));
}

// Returns a 0-based component, or -1 when the argument is absent, meaning no single component was
// chosen. With a value size of 3, Lua 1 to 3 become 0 to 2 and 4 raises an error.
int OvLuaInterpolator::dimArg(lua_State* L, int pos) const
{
    if (lua_isnoneornil(L, pos))
        return -1;
    const int dim = OvLuakit::checkInt(L, pos);
    // The core reads one component of every value.
    if (dim < 1 || dim > _valueSize)
        OvLuakit::raise(L, tr("Invalid dimension in call to 'interpolator':interpolate()."));
    return dim - 1;
}

void OvLuaInterpolator::coordArg(lua_State* L, int pos, bool allowEmpty, arma::Col<double>& point)
{
    if (lua_isnoneornil(L, pos))
        OvLuakit::raise(L, tr("Missing coordinate in call to 'interpolator':interpolate()."));
    OvLuakit::fillVectorFromLua(L, pos, QStringLiteral("'interpolator':interpolate()"), point);
    if (point.is_empty() && !allowEmpty)
        OvLuakit::raise(L, tr("Invalid coordinate in call to 'interpolator':interpolate()."));
}

// Separate from coordArg() since the expected length may depend on the cell and coordinate type.
// An empty point passes, so callers that need one must refuse it in coordArg().
void OvLuaInterpolator::checkCoordSize(lua_State* L, const arma::Col<double>& point, int expected)
{
    // The core reads as many coordinates as the point should have (-1:
    // unknown).
    if (!point.is_empty() && expected >= 0 && int(point.n_elem) != expected)
        OvLuakit::raise(L, tr("Invalid coordinate in call to 'interpolator':interpolate()."));
}

// With element set, the wrapper type and the cell's real class are both tested, so callers may
// cast the result to OvElement. The mesh comparison is skipped if the interpolator has no mesh.
OvCell* OvLuaInterpolator::cellArg(lua_State* L, int pos, bool element) const
{
    OvCell* cell = element ? checkObject<OvLuaElement>(L, pos)->cell() : checkObject<OvLuaCell>(L, pos)->cell();
    const OvMesh* mesh = _interpolator->mesh();
    // A cell of another mesh has node and value indices of that mesh.
    if (!cell || (element && !dynamic_cast<OvElement*>(cell)) || (mesh && cell->mesh() != mesh))
        OvLuakit::raise(L, tr("Invalid cell/element in call to 'interpolator':interpolate()."));
    return cell;
}

int OvLuaInterpolator::coordSize(const OvElement* e, bool cartesian) const
{
    return cartesian ? _coordSize : e->geometry().numCoord();
}

bool OvLuaInterpolator::cartesianArg(lua_State* L, int pos) const
{
    if (lua_isnoneornil(L, pos))
        OvLuakit::raise(L, tr("Missing coordinate type in call to 'interpolator':interpolate()."));
    // Lua truth rules apply: 0 and an empty string count as true, so they select cartesian
    // coordinates.
    const bool cartesian = lua_toboolean(L, pos);
    const OvInterpolatorObject* method = _interpolator->interpolatorObject();
    if (cartesian && method && method->requiresNaturalCoordinates())
        OvLuakit::raise(
            L, tr("Interpolation type requires natural coordinates in call to 'interpolator':interpolate()."));
    return cartesian;
}

// Logs a warning and raises nothing, so the script goes on. The code -1 selects the MLS advice
// whatever gaussCloud says.
void OvLuaInterpolator::warn(int r, bool gaussCloud) const
{
    const QString head = tr("No succeded interpolation in call to 'interpolator':interpolate().");
    QString detail;
    if (r == -1)
        detail = tr("User should review MLS method parameters (increase number of source points or radius).");
    else if (gaussCloud)
        detail = tr("User should review interpolation parameters. No source points were found.");
    else
        detail = tr("User should review interpolation parameters. No source point were found.");
    OV_LOG(logger(), WarningLevel, head + QLatin1Char('\n') + detail);
}

// An empty values list means the single-accessor form. One component becomes a number, none
// becomes nil, and more become a column matrix; the list form gives a table in accessor order.
int pushInterpolationResult(lua_State* L, const arma::Col<double>& value, const QList<arma::Col<double>>& values,
                            const OvLogCategory& logger)
{
    luaL_checkstack(L, 3, nullptr);
    if (values.isEmpty()) {
        if (value.n_elem == 1)
            lua_pushnumber(L, value(0));
        else if (value.is_empty())
            lua_pushnil(L);
        else
            pushColumn(L, value, logger);
        return 1;
    }
    // Only the first entry is looked at: if it is empty, one nil stands for the whole list instead
    // of a table.
    if (values.first().is_empty()) {
        lua_pushnil(L);
        return 1;
    }
    // Entries are plain numbers only if each has one component. Sizes 1 and 1 give two numbers,
    // while sizes 1 and 3 give two matrices, the first of them 1 by 1, so a table never mixes the
    // two kinds.
    bool scalars = true;
    for (const arma::Col<double>& v : values)
        scalars = scalars && v.n_elem == 1;
    lua_createtable(L, values.size(), 0);
    for (int i = 0; i < values.size(); ++i) {
        if (scalars)
            lua_pushnumber(L, values[i](0));
        else
            pushColumn(L, values[i], logger);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}
