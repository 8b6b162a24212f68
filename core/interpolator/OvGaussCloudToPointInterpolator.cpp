/*
 * Estimates the value at a free point from the integration points a spatial index finds near it. A
 * call checks the component, searches the index, binds the found points and their values as input
 * and the caller's object as output, then leaves the weighting to evaluate of the base class. The
 * M class does this for a list of accessors with one search. Index and accessors are kept as plain
 * pointers and must outlive the interpolator.
 */
#include "interpolator/OvGaussCloudToPointInterpolator.h"

#include "interpolator/OvInterpolatorDataBindings.h"
#include "interpolator/OvInterpolatorGaussCoordinateSets.h"
#include "interpolator/OvInterpolatorOutputBindings.h"

#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvSpatialIndex.h"

#include <limits>

namespace {

// searchValue has two readings, and its type picks the overload: cast to int it is a count of
// points, so 4.9 asks for 4, while as a double it goes to the other search. Without the cast both
// domains would run the same search. The sqDist list is dropped.
void findPoints(const OvSpatialIndex* index, const arma::Col<double>& point, double searchValue,
                OvPointCloudSearchDomain domain, QList<QPair<int, int>>& points)
{
    QList<double> sqDist;
    if (domain == OV_SEARCH_CLOSEST)
        index->getClosestGaussPoints(point, int(searchValue), points, sqDist);
    else
        index->getClosestGaussPoints(point, searchValue, points, sqDist);
}

// The cast is unchecked, so the index must have been built on an element mesh.
const OvElementMesh* elementMesh(const OvMesh* mesh)
{
    return static_cast<const OvElementMesh*>(mesh);
}

}  // namespace

// The default type becomes idw and drops the given param; param counts only with an explicit type.
// index is read while the base is constructed, so it must not be null.
OvGaussCloudToPointInterpolator::OvGaussCloudToPointInterpolator(OvInterpolatorType type, QVariant param,
                                                                 double searchValue, OvPointCloudSearchDomain domain,
                                                                 const OvSpatialIndex* index,
                                                                 const OvGaussAccessor* accessor)
    : OvInterpolator(OV_INTERP_KIND_CLOUD_TO_POINT, type == OV_INTERP_DEFAULT ? OV_INTERP_IDW : type,
                     type == OV_INTERP_DEFAULT ? QVariant() : param, index->coordAccessor(), index->mesh(), false),
      _searchValue(searchValue), _domain(domain), _index(index), _accessor(accessor)
{
}

int OvGaussCloudToPointInterpolator::interpolate(const arma::Col<double>& point, arma::Col<double>& result,
                                                 int dim) const
{
    if (!dimInRange(dim, _accessor->valueSize()))
        return -1;
    QList<QPair<int, int>> points;
    findPoints(_index, point, _searchValue, _domain, points);
    // Nothing found returns before an output is bound, so result keeps its old content.
    if (points.isEmpty())
        return 0;
    OvInterpolatorGaussListCoordinateSetBinding set(points, _index->ruleSet(), _coordAccessor, elementMesh(_mesh));
    OvInterpolatorGaussDataBinding in(&set, _accessor, false);
    OvInterpolatorVectorOutputDataBinding out(result, dim);
    // No element belongs to a free point, hence the nullptr; true marks the coordinates as
    // Cartesian.
    const OvInterpolatorOutputCoordinateBinding target(nullptr, point, true, _coordAccessor, _object);
    return evaluate(set, in, out, target, points.size());
}

double OvGaussCloudToPointInterpolator::scalarInterpolate(const arma::Col<double>& point, int dim) const
{
    arma::Col<double> result;
    // Nothing found (0) and failure (-1) both end in the sentinel, so a caller cannot tell them
    // apart.
    if (interpolate(point, result, dim) <= 0 || result.is_empty())
        return std::numeric_limits<double>::lowest();
    return result[0];
}

OvGaussCloudToPointMInterpolator::OvGaussCloudToPointMInterpolator(OvInterpolatorType type, QVariant param,
                                                                   double searchValue,
                                                                   OvPointCloudSearchDomain domain,
                                                                   const OvSpatialIndex* index,
                                                                   const QList<const OvGaussAccessor*>& accessors)
    : OvInterpolator(OV_INTERP_KIND_CLOUD_TO_POINT, type == OV_INTERP_DEFAULT ? OV_INTERP_IDW : type,
                     type == OV_INTERP_DEFAULT ? QVariant() : param, index->coordAccessor(), index->mesh(), false),
      _searchValue(searchValue), _domain(domain), _index(index), _accessors(accessors)
{
}

int OvGaussCloudToPointMInterpolator::interpolate(const arma::Col<double>& point, QList<arma::Col<double>>& results,
                                                  int dim) const
{
    // The whole list is checked before the search: with value sizes 6 and 1, dim 3 fails for the
    // second accessor and no result is written.
    for (const OvGaussAccessor* acc : _accessors) {
        if (!dimInRange(dim, acc->valueSize()))
            return -1;
    }
    QList<QPair<int, int>> points;
    findPoints(_index, point, _searchValue, _domain, points);
    if (points.isEmpty())
        return 0;
    OvInterpolatorGaussListCoordinateSetBinding set(points, _index->ruleSet(), _coordAccessor, elementMesh(_mesh));
    OvInterpolatorMGaussDataBinding in(&set, _accessors, false);
    OvInterpolatorMVectorOutputDataBinding out(results, _accessors.size(), dim);
    const OvInterpolatorOutputCoordinateBinding target(nullptr, point, true, _coordAccessor, _object);
    return evaluate(set, in, out, target, points.size());
}

bool OvGaussCloudToPointMInterpolator::scalarInterpolate(const arma::Col<double>& point, arma::Col<double>& result,
                                                         int dim) const
{
    QList<arma::Col<double>> results;
    // result is written only after success; on false it keeps its old content.
    if (interpolate(point, results, dim) <= 0)
        return false;
    scalarVectorListToVector(results, result);
    return true;
}
