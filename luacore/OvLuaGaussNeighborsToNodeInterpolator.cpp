/*
 * Builds an interpolator from Lua arguments and evaluates it at one node per call.
 * createInterpolator() reads the stack in a fixed order, makes the single or the multi-accessor
 * core and hands it to a wrapper, together with the Lua objects the core depends on. interpolate()
 * later casts the core back by the same multi flag, so flag and core class must agree. Whether
 * result accessors were given is decided once, at creation, and selects the core overload used
 * afterwards.
 */
#include "OvLuaGaussNeighborsToNodeInterpolator.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include <memory>

#include "OvLuaElementMesh.h"
#include "OvLuakit.h"
#include "interpolator/OvGaussNeighborsToNodeInterpolator.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaGaussNeighborsToNodeInterpolator", text);
}
}  // namespace

const OvLuaMethodEntry<OvLuaGaussNeighborsToNodeInterpolator> OvLuaGaussNeighborsToNodeInterpolator::methods[] = {
    {"interpolate", &OvLuaGaussNeighborsToNodeInterpolator::interpolate}, {nullptr, nullptr}};

OvLuaGaussNeighborsToNodeInterpolator::OvLuaGaussNeighborsToNodeInterpolator(OvInterpolator* interpolator, bool multi, bool hasResult, const OvLuaHeldObjects& held, int valueSize,
          const OvLogCategory& logger)
    : OvLuaInterpolator(interpolator, multi, held, valueSize, logger), _hasResult(hasResult)
{
}

void* OvLuaGaussNeighborsToNodeInterpolator::getClassMetatableID() const
{
    // Only the address counts: one static per class gives an identity that no other class shares,
    // and its value is never read.
    static int classID;
    return &classID;
}

const char* OvLuaGaussNeighborsToNodeInterpolator::typeName() const
{
    return "gaussNeighborsToNodeInterpolator";
}

void OvLuaGaussNeighborsToNodeInterpolator::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

OvLuaGaussNeighborsToNodeInterpolator* OvLuaGaussNeighborsToNodeInterpolator::createInterpolator(
    lua_State* L, const OvLogCategory& logger)
{
    const OvInterpolatorType type =
        OvInterpolatorType(loadInterpolatorType(L, 1, QStringLiteral(" while creating interpolator")));
    const QVariant param = loadInterpolatorParameter(L, 2, "GaussNeighborsToNodeInterpolator");
    // Tested apart from the conversion below, because lua_toboolean turns nil into false and a
    // forgotten argument would pass as a choice.
    if (lua_isnoneornil(L, 3))
        OvLuakit::raise(L, tr("Missing 'closest' parameter while creating interpolator."));
    const bool closest = lua_toboolean(L, 3);
    OvLuaHeldObjects held;
    const OvGaussAccessor* value = nullptr;
    const OvValueAccessor* coords = nullptr;
    QList<const OvGaussAccessor*> values;
    loadValueAccessors(L, 4, 5, &value, values, &coords, "Gauss", &held);
    checkGaussRuleSets(L, values, logger, false);
    const OvElementMesh* mesh = checkObject<OvLuaElementMesh>(L, 6)->elementMesh();
    if (lua_isnoneornil(L, 7))
        OvLuakit::raise(L, tr("Missing 'active only' parameter while creating interpolator."));
    const bool activeOnly = lua_toboolean(L, 7);
    OvValueAccessor* result = nullptr;
    QList<OvValueAccessor*> results;
    loadResultAccessors(L, 8, &result, results, value, values, "node", &held);
    // Owns the core until a wrapper exists, so an error raised by checkValid() still frees it: Lua
    // errors are C++ exceptions here and unwind the stack.
    std::unique_ptr<OvInterpolator> core;
    if (values.isEmpty())
        core.reset(new OvGaussNeighborsToNodeInterpolator(type, param, closest, value, coords, mesh, activeOnly,
                                                          result));
    else
        core.reset(new OvGaussNeighborsToNodeMInterpolator(type, param, closest, values, coords, mesh, activeOnly,
                                                           results));
    checkValid(L, *core);
    // An empty values list means one accessor was given, hence multi is its negation. Either form
    // of result accessor sets hasResult.
    auto* wrapper = new OvLuaGaussNeighborsToNodeInterpolator(core.get(), !values.isEmpty(),
                                                              result || !results.isEmpty(), held,
                                                              minValueSize(value, values), logger);
    // The wrapper owns the core from here on; without the release both owners would delete it.
    core.release();
    return wrapper;
}

int OvLuaGaussNeighborsToNodeInterpolator::interpolate(lua_State* L)
{
    const int node = OvLuakit::checkInt(L, 2);
    // Lua counts nodes from 1 and the core from 0. With 8 nodes, 1 to 8 pass and reach the core as
    // 0 to 7.
    if (node < 1 || node > interpolator()->mesh()->numNodes())
        OvLuakit::raise(L, tr("Invalid node index in call to 'interpolator':interpolate()."));
    const int dim = dimArg(L, 3);
    // Exactly one of the two pointers is set, so testing single is enough to choose the call
    // below.
    const auto* single = multi() ? nullptr : static_cast<const OvGaussNeighborsToNodeInterpolator*>(interpolator());
    const auto* list = multi() ? static_cast<const OvGaussNeighborsToNodeMInterpolator*>(interpolator()) : nullptr;
    arma::Col<double> value;
    QList<arma::Col<double>> values;
    int r;
    // With result accessors the core already knows its destination from construction, so this
    // overload takes no output argument and value and values stay empty.
    if (_hasResult)
        r = single ? single->interpolate(node - 1, dim) : list->interpolate(node - 1, dim);
    else
        r = single ? single->interpolate(node - 1, value, dim) : list->interpolate(node - 1, values, dim);
    return results(L, r, _hasResult, [&] { pushInterpolationResult(L, value, values, logger()); });
}
