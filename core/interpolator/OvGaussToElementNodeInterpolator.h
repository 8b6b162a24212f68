#pragma once
// Gauss values of one element extrapolated to its nodes by the element's
// shape ("shape", the default) or its linear counterpart ("lshape", nodes
// beyond the corners get zero).

#include "interpolator/OvInterpolator.h"

class OvElement;
class OvElementMesh;
class OvGaussAccessor;

class OvGaussToElementNodeInterpolator : public OvInterpolator
{
public:
    OvGaussToElementNodeInterpolator(OvInterpolatorType type, const QVariant& param, const OvGaussAccessor* gauss,
                                     const OvValueAccessor* coords, const OvElementMesh* mesh);

    // out: a row per component (one row for dim >= 0), a column per node.
    // The number of integration points of the element's rule; -1, out
    // untouched, without a rule or for a dim outside the value.
    int interpolate(const OvElement* e, arma::Mat<double>& out, int dim) const;
    // The first row of interpolate's result; out untouched on -1.
    void scalarInterpolate(const OvElement* e, arma::Col<double>& out, int dim) const;

private:
    const OvGaussAccessor* _gauss;
};

class OvGaussToElementNodeMInterpolator : public OvInterpolator
{
public:
    // Invalid unless every accessor has the first one's rule set.
    OvGaussToElementNodeMInterpolator(OvInterpolatorType type, const QVariant& param,
                                      const QList<const OvGaussAccessor*>& gauss, const OvValueAccessor* coords,
                                      const OvElementMesh* mesh);

    // The list is replaced by one matrix per accessor.
    int interpolate(const OvElement* e, QList<arma::Mat<double>>& out, int dim) const;
    // Appends the first row of each accessor's matrix; out is not emptied.
    void scalarInterpolate(const OvElement* e, QList<arma::Col<double>>& out, int dim) const;

private:
    QList<const OvGaussAccessor*> _gauss;
};
