/*
 * Interpolates the node values of one given cell to a Cartesian point, weighting the nodes by
 * distance. The constructors settle the default method and clear _object when the method or the
 * values cannot serve, so that check is made once and not per query. Each vector query binds the
 * cell's nodes, checks dim against the bound values, and only then binds the output and calls
 * evaluate. The scalar queries build on the vector ones and turn a negative count into their own
 * failure result.
 */
#include "interpolator/OvNodeToCellPointInterpolator.h"

#include "interpolator/OvInterpolatorDataBindings.h"
#include "interpolator/OvInterpolatorNodeCoordinateSets.h"
#include "interpolator/OvInterpolatorObject.h"
#include "interpolator/OvInterpolatorOutputBindings.h"

#include "mesh/OvCellMesh.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include <limits>

namespace {

OvInterpolatorType resolvedType(OvInterpolatorType type)
{
    return type == OV_INTERP_DEFAULT ? OV_INTERP_IDW : type;
}

// Tests the type as the caller gave it, not the resolved one: an explicit idw keeps its own param,
// and only the default forces power 2. With that power, nodes at distances 1 and 2 weigh 1 and
// 1/4, which is 0.8 and 0.2 once normalised.
QVariant resolvedParam(OvInterpolatorType type, const QVariant& param)
{
    return type == OV_INTERP_DEFAULT ? QVariant(2) : param;
}

// Points are Cartesian here, so the shape methods cannot serve; values on
// ghost nodes only have nothing at the cell's nodes.
bool usable(const OvInterpolatorObject* object, const QList<const OvValueAccessor*>& values)
{
    // The null test has to come first, as the other two call into the object.
    if (!object || object->requiresElement() || object->requiresNaturalCoordinates())
        return false;
    // One null or ghost-only accessor rules out the whole list, because all accessors share the
    // one _object.
    for (const OvValueAccessor* acc : values) {
        if (!acc || acc->info()->affectedNodes() == OV_AFFECTED_GHOST)
            return false;
    }
    return true;
}

}  // namespace

OvNodeToCellPointInterpolator::OvNodeToCellPointInterpolator(OvInterpolatorType type, const QVariant& param,
                                                             const OvValueAccessor* values,
                                                             const OvValueAccessor* coords, const OvCellMesh* mesh)
    : OvInterpolator(OV_INTERP_KIND_NODES_TO_POINT, resolvedType(type), resolvedParam(type, param), coords, mesh,
                     false),
      _values(values)
{
    // _object is set up by the base constructor, so it can only be judged in the body. Clearing it
    // leaves later queries without a method to compute weights with.
    if (!usable(_object, {values}))
        _object = nullptr;
}

int OvNodeToCellPointInterpolator::interpolate(const OvCell* c, const arma::Col<double>& point,
                                               arma::Col<double>& out, int dim) const
{
    OvInterpolatorCellNodeCoordinateSetBinding set(c, _coordAccessor, _mesh);
    OvInterpolatorNodeDataBinding in(&set, _values);
    // The check needs the input binding but must precede the output binding, so that a bad dim
    // leaves out untouched.
    if (!dimInRange(in, dim))
        return -1;
    OvInterpolatorVectorOutputDataBinding result(out, dim);
    const OvInterpolatorOutputCoordinateBinding target(nullptr, point, true, _coordAccessor, _object);
    return evaluate(set, in, result, target, set.size());
}

double OvNodeToCellPointInterpolator::scalarInterpolate(const OvCell* c, const arma::Col<double>& point,
                                                        int dim) const
{
    arma::Col<double> out;
    // The count has to be tested and not just the vector: after failed weights out holds zeros,
    // and 0 would pass for a real value.
    if (interpolate(c, point, out, dim) < 0 || out.is_empty())
        return std::numeric_limits<double>::lowest();
    return out[0];
}

OvNodeToCellPointMInterpolator::OvNodeToCellPointMInterpolator(OvInterpolatorType type, const QVariant& param,
                                                               const QList<const OvValueAccessor*>& values,
                                                               const OvValueAccessor* coords,
                                                               const OvCellMesh* mesh)
    : OvInterpolator(OV_INTERP_KIND_NODES_TO_POINT, resolvedType(type), resolvedParam(type, param), coords, mesh,
                     false),
      _values(values)
{
    if (!usable(_object, values))
        _object = nullptr;
}

// All accessors are evaluated in one pass over the same cell nodes, and out receives one vector
// for each, in the order of _values.
int OvNodeToCellPointMInterpolator::interpolate(const OvCell* c, const arma::Col<double>& point,
                                                QList<arma::Col<double>>& out, int dim) const
{
    OvInterpolatorCellNodeCoordinateSetBinding set(c, _coordAccessor, _mesh);
    OvInterpolatorMNodeDataBinding in(&set, _values);
    if (!dimInRange(in, dim))
        return -1;
    OvInterpolatorMVectorOutputDataBinding result(out, _values.size(), dim);
    const OvInterpolatorOutputCoordinateBinding target(nullptr, point, true, _coordAccessor, _object);
    return evaluate(set, in, result, target, set.size());
}

bool OvNodeToCellPointMInterpolator::scalarInterpolate(const OvCell* c, const arma::Col<double>& point,
                                                       arma::Col<double>& out, int dim) const
{
    QList<arma::Col<double>> values;
    // Only a negative count is a failure, because the nodes come from the cell and not from a
    // search that may find none.
    if (interpolate(c, point, values, dim) < 0)
        return false;
    scalarVectorListToVector(values, out);
    return true;
}
