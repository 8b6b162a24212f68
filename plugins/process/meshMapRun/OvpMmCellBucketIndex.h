#pragma once
// Bucket index over the cells of a cell mesh (plugin type "cell"): a cell is
// stored once per node, as (cell index, local node). Answers the containing
// cell and the closest node.

#include "OvpMmBucketIndexBase.h"

class OvCellMesh;

class OvpMmCellBucketIndex : public OvpMmBucketIndexBase<QPair<int, int>>
{
public:
    OvpMmCellBucketIndex(OvSimulationData* simulationData, const QString& id, const QString& description,
                         const OvLogCategory& logger);
    OvpMmCellBucketIndex(OvSimulationData* simulationData, OvCellMesh* mesh, const OvLogCategory& logger,
                         const QVariantMap& options);

    const char* pluginType() const override { return "cell"; }
    bool hasCapability(const QString& capability) const override;

    // -1 and the largest double when the index holds no cell.
    int getClosestNode(const arma::Col<double>& point, double& sqDist) const override;
    // Cells are tried layer by layer around the point's grid cell, within the
    // largest cell size; the first that contains the point wins.
    const OvCell* getContainingCell(const arma::Col<double>& point) const override;

private:
    int getNodeId(const Reference& ref) const;
    const double* getCrdFromRef(const QPair<int, int>& ref, Scratch& scratch) const override;
    bool acceptMesh(OvMesh* mesh, const QString& meshId) override;
    bool initKind(const QVariantMap& options) override;
    int autoReferenceCount() const override;
    qint64 expectedReferences() const override;
    void insertValues() override;

    // Not const: the mesh computes its cell statistics on first use.
    OvCellMesh* _cellMesh = nullptr;
};
