#pragma once
// Node values of one element at a point of it (natural or Cartesian) or at
// one of its integration points; "default" is the element's shape. Works
// without a mesh and without a Gauss output accessor (user functions use it
// so); the Gauss-writing queries then fail with -1.

#include "interpolator/OvInterpolator.h"

class OvElement;
class OvElementMesh;
class OvGaussAccessor;
class OvIntegrationRule;

class OvNodeToElementPointInterpolator : public OvInterpolator
{
public:
    OvNodeToElementPointInterpolator(OvInterpolatorType type, const QVariant& param, const OvValueAccessor* values,
                                     const OvValueAccessor* coords, const OvElementMesh* mesh,
                                     OvGaussAccessor* gaussOut);

    // The element's node count, or -1 when the weights could not be computed
    // (out then holds zeros) or dim is outside the value (out untouched).
    int interpolate(const OvElement* e, const arma::Col<double>& point, bool cartesian, arma::Col<double>& out,
                    int dim) const;
    int interpolate(const OvElement* e, const OvIntegrationRule* rule, int ip, arma::Col<double>& out,
                    int dim) const;
    // Writes the value at ip into the Gauss output accessor; -1 without one.
    int interpolate(const OvElement* e, const OvIntegrationRule* rule, int ip, int dim) const;
    // Hierarchical (dim 0: the P field, else the mapped Q field) and
    // discontinuous elements (their ghost-node values); the point is natural.
    // -1 for other types and when the mesh orders give no shape.
    int interpolateH(const OvElement* e, const arma::Col<double>& point, bool cartesian, arma::Col<double>& out,
                     int dim) const;
    // The most negative double where interpolate gives -1.
    double scalarInterpolate(const OvElement* e, const arma::Col<double>& point, bool cartesian, int dim) const;
    double scalarInterpolate(const OvElement* e, const OvIntegrationRule* rule, int ip, int dim) const;

private:
    const OvValueAccessor* _values;
    OvGaussAccessor* _gaussOut;
};

class OvNodeToElementPointMInterpolator : public OvInterpolator
{
public:
    OvNodeToElementPointMInterpolator(OvInterpolatorType type, const QVariant& param,
                                      const QList<const OvValueAccessor*>& values, const OvValueAccessor* coords,
                                      const OvElementMesh* mesh, const QList<OvGaussAccessor*>& gaussOut);

    // One vector per accessor; the list is left as it was on a bad dim.
    int interpolate(const OvElement* e, const arma::Col<double>& point, bool cartesian,
                    QList<arma::Col<double>>& out, int dim) const;
    int interpolate(const OvElement* e, const OvIntegrationRule* rule, int ip, QList<arma::Col<double>>& out,
                    int dim) const;
    // Value i goes to Gauss output accessor i; -1 unless there is one per
    // node accessor.
    int interpolate(const OvElement* e, const OvIntegrationRule* rule, int ip, int dim) const;
    // False, out untouched, where interpolate gives -1.
    bool scalarInterpolate(const OvElement* e, const arma::Col<double>& point, bool cartesian,
                           arma::Col<double>& out, int dim) const;
    bool scalarInterpolate(const OvElement* e, const OvIntegrationRule* rule, int ip, arma::Col<double>& out,
                           int dim) const;

private:
    QList<const OvValueAccessor*> _values;
    QList<OvGaussAccessor*> _gaussOut;
};

// The point query of OvNodeToElementPointInterpolator for ordinary
// elements; -1, writing nothing, for hierarchical and discontinuous ones.
class OvNodeToElementPointInterpolatorH : public OvNodeToElementPointInterpolator
{
public:
    using OvNodeToElementPointInterpolator::OvNodeToElementPointInterpolator;
    int interpolate(const OvElement* e, const arma::Col<double>& point, bool cartesian, arma::Col<double>& out,
                    int dim) const;
};
