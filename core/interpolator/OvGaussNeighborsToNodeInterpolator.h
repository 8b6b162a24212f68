#pragma once
// Gauss values of the cells around a mesh node at that node (all their
// integration points, or with closest only those nearest the node), by nn,
// idw or mls ("default": idw with power 2). Needs the mesh topology.

#include "interpolator/OvInterpolator.h"

class OvElementMesh;
class OvGaussAccessor;

class OvGaussNeighborsToNodeInterpolator : public OvInterpolator
{
public:
    OvGaussNeighborsToNodeInterpolator(OvInterpolatorType type, QVariant param, bool closest,
                                       const OvGaussAccessor* accessor, const OvValueAccessor* coordAccessor,
                                       const OvElementMesh* mesh, bool activeOnly, OvValueAccessor* nodeAccessor);

    // The number of integration points used: 0 for a node without (active)
    // cells, where result holds zeros; -1 when the weights failed (zeros)
    // or, result untouched, for a dim outside the value.
    int interpolate(int node, arma::Col<double>& result, int dim) const;
    // Writes into the node accessor; -1 without one. A selected component
    // replaces only that component.
    int interpolate(int node, int dim) const;
    // The most negative double on 0 and -1.
    double scalarInterpolate(int node, int dim) const;

private:
    bool _closest;
    bool _activeOnly;
    const OvGaussAccessor* _accessor;
    OvValueAccessor* _nodeAccessor;
};

class OvGaussNeighborsToNodeMInterpolator : public OvInterpolator
{
public:
    // Also invalid unless every accessor has the first one's rule set.
    OvGaussNeighborsToNodeMInterpolator(OvInterpolatorType type, QVariant param, bool closest,
                                        const QList<const OvGaussAccessor*>& accessors,
                                        const OvValueAccessor* coordAccessor, const OvElementMesh* mesh,
                                        bool activeOnly, const QList<OvValueAccessor*>& nodeAccessors);

    int interpolate(int node, QList<arma::Col<double>>& results, int dim) const;
    // Result k into node accessor k; -1 unless there is one per accessor.
    int interpolate(int node, int dim) const;
    bool scalarInterpolate(int node, arma::Col<double>& result, int dim) const;

private:
    bool _closest;
    bool _activeOnly;
    QList<const OvGaussAccessor*> _accessors;
    QList<OvValueAccessor*> _nodeAccessors;
};
