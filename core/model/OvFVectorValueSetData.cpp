/*
 * Stores vectors of doubles in which an entry's first double can instead carry a tagged pointer.
 * Writes pass through setValue, which keeps plain numbers out of the tag range, or through
 * setFunctionValue and box. Reads fetch the raw word, classify it with boxedType and recover the
 * pointer with unbox. These helpers share one bit layout and must change together.
 */
#include "model/OvFVectorValueSetData.h"

#include "model/OvUnitConversionDataAccessor.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSetDataAccessor.h"
#include "model/OvValueSetEvalContext.h"

#include <QAtomicPointer>

#include <cstring>

namespace {

constexpr quint64 PlainLimit = 0xFFF8000000000000ull;
constexpr quint64 FunctionTag = 0xFFF9000000000000ull;
constexpr quint64 EvaluatorTag = 0xFFFA000000000000ull;
constexpr quint64 LowBits = 0x0000FFFFFFFFFFFFull;

// Copying the bytes keeps the NaN payload and respects the aliasing rules; a cast would convert
// the number instead.
quint64 bits(double v)
{
    quint64 w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

double fromBits(quint64 w)
{
    double v;
    std::memcpy(&v, &w, sizeof v);
    return v;
}

}  // namespace

OvFVectorValueSetData::OvFVectorValueSetData(OvValueInfo* info, OvValueSetEvalContext* context)
    : OvVectorValueSetData<double>(info), _context(context)
{
    if (context && info->defIsFunction())
        _defaultFunction = context->userFunction(info->defFunction());
}

quint64 OvFVectorValueSetData::box(StoredValueType type, const void* ref)
{
    const auto p = qint64(reinterpret_cast<quintptr>(ref));
    // Only pointers that are sign extensions of their low 48 bits survive
    // the round trip.
    Q_ASSERT(((p << 16) >> 16) == p);
    // A function at 0x00007F0012345678 becomes 0xFFF97F0012345678.
    return (type == UserFunctionRef ? FunctionTag : EvaluatorTag) | (quint64(p) & LowBits);
}

OvValueSetData::StoredValueType OvFVectorValueSetData::boxedType(quint64 w)
{
    if (w <= PlainLimit)
        return PlainValue;
    // Adding 7 to the top 16 bits wraps 0xFFF9 to 0, while 0xFFFA becomes 1 and is taken as an
    // evaluator.
    return ((w + 0x0007000000000000ull) >> 48) == 0 ? UserFunctionRef : EvaluatorRef;
}

void* OvFVectorValueSetData::unbox(quint64 w)
{
    // The left shift drops the tag and the signed shift back spreads bit 47 upwards, so low bits
    // 0x800000000000 give 0xFFFF800000000000.
    const qint64 p = qint64(w << 16) >> 16;
    return reinterpret_cast<void*>(quintptr(p));
}

quint64 OvFVectorValueSetData::word(int i) const
{
    // Widening the index first keeps the product from overflowing int.
    return bits(_values[qint64(i) * _valueSize]);
}

OvValueSetData::StoredValueType OvFVectorValueSetData::storedValueType(int i) const
{
    return boxedType(word(i));
}

void* OvFVectorValueSetData::functionValue(int i) const
{
    const quint64 w = word(i);
    return boxedType(w) == PlainValue ? nullptr : unbox(w);
}

bool OvFVectorValueSetData::isDefValue(int i) const
{
    const quint64 w = word(i);
    const StoredValueType type = boxedType(w);
    // With a default function, an evaluator of that same function also counts as default, and a
    // plain number does not.
    if (_defaultFunction) {
        if (type == UserFunctionRef)
            return unbox(w) == _defaultFunction;
        if (type == EvaluatorRef)
            return OvValueSetEvalContext::evaluatorFunction(static_cast<OvUserFunctionEvaluator*>(unbox(w)))
                   == _defaultFunction;
        return false;
    }
    return type == PlainValue && equalsStoredDefault(i);
}

bool OvFVectorValueSetData::setValue(int i, const double* v)
{
    double* out = _values + qint64(i) * _valueSize;
    // A NaN with bits 0xFFF9000000000001 would read back as a function pointer, so it is replaced
    // by the plain NaN.
    for (int k = 0; k < _valueSize; ++k)
        out[k] = bits(v[k]) >= PlainLimit ? fromBits(PlainLimit) : v[k];
    return true;
}

bool OvFVectorValueSetData::setFunctionValue(int i, StoredValueType type, void* ref)
{
    // Only the first double is written; the entry's other components keep their contents.
    _values[qint64(i) * _valueSize] = fromBits(box(type == UserFunctionRef ? UserFunctionRef : EvaluatorRef, ref));
    return true;
}

void OvFVectorValueSetData::initVector(int first, int n)
{
    // The base fill runs first so that the references written below are what remains in each first
    // double.
    OvVectorValueSetData<double>::initVector(first, n);
    if (!_defaultFunction)
        return;
    const double ref = fromBits(box(UserFunctionRef, _defaultFunction));
    for (int i = first; i < first + n; ++i)
        _values[qint64(i) * _valueSize] = ref;
}

OvTrackedValueAccessor* OvFVectorValueSetData::accessor(const OvLogCategory& logger, UnitConverter* converter,
                                                        const QString& unitName, bool atomic)
{
    using Plain = OvValueSetDataAccessor<OvValueSetData*>;
    using Atomic = OvValueSetDataAccessor<QAtomicPointer<OvValueSetData>>;
    if (converter)
        return atomic ? static_cast<OvTrackedValueAccessor*>(
                            new OvUnitConversionDataAccessor<Atomic>(this, logger, converter, unitName))
                      : new OvUnitConversionDataAccessor<Plain>(this, logger, converter, unitName);
    return atomic ? static_cast<OvTrackedValueAccessor*>(new Atomic(this, logger, unitName))
                  : new Plain(this, logger, unitName);
}
