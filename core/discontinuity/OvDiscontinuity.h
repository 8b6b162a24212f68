#pragma once
// Base of every discontinuity of a set: its position, id, the cell group that
// receives its added elements and its entry in each property set of the set.
// The geometry and its intersections belong to the derived kinds.

#include "log/OvLogCategory.h"

#include <QString>
#include <QVector>

class OvDiscontinuitySet;

class OvDiscontinuity
{
public:
    virtual ~OvDiscontinuity();
    OvDiscontinuity(const OvDiscontinuity&) = delete;
    OvDiscontinuity& operator=(const OvDiscontinuity&) = delete;

    int index() const { return _index; }
    QString id() const { return _id; }
    int cellGroupIndex() const { return _cellGroupIndex; }
    const OvDiscontinuitySet* set() const { return _set; }

    virtual int propertyIndex(int i) const;
    virtual int numElements() const = 0;
    virtual int numIntersections() const = 0;
    virtual void clearGeometry() = 0;
    virtual void printGeometry(const OvLogCategory& logger, OvLogLevel level) const = 0;
    virtual quint64 usedGeometryMemory() const = 0;
    virtual bool findIntersections(const OvLogCategory& logger);
    virtual void printIntersections(const OvLogCategory& logger, OvLogLevel level) const;
    virtual quint64 usedIntersectionMemory() const;
    // Takes ownership of the buffers (malloc'd) that the kind uses.
    virtual void setGeometry(double* coords, int numPoints, int* items, int numItems) = 0;

protected:
    OvDiscontinuity(const OvDiscontinuitySet* set, int index, const QString& id, int cellGroupIndex,
                    const QVector<int>& propertyIndices);

private:
    const OvDiscontinuitySet* const _set;
    int _index;
    QString _id;
    int _cellGroupIndex;
    QVector<int> _propertyIndices;
};
