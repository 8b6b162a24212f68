#pragma once
// What every value accessor shares: unit conversion into per-thread slices,
// printing, values given as Lua tables, variants or function names, and the
// evaluation of user functions through the evaluation context.

#include "model/OvValueAccessor.h"

#include <memory>

class LuaTable;
class OvLogCategory;
class OvThreadSlices;
class UnitConverter;

class OvValueAccessorBase : public OvValueAccessor
{
public:
    // Takes ownership of converter (null: no conversion). An empty unitName
    // means the definition's unit. Throws std::bad_alloc when the conversion
    // slices cannot be allocated.
    OvValueAccessorBase(OvValueInfo* info, const OvLogCategory& logger, UnitConverter* converter,
                        const QString& unitName);
    ~OvValueAccessorBase() override;
    OvValueAccessorBase(const OvValueAccessorBase&) = delete;
    OvValueAccessorBase& operator=(const OvValueAccessorBase&) = delete;

    OvValueInfo* info() const override { return _info; }
    Unit unit() override;
    bool hasUnitConversion() const override { return _converter != nullptr; }
    QString valueStr(int index, bool evalFunctions, bool defNil, int fieldWidth, char format, int precision,
                     const arma::Col<double>* coord) override;
    bool setFunctionFromName(int index, const QString& name, QString& err) override;
    bool setValueFromVariant(int index, const QVariant& value, bool useDefaults, QString& err) override;
    void setEvalContext(OvValueSetEvalContext* ctx, bool owned) override;
    OvValueSetEvalContext* evalContext() const override { return _evalContext; }

    const OvLogCategory& logger() const { return *_logger; }
    const QString& unitName() const { return _unitName; }

    // Reads a nlin x ncol value (column-major into out) from a table of rows
    // or a flat list in storage order; defaults (may be null) fill missing
    // entries. False with a message in err.
    static bool fillMatrixFromLuaTable(double* out, int nlin, int ncol, LuaTable& table, const OvValueInfo* info,
                                       const double* defaults, QString& err);

    // The value of a function entry; null (after a warning) when it cannot
    // be evaluated.
    const double* evalValue(OvUserFunctionEvaluator* e, int index, const arma::Col<double>* coord) const;
    const double* evalValue(OvUserFunction* f, int index, const arma::Col<double>* coord) const;

protected:
    const double* evalDefValue(int index, const arma::Col<double>* coord) const;
    // The calling thread's conversion slice; null without conversion.
    double* convData() const;

    const double* convertToAccessorUnit(const double* v) const override;
    double convertToAccessorUnit(double v) const override;
    void convertFromAccessorUnit(const double* v, double* out) const override;
    void convertFromAccessorUnit(double v, double* out) const override;

    UnitConverter* converter() const { return _converter; }
    UnitConverter* inverseConverter() const { return _inverseConverter; }

    // Accessors made for a storage read their definition from it.
    void setInfo(OvValueInfo* info) { _info = info; }

private:
    OvValueInfo* _info;
    const OvLogCategory* _logger;
    std::unique_ptr<OvThreadSlices> _slices;
    UnitConverter* _converter;
    UnitConverter* _inverseConverter = nullptr;
    QString _unitName;
    OvValueSetEvalContext* _evalContext = nullptr;
    bool _ownsEvalContext = false;
};
