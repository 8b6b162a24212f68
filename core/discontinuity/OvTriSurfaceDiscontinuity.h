#pragma once
// A fault or fracture surface in a 3D mesh, given as points and triangles.
// Its search finds the mesh edges the surface cuts, where, and for every cut
// cell whether its cut edges close into one polygon across the cell.

#include "discontinuity/OvDiscontinuity.h"

#include <QHash>
#include <QPair>
#include <QVector>

class OvCellGeometry;

class OvTriSurfaceDiscontinuity : public OvDiscontinuity
{
public:
    // First and second hit point of a cut edge and the number of hits.
    struct EdgeHit {
        double first[3];
        double second[3];
        int count;
    };
    // (edge key, local edge number)
    using CutEdge = QPair<quint64, int>;

    OvTriSurfaceDiscontinuity(const OvDiscontinuitySet* set, int index, const QString& id, int cellGroupIndex,
                              const QVector<int>& propertyIndices);
    ~OvTriSurfaceDiscontinuity() override;

    // The larger node index in the high 32 bits: every cell with the edge
    // gets the same key.
    static quint64 edgeKey(int a, int b)
    {
        const quint64 lo = quint32(qMin(a, b)), hi = quint32(qMax(a, b));
        return (hi << 32) | lo;
    }

    int numPoints() const { return _numPoints; }
    const double* points() const { return _points; }
    const int* triangles() const { return _triangles; }
    // After a search: cut edges by cell (in polygon order when valid), the
    // validity of each cut cell and the hits by edge key.
    const QHash<int, QVector<CutEdge>>& cutEdges() const { return _cutEdges; }
    const QHash<int, bool>& cellValidity() const { return _validity; }
    const QHash<quint64, EdgeHit>& edgeHits() const { return _edgeHits; }

    int numElements() const override { return _numTriangles; }
    int numIntersections() const override { return _edgeHits.size(); }
    void clearGeometry() override;
    void printGeometry(const OvLogCategory& logger, OvLogLevel level) const override;
    quint64 usedGeometryMemory() const override { return quint64(_numPoints) * 24 + quint64(_numTriangles) * 12; }
    bool findIntersections(const OvLogCategory& logger) override;
    void printIntersections(const OvLogCategory& logger, OvLogLevel level) const override;
    quint64 usedIntersectionMemory() const override;
    void setGeometry(double* coords, int numPoints, int* items, int numItems) override;

private:
    using BoolTable = QVector<QVector<bool>>;

    const BoolTable& adjacency(const OvCellGeometry& g);
    const BoolTable& incidence(const OvCellGeometry& g);
    // Polygon test of one cut cell; puts its edges in polygon order when valid.
    bool validate(const OvCellGeometry& g, QVector<CutEdge>& edges);

    int _numPoints = 0;
    int _numTriangles = 0;
    double* _points = nullptr;
    int* _triangles = nullptr;
    QHash<int, QVector<CutEdge>> _cutEdges;
    QHash<int, bool> _validity;
    QHash<quint64, EdgeHit> _edgeHits;
    QHash<quint64, bool> _accepted;
    QHash<int, BoolTable> _adjacency;
    QHash<int, BoolTable> _incidence;
};
