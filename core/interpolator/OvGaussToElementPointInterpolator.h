#pragma once
// Gauss values of one element at a point of it. Distance-based methods
// weigh the integration points directly; the shape methods ("shape" is the
// default) extrapolate to the nodes first and interpolate those.

#include "interpolator/OvInterpolator.h"

class OvElement;
class OvElementMesh;
class OvGaussAccessor;

class OvGaussToElementPointInterpolator : public OvInterpolator
{
public:
    OvGaussToElementPointInterpolator(OvInterpolatorType type, const QVariant& param, const OvGaussAccessor* gauss,
                                      const OvValueAccessor* coords, const OvElementMesh* mesh);

    // The number of sources used (integration points, or nodes in two
    // steps); -1 when the weights could not be computed (out holds zeros),
    // or, out untouched, without a rule or for a dim outside the value.
    int interpolate(const OvElement* e, const arma::Col<double>& point, bool cartesian, arma::Col<double>& out,
                    int dim) const;
    // The most negative double on -1.
    double scalarInterpolate(const OvElement* e, const arma::Col<double>& point, bool cartesian, int dim) const;

    bool twoStep() const { return _twoStep; }

private:
    const OvGaussAccessor* _gauss;
    bool _twoStep = false;
};

class OvGaussToElementPointMInterpolator : public OvInterpolator
{
public:
    // Also invalid unless every accessor has the first one's rule set.
    OvGaussToElementPointMInterpolator(OvInterpolatorType type, const QVariant& param,
                                       const QList<const OvGaussAccessor*>& gauss, const OvValueAccessor* coords,
                                       const OvElementMesh* mesh);

    // The list is replaced by one vector per accessor (untouched on a bad dim).
    int interpolate(const OvElement* e, const arma::Col<double>& point, bool cartesian,
                    QList<arma::Col<double>>& out, int dim) const;
    // False, out untouched, on -1.
    bool scalarInterpolate(const OvElement* e, const arma::Col<double>& point, bool cartesian,
                           arma::Col<double>& out, int dim) const;

    bool twoStep() const { return _twoStep; }

private:
    QList<const OvGaussAccessor*> _gauss;
    bool _twoStep = false;
};
