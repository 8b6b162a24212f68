/*
 * Stores entries of _valueSize elements back to back in one array that starts as the one-element
 * inline buffer and moves to the heap once more is needed. Writes convert doubles to T through
 * toStored; reads hand out a pointer into the array for double storage, or convert into a
 * per-thread slice for the other types. Default detection relies on the same conversion: the
 * constructor keeps the default as it reads back from storage, and isDefValue compares entries
 * with that copy.
 */
#include "model/OvVectorValueSetData.h"

#include "model/OvNoFunctionValueSetDataAccessor.h"
#include "model/OvThreadSlices.h"
#include "model/OvUnitConversionDataAccessor.h"
#include "model/OvValueInfo.h"
#include "utils/OvMemoryRequest.h"

#include <QAtomicPointer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

// Integers truncate toward zero, float rounds. Out-of-range values saturate
// and NaN gives 0: a plain cast would be undefined there.
template <class T>
T toStored(double v)
{
    if constexpr (std::is_floating_point_v<T>) {
        return T(v);
    } else {
        // NaN compares false with both limits and would reach the cast below, so it is caught
        // first.
        if (std::isnan(v))
            return T(0);
        const double lo = double(std::numeric_limits<T>::lowest());
        const double hi = double(std::numeric_limits<T>::max());
        // For int, 2.9 gives 2 and 3e9 gives 2147483647; for unsigned types, -1 gives 0.
        return v <= lo ? std::numeric_limits<T>::lowest() : v >= hi ? std::numeric_limits<T>::max() : T(v);
    }
}

}  // namespace

template <class T>
OvVectorValueSetData<T>::OvVectorValueSetData(OvValueInfo* info)
    : _info(info), _valueSize(info->size()), _values(_inline), _storedDefault(new double[info->size()])
{
    // An int storage with default 2.7 keeps 2.0 here, which is what an untouched entry reads as.
    for (int k = 0; k < _valueSize; ++k)
        _storedDefault[k] = double(toStored<T>(info->defValue()[k]));
    // Double storage returns pointers into its own array, so it has no slices and _slices stays
    // null.
    if constexpr (!std::is_same_v<T, double>)
        _slices.reset(new OvThreadSlices(_valueSize));
}

template <class T>
OvVectorValueSetData<T>::~OvVectorValueSetData()
{
    if (_values != _inline)
        std::free(_values);
}

template <class T>
bool OvVectorValueSetData<T>::addValues(int n)
{
    if (n <= 0)
        return n == 0;
    // Counted in elements, not entries, and in 64 bits so that the product cannot overflow before
    // it is checked against the int range.
    const qint64 length = (qint64(_numValues) + n) * _valueSize;
    if (length > _capacity) {
        // Overcommitted memory would only fail once written, taking the
        // machine down with it: a size beyond it is refused here.
        if (length > qint64(std::numeric_limits<int>::max()) ||
            !OvMemoryRequestError(double(length) * sizeof(T), QString()).isEmpty())
            return false;
        T* grown = static_cast<T*>(std::malloc(std::size_t(length) * sizeof(T)));
        if (!grown)
            return false;
        // The old block is released only after the new one is obtained and filled, so a refused or
        // failed growth leaves the contents and the count unchanged.
        std::memcpy(grown, _values, std::size_t(_numValues) * _valueSize * sizeof(T));
        if (_values != _inline)
            std::free(_values);
        _values = grown;
        _capacity = length;
    }
    const int first = _numValues;
    _numValues += n;
    initVector(first, n);
    return true;
}

template <class T>
void OvVectorValueSetData<T>::initVector(int first, int n)
{
    T* out = _values + qint64(first) * _valueSize;
    const double* def = _info->defValue();
    // Zeroed bytes represent +0.0 only. A default of -0.0 takes the copying path below, since
    // equalsStoredDefault compares bytes and would see the sign bit.
    if (_valueSize == 1 && def[0] == 0.0 && !std::signbit(def[0])) {
        std::memset(out, 0, std::size_t(n) * sizeof(T));
        return;
    }
    std::vector<T> stored(_valueSize);
    for (int k = 0; k < _valueSize; ++k)
        stored[k] = toStored<T>(def[k]);
    for (int i = 0; i < n; ++i)
        std::copy(stored.begin(), stored.end(), out + qint64(i) * _valueSize);
}

