#pragma once
// Bucket index over the integration points of an element mesh (plugin type
// "gauss"): a reference is (element index, point number) in the rule set
// ruleSet. Answers the closest Gauss point and the list forms.

#include "OvpMmBucketIndexBase.h"

class OvElementMesh;

class OvpMmGaussBucketIndex : public OvpMmBucketIndexBase<QPair<int, int>>
{
public:
    OvpMmGaussBucketIndex(OvSimulationData* simulationData, const QString& id, const QString& description,
                          const OvLogCategory& logger);
    OvpMmGaussBucketIndex(OvSimulationData* simulationData, const OvElementMesh* mesh, const OvLogCategory& logger,
                          const QVariantMap& options);

    const char* pluginType() const override { return "gauss"; }
    bool hasCapability(const QString& capability) const override;

    // (-1, -1) and the largest double when the index holds no point.
    QPair<int, int> getClosestGaussPoint(const arma::Col<double>& point, double& sqDist) const override;
    void getClosestGaussPoints(const arma::Col<double>& point, double radius, QList<QPair<int, int>>& points,
                               QList<double>& sqDist) const override;
    void getClosestGaussPoints(const arma::Col<double>& point, int count, QList<QPair<int, int>>& points,
                               QList<double>& sqDist) const override;

private:
    // Computed into the calling thread's scratch vector.
    const double* getCrdFromRef(const QPair<int, int>& ref, Scratch& scratch) const override;
    bool acceptMesh(OvMesh* mesh, const QString& meshId) override;
    bool initKind(const QVariantMap& options) override;
    int autoReferenceCount() const override;
    qint64 expectedReferences() const override;
    void insertValues() override;

    const OvElementMesh* _elementMesh = nullptr;
};
