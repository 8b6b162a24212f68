/*
 * Builds an interpolator that takes values from the nodes around a point, found through a spatial
 * index, and evaluates it for scripts. createInterpolator reads the script arguments, builds
 * either the single or the multi core class and wraps it. interpolate later uses multi() to cast
 * back to that same class. What the loaders record in held goes along with the wrapper.
 */
#include "OvLuaNodeCloudToPointInterpolator.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include <memory>

#include "OvLuakit.h"
#include "interpolator/OvNodeCloudToPointInterpolator.h"
#include "mesh/OvMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaNodeCloudToPointInterpolator", text);
}
}  // namespace

const OvLuaMethodEntry<OvLuaNodeCloudToPointInterpolator> OvLuaNodeCloudToPointInterpolator::methods[] = {
    {"interpolate", &OvLuaNodeCloudToPointInterpolator::interpolate}, {nullptr, nullptr}};

OvLuaNodeCloudToPointInterpolator::OvLuaNodeCloudToPointInterpolator(OvInterpolator* interpolator, bool multi, const OvLuaHeldObjects& held, int valueSize,
          const OvLogCategory& logger)
    : OvLuaInterpolator(interpolator, multi, held, valueSize, logger)
{
}

void* OvLuaNodeCloudToPointInterpolator::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaNodeCloudToPointInterpolator::typeName() const
{
    return "nodeCloudToPointInterpolator";
}

void OvLuaNodeCloudToPointInterpolator::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

OvLuaNodeCloudToPointInterpolator* OvLuaNodeCloudToPointInterpolator::createInterpolator(lua_State* L, const OvLogCategory& logger)
{
    const OvInterpolatorType type =
        OvInterpolatorType(loadInterpolatorType(L, 1, QStringLiteral(" while creating interpolator")));
    const QVariant param = loadInterpolatorParameter(L, 2, "NodeCloudToPointInterpolator");
    OvLuaHeldObjects held;
    const OvLuaCloudSearch search =
        loadCloudSearch(L, 3, 4, 5, true, QStringLiteral(" while creating interpolator"), &held);
    // The count cannot exceed what the index holds.
    if (search.domain == OV_SEARCH_CLOSEST && search.value > search.index->mesh()->numNodes())
        OvLuakit::raise(L, tr("Invalid number of closest nodes while creating interpolator."));
    // Argument 6 fills either value or values, and an empty list means the single form. The -1 and
    // the null pointer stand for the coordinate accessor, which this interpolator does not take.
    const OvValueAccessor* value = nullptr;
    QList<const OvValueAccessor*> values;
    loadValueAccessors(L, 6, -1, &value, values, nullptr, "node", &held);
    std::unique_ptr<OvInterpolator> core;
    if (values.isEmpty())
        core.reset(new OvNodeCloudToPointInterpolator(type, param, search.value, search.domain, search.index, value));
    else
        core.reset(new OvNodeCloudToPointMInterpolator(type, param, search.value, search.domain, search.index, values));
    // Checked while core still owns the interpolator, so an error raised here frees it.
    checkValid(L, *core);
    auto* wrapper = new OvLuaNodeCloudToPointInterpolator(core.get(), !values.isEmpty(), held, minValueSize(value, values), logger);
    // Released only once the wrapper exists: if its construction throws, core still deletes the
    // interpolator.
    core.release();
    const OvMesh* indexMesh = search.index->mesh();
    // Kept for interpolate, which checks the size of every point against it; -1 means there was no
    // mesh to take it from.
    wrapper->_coordSize = indexMesh ? indexMesh->nodeCoordInfo()->size() : -1;
    return wrapper;
}

int OvLuaNodeCloudToPointInterpolator::interpolate(lua_State* L)
{
    arma::Col<double> point;
    coordArg(L, 2, false, point);
    checkCoordSize(L, point, _coordSize);
    const int dim = dimArg(L, 3);
    arma::Col<double> value;
    QList<arma::Col<double>> values;
    // The casts hold because createInterpolator derives the multi flag from the same
    // values.isEmpty() test that picks the core class. Only one of value and values is filled.
    const int r = multi() ? static_cast<const OvNodeCloudToPointMInterpolator*>(interpolator())->interpolate(point, values, dim)
                          : static_cast<const OvNodeCloudToPointInterpolator*>(interpolator())->interpolate(point, value, dim);
    return results(L, r, false, [&] { pushInterpolationResult(L, value, values, logger()); }, false);
}
