#pragma once
// Bucket index over the nodes of a mesh (plugin type "node"): answers the
// closest node and the closest nodes within a radius or by count.

#include "OvpMmBucketIndexBase.h"

class OvpMmNodeBucketIndex : public OvpMmBucketIndexBase<int>
{
public:
    // Model-file path; loadPrivateData completes it.
    OvpMmNodeBucketIndex(OvSimulationData* simulationData, const QString& id, const QString& description,
                         const OvLogCategory& logger);
    // Solution-script path: built at once; see isBuilt().
    OvpMmNodeBucketIndex(OvSimulationData* simulationData, const OvMesh* mesh, const OvLogCategory& logger,
                         const QVariantMap& options);

    const char* pluginType() const override { return "node"; }
    bool hasCapability(const QString& capability) const override;

    // -1 and the largest double when the index holds no node.
    int getClosestNode(const arma::Col<double>& point, double& sqDist) const override;
    void getClosestNodes(const arma::Col<double>& point, double radius, QList<int>& nodes,
                         QList<double>& sqDist) const override;
    void getClosestNodes(const arma::Col<double>& point, int count, QList<int>& nodes,
                         QList<double>& sqDist) const override;

private:
    const double* getCrdFromRef(const int& ref, Scratch& scratch) const override;
    bool acceptMesh(OvMesh*, const QString&) override { return true; }
    bool initKind(const QVariantMap& options) override;
    int autoReferenceCount() const override;
    qint64 expectedReferences() const override;
    void insertValues() override;
};
