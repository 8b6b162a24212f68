#pragma once
// The storage of one history state of a value set: a number of entries of
// info()->size() doubles each, whatever element type holds them. Value sets
// use the public operations; accessors reach the protected reads and writes.

#include <QString>
#include <QtGlobal>

class OvLogCategory;
class OvTrackedValueAccessor;
class OvValueInfo;
class UnitConverter;

class OvValueSetData
{
public:
    enum StoredValueType { PlainValue = 0, UserFunctionRef = 1, EvaluatorRef = 2 };

    OvValueSetData() = default;
    OvValueSetData(const OvValueSetData&) = delete;
    OvValueSetData& operator=(const OvValueSetData&) = delete;
    virtual ~OvValueSetData() = default;

    virtual OvValueInfo* info() const = 0;
    virtual bool init(int n) = 0;
    virtual int numValues() const = 0;
    // Entries appended hold the default; false (nothing changed) when the
    // memory cannot be had.
    virtual bool addValues(int n) = 0;
    virtual void restoreSize(int n) = 0;
    virtual void removeValues(int first, int n) = 0;
    virtual void clear() = 0;
    // A new accessor owned by the caller; converter (owned by the accessor)
    // null when no conversion is needed.
    virtual OvTrackedValueAccessor* accessor(const OvLogCategory& logger, UnitConverter* converter,
                                             const QString& unitName, bool atomic) = 0;
    virtual quint64 usedMemory() const = 0;

protected:
    template <class P> friend class OvValueSetDataAccessorBase;
    template <class P> friend class OvNoFunctionValueSetDataAccessor;
    template <class P> friend class OvValueSetDataAccessor;
    friend class OvDefValueValueSetData;
    friend class OvValueSet;
    friend class OvStateDumpValueSetDataItem;

    virtual bool isDefValue(int i) const = 0;
    virtual StoredValueType storedValueType(int i) const = 0;
    virtual const double* value(int i) const = 0;
    virtual bool setValue(int i, const double* v) = 0;
    virtual void* functionValue(int i) const = 0;
    virtual bool setFunctionValue(int i, StoredValueType type, void* ref) = 0;
    virtual const char* dumpBuffer() const { return nullptr; }
    virtual quint64 dumpBufferSize() const { return 0; }
};
