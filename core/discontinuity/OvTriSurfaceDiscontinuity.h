#pragma once
#include "discontinuity/OvDiscontinuity.h"
class OvTriSurfaceDiscontinuity : public OvDiscontinuity
{
public:
    OvTriSurfaceDiscontinuity(const OvDiscontinuitySet* set, int index, const QString& id, int cellGroupIndex,
                              const QVector<int>& propertyIndices)
        : OvDiscontinuity(set, index, id, cellGroupIndex, propertyIndices)
    {
    }
    ~OvTriSurfaceDiscontinuity() override;
    int numElements() const override { return _numTriangles; }
    int numIntersections() const override { return 0; }
    void clearGeometry() override;
    void printGeometry(const OvLogCategory&, OvLogLevel) const override {}
    quint64 usedGeometryMemory() const override { return quint64(_numPoints) * 24 + quint64(_numTriangles) * 12; }
    void setGeometry(double* coords, int numPoints, int* items, int numItems) override;
private:
    int _numPoints = 0;
    int _numTriangles = 0;
    double* _points = nullptr;
    int* _triangles = nullptr;
};