template <class T>
void OvVectorValueSetData<T>::restoreSize(int n)
{
    // Only ever shrinks, and keeps the memory: with 10 entries, 4 gives 4, 12 leaves 10 and -1
    // gives 0.
    _numValues = std::min(std::max(n, 0), _numValues);
}

template <class T>
void OvVectorValueSetData<T>::removeValues(int first, int n)
{
    if (n <= 0 || first < 0 || first >= _numValues)
        return;
    // With 10 entries, removing 5 from index 8 removes just the last 2.
    n = std::min(n, _numValues - first);
    T* dst = _values + qint64(first) * _valueSize;
    const T* src = dst + qint64(n) * _valueSize;
    // The ranges overlap when the tail is longer than the gap, which memcpy does not allow.
    std::memmove(dst, src, std::size_t(_numValues - first - n) * _valueSize * sizeof(T));
    _numValues -= n;
}

template <class T>
void OvVectorValueSetData<T>::clear()
{
    if (_values != _inline)
        std::free(_values);
    _values = _inline;
    // The length of _inline, so a single scalar entry needs no heap memory.
    _capacity = 1;
    _numValues = 0;
}

template <class T>
quint64 OvVectorValueSetData<T>::usedMemory() const
{
    return _values == _inline ? 0 : quint64(_capacity) * sizeof(T);
}

template <class T>
bool OvVectorValueSetData<T>::equalsStoredDefault(int i) const
{
    // By bytes, a NaN default equals its own stored copy, while 0.0 and -0.0 differ. For
    // non-double storage the call to value overwrites the thread's slice, so a pointer read
    // earlier on this thread then shows entry i.
    return std::memcmp(value(i), _storedDefault.get(), std::size_t(_valueSize) * sizeof(double)) == 0;
}

template <class T>
bool OvVectorValueSetData<T>::isDefValue(int i) const
{
    return equalsStoredDefault(i);
}

template <class T>
const double* OvVectorValueSetData<T>::value(int i) const
{
    if constexpr (std::is_same_v<T, double>) {
        // Points into the array itself: it sees later writes to the entry, and is left dangling
        // when addValues reallocates or clear frees the block.
        return _values + qint64(i) * _valueSize;
    } else {
        double* out = _slices->slice();
        const T* in = _values + qint64(i) * _valueSize;
        for (int k = 0; k < _valueSize; ++k)
            out[k] = double(in[k]);
        return out;
    }
}

template <class T>
bool OvVectorValueSetData<T>::setValue(int i, const double* v)
{
    T* out = _values + qint64(i) * _valueSize;
    for (int k = 0; k < _valueSize; ++k)
        out[k] = toStored<T>(v[k]);
    return true;
}

template <class T>
OvTrackedValueAccessor* OvVectorValueSetData<T>::accessor(const OvLogCategory& logger, UnitConverter* converter,
                                                          const QString& unitName, bool atomic)
{
    using Plain = OvNoFunctionValueSetDataAccessor<OvValueSetData*>;
    using Atomic = OvNoFunctionValueSetDataAccessor<QAtomicPointer<OvValueSetData>>;
    // The flag atomic picks the pointer type P, converter whether values are converted on the way.
    // The cast gives both branches of the conditional a common type, as the two accessor classes
    // are unrelated to each other.
    if (converter)
        return atomic ? static_cast<OvTrackedValueAccessor*>(
                            new OvUnitConversionDataAccessor<Atomic>(this, logger, converter, unitName))
                      : new OvUnitConversionDataAccessor<Plain>(this, logger, converter, unitName);
    return atomic ? static_cast<OvTrackedValueAccessor*>(new Atomic(this, logger, unitName))
                  : new Plain(this, logger, unitName);
}

// The member definitions are visible only in this source file, so an element type must be listed
// here to link.
template class OvVectorValueSetData<double>;
template class OvVectorValueSetData<float>;
template class OvVectorValueSetData<int>;
template class OvVectorValueSetData<short>;
template class OvVectorValueSetData<signed char>;
template class OvVectorValueSetData<unsigned int>;
template class OvVectorValueSetData<unsigned short>;
template class OvVectorValueSetData<unsigned char>;
