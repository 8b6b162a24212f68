#pragma once
// Node values of one cell at a Cartesian point of it, by a distance-based
// method ("default" is inverse distance with power 2). Works without a mesh.

#include "interpolator/OvInterpolator.h"

class OvCell;
class OvCellMesh;

class OvNodeToCellPointInterpolator : public OvInterpolator
{
public:
    OvNodeToCellPointInterpolator(OvInterpolatorType type, const QVariant& param, const OvValueAccessor* values,
                                  const OvValueAccessor* coords, const OvCellMesh* mesh);

    // The cell's node count, or -1 when the weights could not be computed
    // (out then holds zeros) or dim is outside the value (out untouched).
    int interpolate(const OvCell* c, const arma::Col<double>& point, arma::Col<double>& out, int dim) const;
    // The most negative double when interpolate gives -1.
    double scalarInterpolate(const OvCell* c, const arma::Col<double>& point, int dim) const;

private:
    const OvValueAccessor* _values;
};

class OvNodeToCellPointMInterpolator : public OvInterpolator
{
public:
    OvNodeToCellPointMInterpolator(OvInterpolatorType type, const QVariant& param,
                                   const QList<const OvValueAccessor*>& values, const OvValueAccessor* coords,
                                   const OvCellMesh* mesh);

    // One vector per accessor; the list is left as it was on a bad dim.
    int interpolate(const OvCell* c, const arma::Col<double>& point, QList<arma::Col<double>>& out, int dim) const;
    // False, out untouched, when interpolate gives -1.
    bool scalarInterpolate(const OvCell* c, const arma::Col<double>& point, arma::Col<double>& out, int dim) const;

private:
    QList<const OvValueAccessor*> _values;
};
