#pragma once
// A discontinuity given directly as mesh entities: (cell, local edge) pairs
// of a 2D mesh or (cell, local face) pairs of a 3D mesh. The items are their
// own intersections.

#include "discontinuity/OvDiscontinuity.h"

class OvItemListDiscontinuity : public OvDiscontinuity
{
public:
    ~OvItemListDiscontinuity() override;

    int numItems() const { return _numItems; }
    // (cell index, local entity index), both 0-based; null once released.
    const int* items() const { return _items; }

    int numElements() const override { return _numItems; }
    int numIntersections() const override { return _numItems; }
    void clearGeometry() override;
    void printGeometry(const OvLogCategory& logger, OvLogLevel level) const override;
    quint64 usedGeometryMemory() const override { return quint64(_numItems) * 2 * 4; }
    void setGeometry(double* coords, int numPoints, int* items, int numItems) override;

protected:
    using OvDiscontinuity::OvDiscontinuity;

private:
    int _numItems = 0;
    int* _items = nullptr;
};

class OvEdgeListDiscontinuity : public OvItemListDiscontinuity
{
public:
    OvEdgeListDiscontinuity(const OvDiscontinuitySet* set, int index, const QString& id, int cellGroupIndex,
                            const QVector<int>& propertyIndices)
        : OvItemListDiscontinuity(set, index, id, cellGroupIndex, propertyIndices)
    {
    }
};

class OvFaceListDiscontinuity : public OvItemListDiscontinuity
{
public:
    OvFaceListDiscontinuity(const OvDiscontinuitySet* set, int index, const QString& id, int cellGroupIndex,
                            const QVector<int>& propertyIndices)
        : OvItemListDiscontinuity(set, index, id, cellGroupIndex, propertyIndices)
    {
    }
};
