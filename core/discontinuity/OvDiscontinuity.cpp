/*
 * Gives the base of all discontinuities its defaults: a kind without cell intersections finds
 * none, successfully, prints nothing and uses no memory for them.
 */
#include "discontinuity/OvDiscontinuity.h"

OvDiscontinuity::OvDiscontinuity(const OvDiscontinuitySet* set, int index, const QString& id, int cellGroupIndex,
                                 const QVector<int>& propertyIndices)
    : _set(set), _index(index), _id(id), _cellGroupIndex(cellGroupIndex), _propertyIndices(propertyIndices)
{
}

OvDiscontinuity::~OvDiscontinuity() = default;

int OvDiscontinuity::propertyIndex(int i) const
{
    Q_ASSERT(i >= 0 && i < _propertyIndices.size());
    // Where asserts are compiled out, a position outside the list gives -1.
    return _propertyIndices.value(i, -1);
}

bool OvDiscontinuity::findIntersections(const OvLogCategory&) { return true; }

void OvDiscontinuity::printIntersections(const OvLogCategory&, OvLogLevel) const {}

quint64 OvDiscontinuity::usedIntersectionMemory() const { return 0; }
