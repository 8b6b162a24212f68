#pragma once
// Node values of the sources a spatial index finds around a Cartesian point
// (in the index's coordinate unit), by nn, idw or mls ("default": idw).

#include "interpolator/OvInterpolator.h"
#include "interpolator/OvPointCloudSearchDomain.h"

class OvSpatialIndex;

class OvNodeCloudToPointInterpolator : public OvInterpolator
{
public:
    OvNodeCloudToPointInterpolator(OvInterpolatorType type, QVariant param, double searchValue,
                                   OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                   const OvValueAccessor* accessor);

    // The number of sources used; 0 when none was found and -1 when the
    // weights failed (zeros) or dim is outside the value; result is left as
    // it was on 0 and on a bad dim.
    int interpolate(const arma::Col<double>& point, arma::Col<double>& result, int dim) const;
    // The most negative double on 0 and -1.
    double scalarInterpolate(const arma::Col<double>& point, int dim) const;

private:
    double _searchValue;
    OvPointCloudSearchDomain _domain;
    const OvSpatialIndex* _index;
    const OvValueAccessor* _accessor;
};

class OvNodeCloudToPointMInterpolator : public OvInterpolator
{
public:
    OvNodeCloudToPointMInterpolator(OvInterpolatorType type, QVariant param, double searchValue,
                                    OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                    const QList<const OvValueAccessor*>& accessors);

    // As the single form; after a search that found sources results holds
    // exactly one vector per accessor.
    int interpolate(const arma::Col<double>& point, QList<arma::Col<double>>& results, int dim) const;
    // False, result untouched, on 0 and -1.
    bool scalarInterpolate(const arma::Col<double>& point, arma::Col<double>& result, int dim) const;

    const QList<const OvValueAccessor*>& accessors() const { return _accessors; }

private:
    double _searchValue;
    OvPointCloudSearchDomain _domain;
    const OvSpatialIndex* _index;
    QList<const OvValueAccessor*> _accessors;
};
