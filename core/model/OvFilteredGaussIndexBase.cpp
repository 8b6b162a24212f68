/*
 * Keeps running point totals in _offsets, where cell c owns positions _offsets[c] up to but
 * excluding _offsets[c + 1]. Lookups in both directions read this one array, and setCells replaces
 * it only after the new totals are complete.
 */
#include "model/OvFilteredGaussIndexBase.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

OvFilteredGaussIndexBase::OvFilteredGaussIndexBase()
{
    // The single 0 lets numPoints() return 0 before anything is built.
    _offsets.append(0);
}

int OvFilteredGaussIndexBase::pointIndex(int cell, int ip) const
{
    return _offsets[cell + 1] > _offsets[cell] ? _offsets[cell] + ip : -1;
}

int OvFilteredGaussIndexBase::cellIp(int index, int* ip) const
{
    const int* first = _offsets.constData();
    // Taking the last offset not above index skips cells without points: with offsets 0, 0, 4, 4,
    // 8, index 4 gives cell 3, ip 0.
    const int cell = int(std::upper_bound(first, first + _offsets.size(), index) - first) - 1;
    *ip = index - _offsets[cell];
    return cell;
}

void OvFilteredGaussIndexBase::clear()
{
    _numCells = 0;
    _offsets.resize(1);
    _offsets[0] = 0;
}

bool OvFilteredGaussIndexBase::setCells(int numMeshCells, const std::function<int(int)>& pointsOf)
{
    std::vector<int> offsets;
    int included = 0;
    try {
        offsets.resize(std::size_t(numMeshCells) + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    qint64 total = 0;
    for (int c = 0; c < numMeshCells; ++c) {
        const int n = pointsOf(c);
        if (n >= 0) {
            ++included;
            total += n;
        }
        // Checked in 64 bits before the total is narrowed to int.
        if (total > std::numeric_limits<int>::max())
            return false;
        offsets[c + 1] = int(total);
    }
    try {
        _offsets.resize(numMeshCells + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::copy(offsets.begin(), offsets.end(), _offsets.begin());
    _numCells = included;
    return true;
}
