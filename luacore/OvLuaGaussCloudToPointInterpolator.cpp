/*
 * Lets Lua scripts interpolate Gauss values, found through a spatial index, at a free point.
 * createInterpolator reads type, parameter, search and value accessors from the stack and builds a
 * core for one accessor or for several. The wrapper remembers which by its multi flag, and
 * interpolate relies on that flag to cast the core back and choose the result container.
 */
#include "OvLuaGaussCloudToPointInterpolator.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include <memory>

#include "OvLuakit.h"
#include "interpolator/OvGaussCloudToPointInterpolator.h"
#include "mesh/OvMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaGaussCloudToPointInterpolator", text);
}
}  // namespace

const OvLuaMethodEntry<OvLuaGaussCloudToPointInterpolator> OvLuaGaussCloudToPointInterpolator::methods[] = {
    {"interpolate", &OvLuaGaussCloudToPointInterpolator::interpolate}, {nullptr, nullptr}};

OvLuaGaussCloudToPointInterpolator::OvLuaGaussCloudToPointInterpolator(OvInterpolator* interpolator, bool multi, const OvLuaHeldObjects& held, int valueSize,
          const OvLogCategory& logger)
    : OvLuaInterpolator(interpolator, multi, held, valueSize, logger)
{
}

void* OvLuaGaussCloudToPointInterpolator::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaGaussCloudToPointInterpolator::typeName() const
{
    return "gaussCloudToPointInterpolator";
}

void OvLuaGaussCloudToPointInterpolator::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

// Stack positions: type 1, parameter 2, search 3 to 5, values from 6. held gathers the Lua objects
// the core depends on and is handed to the wrapper.
OvLuaGaussCloudToPointInterpolator* OvLuaGaussCloudToPointInterpolator::createInterpolator(lua_State* L, const OvLogCategory& logger)
{
    const OvInterpolatorType type =
        OvInterpolatorType(loadInterpolatorType(L, 1, QStringLiteral(" while creating interpolator")));
    const QVariant param = loadInterpolatorParameter(L, 2, "GaussCloudToPointInterpolator");
    OvLuaHeldObjects held;
    const OvLuaCloudSearch search =
        loadCloudSearch(L, 3, 4, 5, false, QStringLiteral(" while creating interpolator"), &held);
    // The count cannot exceed what the index holds.
    if (search.domain == OV_SEARCH_CLOSEST && search.value > search.index->numReferences())
        OvLuakit::raise(L, tr("Invalid number of closest nodes while creating interpolator."));
    const OvGaussAccessor* value = nullptr;
    QList<const OvGaussAccessor*> values;
    loadValueAccessors(L, 6, -1, &value, values, nullptr, "Gauss", &held);
    std::unique_ptr<OvInterpolator> core;
    // An empty list means a single accessor was given, in value. The same test sets the wrapper's
    // multi flag below, and the two must agree or interpolate would cast to the wrong class.
    if (values.isEmpty())
        core.reset(new OvGaussCloudToPointInterpolator(type, param, search.value, search.domain, search.index, value));
    else
        core.reset(new OvGaussCloudToPointMInterpolator(type, param, search.value, search.domain, search.index, values));
    checkValid(L, *core);
    auto* wrapper = new OvLuaGaussCloudToPointInterpolator(core.get(), !values.isEmpty(), held, minValueSize(value, values), logger);
    // Given up only once the wrapper exists: if its construction throws, the unique_ptr still
    // deletes the core.
    core.release();
    const OvMesh* indexMesh = search.index->mesh();
    // -1 marks an index without a mesh, where no coordinate size is known.
    wrapper->_coordSize = indexMesh ? indexMesh->nodeCoordInfo()->size() : -1;
    return wrapper;
}

int OvLuaGaussCloudToPointInterpolator::interpolate(lua_State* L)
{
    arma::Col<double> point;
    coordArg(L, 2, false, point);
    // Checked before the core sees the point, against the size taken from the index's mesh at
    // creation.
    checkCoordSize(L, point, _coordSize);
    const int dim = dimArg(L, 3);
    arma::Col<double> value;
    QList<arma::Col<double>> values;
    // Fills values for several accessors or value for a single one; the other stays empty, and
    // both go to pushInterpolationResult.
    const int r = multi() ? static_cast<const OvGaussCloudToPointMInterpolator*>(interpolator())->interpolate(point, values, dim)
                          : static_cast<const OvGaussCloudToPointInterpolator*>(interpolator())->interpolate(point, value, dim);
    return results(L, r, false, [&] { pushInterpolationResult(L, value, values, logger()); }, true);
}
