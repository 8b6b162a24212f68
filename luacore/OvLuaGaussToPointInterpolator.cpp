/*
 * Creates an interpolator that evaluates Gauss data at a point inside an element, and answers Lua
 * calls with it. A call is checked in stages that depend on each other: the element first, then
 * the point, then the coordinate type, and only then the length of the point, which needs the
 * other three. The core is single or multi-accessor as settled at creation, and the result is
 * pushed by the helper shared with other interpolators.
 */
#include "OvLuaGaussToPointInterpolator.h"

#include <lauxlib.h>

#include <memory>

#include "OvLuaElement.h"
#include "OvLuaElementMesh.h"
#include "OvLuakit.h"
#include "interpolator/OvGaussToElementPointInterpolator.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"

const OvLuaMethodEntry<OvLuaGaussToPointInterpolator> OvLuaGaussToPointInterpolator::methods[] = {
    {"interpolate", &OvLuaGaussToPointInterpolator::interpolate}, {nullptr, nullptr}};

OvLuaGaussToPointInterpolator::OvLuaGaussToPointInterpolator(OvInterpolator* interpolator, bool multi, const OvLuaHeldObjects& held, int valueSize,
          const OvLogCategory& logger)
    : OvLuaInterpolator(interpolator, multi, held, valueSize, logger)
{
}

void* OvLuaGaussToPointInterpolator::getClassMetatableID() const
{
    // Never read or written; its address alone tells this class from the others.
    static int classID;
    return &classID;
}

const char* OvLuaGaussToPointInterpolator::typeName() const
{
    return "gaussToPointInterpolator";
}

void OvLuaGaussToPointInterpolator::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

OvLuaGaussToPointInterpolator* OvLuaGaussToPointInterpolator::createInterpolator(lua_State* L, const OvLogCategory& logger)
{
    const OvInterpolatorType type =
        OvInterpolatorType(loadInterpolatorType(L, 1, QStringLiteral(" while creating interpolator")));
    const QVariant param = loadInterpolatorParameter(L, 2, "GaussToElementPointInterpolator");
    OvLuaHeldObjects held;
    const OvGaussAccessor* value = nullptr;
    const OvValueAccessor* coords = nullptr;
    QList<const OvGaussAccessor*> values;
    // The values argument is at 3 and the coordinates at 4. Exactly which of value and values gets
    // filled decides the core class below.
    loadValueAccessors(L, 3, 4, &value, values, &coords, "Gauss", &held);
    checkGaussRuleSets(L, values, logger, false);
    const OvElementMesh* mesh = checkObject<OvLuaElementMesh>(L, 5)->elementMesh();
    std::unique_ptr<OvInterpolator> core;
    if (values.isEmpty())
        core.reset(new OvGaussToElementPointInterpolator(type, param, value, coords, mesh));
    else
        core.reset(new OvGaussToElementPointMInterpolator(type, param, values, coords, mesh));
    // Raises while the unique_ptr still owns the core, so a rejected core does not leak.
    checkValid(L, *core);
    auto* wrapper = new OvLuaGaussToPointInterpolator(core.get(), !values.isEmpty(), held, minValueSize(value, values), logger);
    core.release();
    // Kept for coordSize(), which returns it as the expected length of a cartesian point. It has
    // to be set before the first interpolate() call.
    wrapper->_coordSize = coords->valueSize();
    return wrapper;
}

int OvLuaGaussToPointInterpolator::interpolate(lua_State* L)
{
    const auto* e = static_cast<const OvElement*>(cellArg(L, 2, true));
    arma::Col<double> point;
    // The false refuses an empty point here, which matters because checkCoordSize() lets an empty
    // one pass.
    coordArg(L, 3, false, point);
    const bool cartesian = cartesianArg(L, 4);
    // The expected length depends on the coordinate type. With three-component coordinates and an
    // element of two natural coordinates, a cartesian point needs 3 numbers and a natural one 2.
    checkCoordSize(L, point, coordSize(e, cartesian));
    const int dim = dimArg(L, 5);
    arma::Col<double> value;
    QList<arma::Col<double>> values;
    // Both casts rest on multi() matching the core built in createInterpolator(); nothing tests
    // the class at this point.
    const int r =
        multi() ? static_cast<const OvGaussToElementPointMInterpolator*>(interpolator())
                      ->interpolate(e, point, cartesian, values, dim)
                : static_cast<const OvGaussToElementPointInterpolator*>(interpolator())
                      ->interpolate(e, point, cartesian, value, dim);
    return results(L, r, false, [&] { pushInterpolationResult(L, value, values, logger()); });
}
