/*
 * Manages raw arrays through realloc and free, without running constructors or destructors. A
 * growth policy turns a requested size into a capacity, and resize applies it. The single vector
 * adds overflow checks on top of one such array, while the dual vector keeps a fixed-size first
 * block and sends later growth to a second array. Failed growth is logged, returns false and
 * leaves the old contents in place.
 */
#include "OvPodVector.h"

#include "log/OvLog.h"

#include <QCoreApplication>

#include <cstdlib>
#include <limits>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("OvPodVector", text); }

void warn(const QString& message)
{
    OV_LOG(OvPanicLogger(), WarningLevel, message);
}

// The largest entry count whose byte size still fits a 64-bit size.
template <class T>
constexpr quint64 maxEntries()
{
    // Rounding down guarantees that a count up to this limit times sizeof(T) cannot wrap.
    return std::numeric_limits<quint64>::max() / sizeof(T);
}

static_assert(maxEntries<qint32>() == 0x3FFFFFFFFFFFFFFFull, "4-byte limit");
static_assert(maxEntries<double>() == 0x1FFFFFFFFFFFFFFFull, "8-byte limit");

} // namespace

quint64 growExact(quint64 requested, quint64) { return requested; }

// A full vector of 100 entries asked for 101 gets 150, while a request for 200 gets exactly 200.
// If the addition would wrap, the request is returned alone.
quint64 growByHalf(quint64 requested, quint64 capacity)
{
    if (capacity > std::numeric_limits<quint64>::max() - capacity / 2)
        return requested;
    return qMax(requested, capacity + capacity / 2);
}

quint64 growDouble32(quint64 requested, quint64 capacity)
{
    if (capacity > 0xFFFFFFFFull - capacity)
        return requested;
    return qMax(requested, 2 * capacity);
}

// Sizes within the capacity only move the end mark, so shrinking frees nothing and cannot fail.
// Entries gained by growing are uninitialised, and growing may move the block, which invalidates
// pointers into it.
template <class T>
bool OvPodVector<T>::resize(quint64 newSize, OvGrowthPolicy growth)
{
    if (newSize <= _capacity) {
        _size = newSize;
        return true;
    }
    quint64 newCap = growth(newSize, _capacity);
    if (newCap > maxEntries<T>()) {
        // The policy's spare room may be too large even when the request itself fits, so the exact
        // size is tried before giving up.
        newCap = newSize;
        if (newSize > maxEntries<T>()) {
            warn(tr("POD vector: Error resizing. Requested byte size can not be represented by a size_t value."));
            return false;
        }
    }
    // The result goes into a local first, because a failed realloc returns null but keeps the old
    // block alive.
    T* data = static_cast<T*>(std::realloc(_data, newCap * sizeof(T)));
    if (!data) {
        if (_data)
            warn(tr("POD vector: Error resizing a vector with %1 entries of %2 bytes to a vector with %3 entries.")
                     .arg(_capacity)
                     .arg(sizeof(T))
                     .arg(newCap));
        else
            warn(tr("POD vector: Error allocating a new vector with %1 entries of %2 bytes.")
                     .arg(newCap)
                     .arg(sizeof(T)));
        return false;
    }
    _data = data;
    _size = newSize;
    _capacity = newCap;
    return true;
}

template <class T>
void OvPodVector<T>::release()
{
    std::free(_data);
    _data = nullptr;
    _size = 0;
    _capacity = 0;
}

template <class T>
bool OvSingleVector<T>::addValues(quint64 n, bool exact)
{
    // Written as a subtraction because the sum itself could wrap and pass as a small size.
    if (n > std::numeric_limits<quint64>::max() - this->_size) {
        warn(tr("Single vector: Error adding values. Vector size would surpass the maximum possible capacity."));
        return false;
    }
    if (n == 0)
        return true;
    // The first fill is exact; later additions reserve half as much again unless exact is set.
    return this->resize(this->_size + n, exact || this->_size == 0 ? growExact : growByHalf);
}

template <class T>
void OvSingleVector<T>::truncate(quint64 length)
{
    this->resize(length, growExact);
}

template <class T>
bool OvDualVector<T>::addValues(quint64 n, bool exact)
{
    if (n == 0)
        return true;
    if (n > std::numeric_limits<quint64>::max() - size()) {
        warn(tr("Dual vector: Error adding %1 values. Vector size would surpass the maximum possible capacity.")
                 .arg(n));
        return false;
    }
    // Once the first block exists, ordinary growth leaves it in place, so pointers into it stay
    // valid. An exact request may still extend it, but only while the second array is empty, since
    // entries there follow directly after the first block.
    if (_first) {
        if (!exact)
            return _second.resize(_second.size() + n, growByHalf);
        if (_second.size())
            return _second.resize(_second.size() + n, growExact);
    }
    const quint64 newSize = _firstSize + n;
    // A size over the limit skips realloc and takes the same failure path as a refused allocation.
    T* first = newSize <= maxEntries<T>() ? static_cast<T*>(std::realloc(_first, newSize * sizeof(T))) : nullptr;
    if (!first) {
        if (_first)
            warn(tr("Dual vector: Error resizing a vector with %1 entries of %2 bytes to a vector with %3 entries.")
                     .arg(_firstSize)
                     .arg(sizeof(T))
                     .arg(newSize));
        else
            warn(tr("Dual vector: Error allocating a new vector with %1 entries of %2 bytes.")
                     .arg(newSize)
                     .arg(sizeof(T)));
        return false;
    }
    _first = first;
    _firstSize = newSize;
    return true;
}

// With 100 entries in the first block, a length of 130 leaves 30 in the second. Length zero frees
// both.
template <class T>
void OvDualVector<T>::truncate(quint64 length)
{
    if (length == 0)
        release();
    else if (length >= _firstSize)
        _second.resize(length - _firstSize, growByHalf);
}

template <class T>
void OvDualVector<T>::release()
{
    std::free(_first);
    _first = nullptr;
    _firstSize = 0;
    _second.release();
}

// The member bodies are defined in this source file, so a further entry type needs its own
// instantiation here to link.
template class OvPodVector<qint32>;
template class OvPodVector<quint32>;
template class OvPodVector<double>;
template class OvPodVector<OvCell*>;
template class OvSingleVector<qint32>;
template class OvSingleVector<quint32>;
template class OvSingleVector<double>;
template class OvSingleVector<OvCell*>;
template class OvDualVector<qint32>;
template class OvDualVector<quint32>;
template class OvDualVector<double>;
template class OvDualVector<OvCell*>;
