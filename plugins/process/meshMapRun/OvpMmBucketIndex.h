#pragma once
// The bucket-grid spatial index of the mesh-mapping plugin: what the three
// kinds (node, cell and Gauss point references) share below the grid, the
// indexed mesh, its coordinates and the filters. Not copyable: the index owns
// its coordinate accessor.

#include "model/OvSpatialIndex.h"

#include <QString>

class OvCellGroupSet;
class OvNodeSet;

class OvpMmBucketIndex : public OvSpatialIndex
{
public:
    enum GSBIType { NodeType = 0, CellType = 1, GaussType = 2 };

    ~OvpMmBucketIndex() override;
    OvpMmBucketIndex(const OvpMmBucketIndex&) = delete;
    OvpMmBucketIndex& operator=(const OvpMmBucketIndex&) = delete;

    const OvMesh* mesh() const override { return _mesh; }
    const OvValueAccessor* coordAccessor() const override { return _coordAccessor; }
    int ndim() const { return _ndim; }
    GSBIType type() const { return _type; }

    // "node", "cell", "gauss"; empty for any other value.
    static QString bucketTypeToStr(int type);
    // The kind of a type name in any letter case, -1 for none.
    static int strToBucketType(const QString& name);
    // The first node (0-based) with a NaN or infinite coordinate; -1 when
    // every coordinate is finite. The mesh loader refuses such coordinates,
    // but scripts can set them after loading, and no grid can place them.
    static int nonFiniteNode(const OvValueAccessor* coords);

protected:
    // Model-file path: no mesh until loadPrivateData binds one.
    OvpMmBucketIndex(OvSimulationData* simulationData, const QString& id, const QString& description,
                     const OvLogCategory& logger, GSBIType type);
    // Solution-script path: the index "anonymousBI" over mesh.
    OvpMmBucketIndex(OvSimulationData* simulationData, const OvMesh* mesh, const OvLogCategory& logger,
                     GSBIType type);

    // The mesh and its coordinate accessor (stored unit).
    void bindMesh(const OvMesh* mesh);
    // The warning of an unanswered query.
    void warnUnsupported(const char* method) const;

public:
    // The queries a kind does not answer: the warning and a fixed value,
    // lists left as they are.
    int getClosestNode(const arma::Col<double>& point, double& sqDist) const override;
    void getClosestNodes(const arma::Col<double>& point, double radius, QList<int>& nodes,
                         QList<double>& sqDist) const override;
    void getClosestNodes(const arma::Col<double>& point, int count, QList<int>& nodes,
                         QList<double>& sqDist) const override;
    const OvCell* getContainingCell(const arma::Col<double>& point) const override;
    QPair<int, int> getClosestGaussPoint(const arma::Col<double>& point, double& sqDist) const override;
    void getClosestGaussPoints(const arma::Col<double>& point, double radius, QList<QPair<int, int>>& points,
                               QList<double>& sqDist) const override;
    void getClosestGaussPoints(const arma::Col<double>& point, int count, QList<QPair<int, int>>& points,
                               QList<double>& sqDist) const override;

protected:

    const OvCellGroupSet* _cellGroupSet = nullptr;
    OvNodeSet* _nodeSet = nullptr;

private:
    const OvMesh* _mesh = nullptr;
    OvValueAccessor* _coordAccessor = nullptr;
    int _ndim = 0;
    GSBIType _type;
};
