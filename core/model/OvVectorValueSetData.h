#pragma once
// Storage of entries of element type T (double, float, int, short, signed
// char, unsigned int, unsigned short, unsigned char) in one contiguous
// array; reads and writes pass through doubles. Growth reallocates to
// exactly the requested length (so grow in batches, not one at a time).
// Reads of non-double storage convert into the calling thread's slice: the
// pointer stays valid until that thread reads this storage again.

#include "model/OvValueSetData.h"

#include <memory>

class OvThreadSlices;

template <class T>
class OvVectorValueSetData : public OvValueSetData
{
public:
    explicit OvVectorValueSetData(OvValueInfo* info);
    ~OvVectorValueSetData() override;

    OvValueInfo* info() const override { return _info; }
    bool init(int n) override { return addValues(n); }
    int numValues() const override { return _numValues; }
    bool addValues(int n) override;
    void restoreSize(int n) override;
    void removeValues(int first, int n) override;
    void clear() override;
    OvTrackedValueAccessor* accessor(const OvLogCategory& logger, UnitConverter* converter, const QString& unitName,
                                     bool atomic) override;
    quint64 usedMemory() const override;

protected:
    bool isDefValue(int i) const override;
    StoredValueType storedValueType(int) const override { return PlainValue; }
    const double* value(int i) const override;
    bool setValue(int i, const double* v) override;
    void* functionValue(int) const override { return nullptr; }
    bool setFunctionValue(int, StoredValueType, void*) override { return false; }
    const char* dumpBuffer() const override { return reinterpret_cast<const char*>(_values); }
    quint64 dumpBufferSize() const override { return quint64(_numValues) * _valueSize * sizeof(T); }

    virtual void initVector(int first, int n);
    // Byte comparison with the default as stored (the default converted to T
    // and back), so a default that T cannot represent still compares equal.
    bool equalsStoredDefault(int i) const;

    OvValueInfo* _info;
    const int _valueSize;
    int _numValues = 0;
    T* _values;
    qint64 _capacity = 1;
    T _inline[1];
    std::unique_ptr<double[]> _storedDefault;
    std::unique_ptr<OvThreadSlices> _slices;
};
