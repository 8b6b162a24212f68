#pragma once
// A crack or fault drawn in a 2D mesh as an open chain of points. Its
// intersection search traces the chain through the cells and keeps one
// compact record per piece inside a cell, in order along the chain.

#include "discontinuity/OvDiscontinuity.h"

#include <QPair>
#include <QVector>

#include <armadillo>

class OvCellMesh;
class OvCompact2DSegmentCellIntersection;
class OvValueAccessor;

class OvPolylineDiscontinuity : public OvDiscontinuity
{
public:
    OvPolylineDiscontinuity(const OvDiscontinuitySet* set, int index, const QString& id, int cellGroupIndex,
                            const QVector<int>& propertyIndices);
    ~OvPolylineDiscontinuity() override;

    int numPoints() const { return _numPoints; }
    // x, y per point; null once released.
    const double* points() const { return _points; }
    const QVector<OvCompact2DSegmentCellIntersection*>& intersections() const { return _intersections; }

    int numElements() const override { return _numPoints > 0 ? _numPoints - 1 : 0; }
    int numIntersections() const override { return _intersections.size(); }
    void clearGeometry() override;
    void printGeometry(const OvLogCategory& logger, OvLogLevel level) const override;
    quint64 usedGeometryMemory() const override { return quint64(_numPoints) * 2 * 8; }
    bool findIntersections(const OvLogCategory& logger) override;
    void printIntersections(const OvLogCategory& logger, OvLogLevel level) const override;
    quint64 usedIntersectionMemory() const override;
    void setGeometry(double* coords, int numPoints, int* items, int numItems) override;

    // Splits record r at chord parameter t and point x (breaking at mutual
    // crossings). The new second half, if any, goes to *created and to the
    // pending insertions; r is marked as a segment intersection either way.
    bool splitIntersection(OvCompact2DSegmentCellIntersection* r, double t, const arma::Col<double>& x,
                           const OvCellMesh* mesh, const OvValueAccessor* coordAcc, bool withElementId,
                           const OvLogCategory& logger, OvCompact2DSegmentCellIntersection** created);
    // Moves the pending records into the list and renumbers every record.
    void mergePendingInsertions();

private:
    friend class OvPolylineTrace;

    void clearIntersections();

    int _numPoints = 0;
    double* _points = nullptr;
    QVector<OvCompact2DSegmentCellIntersection*> _intersections;
    QVector<QPair<int, QVector<OvCompact2DSegmentCellIntersection*>>> _pending;
};
