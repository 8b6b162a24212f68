/*
 * Estimates values at a free Cartesian point from the nodes a spatial index finds around it. A
 * query checks dim, runs the search, wraps the nodes found, their values, the output and the
 * target point in bindings, and hands these to evaluate, whose count it returns. The single form
 * reads one accessor; the M form reads a list of them after one shared search. The scalar queries
 * run the vector query and reduce its result to one number per accessor.
 */
#include "interpolator/OvNodeCloudToPointInterpolator.h"

#include "interpolator/OvInterpolatorDataBindings.h"
#include "interpolator/OvInterpolatorNodeCoordinateSets.h"
#include "interpolator/OvInterpolatorOutputBindings.h"

#include "model/OvSpatialIndex.h"
#include "model/OvValueAccessor.h"

#include <limits>

namespace {

void findNodes(const OvSpatialIndex* index, const arma::Col<double>& point, double searchValue,
               OvPointCloudSearchDomain domain, QList<int>& nodes)
{
    QList<double> sqDist;
    // The int cast selects the search by count and drops any fraction, so 8.9 asks for 8 nodes;
    // the other branch passes the double unchanged. sqDist is only there to satisfy the call and
    // is dropped.
    if (domain == OV_SEARCH_CLOSEST)
        index->getClosestNodes(point, int(searchValue), nodes, sqDist);
    else
        index->getClosestNodes(point, searchValue, nodes, sqDist);
}

}  // namespace

// index must not be null, since the base is built from its accessor and mesh. The default type
// also discards param, while an explicit idw keeps the caller's. index and accessor are kept as
// plain pointers and must outlive this object.
OvNodeCloudToPointInterpolator::OvNodeCloudToPointInterpolator(OvInterpolatorType type, QVariant param,
                                                               double searchValue, OvPointCloudSearchDomain domain,
                                                               const OvSpatialIndex* index,
                                                               const OvValueAccessor* accessor)
    : OvInterpolator(OV_INTERP_KIND_CLOUD_TO_POINT, type == OV_INTERP_DEFAULT ? OV_INTERP_IDW : type,
                     type == OV_INTERP_DEFAULT ? QVariant() : param, index->coordAccessor(), index->mesh(), false),
      _searchValue(searchValue), _domain(domain), _index(index), _accessor(accessor)
{
}

int OvNodeCloudToPointInterpolator::interpolate(const arma::Col<double>& point, arma::Col<double>& result,
                                                int dim) const
{
    if (!dimInRange(dim, _accessor->valueSize()))
        return -1;
    QList<int> nodes;
    findNodes(_index, point, _searchValue, _domain, nodes);
    // Returning before the output binding exists leaves result as the caller passed it.
    if (nodes.isEmpty())
        return 0;
    OvInterpolatorNodeListCoordinateSetBinding set(nodes, _coordAccessor);
    OvInterpolatorNodeDataBinding in(&set, _accessor);
    OvInterpolatorVectorOutputDataBinding out(result, dim);
    // There is no element around a cloud point, hence the nullptr; true marks the point as
    // Cartesian.
    const OvInterpolatorOutputCoordinateBinding target(nullptr, point, true, _coordAccessor, _object);
    return evaluate(set, in, out, target, nodes.size());
}

double OvNodeCloudToPointInterpolator::scalarInterpolate(const arma::Col<double>& point, int dim) const
{
    arma::Col<double> result;
    // Both 0 (nothing found) and -1 count as failure here. lowest() is the most negative double,
    // whereas min() would be a tiny positive one.
    if (interpolate(point, result, dim) <= 0 || result.is_empty())
        return std::numeric_limits<double>::lowest();
    return result[0];
}

OvNodeCloudToPointMInterpolator::OvNodeCloudToPointMInterpolator(OvInterpolatorType type, QVariant param,
                                                                 double searchValue, OvPointCloudSearchDomain domain,
                                                                 const OvSpatialIndex* index,
                                                                 const QList<const OvValueAccessor*>& accessors)
    : OvInterpolator(OV_INTERP_KIND_CLOUD_TO_POINT, type == OV_INTERP_DEFAULT ? OV_INTERP_IDW : type,
                     type == OV_INTERP_DEFAULT ? QVariant() : param, index->coordAccessor(), index->mesh(), false),
      _searchValue(searchValue), _domain(domain), _index(index), _accessors(accessors)
{
}

int OvNodeCloudToPointMInterpolator::interpolate(const arma::Col<double>& point, QList<arma::Col<double>>& results,
                                                 int dim) const
{
    // One dim serves all accessors, so the narrowest value decides: dim 2 with value sizes 3 and 1
    // gives -1 before any search is made.
    for (const OvValueAccessor* acc : _accessors) {
        if (!dimInRange(dim, acc->valueSize()))
            return -1;
    }
    QList<int> nodes;
    findNodes(_index, point, _searchValue, _domain, nodes);
    if (nodes.isEmpty())
        return 0;
    OvInterpolatorNodeListCoordinateSetBinding set(nodes, _coordAccessor);
    OvInterpolatorMNodeDataBinding in(&set, _accessors);
    OvInterpolatorMVectorOutputDataBinding out(results, _accessors.size(), dim);
    const OvInterpolatorOutputCoordinateBinding target(nullptr, point, true, _coordAccessor, _object);
    return evaluate(set, in, out, target, nodes.size());
}

bool OvNodeCloudToPointMInterpolator::scalarInterpolate(const arma::Col<double>& point, arma::Col<double>& result,
                                                        int dim) const
{
    QList<arma::Col<double>> results;
    // The local list takes whatever a failed query leaves behind, so result changes only on
    // success.
    if (interpolate(point, results, dim) <= 0)
        return false;
    scalarVectorListToVector(results, result);
    return true;
}
