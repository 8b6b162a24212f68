#pragma once
// The common part of data sources that read a mesh value through an
// accessor: column alias, selected component, number format, history state
// and the interpolator that gives the value at positions that are not the
// source's own.

#include "interpolator/OvInterpolator.h"
#include "results/OvResultDataSrcInfo.h"

#include <luakit/LuaFunction.h>

#include <QVariant>

#include <memory>

class OvValueInfo;

class OvResultAcDataSrcBase : public OvResultDataSrcInfo
{
public:
    explicit OvResultAcDataSrcBase(int trackId);
    ~OvResultAcDataSrcBase() override;

    int trackId() const override { return _trackId; }
    QString alias() const override { return _alias; }
    QString description() const override;
    int size() const override;
    int nlin() const override;
    int ncol() const override;
    QString formatStr() const override { return _format; }

    virtual QString id() const = 0;
    virtual bool isScalar() const = 0;
    virtual int dimSize() const = 0;
    // The definition of the values read.
    virtual const OvValueInfo* valueInfo() const = 0;

    void setBasicData(int dimFilter, const QString& alias, int history, OvInterpolatorType type,
                      const QVariant& parameter);
    // False, format unchanged, for a text outside the value-definition
    // grammar ("[width][.precision][g|e|f|G|E]"); empty means %g.
    bool setFormatStr(const QString& format);
    void setInterpolator(OvInterpolator* interpolator);
    // A Lua function applied to each value read; its result has nlin x ncol
    // numbers. The function is kept alive through a registry reference.
    void setTransformationFunction(const LuaFunction& function, int nlin, int ncol);
    bool hasTransformation() const { return _transform.isValid(); }
    // The function's result for one value (dimSize() numbers) into out
    // (size() numbers); false with a message in error.
    bool transform(const double* value, double* out, QString& error) const;
    OvInterpolator* interpolator() const { return _interpolator.get(); }
    int history() const { return _history; }
    int dimFilter() const { return _component; }
    OvInterpolatorType interpolatorType() const { return _interpType; }
    const QVariant& interpolatorParameter() const { return _interpParam; }

    // One value as the format gives it; the format is never used as a
    // printf text.
    QString formatValue(double v) const;

protected:
    // The fields a component sibling shares; no interpolator.
    void copySharedFields(const OvResultAcDataSrcBase& other);
    void setDimFilter(int component) { _component = component; }
    void setAlias(const QString& alias) { _alias = alias; }

private:
    int _trackId;
    QString _alias;
    int _component = -1;
    QString _format;
    int _formatWidth = 0;
    char _formatLetter = 'g';
    int _formatPrecision = 6;
    int _history = 0;
    OvInterpolatorType _interpType = OV_INTERP_DEFAULT;
    QVariant _interpParam;
    LuaFunction _transform;
    int _transformRows = 0;
    int _transformColumns = 0;
    std::unique_ptr<OvInterpolator> _interpolator;
};
