#include "results/OvAttributeResultDataSrc.h"

#include "results/OvAttributeResultDataSrcInfo.h"

#include <unit/UnitConverter.h>

OvAttributeResultDataSrc::OvAttributeResultDataSrc(int trackId, OvResultDataSrcType type,
                                                   const QString& name, const Unit& unit)
    : _trackId(trackId), _type(type), _name(name), _unit(unit)
{
}

OvAttributeResultDataSrc::~OvAttributeResultDataSrc() = default;

QString OvAttributeResultDataSrc::description() const
{
    return _info ? _info->description() : QStringLiteral("");
}

Unit OvAttributeResultDataSrc::unit() const
{
    return _info && _unit.name().isEmpty() ? _info->unit() : _unit;
}

int OvAttributeResultDataSrc::size() const
{
    return _info ? _info->size() : -1;
}

int OvAttributeResultDataSrc::nlin() const
{
    return _info ? _info->nlin() : -1;
}

int OvAttributeResultDataSrc::ncol() const
{
    return _info ? _info->ncol() : -1;
}

QString OvAttributeResultDataSrc::formatStr() const
{
    return _info ? _info->formatStr() : QStringLiteral("");
}

bool OvAttributeResultDataSrc::setInfo(const OvAttributeResultDataSrcInfo* info, int resultId)
{
    if (!_unit.name().isEmpty()) {
        bool ok = false;
        std::unique_ptr<UnitConverter> converter(Unit::converter(info->unit(), _unit, &ok));
        if (!ok)
            return false;
        _converter = std::move(converter);
    }
    _info = info;
    _resultId = resultId;
    return true;
}

void OvAttributeResultDataSrc::unbind()
{
    _info = nullptr;
    _resultId = -1;
    _converter.reset();
}
