#pragma once
// Values of discontinuities read through an ordinary value accessor whose
// index the discontinuity gives (queryIndex). Function values are refused:
// a discontinuity has no evaluation point for them.

#include "model/OvAccessorProxy.h"

class OvDiscontinuity;

class OvDiscontinuityAccessor : public OvAccessorProxy
{
public:
    // Takes ownership.
    explicit OvDiscontinuityAccessor(OvValueAccessor* accessor) : OvAccessorProxy(accessor) {}

    const double* value(const OvDiscontinuity* d) const { return accessor()->value(queryIndex(d)); }
    double scalarValue(const OvDiscontinuity* d) const { return accessor()->scalarValue(queryIndex(d)); }
    void vectorValue(const OvDiscontinuity* d, OvCRVector& v) const { accessor()->vectorValue(queryIndex(d), v); }
    void matrixValue(const OvDiscontinuity* d, OvCRMatrix& m) const { accessor()->matrixValue(queryIndex(d), m); }
    QString valueStr(const OvDiscontinuity* d, bool evalFunctions, bool defNil, int fieldWidth, char format,
                     int precision) const
    {
        return accessor()->valueStr(queryIndex(d), evalFunctions, defNil, fieldWidth, format, precision, nullptr);
    }
    bool isDefValue(const OvDiscontinuity* d) const { return accessor()->isDefValue(queryIndex(d)); }
    bool isFunction(const OvDiscontinuity* d) const { return accessor()->isFunction(queryIndex(d)); }
    QString functionId(const OvDiscontinuity* d) const { return accessor()->functionId(queryIndex(d)); }

    bool setValue(const OvDiscontinuity* d, const double* v) { return accessor()->setValue(queryIndex(d), v); }
    bool setScalarValue(const OvDiscontinuity* d, double v) { return accessor()->setScalarValue(queryIndex(d), v); }
    bool setScalarValueAtDim(const OvDiscontinuity* d, int dim, double v)
    {
        return accessor()->setScalarValueAtDim(queryIndex(d), dim, v);
    }
    bool setValueAsDef(const OvDiscontinuity* d) { return accessor()->setValueAsDef(queryIndex(d)); }
    bool setValueFromVariant(const OvDiscontinuity* d, const QVariant& value, bool useDefaults, QString& message)
    {
        return accessor()->setValueFromVariant(queryIndex(d), value, useDefaults, message);
    }

    bool setFunctionFromName(const OvDiscontinuity* d, const QString& functionName, QString& message);
    bool setFunctionValue(const OvDiscontinuity* d, OvUserFunction* f);
    bool setFunctionValue(const OvDiscontinuity* d, OvUserFunctionEvaluator* e);

protected:
    virtual int queryIndex(const OvDiscontinuity* d) const = 0;
    bool logUserFunctionError() const;
};

// Attribute values: one entry per discontinuity of the set, in set order.
class OvAttributeDiscontinuityAccessor : public OvDiscontinuityAccessor
{
public:
    using OvDiscontinuityAccessor::OvDiscontinuityAccessor;

protected:
    int queryIndex(const OvDiscontinuity* d) const override;
};

// Property values: the entries of one property set of the set, indexed by
// the discontinuity's entry in that property set.
class OvPropertyDiscontinuityAccessor : public OvDiscontinuityAccessor
{
public:
    OvPropertyDiscontinuityAccessor(OvValueAccessor* accessor, int propertySetPosition)
        : OvDiscontinuityAccessor(accessor), _propertySetPosition(propertySetPosition)
    {
    }

    int propertySetPosition() const { return _propertySetPosition; }

protected:
    int queryIndex(const OvDiscontinuity* d) const override;

private:
    int _propertySetPosition;
};
