#pragma once
// Base of spatial indices: search structures over the nodes, cells or
// integration points of one mesh. Every distance they return is a SQUARED
// distance, and every list comes ordered by increasing distance. The queries
// are called concurrently from worker threads once the index is built.

#include "plugin/OvPluginObject.h"

#include <QList>
#include <QPair>
#include <QString>

#include <armadillo>

class OvCell;
class OvMesh;
class OvValueAccessor;

class OvSpatialIndex : public OvPluginObject
{
public:
    OvSpatialIndex(OvSimulationData* simulationData, const QString& id, const QString& description,
                   const OvLogCategory& logger);
    OvSpatialIndex(const OvSpatialIndex&) = default;

    const char* pluginCategory() const override { return "SpatialIndex"; }
    void printParameters(const OvLogCategory& logger) override;

    // "nearestNode", "containingCell", "nearestGauss".
    virtual bool hasCapability(const QString& capability) const = 0;
    virtual const OvMesh* mesh() const = 0;
    // The coordinates the index was built from.
    virtual const OvValueAccessor* coordAccessor() const = 0;
    virtual bool activeOnly() const = 0;
    // Integration-rule set of the indexed integration points.
    virtual int ruleSet() const = 0;
    virtual bool isOutsideOfDomain(const arma::Col<double>& point) const = 0;
    virtual int numReferences() const = 0;

    // The closest node, its squared distance in sqDist.
    virtual int getClosestNode(const arma::Col<double>& point, double& sqDist) const = 0;
    // Nodes within radius of the point; sqDist holds squared distances.
    virtual void getClosestNodes(const arma::Col<double>& point, double radius, QList<int>& nodes,
                                 QList<double>& sqDist) const = 0;
    // The count closest nodes.
    virtual void getClosestNodes(const arma::Col<double>& point, int count, QList<int>& nodes,
                                 QList<double>& sqDist) const = 0;
    // Null when no indexed cell contains the point.
    virtual const OvCell* getContainingCell(const arma::Col<double>& point) const = 0;
    // (cell index, integration point index) of the closest integration point.
    virtual QPair<int, int> getClosestGaussPoint(const arma::Col<double>& point, double& sqDist) const = 0;
    virtual void getClosestGaussPoints(const arma::Col<double>& point, double radius, QList<QPair<int, int>>& points,
                                       QList<double>& sqDist) const = 0;
    virtual void getClosestGaussPoints(const arma::Col<double>& point, int count, QList<QPair<int, int>>& points,
                                       QList<double>& sqDist) const = 0;
};
