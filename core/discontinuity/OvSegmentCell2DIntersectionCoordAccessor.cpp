/*
 * Hands out the Cartesian coordinates stored in intersection records, in place or converted. With
 * a converter the constructor cuts one aligned block into a slot per thread, and value() converts
 * into the slot of the calling thread. release() frees everything, both for the destructor and for
 * a construction that fails.
 */
#include "discontinuity/OvSegmentCell2DIntersectionCoordAccessor.h"

#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "thread/OvThreadManager.h"

#include "unit/Unit.h"
#include "unit/UnitConverter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

OvSegmentCell2DIntersectionCoordAccessor::OvSegmentCell2DIntersectionCoordAccessor(int valueSize,
                                                                                   UnitConverter* converter,
                                                                                   const QString& unitName)
    : _valueSize(valueSize), _unitName(unitName), _converter(converter)
{
    if (!_converter)
        return;
    // One slot more than there are worker threads. The ids from currentId() index the slots
    // directly, so they must stay below numSlots.
    const int numSlots = std::max(OvThreadManager::maxWorkerThreads(), 0) + 1;
    // Rounded up to whole 64-byte units, so that every slot starts aligned and no two threads
    // write to the same unit: 3 values need 24 bytes and get 64, 9 need 72 and get 128.
    const size_t slotBytes = (size_t(valueSize) * sizeof(double) + 63) / 64 * 64;
    _slots = static_cast<double**>(std::malloc(sizeof(double*) * numSlots));
    _block = std::aligned_alloc(64, std::max<size_t>(slotBytes * numSlots, 64));
    if (!_slots || !_block) {
        // The destructor does not run when a constructor throws, so the converter and whichever
        // allocation succeeded are freed here.
        release();
        throw std::bad_alloc();
    }
    for (int s = 0; s < numSlots; ++s)
        _slots[s] = reinterpret_cast<double*>(static_cast<char*>(_block) + s * slotBytes);
}

OvSegmentCell2DIntersectionCoordAccessor::~OvSegmentCell2DIntersectionCoordAccessor() { release(); }

void OvSegmentCell2DIntersectionCoordAccessor::release()
{
    delete _converter;
    _converter = nullptr;
    std::free(_slots);
    _slots = nullptr;
    std::free(_block);
    _block = nullptr;
}

const double* OvSegmentCell2DIntersectionCoordAccessor::value(const OvCompact2DSegmentCellIntersection* r,
                                                              int i) const
{
    const double* raw = r->rawCartCoord(i);
    if (!_converter)
        return raw;
    double* out = _slots[OvThreadManager::currentId()];
    _converter->convertArray(raw, _valueSize, out);
    return out;
}

void OvSegmentCell2DIntersectionCoordAccessor::vectorValue(const OvCompact2DSegmentCellIntersection* r, int i,
                                                           OvCRVector& out) const
{
    out.setMemory(value(r, i), _valueSize);
}

Unit OvSegmentCell2DIntersectionCoordAccessor::unit() const { return Unit(_unitName, false); }
