/*
 * Translates between a running point index and a cell with its local point. A non-zero
 * _fixedPoints selects plain arithmetic; otherwise the points of cell c run from offset c up to
 * offset c + 1. addCells turns the fixed form into offsets when a batch with other counts arrives.
 */
#include "model/OvUnfilteredGaussIndexBase.h"

#include <algorithm>
#include <limits>
#include <new>

OvUnfilteredGaussIndexBase::OvUnfilteredGaussIndexBase()
{
    _offsets.append(0);
}

int OvUnfilteredGaussIndexBase::cellIp(int index, int* ip) const
{
    if (_fixedPoints) {
        *ip = index % _fixedPoints;
        return index / _fixedPoints;
    }
    // The last cell starting at or before index: cells without points share
    // their offset with the next one and are skipped.
    const int* first = _offsets.constData();
    // With offsets 0, 4, 4, 7 and index 4 the search stops at the 7, position 3, so the cell is 2
    // and ip is 0.
    const int cell = int(std::upper_bound(first, first + _numCells + 1, index) - first) - 1;
    *ip = index - _offsets[cell];
    return cell;
}

void OvUnfilteredGaussIndexBase::clear()
{
    _fixedPoints = 0;
    _numCells = 0;
    _offsets.resize(1);
    _offsets[0] = 0;
}

// Needs n no larger than the current count: addCells only appends, so the first n + 1 offsets are
// still right.
void OvUnfilteredGaussIndexBase::restoreSize(int n)
{
    _numCells = n;
    if (!_fixedPoints)
        _offsets.resize(n + 1);
}

quint64 OvUnfilteredGaussIndexBase::usedMemory() const
{
    return _fixedPoints ? 0 : quint64(_offsets.capacity()) * sizeof(int);
}

bool OvUnfilteredGaussIndexBase::setFixed(int numCells, int n)
{
    // Multiplied in 64 bits, so the test itself cannot overflow.
    if (qint64(numCells) * n > std::numeric_limits<int>::max())
        return false;
    _fixedPoints = n;
    _numCells = numCells;
    _offsets.clear();
    return true;
}

bool OvUnfilteredGaussIndexBase::addCells(int count, int uniform, const std::function<int(int)>& pointsOf)
{
    if (count <= 0)
        return true;
    const int oldCells = _numCells;
    const qint64 oldTotal = numPoints();
    if (uniform > 0 && (_fixedPoints == uniform || oldTotal == 0))
        return setFixed(oldCells + count, uniform);

    // Summed before anything is written. pointsOf runs again for each cell when the offsets are
    // filled, so it must give the same count both times.
    qint64 total = oldTotal;
    for (int k = 0; k < count; ++k)
        total += uniform > 0 ? uniform : pointsOf(k);
    if (total > std::numeric_limits<int>::max())
        return false;
    try {
        // Reserved first, so a failure leaves the offsets as they were.
        _offsets.reserve(oldCells + count + 1);
        // Writes out the offsets the fixed form implied, 0, 4, 8, 12 for 3 cells of 4 points,
        // while _fixedPoints still holds the count.
        if (_fixedPoints) {
            _offsets.resize(oldCells + 1);
            for (int c = 0; c <= oldCells; ++c)
                _offsets[c] = c * _fixedPoints;
            _fixedPoints = 0;
        }
        _offsets.resize(oldCells + count + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int k = 0; k < count; ++k)
        _offsets[oldCells + k + 1] = _offsets[oldCells + k] + (uniform > 0 ? uniform : pointsOf(k));
    _numCells = oldCells + count;
    return true;
}
