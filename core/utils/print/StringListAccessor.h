#pragma once
// A value accessor that serves a list of strings as a text column of the
// table printers. It points at the caller's list, which must outlive it, and
// owns its value definition.

#include "model/OvValueAccessorBase.h"

#include <QStringList>

class StringListAccessor : public OvValueAccessorBase
{
public:
    // Takes ownership of info.
    StringListAccessor(OvValueInfo* info, const OvLogCategory& logger, const QStringList* strings);
    ~StringListAccessor() override;

    int size() const override { return _strings->size(); }
    bool isDefValue(int) const override { return false; }
    const double* valueAt(int, const arma::Col<double>*) const override { return nullptr; }
    double scalarValueAt(int, const arma::Col<double>*) const override { return 0.0; }
    // Texts cannot be written through the accessor.
    bool setValue(int, const double*) override { return false; }
    bool setScalarValue(int, double) override { return false; }
    bool setValueAsDef(int) override { return false; }
    bool setFunctionValue(int, OvUserFunctionEvaluator*) override { return false; }
    bool setFunctionValue(int, OvUserFunction*) override { return false; }
    // The string, padded on the right to fieldWidth.
    QString valueStr(int index, bool evalFunctions, bool defNil, int fieldWidth, char format, int precision,
                     const arma::Col<double>* coord) override;
    bool isFunction(int) const override { return false; }
    QString functionId(int) override { return QString(); }

private:
    const QStringList* _strings;
};
