/*
 * Brings integration point values of the surrounding cells to a mesh node. The constructors settle
 * type and param and clear _object when the mesh has no topology, which marks the interpolator
 * invalid. Each interpolate then builds a coordinate set from node, rule set and the two flags,
 * binds the values to it and passes both to evaluate. The overloads differ in where the result
 * goes: the caller's object or the node accessors given at construction.
 */
#include "interpolator/OvGaussNeighborsToNodeInterpolator.h"

#include "interpolator/OvInterpolatorDataBindings.h"
#include "interpolator/OvInterpolatorGaussCoordinateSets.h"
#include "interpolator/OvInterpolatorOutputBindings.h"

#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"

#include <limits>

namespace {

OvInterpolatorType resolvedType(OvInterpolatorType type)
{
    return type == OV_INTERP_DEFAULT ? OV_INTERP_IDW : type;
}

// Needs the type as the caller gave it: after resolvedType the default can no longer be recognised
// and the power 2 would be lost. Default with param 5 gives idw with 2; explicit idw with 5 keeps
// 5.
QVariant resolvedParam(OvInterpolatorType type, const QVariant& param)
{
    return type == OV_INTERP_DEFAULT ? QVariant(2) : param;
}

bool hasTopology(const OvElementMesh* mesh)
{
    // The order matters: a null mesh stops at the first test, and topology is requested only from
    // a mesh that declares the capability.
    return mesh && mesh->hasCapability(QStringLiteral("topology")) && mesh->topology(true);
}

const OvElementMesh* elementMesh(const OvMesh* mesh)
{
    return static_cast<const OvElementMesh*>(mesh);
}

}  // namespace

OvGaussNeighborsToNodeInterpolator::OvGaussNeighborsToNodeInterpolator(
    OvInterpolatorType type, QVariant param, bool closest, const OvGaussAccessor* accessor,
    const OvValueAccessor* coordAccessor, const OvElementMesh* mesh, bool activeOnly, OvValueAccessor* nodeAccessor)
    : OvInterpolator(OV_INTERP_KIND_CLOUD_TO_POINT, resolvedType(type), resolvedParam(type, param), coordAccessor,
                     mesh, false),
      _closest(closest), _activeOnly(activeOnly), _accessor(accessor), _nodeAccessor(nodeAccessor)
{
    if (!hasTopology(mesh))
        _object = nullptr;
}

int OvGaussNeighborsToNodeInterpolator::interpolate(int node, arma::Col<double>& result, int dim) const
{
    if (!dimInRange(dim, _accessor->valueSize()))
        return -1;
    // The rule set comes from the accessor, so the points collected match the values read.
    OvInterpolatorNeighborGaussCoordinateSetBinding set(node, _accessor->info()->ruleSet(), _closest,
                                                        _coordAccessor, elementMesh(_mesh), _activeOnly);
    OvInterpolatorGaussDataBinding in(&set, _accessor, false);
    OvInterpolatorVectorOutputDataBinding out(result, dim);
    const OvInterpolatorOutputCoordinateBinding target(node, _coordAccessor);
    // A node without cells is not turned away earlier: evaluate runs with size 0, which is how
    // result gets its zeros.
    return evaluate(set, in, out, target, set.size());
}

int OvGaussNeighborsToNodeInterpolator::interpolate(int node, int dim) const
{
    if (!_nodeAccessor || !dimInRange(dim, _accessor->valueSize()))
        return -1;
    OvInterpolatorNeighborGaussCoordinateSetBinding set(node, _accessor->info()->ruleSet(), _closest,
                                                        _coordAccessor, elementMesh(_mesh), _activeOnly);
    OvInterpolatorGaussDataBinding in(&set, _accessor, false);
    OvInterpolatorNodeOutputDataBinding out(_nodeAccessor, node, dim);
    const OvInterpolatorOutputCoordinateBinding target(node, _coordAccessor);
    return evaluate(set, in, out, target, set.size());
}

double OvGaussNeighborsToNodeInterpolator::scalarInterpolate(int node, int dim) const
{
    arma::Col<double> result;
    // 0 must be caught as well: result then holds zeros that would pass for a real value.
    if (interpolate(node, result, dim) <= 0 || result.is_empty())
        return std::numeric_limits<double>::lowest();
    return result[0];
}

OvGaussNeighborsToNodeMInterpolator::OvGaussNeighborsToNodeMInterpolator(
    OvInterpolatorType type, QVariant param, bool closest, const QList<const OvGaussAccessor*>& accessors,
    const OvValueAccessor* coordAccessor, const OvElementMesh* mesh, bool activeOnly,
    const QList<OvValueAccessor*>& nodeAccessors)
    : OvInterpolator(OV_INTERP_KIND_CLOUD_TO_POINT, resolvedType(type), resolvedParam(type, param), coordAccessor,
                     mesh, false),
      _closest(closest), _activeOnly(activeOnly), _accessors(accessors), _nodeAccessors(nodeAccessors)
{
    // interpolate takes first() without looking at the list's size, so an object built from an
    // empty list must not be used.
    if (!hasTopology(mesh) || accessors.isEmpty())
        _object = nullptr;
    for (const OvGaussAccessor* acc : accessors) {
        // One coordinate set, built from the first accessor's rule set, serves the whole list;
        // values of another rule set would not match its points.
        if (acc->info()->ruleSet() != accessors.first()->info()->ruleSet())
            _object = nullptr;
    }
}

int OvGaussNeighborsToNodeMInterpolator::interpolate(int node, QList<arma::Col<double>>& results, int dim) const
{
    for (const OvGaussAccessor* acc : _accessors) {
        if (!dimInRange(dim, acc->valueSize()))
            return -1;
    }
    OvInterpolatorNeighborGaussCoordinateSetBinding set(node, _accessors.first()->info()->ruleSet(), _closest,
                                                        _coordAccessor, elementMesh(_mesh), _activeOnly);
    OvInterpolatorMGaussDataBinding in(&set, _accessors, false);
    OvInterpolatorMVectorOutputDataBinding out(results, _accessors.size(), dim);
    const OvInterpolatorOutputCoordinateBinding target(node, _coordAccessor);
    return evaluate(set, in, out, target, set.size());
}

int OvGaussNeighborsToNodeMInterpolator::interpolate(int node, int dim) const
{
    // Surplus node accessors are allowed, but a null among them still fails the call: for 2
    // accessors, 3 node accessors work unless one is null.
    if (_nodeAccessors.size() < _accessors.size() || _nodeAccessors.contains(nullptr))
        return -1;
    for (const OvGaussAccessor* acc : _accessors) {
        if (!dimInRange(dim, acc->valueSize()))
            return -1;
    }
    OvInterpolatorNeighborGaussCoordinateSetBinding set(node, _accessors.first()->info()->ruleSet(), _closest,
                                                        _coordAccessor, elementMesh(_mesh), _activeOnly);
    OvInterpolatorMGaussDataBinding in(&set, _accessors, false);
    // Cuts off the surplus so that both lists have the same length and pair up by index.
    OvInterpolatorMNodeOutputDataBinding out(_nodeAccessors.mid(0, _accessors.size()), node, dim);
    const OvInterpolatorOutputCoordinateBinding target(node, _coordAccessor);
    return evaluate(set, in, out, target, set.size());
}

bool OvGaussNeighborsToNodeMInterpolator::scalarInterpolate(int node, arma::Col<double>& result, int dim) const
{
    QList<arma::Col<double>> results;
    if (interpolate(node, results, dim) <= 0)
        return false;
    scalarVectorListToVector(results, result);
    return true;
}
