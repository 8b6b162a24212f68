#pragma once
// Gauss values of the integration points a spatial index finds around a
// Cartesian point, by nn, idw or mls ("default": idw). The accessors must
// belong to the index's rule set.

#include "interpolator/OvInterpolator.h"
#include "interpolator/OvPointCloudSearchDomain.h"

class OvGaussAccessor;
class OvSpatialIndex;

class OvGaussCloudToPointInterpolator : public OvInterpolator
{
public:
    OvGaussCloudToPointInterpolator(OvInterpolatorType type, QVariant param, double searchValue,
                                    OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                    const OvGaussAccessor* accessor);

    // As OvNodeCloudToPointInterpolator::interpolate.
    int interpolate(const arma::Col<double>& point, arma::Col<double>& result, int dim) const;
    double scalarInterpolate(const arma::Col<double>& point, int dim) const;

private:
    double _searchValue;
    OvPointCloudSearchDomain _domain;
    const OvSpatialIndex* _index;
    const OvGaussAccessor* _accessor;
};

class OvGaussCloudToPointMInterpolator : public OvInterpolator
{
public:
    OvGaussCloudToPointMInterpolator(OvInterpolatorType type, QVariant param, double searchValue,
                                     OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                     const QList<const OvGaussAccessor*>& accessors);

    int interpolate(const arma::Col<double>& point, QList<arma::Col<double>>& results, int dim) const;
    bool scalarInterpolate(const arma::Col<double>& point, arma::Col<double>& result, int dim) const;

private:
    double _searchValue;
    OvPointCloudSearchDomain _domain;
    const OvSpatialIndex* _index;
    QList<const OvGaussAccessor*> _accessors;
};
