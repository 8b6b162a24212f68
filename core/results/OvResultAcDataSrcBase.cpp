#include "results/OvResultAcDataSrcBase.h"

#include "model/OvValueInfo.h"
#include "utils/OvParseUtils.h"

OvResultAcDataSrcBase::OvResultAcDataSrcBase(int trackId) : _trackId(trackId) {}

OvResultAcDataSrcBase::~OvResultAcDataSrcBase() = default;

QString OvResultAcDataSrcBase::description() const
{
    return valueInfo()->description();
}

int OvResultAcDataSrcBase::nlin() const
{
    return _component >= 0 ? 1 : valueInfo()->nlin();
}

int OvResultAcDataSrcBase::ncol() const
{
    return _component >= 0 ? 1 : valueInfo()->ncol();
}

void OvResultAcDataSrcBase::setBasicData(int dimFilter, const QString& alias, int history,
                                         OvInterpolatorType type, const QVariant& parameter)
{
    _component = dimFilter;
    _alias = alias;
    _history = history;
    _interpType = type;
    _interpParam = parameter;
}

bool OvResultAcDataSrcBase::setFormatStr(const QString& format)
{
    if (format.isEmpty()) {
        _format.clear();
        _formatWidth = 0;
        _formatLetter = 'g';
        _formatPrecision = 6;
        return true;
    }
    int width = 0, precision = 0;
    char letter = 'f';
    if (!OvParseUtils::parseFormat(format, &width, &letter, &precision))
        return false;
    _format = format;
    _formatWidth = width;
    _formatLetter = letter;
    _formatPrecision = precision;
    return true;
}

void OvResultAcDataSrcBase::setInterpolator(OvInterpolator* interpolator)
{
    _interpolator.reset(interpolator);
}

QString OvResultAcDataSrcBase::formatValue(double v) const
{
    return QString("%1").arg(v, _formatWidth, _formatLetter, _formatPrecision);
}

void OvResultAcDataSrcBase::copySharedFields(const OvResultAcDataSrcBase& other)
{
    _alias = other._alias;
    _component = other._component;
    _format = other._format;
    _formatWidth = other._formatWidth;
    _formatLetter = other._formatLetter;
    _formatPrecision = other._formatPrecision;
    _history = other._history;
}
