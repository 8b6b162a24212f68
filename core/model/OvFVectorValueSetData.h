#pragma once
// Double storage whose entries may also hold a reference to a user function
// or to a user-function evaluator, boxed in the entry's first double as a
// NaN pattern: 0xFFF9 (function) or 0xFFFA (evaluator) in the top 16 bits,
// the pointer in the low 48. Plain values with the top 13 bits set are
// stored as the quiet NaN 0xFFF8000000000000, outside the reference range.

#include "model/OvVectorValueSetData.h"

class OvUserFunction;
class OvValueSetEvalContext;

class OvFVectorValueSetData : public OvVectorValueSetData<double>
{
public:
    OvFVectorValueSetData(OvValueInfo* info, OvValueSetEvalContext* context);

    OvTrackedValueAccessor* accessor(const OvLogCategory& logger, UnitConverter* converter, const QString& unitName,
                                     bool atomic) override;
    OvUserFunction* defaultFunction() const { return _defaultFunction; }

    static quint64 box(StoredValueType type, const void* ref);
    static StoredValueType boxedType(quint64 w);
    static void* unbox(quint64 w);

protected:
    bool isDefValue(int i) const override;
    StoredValueType storedValueType(int i) const override;
    bool setValue(int i, const double* v) override;
    void* functionValue(int i) const override;
    bool setFunctionValue(int i, StoredValueType type, void* ref) override;
    void initVector(int first, int n) override;

private:
    quint64 word(int i) const;

    OvValueSetEvalContext* _context;
    OvUserFunction* _defaultFunction = nullptr;
};
